// The host's own commands, registered on the command stack at start-up.
#pragma once

namespace vqed {
int zoomCommand();
int rotateCommand();
int copybaseCommand();
int pasteclipCommand();
int setvarCommand();
// Where COPYBASE writes and PASTECLIP reads (drafthost --clipboard).
void setClipboardFile(const char* path);
}  // namespace vqed
