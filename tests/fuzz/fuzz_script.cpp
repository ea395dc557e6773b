// drafthost scripts on the example plan with vq_snipta loaded.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vqfuzz::runCheck("fuzz_script", vqfuzz::checkScript, data, size);
}
