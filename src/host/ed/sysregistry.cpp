/*
 * Looks up two service objects by name, ignoring case; a null or unknown key gives null. The
 * single registry is created on first use.
 */
#include "host/ed/sysregistry.h"

#include "host/cmd/cmdstack.h"
#include "host/ed/app.h"
#include "host/ed/keywords.h"

AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
  if (!key) return nullptr;
  if (vqed::equalsNoCase(key, L"ACAD_REGISTERED_COMMANDS")) return acedRegCmdsPtr();
  if (vqed::equalsNoCase(key, L"DynamicLinker")) return acrxDynamicLinkerPtr();
  return nullptr;
}

AcRxDictionary* acrxSysRegistry() {
  static AcRxDictionary registry;
  return &registry;
}
