// The body of a libFuzzer entry point over one check of fuzz_checks.h: a
// finding is printed and aborts, so that libFuzzer keeps the input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_checks.h"

namespace vqfuzz {
inline int runCheck(const char* target, std::string (*check)(std::string_view), const uint8_t* data, size_t size) {
  const std::string finding = check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!finding.empty()) {
    std::fprintf(stderr, "%s: %s\n", target, finding.c_str());
    std::abort();
  }
  return 0;
}
}  // namespace vqfuzz
