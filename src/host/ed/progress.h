// The status-bar progress meter and the user break. The meter is shown on
// the terminal (stderr, only when it is a terminal), never in the transcript;
// an observer sees every call.
#pragma once
#include <functional>
#include <string>

#include "host/db/acstring.h"

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();
// 1 when the user pressed ESC while the host was busy: in a script, a "^C"
// line that is next in the input (it is consumed); on a terminal, Ctrl+C.
int acedUsrBrk();

namespace vqed {
struct ProgressEvent {
  enum Kind { kStart, kPos, kRestore } kind;
  std::wstring label;
  int minPos = 0, maxPos = 0, pos = 0;
};
void setProgressObserver(std::function<void(const ProgressEvent&)> fn);
}  // namespace vqed
