// AcDbIdMapping: source id -> clone id, filled by deepCloneObjects.
#pragma once
#include <unordered_map>

#include "host/db/objectid.h"

class AcDbIdPair {
 public:
  AcDbIdPair() = default;
  AcDbIdPair(AcDbObjectId key, AcDbObjectId value, bool isCloned, bool isPrimary = false, bool isOwnerXlated = true)
      : mKey(key), mValue(value), mCloned(isCloned), mPrimary(isPrimary), mOwnerXlated(isOwnerXlated) {}
  AcDbObjectId key() const { return mKey; }
  AcDbObjectId value() const { return mValue; }
  bool isCloned() const { return mCloned; }
  bool isPrimary() const { return mPrimary; }
  bool isOwnerXlated() const { return mOwnerXlated; }
  void setKey(AcDbObjectId k) { mKey = k; }
  void setValue(AcDbObjectId v) { mValue = v; }
  void setIsCloned(bool c) { mCloned = c; }

 private:
  AcDbObjectId mKey, mValue;
  bool mCloned = false, mPrimary = false, mOwnerXlated = true;
};

class AcDbIdMapping {
 public:
  // Looks the pair up by its key; true and the value filled in when found.
  bool compute(AcDbIdPair& pair) const {
    auto it = mMap.find(pair.key());
    if (it == mMap.end()) return false;
    pair = it->second;
    return true;
  }
  void assign(const AcDbIdPair& pair) { mMap[pair.key()] = pair; }
  bool del(AcDbObjectId key) { return mMap.erase(key) > 0; }
  size_t size() const { return mMap.size(); }
  const std::unordered_map<AcDbObjectId, AcDbIdPair>& pairs() const { return mMap; }

 private:
  std::unordered_map<AcDbObjectId, AcDbIdPair> mMap;
};
