// Drawing files, ASCII and binary: read, drawn, written, read back.
// VQ_FUZZ_ROUNDTRIP=0 lets a drawing that does not write, or whose file does
// not read back, pass (to fuzz on past a known fault of the writer);
// VQ_FUZZ_PAINT=0 measures what would be drawn instead of painting it.
#include "fuzz_target.h"

namespace {
bool envOn(const char* name) {
  const char* v = std::getenv(name);
  return !(v && std::string(v) == "0");
}
std::string check(std::string_view bytes) {
  static const vqfuzz::DrawingChecks checks{envOn("VQ_FUZZ_PAINT"), envOn("VQ_FUZZ_ROUNDTRIP")};
  return vqfuzz::checkDrawingFile(bytes, checks);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vqfuzz::runCheck("fuzz_dxf", check, data, size);
}
