#include "host/ed/app.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "host/ed/adscodes.h"

namespace vqed {
namespace {
struct AppState {
  std::wstring locale = L"en-US";
  std::vector<HelpRequest> help;
  LinkerRecord linker;
};
AppState& app() {
  static AppState s;
  return s;
}
// Something whose address is unique to the host process.
int gMainWindow;
}  // namespace

void setProductLocale(std::wstring name) { app().locale = std::move(name); }
const std::vector<HelpRequest>& helpRequests() { return app().help; }
const LinkerRecord& linkerRecord() { return app().linker; }
void resetAppRecords() {
  app().help.clear();
  app().linker = LinkerRecord();
}
}  // namespace vqed

using namespace vqed;

bool AcRxDynamicLinker::unlockApplication(void* appId) {
  ++app().linker.unlockCalls;
  app().linker.lastAppId = appId;
  app().linker.locked = false;
  return true;
}

bool AcRxDynamicLinker::lockApplication(void* appId) {
  ++app().linker.lockCalls;
  app().linker.lastAppId = appId;
  app().linker.locked = true;
  return true;
}

bool AcRxDynamicLinker::isApplicationLocked(const void*) const { return app().linker.locked; }

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) {
  ++app().linker.mdiAwareCalls;
  app().linker.lastAppId = appId;
  app().linker.mdiAware = true;
  return true;
}

bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) {
  app().linker.lastAppId = appId;
  app().linker.mdiAware = false;
  return true;
}

AcRxDynamicLinker* acrxDynamicLinkerPtr() {
  static AcRxDynamicLinker linker;
  return &linker;
}

const ACHAR* acrxProductLocale() { return app().locale.c_str(); }

int acedSetFunHelp(const ACHAR* functionName, const ACHAR* helpFile, const ACHAR* helpTopic, int command) {
  if (!functionName) return RTERROR;
  app().help.push_back({functionName, helpFile ? helpFile : L"", helpTopic ? helpTopic : L"", command, true});
  return RTNORM;
}

int acedHelp(const ACHAR* helpFile, const ACHAR* helpTopic, int command) {
  app().help.push_back({L"", helpFile ? helpFile : L"", helpTopic ? helpTopic : L"", command, false});
  return RTNORM;
}

void* adsw_acadMainWnd() { return &gMainWindow; }

std::wstring acutModuleFileName(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  // The loader keeps the name it was given; callers look for files beside
  // the module, so give them an absolute path.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return fromUtf8(resolved);
  return fromUtf8(info.dli_fname);
}

int acedGetFunCode() { return RTERROR; }

void acedPumpMessages() {}
