// The module's frame: exports, the application object and its messages.
#include <cstdint>

#include "app/arx_app.h"
#include "app/command_table.h"
#include "app/doc_data.h"
#include "host/ed/sysregistry.h"

AcRx::AppRetCode AcRxDbxApp::On_kInvkSubrMsg(void*) {
  acedGetFunCode();  // no function is registered: nothing follows
  return AcRx::kRetOK;
}

// Code 0 goes to the null slot and codes 1 to 15 follow in the order of the cases, whatever the
// order of the class's declarations. The calls are virtual, so code 1 reaches the override in
// CFragmoApp.
AcRx::AppRetCode AcRxDbxApp::dispatch(int msg, void* pkt) {
  switch (msg) {
    case 0: return On_kNullMsg(pkt);
    case 1: return On_kInitAppMsg(pkt);
    case 2: return On_kUnloadAppMsg(pkt);
    case 3: return On_kLoadDwgMsg(pkt);
    case 4: return On_kUnloadDwgMsg(pkt);
    case 5: return On_kInvkSubrMsg(pkt);
    case 6: return On_kCfgMsg(pkt);
    case 7: return On_kEndMsg(pkt);
    case 8: return On_kQuitMsg(pkt);
    case 9: return On_kSaveMsg(pkt);
    case 10: return On_kDependencyMsg(pkt);
    case 11: return On_kNoDependencyMsg(pkt);
    case 12: return On_kOleUnloadAppMsg(pkt);
    case 13: return On_kPreQuitMsg(pkt);
    case 14: return On_kInitDialogMsg(pkt);
    case 15: return On_kEndDialogMsg(pkt);
    default: return AcRx::kRetOK;
  }
}

namespace {

class CFragmoApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
    mInstance = moduleInstance();
    // The packet of the load message serves here as the application's identifier for the linker.
    if (mUnlockOnLoad) acrxDynamicLinker->unlockApplication(pkt);
    if (mMdiAware) acrxDynamicLinker->registerAppMDIAware(pkt);
    RegisterServerComponents();
    registerCommands(mInstance);
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
    removeCommands();
    return AcRx::kRetOK;
  }

 private:
  // The function's own address stands for the module: it is never null, but it is no loader
  // handle.
  static void* moduleInstance() { return reinterpret_cast<void*>(&moduleInstance); }
  void* mInstance = nullptr;
  bool mUnlockOnLoad = true;
  bool mMdiAware = true;
};

CFragmoApp gApp;

}  // namespace

AcApDataManager<CDocData>& docDataManager() {
  // Built on the first call and shared by later callers; acrxEntryPoint makes that call before
  // dispatching the load message, so the reactor is in place before a command is registered.
  static AcApDataManager<CDocData> manager;
  return manager;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                  void* pkt) {
  if (msg == AcRx::kInitAppMsg) docDataManager();  // constructed at load, as a reactor
  return gApp.dispatch(static_cast<int>(msg), pkt);
}

// The high word holds the major number, 0x15 = 21, and the low word is zero.
extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion(int) {
  // The host's interface version of major release 21.
  return 0x150000;
}
