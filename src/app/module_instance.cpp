/*
 * Finds the module's own file by asking the loader which image holds anchor's address.
 */
#include "app/module_instance.h"

#include <dlfcn.h>

#include "host/db/acstring.h"

namespace {
void anchor() {}
}  // namespace

std::wstring moduleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr) return {};
  return fromUtf8(info.dli_fname);
}
