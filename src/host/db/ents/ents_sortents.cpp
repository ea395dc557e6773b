#include "host/db/ents/ents_sortents.h"

#include <algorithm>
#include <iterator>

#include "host/db/database.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbSortentsTable, AcDbObject, "SORTENTSTABLE")

namespace {
// The sort handle of each entity the entries name (the first entry wins), in
// a sorted array: a space of a million entities is ordered at 16 bytes each,
// not a hash node's worth.
class KeyLookup {
 public:
  explicit KeyLookup(const std::vector<AcDbSortentsTable::Entry>& entries) : mSorted(entries.begin(), entries.end()) {
    std::stable_sort(mSorted.begin(), mSorted.end(), [](const auto& a, const auto& b) { return a.entity < b.entity; });
  }
  uint64_t keyOf(uint64_t entity) const {
    auto it = std::lower_bound(mSorted.begin(), mSorted.end(), entity,
                               [](const AcDbSortentsTable::Entry& e, uint64_t h) { return e.entity < h; });
    return it != mSorted.end() && it->entity == entity ? it->sortHandle : entity;
  }

 private:
  AcDbBulkVector<AcDbSortentsTable::Entry> mSorted;
};
}  // namespace

AcDbObjectId AcDbSortentsTable::blockId() const {
  AcDbDatabase* db = database();
  return db && mBlock ? db->idFromHandle(mBlock) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbSortentsTable::setBlockId(AcDbObjectId id) {
  if (id.isNull()) return Acad::eNullObjectId;
  mBlock = id.handle().value();
  return Acad::eOk;
}

uint64_t AcDbSortentsTable::sortKey(uint64_t entity) const {
  settle();
  for (const Entry& e : mEntries)
    if (e.entity == entity) return e.sortHandle;
  return entity;
}

bool AcDbSortentsTable::holds(uint64_t entity) const {
  AcDbDatabase* db = database();
  if (!db || entity == 0) return false;
  AcDbObjectId id = db->idFromHandle(entity);
  if (id.isNull() || id.isErased()) return false;
  AcDbObject* obj = db->objectAt(id.slot());
  return obj && obj->ownerId().handle().value() == mBlock;
}

Acad::ErrorStatus AcDbSortentsTable::getSortHandle(AcDbObjectId id, AcDbHandle& h) const {
  if (id.isNull()) return Acad::eNullObjectId;
  h = AcDbHandle(sortKey(id.handle().value()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::drawOrder(std::vector<uint64_t>& handles) const {
  settle();
  return settledOrder(handles);
}

Acad::ErrorStatus AcDbSortentsTable::settledOrder(std::vector<uint64_t>& handles, bool withErased) const {
  handles.clear();
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  AcDbObjectId bid = blockId();
  auto* btr = AcDbBlockTableRecord::cast(bid.isNull() ? nullptr : db->objectAt(bid.slot()));
  if (!btr) return Acad::eNullObjectId;
  const KeyLookup keys(mEntries);
  // The work space of these steps is given back as soon as they end: they
  // run when the drawing is written, with everything else in memory.
  AcDbBulkVector<std::pair<uint64_t, uint64_t>> order;  // key, handle
  order.reserve(btr->entityHandles().size());
  for (uint64_t h : btr->entityHandles()) {
    AcDbObjectId id = db->idFromHandle(h);
    if (id.isNull() || (id.isErased() && !withErased)) continue;
    order.emplace_back(keys.keyOf(h), h);
  }
  // Equal sort handles keep the block's container order.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& o : order) handles.push_back(o.second);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::getFullDrawOrder(AcDbObjectIdArray& ids) const {
  ids.removeAll();
  std::vector<uint64_t> hs;
  Acad::ErrorStatus es = drawOrder(hs);
  if (es != Acad::eOk) return es;
  for (uint64_t h : hs) ids.append(database()->idFromHandle(h));
  return Acad::eOk;
}

void AcDbSortentsTable::assignOrder(const std::vector<uint64_t>& order) const {
  AcDbBulkVector<uint64_t> keys;
  keys.reserve(order.size());
  {
    const KeyLookup current(mEntries);
    for (uint64_t h : order) keys.push_back(current.keyOf(h));
  }
  std::sort(keys.begin(), keys.end());
  size_t count = 0;
  for (size_t i = 0; i < order.size(); ++i) count += keys[i] != order[i] ? 1 : 0;
  std::vector<Entry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < order.size(); ++i)
    if (keys[i] != order[i]) entries.push_back({order[i], keys[i]});
  mEntries = std::move(entries);
}

// where: 0 bottom, 1 top, 2 below target, 3 above target.
Acad::ErrorStatus AcDbSortentsTable::moveTo(const AcDbObjectIdArray& ids, AcDbObjectId target, int where) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (ids.isEmpty()) return Acad::eInvalidInput;
  Move move;
  move.where = where;
  move.first = mPendingIds.size();
  auto refuse = [&](Acad::ErrorStatus es) {
    mPendingIds.resize(move.first);
    return es;
  };
  for (const AcDbObjectId& id : ids) {
    if (id.isNull()) return refuse(Acad::eNullObjectId);
    if (!holds(id.handle().value())) return refuse(Acad::eInvalidInput);
    mPendingIds.push_back(id.handle().value());
  }
  move.count = mPendingIds.size() - move.first;
  if (where >= 2) {
    move.target = target.isNull() ? 0 : target.handle().value();
    auto idsBegin = mPendingIds.begin() + static_cast<std::ptrdiff_t>(move.first);
    if (!holds(move.target) || std::find(idsBegin, mPendingIds.end(), move.target) != mPendingIds.end())
      return refuse(Acad::eInvalidInput);
  }
  mPending.push_back(move);
  return Acad::eOk;
}

void AcDbSortentsTable::settle() const {
  if (mPending.empty()) return;
  // The moves' work space is gone before the new entries are dealt out: this
  // runs when the drawing is written, with everything else in memory.
  std::vector<uint64_t> drawn;
  if (movedOrder(drawn)) assignOrder(drawn);
}

bool AcDbSortentsTable::movedOrder(std::vector<uint64_t>& drawn) const {
  std::vector<Move> pending;
  std::vector<uint64_t> pendingIds;
  pending.swap(mPending);
  pendingIds.swap(mPendingIds);
  // Entities erased since are still placed: a move asked for while its target
  // was drawn (a copy put below a temporary piece, which is gone by now) keeps
  // its place relative to the rest, and the erased are left out afterwards.
  std::vector<uint64_t> start;
  if (settledOrder(start, true) != Acad::eOk) return false;
  // The order as a linked list over `start`'s indexes, so that each move
  // costs its own size; slot n is the list's head and tail.
  const auto n = static_cast<uint32_t>(start.size());
  AcDbBulkVector<uint32_t> next(n + 1), prev(n + 1);
  for (uint32_t i = 0; i <= n; ++i) {
    next[i] = i == n ? 0 : i + 1;
    prev[i] = i == 0 ? n : i - 1;
  }
  // Where each entity stands in `start`, by its database slot.
  AcDbDatabase* db = database();
  constexpr uint32_t kAbsent = UINT32_MAX;
  AcDbBulkVector<uint32_t> at(db->slotCount(), kAbsent);
  for (uint32_t i = 0; i < n; ++i) at[db->idFromHandle(start[i]).slot()] = i;
  auto positionOf = [&](uint64_t h) {
    AcDbObjectId id = db->idFromHandle(h);
    return id.isNull() ? kAbsent : at[id.slot()];
  };
  auto unlink = [&](uint32_t i) {
    next[prev[i]] = next[i];
    prev[next[i]] = prev[i];
  };
  auto linkBefore = [&](uint32_t i, uint32_t pos) {
    next[i] = pos;
    prev[i] = prev[pos];
    next[prev[pos]] = i;
    prev[pos] = i;
  };
  std::vector<uint32_t> moving;
  std::vector<char> inMove;
  for (const Move& m : pending) {
    moving.clear();
    for (size_t k = m.first; k < m.first + m.count; ++k) {
      uint32_t i = positionOf(pendingIds[k]);
      if (i != kAbsent) moving.push_back(i);
    }
    uint32_t target = m.where >= 2 ? positionOf(m.target) : kAbsent;
    if (m.where >= 2 && target == kAbsent) continue;  // no longer in the block
    // The moved entities keep their order among themselves.
    if (moving.size() > 1) {
      inMove.assign(n, 0);
      for (uint32_t i : moving) inMove[i] = 1;
      moving.clear();
      for (uint32_t i = next[n]; i != n; i = next[i])
        if (inMove[i]) moving.push_back(i);
    }
    for (uint32_t i : moving) unlink(i);
    uint32_t pos = n;
    switch (m.where) {
      case 0: pos = next[n]; break;
      case 1: pos = n; break;
      case 2: pos = target; break;
      default: pos = next[target]; break;
    }
    for (uint32_t i : moving) linkBefore(i, pos);
  }
  drawn.reserve(n);
  for (uint32_t i = next[n]; i != n; i = next[i])
    if (!db->idFromHandle(start[i]).isErased()) drawn.push_back(start[i]);
  return true;
}

Acad::ErrorStatus AcDbSortentsTable::moveToBottom(const AcDbObjectIdArray& ids) { return moveTo(ids, {}, 0); }
Acad::ErrorStatus AcDbSortentsTable::moveToTop(const AcDbObjectIdArray& ids) { return moveTo(ids, {}, 1); }
Acad::ErrorStatus AcDbSortentsTable::moveBelow(const AcDbObjectIdArray& ids, AcDbObjectId target) {
  return moveTo(ids, target, 2);
}
Acad::ErrorStatus AcDbSortentsTable::moveAbove(const AcDbObjectIdArray& ids, AcDbObjectId target) {
  return moveTo(ids, target, 3);
}

Acad::ErrorStatus AcDbSortentsTable::swapOrder(AcDbObjectId a, AcDbObjectId b) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  settle();
  if (a.isNull() || b.isNull()) return Acad::eNullObjectId;
  std::vector<uint64_t> order;
  Acad::ErrorStatus es = drawOrder(order);
  if (es != Acad::eOk) return es;
  auto ia = std::find(order.begin(), order.end(), a.handle().value());
  auto ib = std::find(order.begin(), order.end(), b.handle().value());
  if (ia == order.end() || ib == order.end()) return Acad::eInvalidInput;
  std::iter_swap(ia, ib);
  assignOrder(order);
  return Acad::eOk;
}

bool AcDbSortentsTable::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbSortentsTable") return AcDbObject::dxfInField(in);
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbSortentsTable::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  buf.swap(mBuf);
  mEntries.clear();
  mPending.clear();
  mPendingIds.clear();
  EntsTagCursor c(in, buf);
  while (!c.atEnd()) {
    AcDbDxfIn& t = c.next();
    if (t.code() == 330) {
      mBlock = t.handle();
    } else if (t.code() == 331) {
      Entry e;
      e.entity = t.handle();
      if (!c.take(5)) {
        t.fail("draw order entry 331 without its sort handle (5)");
        return Acad::eInvalidDxfFile;
      }
      e.sortHandle = c.in().handle();
      mEntries.push_back(e);
    } else {
      keepTag("AcDbSortentsTable", t.code(), t.str());
    }
  }
  return Acad::eOk;
}

void AcDbSortentsTable::dxfOutFields(AcDbDxfOut& out) const {
  settle();
  AcDbObject::dxfOutFields(out);
  out.subclass("AcDbSortentsTable");
  out.handle(330, mBlock);
  for (const Entry& e : mEntries) {
    out.handle(331, e.entity);
    out.handle(5, e.sortHandle);
  }
}
