// AcDbDictionary: named entries (kept in file order) pointing at objects it owns
// (hard owner) or merely names.
#pragma once
#include <string>
#include <vector>

#include "host/db/database.h"

class AcDbDictionary : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbDictionary)
 public:
  struct Entry {
    std::string name;
    uint64_t handle = 0;
  };
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id) const;
  Acad::ErrorStatus getAt(std::string_view utf8Name, AcDbObjectId& id) const;
  template <typename T>
  Acad::ErrorStatus getAt(const ACHAR* name, T*& obj, AcDb::OpenMode mode) const {
    obj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(obj, id, mode);
  }
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // Stores obj under name and makes this dictionary its owner. A new object
  // (not yet in the database) is added to it and stays open for write.
  Acad::ErrorStatus setAt(const ACHAR* name, AcDbObject* obj, AcDbObjectId& id);
  Acad::ErrorStatus setAtHandle(std::string_view utf8Name, uint64_t handle);
  Acad::ErrorStatus nameAt(AcDbObjectId id, ACHAR*& name) const;
  bool nameAt(AcDbObjectId id, std::string& utf8Name) const;
  Acad::ErrorStatus remove(const ACHAR* name);
  int numEntries() const { return static_cast<int>(mEntries.size()); }
  const std::vector<Entry>& entries() const { return mEntries; }
  std::vector<Entry>& entries() { return mEntries; }
  bool isHardOwner() const { return mHardOwner; }
  void setTreatElementsAsHard(bool h) { mHardOwner = h; }
  int mergeStyle() const { return mMerge; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;
  void ownedHandles(std::vector<uint64_t>& out) const override;
  void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) override;

 protected:
  // 350 for owned entries, 360 for hard-owned ones.
  int mEntryCode = 350;
  bool mHardOwner = false;
  int mMerge = 1;
  std::vector<Entry> mEntries;
};

// ACDBDICTIONARYWDFLT: a dictionary with a default entry (plot styles).
class AcDbDictionaryWithDefault : public AcDbDictionary {
  ACRX_DECLARE_MEMBERS(AcDbDictionaryWithDefault)
 public:
  // The default must be one of the entries (eKeyNotFound otherwise).
  AcDbObjectId defaultId() const;
  Acad::ErrorStatus setDefaultId(const AcDbObjectId& id);
  uint64_t defaultHandle() const { return mDefault; }
  void setDefaultHandle(uint64_t h) { mDefault = h; }
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;
  void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) override;

 private:
  uint64_t mDefault = 0;
};

// ACDBPLACEHOLDER: an object that only holds a dictionary entry's place (the
// "Normal" plot style name).
class AcDbPlaceHolder : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbPlaceHolder)
};

// Extended dictionary reading helpers for the host's own lookups.
AcDbObjectId dictionaryLookup(AcDbObjectId dictId, std::string_view utf8Name);

// The plot style names of a drawing (R2000 and later): ACAD_PLOTSTYLENAME in the
// named objects dictionary, with a "Normal" placeholder as its default entry.
// Adds what is missing; a dictionary of another kind under that name is left
// alone (the drawing's own business). The named objects dictionary must exist.
void ensurePlotStyleNameDictionary(AcDbDatabase* db);
