// The settings file: read into the document and the record, written back.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vqfuzz::runCheck("fuzz_ini", vqfuzz::checkSettingsFile, data, size);
}
