// The modeler data of regions, text and binary, and the drawing file's
// substitution of its text lines.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vqfuzz::runCheck("fuzz_sat", vqfuzz::checkModelerData, data, size);
}
