#include "host/db/fault_inject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vqfault {
namespace {

const char* const kNames[kKindCount] = {"open", "clone", "append", "split", "explode", "boolean", "break", "prompt"};

struct State {
  bool enabled = false;
  int target = -1;        // the kind to fail, -1 for counting only
  long long nth = 0;      // which call of it fails (1 the first)
  long long counts[kKindCount] = {};
  bool failed = false;
  int depth = 0;
};

void report();

State& state() {
  static State s = [] {
    State init;
    const char* v = std::getenv("VQ_FAULT");
    if (!v || !*v) return init;
    init.enabled = true;
    std::string spec(v);
    size_t colon = spec.find(':');
    if (colon != std::string::npos) {
      std::string kind = spec.substr(0, colon);
      for (int k = 0; k < kKindCount; ++k)
        if (kind == kNames[k]) init.target = k;
      init.nth = std::atoll(spec.c_str() + colon + 1);
    }
    std::atexit(report);
    return init;
  }();
  return s;
}

void report() {
  const State& s = state();
  std::string line = "vqfault:";
  for (int k = 0; k < kKindCount; ++k) line += std::string(" ") + kNames[k] + "=" + std::to_string(s.counts[k]);
  if (s.failed) line += std::string(" failed=") + kNames[s.target] + ":" + std::to_string(s.nth);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

const char* kindName(Kind k) { return k >= 0 && k < kKindCount ? kNames[k] : ""; }

bool fail(Kind k) {
  State& s = state();
  if (!s.enabled || s.depth == 0) return false;
  long long n = ++s.counts[k];
  if (k != s.target || n != s.nth) return false;
  s.failed = true;
  return true;
}

Scope::Scope() { ++state().depth; }
Scope::~Scope() { --state().depth; }

}  // namespace vqfault
