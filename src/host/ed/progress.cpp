#include "host/ed/progress.h"

#include <unistd.h>

#include <cstdio>

#include "host/db/fault_inject.h"
#include "host/ed/editor.h"

namespace vqed {
namespace {
struct Meter {
  bool shown = false;
  std::string label;
  int minPos = 0, maxPos = 100, lastPercent = -1;
  std::function<void(const ProgressEvent&)> observer;
};
Meter& meter() {
  static Meter m;
  return m;
}

bool onTerminal() { return isatty(2) != 0; }

void draw(int pos) {
  Meter& m = meter();
  int span = m.maxPos - m.minPos;
  int percent = span > 0 ? static_cast<int>(100.0 * (pos - m.minPos) / span) : 0;
  percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  if (percent == m.lastPercent || !onTerminal()) return;
  m.lastPercent = percent;
  char bar[21];
  for (int i = 0; i < 20; ++i) bar[i] = i < percent / 5 ? '#' : '.';
  bar[20] = '\0';
  std::fprintf(stderr, "\r%s[%s] %3d%%", m.label.c_str(), bar, percent);
  std::fflush(stderr);
}
}  // namespace

void setProgressObserver(std::function<void(const ProgressEvent&)> fn) { meter().observer = std::move(fn); }
}  // namespace vqed

using namespace vqed;

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
  Meter& m = meter();
  m.shown = true;
  m.label = label ? toUtf8(label) : std::string();
  m.minPos = minPos;
  m.maxPos = maxPos;
  m.lastPercent = -1;
  if (m.observer) m.observer({ProgressEvent::kStart, label ? label : L"", minPos, maxPos, minPos});
  draw(minPos);
  return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) {
  Meter& m = meter();
  if (m.observer) m.observer({ProgressEvent::kPos, {}, m.minPos, m.maxPos, pos});
  if (!m.shown) return -1;
  draw(pos);
  return 0;
}

void acedRestoreStatusBar() {
  Meter& m = meter();
  if (m.observer) m.observer({ProgressEvent::kRestore, {}, m.minPos, m.maxPos, 0});
  if (m.shown && onTerminal()) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  m.shown = false;
}

int acedUsrBrk() { return vqfault::fail(vqfault::kBreak) || takeUserBreak() ? 1 : 0; }
