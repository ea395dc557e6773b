// Application services of the host: module messages, the dynamic linker,
// product locale, help registration, the main window handle and the file
// name of a loaded module.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/db/acstring.h"
#include "host/db/rxclass.h"

namespace Adesk {
using Boolean = bool;
using Int16 = int16_t;
using Int32 = int32_t;
using UInt32 = uint32_t;
using IntPtr = intptr_t;
constexpr bool kTrue = true;
constexpr bool kFalse = false;
}  // namespace Adesk

namespace AcRx {
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
  kSuspendMsg = 16
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

// What a module asks of the loader: unloading allowed at any time, several
// documents supported. The host records the requests.
class AcRxDynamicLinker : public AcRxObject {
 public:
  bool unlockApplication(void* appId);
  bool lockApplication(void* appId);
  bool isApplicationLocked(const void* appId) const;
  bool registerAppMDIAware(void* appId);
  bool registerAppNotMDIAware(void* appId);
};
AcRxDynamicLinker* acrxDynamicLinkerPtr();
#define acrxDynamicLinker acrxDynamicLinkerPtr()

// The product locale name ("en-US" unless drafthost was given --locale).
const ACHAR* acrxProductLocale();
// Help for a command (recorded; nothing is shown).
int acedSetFunHelp(const ACHAR* functionName, const ACHAR* helpFile, const ACHAR* helpTopic, int command);
int acedHelp(const ACHAR* helpFile, const ACHAR* helpTopic, int command);
// The function code the host asks a module to run (none: RTERROR).
int acedGetFunCode();
// Lets the host handle pending window messages; drafthost has none.
void acedPumpMessages();
// The host's main window, as a parent for dialogs (an opaque handle).
void* adsw_acadMainWnd();
// The file name of the loaded module that holds the address (empty if none).
std::wstring acutModuleFileName(const void* addressInModule);

namespace vqed {
void setProductLocale(std::wstring name);
struct HelpRequest {
  std::wstring function, file, topic;
  int command = 0;
  bool registration = true;  // acedSetFunHelp; false: acedHelp
};
const std::vector<HelpRequest>& helpRequests();
struct LinkerRecord {
  int unlockCalls = 0, lockCalls = 0, mdiAwareCalls = 0;
  void* lastAppId = nullptr;
  bool locked = true;
  bool mdiAware = false;
};
const LinkerRecord& linkerRecord();
void resetAppRecords();
}  // namespace vqed
