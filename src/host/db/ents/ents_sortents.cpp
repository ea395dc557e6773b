#include "host/db/ents/ents_sortents.h"

#include <algorithm>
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
  for (const Entry& e : mEntries)
    if (e.entity == entity) return e.sortHandle;
  return entity;
}

Acad::ErrorStatus AcDbSortentsTable::getSortHandle(AcDbObjectId id, AcDbHandle& h) const {
  if (id.isNull()) return Acad::eNullObjectId;
  h = AcDbHandle(sortKey(id.handle().value()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::drawOrder(std::vector<uint64_t>& handles) const {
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
    if (id.isNull() || id.isErased()) continue;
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

void AcDbSortentsTable::assignOrder(const std::vector<uint64_t>& order) {
  std::vector<uint64_t> keys;
  keys.reserve(order.size());
  for (uint64_t h : order) keys.push_back(sortKey(h));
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
  std::vector<uint64_t> order;
  Acad::ErrorStatus es = drawOrder(order);
  if (es != Acad::eOk) return es;
  std::unordered_set<uint64_t> moving;
  for (const AcDbObjectId& id : ids) {
    if (id.isNull()) return Acad::eNullObjectId;
    uint64_t h = id.handle().value();
    if (std::find(order.begin(), order.end(), h) == order.end()) return Acad::eInvalidInput;
    moving.insert(h);
  }
  uint64_t t = target.isNull() ? 0 : target.handle().value();
  if (where >= 2 && (t == 0 || moving.count(t) || std::find(order.begin(), order.end(), t) == order.end()))
    return Acad::eInvalidInput;
  std::vector<uint64_t> moved, rest;
  for (uint64_t h : order) (moving.count(h) ? moved : rest).push_back(h);
  size_t at = 0;
  switch (where) {
    case 0: at = 0; break;
    case 1: at = rest.size(); break;
    default: {
      at = static_cast<size_t>(std::find(rest.begin(), rest.end(), t) - rest.begin());
      if (where == 3) ++at;
      break;
    }
  }
  rest.insert(rest.begin() + static_cast<long>(at), moved.begin(), moved.end());
  assignOrder(rest);
  return Acad::eOk;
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
  AcDbObject::dxfOutFields(out);
  out.subclass("AcDbSortentsTable");
  out.handle(330, mBlock);
  for (const Entry& e : mEntries) {
    out.handle(331, e.entity);
    out.handle(5, e.sortHandle);
  }
}
