// AcDbSortentsTable: the draw order of one block's entities. Each entry gives
// an entity a sort handle; entities are drawn in ascending sort handle order,
// and an entity without an entry sorts by its own handle.
#pragma once
#include <vector>

#include "host/db/dbobject.h"
#include "host/db/ents/ents_area_tagbuf.h"

class AcDbSortentsTable : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSortentsTable)
 public:
  struct Entry {
    uint64_t entity = 0;
    uint64_t sortHandle = 0;
  };

  AcDbObjectId blockId() const;
  Acad::ErrorStatus setBlockId(AcDbObjectId id);
  uint64_t blockHandle() const { return mBlock; }
  Acad::ErrorStatus getSortHandle(AcDbObjectId id, AcDbHandle& h) const;

  // The ids keep their order among themselves; the others keep theirs.
  Acad::ErrorStatus moveToBottom(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus moveToTop(const AcDbObjectIdArray& ids);
  // Draws the ids just before (below) or just after (above) the target.
  Acad::ErrorStatus moveBelow(const AcDbObjectIdArray& ids, AcDbObjectId target);
  Acad::ErrorStatus moveAbove(const AcDbObjectIdArray& ids, AcDbObjectId target);
  Acad::ErrorStatus swapOrder(AcDbObjectId a, AcDbObjectId b);

  // The block's entity handles (erased ones left out) in draw order, first drawn first.
  Acad::ErrorStatus drawOrder(std::vector<uint64_t>& handles) const;
  Acad::ErrorStatus getFullDrawOrder(AcDbObjectIdArray& ids) const;
  const std::vector<Entry>& entries() const {
    settle();
    return mEntries;
  }

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  uint64_t sortKey(uint64_t entity) const;
  // Moves are recorded and carried out together when the order is next read:
  // a cut places every new piece below its source, and rebuilding the whole
  // order for each piece would cost the size of the space every time.
  // A move's ids are mPendingIds[first, first + count): a cut records one
  // move per piece, and a list of its own for each would outweigh the table.
  struct Move {
    size_t first = 0, count = 0;
    uint64_t target = 0;
    int where = 0;  // 0 bottom, 1 top, 2 below target, 3 above target
  };
  void settle() const;
  // The draw order once the pending moves are carried out (erased entities
  // left out); false when the block cannot be read.
  bool movedOrder(std::vector<uint64_t>& drawn) const;
  // The order the entries give, without the pending moves; erased entities are
  // left out unless asked for.
  Acad::ErrorStatus settledOrder(std::vector<uint64_t>& handles, bool withErased = false) const;
  bool holds(uint64_t entity) const;
  // Makes `order` the draw order: the sort handles in use are dealt out again
  // in ascending order along it.
  void assignOrder(const std::vector<uint64_t>& order) const;
  Acad::ErrorStatus moveTo(const AcDbObjectIdArray& ids, AcDbObjectId target, int where);

  uint64_t mBlock = 0;
  mutable std::vector<Entry> mEntries;
  mutable std::vector<Move> mPending;
  mutable std::vector<uint64_t> mPendingIds;
  std::vector<EntsTag> mBuf;
};
