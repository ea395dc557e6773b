// Wall time of a run's phases, kept only when asked for (drafthost --timing):
// whoever does a phase the host can see (reading, selecting, writing) times
// it with a PhaseTimer; drafthost prints the sums at the end.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vqed {

void setTimingOn(bool on);
bool timingOn();
// Adds seconds to the named phase (kept in the order phases first appear).
void addPhaseTime(const std::string& phase, double seconds);
std::vector<std::pair<std::string, double>> phaseTimes();
// Seconds since an arbitrary fixed point, for spans the caller measures itself.
double timingClock();

// Times its own scope into the phase; costs nothing when timing is off.
class PhaseTimer {
 public:
  explicit PhaseTimer(const char* phase) : mPhase(timingOn() ? phase : nullptr), mStart(mPhase ? timingClock() : 0.0) {}
  ~PhaseTimer() {
    if (mPhase) addPhaseTime(mPhase, timingClock() - mStart);
  }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  const char* mPhase;
  double mStart;
};

}  // namespace vqed
