/*
 * Adds up seconds per named phase in one list shared by all callers, searched in order. The switch
 * is only stored here; addPhaseTime does not test it.
 */
#include "host/ed/timing.h"

#include <chrono>

namespace vqed {
namespace {
bool gOn = false;
std::vector<std::pair<std::string, double>>& sums() {
  static std::vector<std::pair<std::string, double>> s;
  return s;
}
}  // namespace

void setTimingOn(bool on) { gOn = on; }
bool timingOn() { return gOn; }

void addPhaseTime(const std::string& phase, double seconds) {
  for (auto& [name, total] : sums())
    if (name == phase) {
      total += seconds;
      return;
    }
  sums().emplace_back(phase, seconds);
}

std::vector<std::pair<std::string, double>> phaseTimes() { return sums(); }

// The steady clock never runs backwards, so changing the system time cannot make a span negative.
double timingClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vqed
