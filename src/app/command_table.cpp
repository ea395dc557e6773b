#include "app/command_table.h"

#include "command/command_run.h"
#include "host/ed/sysregistry.h"

namespace {
// The host's flag bit: the command takes no module resources.
constexpr int32_t kNoResourceInstance = 0x00200000;

// An empty slot before and after the entries, as the host's wizard lays the
// table out; the entries are what lies between them.
const CommandEntry kCommandTable[] = {
    {nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0},
    {L"vqFragmo", L"vq_snipta", L"vq_snipta", 0x02000001, &vqSniptaCommand, nullptr, 0xFFFFFFFF},
    {nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0},
};

AcEdCommandStack* commandStack() {
  return static_cast<AcEdCommandStack*>(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}
}  // namespace

const CommandEntry* commandTableBegin() { return kCommandTable + 1; }
const CommandEntry* commandTableEnd() { return kCommandTable + (sizeof kCommandTable / sizeof kCommandTable[0]) - 1; }

const ACHAR* loadModuleString(uint32_t id) { return id == kCommandNameResourceId ? L"vq_snipta" : nullptr; }

void registerCommands(void* resourceInstance) {
  AcEdCommandStack* stack = commandStack();
  if (!stack) return;
  for (const CommandEntry* e = commandTableBegin(); e != commandTableEnd(); ++e) {
    const ACHAR* local = e->localName ? e->localName : loadModuleString(e->localNameId);
    void* resources = (e->flags & kNoResourceInstance) ? nullptr : resourceInstance;
    stack->addCommand(e->groupName, e->globalName, local, e->flags, e->function, e->uiContext, -1, resources,
                      nullptr);
  }
}

void removeCommands() {
  AcEdCommandStack* stack = commandStack();
  if (!stack) return;
  for (const CommandEntry* e = commandTableBegin(); e != commandTableEnd(); ++e)
    stack->removeCmd(e->groupName, e->globalName);
}
