// Runtime classes: every host object knows its class; a class knows its parent,
// so a kind can be tested along its ancestry (isDerivedFrom).
#pragma once
#include <functional>
#include <string>

class AcRxObject;
class AcDbObject;

class AcRxClass {
 public:
  using Factory = AcDbObject* (*)();
  AcRxClass(const char* name, const char* dxfName, AcRxClass* parent, Factory factory,
            const char* appName = "ObjectDBX Classes");
  const char* name() const { return mName; }
  const char* dxfName() const { return mDxfName; }
  const char* appName() const { return mAppName; }
  AcRxClass* myParent() const { return mParent; }
  bool isDerivedFrom(const AcRxClass* other) const;
  AcDbObject* create() const { return mFactory ? mFactory() : nullptr; }

  // Lookup of the class that reads a DXF object or entity type name.
  static AcRxClass* byDxfName(const std::string& dxfName);
  static AcRxClass* byName(const std::string& name);

 private:
  const char* mName;
  const char* mDxfName;
  const char* mAppName;
  AcRxClass* mParent;
  Factory mFactory;
};

class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
  static AcRxClass* desc();
  virtual AcRxClass* isA() const { return desc(); }
  bool isKindOf(const AcRxClass* c) const { return isA()->isDerivedFrom(c); }
};

// Declares the class members of a runtime class.
#define ACRX_DECLARE_MEMBERS(CLASS)                                            \
 public:                                                                       \
  static AcRxClass* desc();                                                    \
  AcRxClass* isA() const override { return desc(); }                           \
  static CLASS* cast(const AcRxObject* o) {                                    \
    return o && o->isKindOf(desc()) ? static_cast<CLASS*>(const_cast<AcRxObject*>(o)) : nullptr; \
  }                                                                            \
  AcDbObject* cloneObject() const override { return new CLASS(*this); }

// Defines a runtime class with a DXF name ("" for abstract classes).
#define ACRX_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME)                            \
  AcRxClass* CLASS::desc() {                                                   \
    static AcRxClass cls(#CLASS, DXFNAME, PARENT::desc(),                      \
                         []() -> AcDbObject* { return new CLASS(); });          \
    return &cls;                                                               \
  }                                                                            \
  static AcRxClass* const vq_rx_register_##CLASS = CLASS::desc();

#define ACRX_DEFINE_ABSTRACT(CLASS, PARENT)                                    \
  AcRxClass* CLASS::desc() {                                                   \
    static AcRxClass cls(#CLASS, "", PARENT::desc(), nullptr);                 \
    return &cls;                                                               \
  }                                                                            \
  static AcRxClass* const vq_rx_register_##CLASS = CLASS::desc();
