#include "host/cmd/cmdstack.h"

#include "host/ed/keywords.h"

using vqed::equalsNoCase;

namespace {
// Built-in commands live in this group; modules cannot remove it.
constexpr const ACHAR* kHostGroup = L"ACAD";
}

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* global, const ACHAR* local,
                                               int32_t flags, AcRxFunctionPtr function, AcEdUIContext* ui,
                                               int fcode, void* resource, AcEdCommand** cmdOut) {
  if (cmdOut) *cmdOut = nullptr;
  if (!group || !*group || !global || !*global || !function) return Acad::eInvalidInput;
  if (!local || !*local) local = global;
  for (const auto& c : mCommands)
    if (equalsNoCase(c->mGroup, group) && equalsNoCase(c->mGlobal, global)) return Acad::eDuplicateKey;
  auto cmd = std::make_unique<AcEdCommand>();
  cmd->mGroup = group;
  cmd->mGlobal = global;
  cmd->mLocal = local;
  cmd->mFlags = flags;
  cmd->mFunc = function;
  cmd->mUi = ui;
  cmd->mFcode = fcode;
  cmd->mResource = resource;
  if (cmdOut) *cmdOut = cmd.get();
  mCommands.push_back(std::move(cmd));
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::addHostCommand(const ACHAR* global, int (*function)(), int32_t flags) {
  if (!global || !function) return Acad::eInvalidInput;
  auto cmd = std::make_unique<AcEdCommand>();
  cmd->mGroup = kHostGroup;
  cmd->mGlobal = global;
  cmd->mLocal = global;
  cmd->mFlags = flags;
  cmd->mHostFunc = function;
  // Built-ins sit below every module command, so a module may redefine one.
  mCommands.insert(mCommands.begin(), std::move(cmd));
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* global) {
  if (!group || !global) return Acad::eInvalidInput;
  for (auto it = mCommands.begin(); it != mCommands.end(); ++it)
    if (!(*it)->mHostFunc && equalsNoCase((*it)->mGroup, group) && equalsNoCase((*it)->mGlobal, global)) {
      mCommands.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
  if (!group) return Acad::eInvalidInput;
  size_t before = mCommands.size();
  std::erase_if(mCommands, [&](const auto& c) { return !c->mHostFunc && equalsNoCase(c->mGroup, group); });
  return mCommands.size() == before ? Acad::eKeyNotFound : Acad::eOk;
}

AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name, bool globalFlag) const {
  if (!name) return nullptr;
  std::wstring_view n(name);
  for (auto it = mCommands.rbegin(); it != mCommands.rend(); ++it)
    if (equalsNoCase(globalFlag ? (*it)->mGlobal : (*it)->mLocal, n)) return it->get();
  return nullptr;
}

AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name) const {
  if (!name) return nullptr;
  std::wstring_view n(name);
  bool global = false;
  // "._LINE", "_.LINE", ".LINE", "_LINE".
  while (!n.empty() && (n[0] == L'.' || n[0] == L'_')) {
    if (n[0] == L'_') global = true;
    n.remove_prefix(1);
  }
  if (n.empty()) return nullptr;
  std::wstring key(n);
  if (global) return lookupCmd(key.c_str(), true);
  if (AcEdCommand* c = lookupCmd(key.c_str(), false)) return c;
  return lookupCmd(key.c_str(), true);
}

AcEdCommandStack* acedRegCmdsPtr() {
  static AcEdCommandStack stack;
  return &stack;
}
