#include "host/db/ents/ents_sortents.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "host/db/database.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbSortentsTable, AcDbObject, "SORTENTSTABLE")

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
  std::unordered_map<uint64_t, uint64_t> keys;
  for (const Entry& e : mEntries) keys.emplace(e.entity, e.sortHandle);
  std::vector<std::pair<uint64_t, uint64_t>> order;  // key, handle
  for (uint64_t h : btr->entityHandles()) {
    AcDbObjectId id = db->idFromHandle(h);
    if (id.isNull() || (id.isErased() && !withErased)) continue;
    auto it = keys.find(h);
    order.emplace_back(it == keys.end() ? h : it->second, h);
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
  std::unordered_map<uint64_t, uint64_t> current;
  for (const Entry& e : mEntries) current.emplace(e.entity, e.sortHandle);
  std::vector<uint64_t> keys;
  keys.reserve(order.size());
  for (uint64_t h : order) {
    auto it = current.find(h);
    keys.push_back(it == current.end() ? h : it->second);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Entry> entries;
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
  for (const AcDbObjectId& id : ids) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (!holds(id.handle().value())) return Acad::eInvalidInput;
    move.ids.push_back(id.handle().value());
  }
  if (where >= 2) {
    move.target = target.isNull() ? 0 : target.handle().value();
    if (!holds(move.target) || std::find(move.ids.begin(), move.ids.end(), move.target) != move.ids.end())
      return Acad::eInvalidInput;
  }
  mPending.push_back(std::move(move));
  return Acad::eOk;
}

void AcDbSortentsTable::settle() const {
  if (mPending.empty()) return;
  std::vector<Move> pending;
  pending.swap(mPending);
  // Entities erased since are still placed: a move asked for while its target
  // was drawn (a copy put below a temporary piece, which is gone by now) keeps
  // its place relative to the rest, and the erased are left out afterwards.
  std::vector<uint64_t> start;
  if (settledOrder(start, true) != Acad::eOk) return;
  // The order as a linked list, so that each move costs its own size.
  std::list<uint64_t> order(start.begin(), start.end());
  std::unordered_map<uint64_t, std::list<uint64_t>::iterator> at;
  for (auto it = order.begin(); it != order.end(); ++it) at.emplace(*it, it);
  for (const Move& m : pending) {
    std::vector<uint64_t> moving;
    for (uint64_t h : m.ids)
      if (at.count(h)) moving.push_back(h);
    if (m.where >= 2 && !at.count(m.target)) continue;  // no longer in the block
    // The moved entities keep their order among themselves.
    if (moving.size() > 1) {
      std::unordered_set<uint64_t> set(moving.begin(), moving.end());
      moving.clear();
      for (uint64_t h : order)
        if (set.count(h)) moving.push_back(h);
    }
    for (uint64_t h : moving) order.erase(at[h]);
    std::list<uint64_t>::iterator pos;
    switch (m.where) {
      case 0: pos = order.begin(); break;
      case 1: pos = order.end(); break;
      case 2: pos = at[m.target]; break;
      default: pos = std::next(at[m.target]); break;
    }
    for (uint64_t h : moving) at[h] = order.insert(pos, h);
  }
  AcDbDatabase* db = database();
  std::vector<uint64_t> drawn;
  drawn.reserve(order.size());
  for (uint64_t h : order)
    if (!db->idFromHandle(h).isErased()) drawn.push_back(h);
  assignOrder(drawn);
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
