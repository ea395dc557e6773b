// AcDbObjectIterator: walks the sub-entities of an entity (a polyline's
// vertices) in order. Vertices of a polyline that is not in a database yet have
// no id: entity() gives them.
#pragma once
#include <utility>
#include <vector>

#include "host/db/dbentity.h"

class AcDbObjectIterator {
 public:
  explicit AcDbObjectIterator(std::vector<std::pair<AcDbObjectId, AcDbEntity*>> items) : mItems(std::move(items)) {}
  void start(bool atEnd = false) { mPos = atEnd && !mItems.empty() ? mItems.size() - 1 : 0; }
  bool done() const { return mPos >= mItems.size(); }
  void step(bool backwards = false) {
    if (backwards) mPos = mPos == 0 ? mItems.size() : mPos - 1;
    else ++mPos;
  }
  AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : mItems[mPos].first; }
  AcDbEntity* entity() const { return done() ? nullptr : mItems[mPos].second; }
  bool seek(AcDbObjectId id) {
    for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i].first == id) {
        mPos = i;
        return true;
      }
    return false;
  }

 private:
  std::vector<std::pair<AcDbObjectId, AcDbEntity*>> mItems;
  size_t mPos = 0;
};
