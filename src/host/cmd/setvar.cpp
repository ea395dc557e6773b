// SETVAR: shows a system variable's value and sets a new one; Enter keeps it.
#include <cwchar>

#include "host/cmd/hostcommands.h"
#include "host/ed/editor.h"
#include "host/ed/prompts.h"
#include "host/ed/sysvars.h"

namespace vqed {

int setvarCommand() {
  ACHAR name[133] = {0};
  int rc = acedGetString(0, L"Enter variable name: ", name);
  if (rc != RTNORM) return rc;
  resbuf value;
  // An unknown name is reported to the user but still ends with RTNORM, so a caller cannot tell it
  // from success.
  if (acedGetVar(name, &value) != RTNORM) {
    promptWrite(std::string_view("Unknown variable name.\n"));
    return RTNORM;
  }
  std::string shown;
  switch (value.restype) {
    case RTSHORT: shown = std::to_string(value.resval.rint); break;
    case RTLONG: shown = std::to_string(value.resval.rlong); break;
    case RTREAL: shown = formatReal(value.resval.rreal); break;
    case RTPOINT:
    case RT3DPOINT:
      shown = formatPoint(AcGePoint3d(value.resval.rpoint[0], value.resval.rpoint[1], value.resval.rpoint[2]));
      break;
    case RTSTR:
      if (value.resval.rstring) shown = toUtf8(value.resval.rstring);
      break;
    default: break;
  }
  // The string is released only after shown has taken its own UTF-8 copy.
  if (value.restype == RTSTR) acutDelBuffer(value.resval.rstring);
  std::wstring upper(name);
  for (auto& c : upper) c = static_cast<ACHAR>(std::towupper(c));
  std::wstring prompt = L"Enter new value for " + upper + L" <" + fromUtf8(shown) + L">: ";
  ACHAR reply[133] = {0};
  rc = acedGetString(0, prompt.c_str(), reply);
  if (rc == RTNONE || (rc == RTNORM && reply[0] == 0)) return RTNORM;
  if (rc != RTNORM) return rc;
  resbuf set;
  set.rbnext = nullptr;
  double v = 0;
  // A reply that reads as a number is handed over as RTREAL even when the old value came as
  // RTSHORT or RTLONG: typing 5 passes 5.0. Fitting it to the variable is left to acedSetVar,
  // whose refusal gives the message below.
  if (parseReal(toUtf8(reply), v)) {
    set.restype = RTREAL;
    set.resval.rreal = v;
  } else {
    set.restype = RTSTR;
    // The value borrows the local buffer, so set must not be released with acutDelBuffer.
    set.resval.rstring = reply;
  }
  if (acedSetVar(name, &set) != RTNORM) promptWrite(std::string_view("Invalid value.\n"));
  return RTNORM;
}

}  // namespace vqed
