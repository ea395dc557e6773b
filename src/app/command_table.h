// The module's static command table and its registration with the host.
#pragma once
#include <cstdint>

#include "host/cmd/cmdstack.h"

struct CommandEntry {
  const ACHAR* groupName;
  const ACHAR* globalName;
  const ACHAR* localName;  // may be null: then the string resource localNameId
  int32_t flags;
  AcRxFunctionPtr function;
  AcEdUIContext* uiContext;
  uint32_t localNameId;
};

// The entries between the table's empty slots.
const CommandEntry* commandTableBegin();
const CommandEntry* commandTableEnd();

// Module string resources (id 100 names the command).
constexpr uint32_t kCommandNameResourceId = 100;
const ACHAR* loadModuleString(uint32_t id);

// Registers / removes every command of the table.
void registerCommands(void* resourceInstance);
void removeCommands();
