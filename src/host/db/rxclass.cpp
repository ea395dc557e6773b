#include "host/db/rxclass.h"

#include <unordered_map>

#include "host/db/dbobject.h"

namespace {
std::unordered_map<std::string, AcRxClass*>& byDxf() {
  static std::unordered_map<std::string, AcRxClass*> m;
  return m;
}
std::unordered_map<std::string, AcRxClass*>& classesByName() {
  static std::unordered_map<std::string, AcRxClass*> m;
  return m;
}
}  // namespace

AcRxClass::AcRxClass(const char* name, const char* dxfName, AcRxClass* parent, Factory factory,
                     const char* appName)
    : mName(name), mDxfName(dxfName), mAppName(appName), mParent(parent), mFactory(factory) {
  classesByName()[name] = this;
  if (dxfName && *dxfName && factory) byDxf().emplace(dxfName, this);
}

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  for (const AcRxClass* c = this; c != nullptr; c = c->mParent)
    if (c == other) return true;
  return false;
}

AcRxClass* AcRxClass::byDxfName(const std::string& n) {
  auto it = byDxf().find(n);
  return it == byDxf().end() ? nullptr : it->second;
}

AcRxClass* AcRxClass::byName(const std::string& n) {
  auto it = classesByName().find(n);
  return it == classesByName().end() ? nullptr : it->second;
}

AcRxClass* AcRxObject::desc() {
  static AcRxClass cls("AcRxObject", "", nullptr, nullptr);
  return &cls;
}
