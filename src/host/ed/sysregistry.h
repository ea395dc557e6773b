// The host's system registry: named service objects, looked up by modules
// ("ACAD_REGISTERED_COMMANDS" the command stack, "DynamicLinker" the linker).
#pragma once
#include "host/db/acstring.h"
#include "host/db/rxclass.h"

class AcRxDictionary {
 public:
  // The object registered under the name, or null.
  AcRxObject* at(const ACHAR* key) const;
};
AcRxDictionary* acrxSysRegistry();
