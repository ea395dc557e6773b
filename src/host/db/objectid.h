// AcDbObjectId: a small value naming one object slot of one database.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/ge/array.h"

class AcDbDatabase;

class AcDbHandle {
 public:
  AcDbHandle() = default;
  explicit AcDbHandle(uint64_t v) : mValue(v) {}
  uint64_t value() const { return mValue; }
  bool isNull() const { return mValue == 0; }
  bool operator==(const AcDbHandle&) const = default;
  bool operator<(const AcDbHandle& o) const { return mValue < o.mValue; }

  // Hexadecimal as drawing files write it ("1A2F"); surrounding blanks are
  // allowed, anything else that is not hex gives the null handle.
  static AcDbHandle fromText(std::string_view text);
  std::string text() const;

 private:
  uint64_t mValue = 0;
};

class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  AcDbObjectId(AcDbDatabase* db, uint32_t slot) : mDb(db), mSlot(slot) {}
  static const AcDbObjectId kNull;

  bool isNull() const { return mDb == nullptr; }
  bool isValid() const { return mDb != nullptr; }
  bool isErased() const;
  AcDbDatabase* database() const { return mDb; }
  AcDbHandle handle() const;
  uint32_t slot() const { return mSlot; }
  void setNull() { mDb = nullptr; mSlot = 0; }
  bool operator==(const AcDbObjectId& o) const { return mDb == o.mDb && mSlot == o.mSlot; }
  bool operator!=(const AcDbObjectId& o) const { return !(*this == o); }
  bool operator<(const AcDbObjectId& o) const {
    return mDb != o.mDb ? std::less<AcDbDatabase*>()(mDb, o.mDb) : mSlot < o.mSlot;
  }

 private:
  AcDbDatabase* mDb = nullptr;
  uint32_t mSlot = 0;
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;

template <>
struct std::hash<AcDbObjectId> {
  size_t operator()(const AcDbObjectId& id) const noexcept {
    return std::hash<const void*>()(id.database()) ^ (static_cast<size_t>(id.slot()) * 0x9E3779B97F4A7C15ull);
  }
};
