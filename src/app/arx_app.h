// The host's application-wizard base classes: the application object answers
// the host's application messages through one virtual slot per message.
#pragma once
#include "host/ed/app.h"

class AcRxDbxApp {
 public:
  AcRxDbxApp() = default;
  virtual ~AcRxDbxApp() = default;
  // Slots 0-15, in message order; codes 0 and 6-15 answer kRetOK and do nothing.
  virtual AcRx::AppRetCode On_kInitAppMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kInvkSubrMsg(void* pkt);
  virtual AcRx::AppRetCode On_kCfgMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kEndMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kQuitMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kSaveMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kDependencyMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kNoDependencyMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kOleUnloadAppMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kPreQuitMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kInitDialogMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kEndDialogMsg(void* pkt) { return onNothing(pkt); }
  virtual AcRx::AppRetCode On_kNullMsg(void* pkt) { return onNothing(pkt); }
  virtual void RegisterServerComponents() {}

  // Dispatches a message code to its slot; codes above 15 change nothing.
  AcRx::AppRetCode dispatch(int msg, void* pkt);

 private:
  static AcRx::AppRetCode onNothing(void*) { return AcRx::kRetOK; }
};

class AcRxArxApp : public AcRxDbxApp {};
