// COPYBASE and PASTECLIP: the clipboard is a drawing file (drafthost
// --clipboard). Not available yet: both report it and answer RTERROR.
#include <string>

#include "host/cmd/hostcommands.h"
#include "host/ed/adscodes.h"
#include "host/ed/editor.h"

namespace vqed {
namespace {
std::string& clipboardFile() {
  static std::string f;
  return f;
}
}  // namespace

void setClipboardFile(const char* path) { clipboardFile() = path ? path : ""; }

int copybaseCommand() {
  promptWrite(std::string_view("The clipboard is not available.\n"));
  return RTERROR;
}

int pasteclipCommand() {
  promptWrite(std::string_view("The clipboard is not available.\n"));
  return RTERROR;
}
}  // namespace vqed
