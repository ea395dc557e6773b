/*
 * Adds the host's own commands to the shared command stack from a static initializer, so that they
 * can be found by name without an explicit set-up call.
 */
#include "host/cmd/hostcommands.h"

#include "host/cmd/cmdstack.h"

namespace {
// Registered when the host library loads, before any module.
[[maybe_unused]] const bool gRegistered = [] {
  AcEdCommandStack* s = acedRegCmds;
  s->addHostCommand(L"ZOOM", &vqed::zoomCommand, ACRX_CMD::kTransparent);
  s->addHostCommand(L"ROTATE", &vqed::rotateCommand);
  s->addHostCommand(L"COPYBASE", &vqed::copybaseCommand);
  s->addHostCommand(L"PASTECLIP", &vqed::pasteclipCommand);
  s->addHostCommand(L"SETVAR", &vqed::setvarCommand, ACRX_CMD::kTransparent);
  return true;
}();
}  // namespace
