// The command stack: commands of modules and of the host by group, global
// and local name. Names are found ignoring case; "_name" asks for the global
// name, a leading "." (the built-in even if redefined) is accepted and ignored.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/acstring.h"
#include "host/db/errorstatus.h"
#include "host/db/rxclass.h"

using AcRxFunctionPtr = void (*)();
class AcEdUIContext;

namespace ACRX_CMD {
constexpr int32_t kModal = 0x00000000;
constexpr int32_t kTransparent = 0x00000001;
constexpr int32_t kUsePickSet = 0x00000002;
constexpr int32_t kRedraw = 0x00000004;
constexpr int32_t kNoPerspective = 0x00000008;
constexpr int32_t kNoMultiple = 0x00000010;
constexpr int32_t kNoTileMode = 0x00000020;
constexpr int32_t kNoPaperSpace = 0x00000040;
constexpr int32_t kNoOEM = 0x00000100;
constexpr int32_t kUndefined = 0x00000200;
constexpr int32_t kInProgress = 0x00000400;
constexpr int32_t kDefun = 0x00000800;
constexpr int32_t kNoNewStack = 0x00010000;
constexpr int32_t kNoInternalLock = 0x00020000;
constexpr int32_t kDocReadLock = 0x00080000;
constexpr int32_t kDocExclusiveLock = 0x00100000;
constexpr int32_t kSession = 0x00200000;
constexpr int32_t kInterruptible = 0x00400000;
constexpr int32_t kNoHistory = 0x00800000;
constexpr int32_t kNoUndoMarker = 0x01000000;
constexpr int32_t kNoBlockEditor = 0x02000000;
}  // namespace ACRX_CMD

class AcEdCommand {
 public:
  const ACHAR* globalName() const { return mGlobal.c_str(); }
  const ACHAR* localName() const { return mLocal.c_str(); }
  const ACHAR* groupName() const { return mGroup.c_str(); }
  int32_t commandFlags() const { return mFlags; }
  AcRxFunctionPtr functionAddr() const { return mFunc; }
  AcEdUIContext* UIContext() const { return mUi; }
  int functionCode() const { return mFcode; }
  void* resourceHandle() const { return mResource; }

 private:
  friend class AcEdCommandStack;
  std::wstring mGroup, mGlobal, mLocal;
  int32_t mFlags = 0;
  AcRxFunctionPtr mFunc = nullptr;
  int (*mHostFunc)() = nullptr;  // host commands answer a result code
  AcEdUIContext* mUi = nullptr;
  int mFcode = -1;
  void* mResource = nullptr;

 public:
  int (*hostFunction() const)() { return mHostFunc; }
};

class AcEdCommandStack : public AcRxObject {
 public:
  Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                               int32_t flags, AcRxFunctionPtr function, AcEdUIContext* uiContext = nullptr,
                               int fcode = -1, void* resourceHandle = nullptr, AcEdCommand** cmdOut = nullptr);
  Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  Acad::ErrorStatus removeGroup(const ACHAR* groupName);
  // The command a typed name runs (the latest added wins); null when none.
  AcEdCommand* lookupCmd(const ACHAR* name) const;
  AcEdCommand* lookupCmd(const ACHAR* name, bool globalFlag) const;
  // Host side: a built-in command that answers a result code.
  Acad::ErrorStatus addHostCommand(const ACHAR* globalName, int (*function)(), int32_t flags = 0);
  int commandCount() const { return static_cast<int>(mCommands.size()); }

 private:
  std::vector<std::unique_ptr<AcEdCommand>> mCommands;
};

AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()
