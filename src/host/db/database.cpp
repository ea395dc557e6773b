/*
 * Keeps a drawing's objects in numbered slots and finds them by handle through a hash table.
 * Objects enter through attach(), which takes ownership, settles the handle and makes an id from
 * the database and the slot; the public add calls differ in what they do after it.
 * acdbOpenAcDbObject() then allows one writer or up to 256 readers per object. Header variables
 * are kept as text tags, with typed getters and setters on top, and deepCloneObjects() copies
 * objects together with what they own. A process-wide list of databases serves the report of open
 * objects.
 */
#include "host/db/database.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/db/dictionary.h"
#include "host/db/fault_inject.h"
#include "host/db/idmapping.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"

const AcDbObjectId AcDbObjectId::kNull;

namespace {
// A static inside the function is built on first use, so a database created during static
// initialization finds the list ready.
std::vector<AcDbDatabase*>& allDatabases() {
  static std::vector<AcDbDatabase*> dbs;
  return dbs;
}
}  // namespace

const std::vector<AcDbDatabase*>& acdbAllDatabases() { return allDatabases(); }

AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices services;
  return &services;
}

AcDbDatabase* acdbCurDwg() { return acdbHostApplicationServices()->workingDatabase(); }

// A null id counts as not erased, whereas an id whose slot holds no object counts as erased.
bool AcDbObjectId::isErased() const {
  if (!mDb) return false;
  AcDbObject* o = mDb->objectAt(mSlot);
  return o == nullptr || o->isErased();
}

AcDbHandle AcDbObjectId::handle() const {
  if (!mDb) return AcDbHandle();
  AcDbObject* o = mDb->objectAt(mSlot);
  return o ? o->handle() : AcDbHandle();
}

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing) {
  allDatabases().push_back(this);
  if (buildDefaultDrawing) {
    setHeaderString("$ACADVER", 1, "AC1015");
    ensureDrawingStructure(this);
  }
}

// The working database is reset as well, otherwise acdbCurDwg() would go on returning a destroyed
// object.
AcDbDatabase::~AcDbDatabase() {
  auto& all = allDatabases();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (acdbHostApplicationServices()->workingDatabase() == this)
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

namespace {
// Handles mostly come in runs of consecutive numbers, and are looked up in
// that order (a file's objects, a block's entities). Sixteen consecutive
// handles share one cache line of the table; the multiplier spreads the runs
// over it, so that no pattern of handles piles up in one place.
inline size_t handleHash(uint64_t h, size_t mask) {
  // Handles 0x120 to 0x12F share h >> 4 = 0x12 and so the same run; the low four bits place them
  // side by side, 0x125 at offset 5. The mask works only if the table size is a power of two.
  const auto run = static_cast<size_t>(((h >> 4) * 0x9E3779B97F4A7C15ull) >> 32);
  return ((run << 4) | static_cast<size_t>(h & 15)) & mask;
}
}  // namespace

// Probes forward from the hashed position until the handle or an empty entry turns up. The loop
// ends only because attach() keeps at least half of the table empty. Entries hold slot + 1, which
// leaves 0 to mean empty.
uint32_t AcDbDatabase::findSlot(uint64_t handle) const {
  if (mByHandle.empty()) return kNoSlot;
  const size_t mask = mByHandle.size() - 1;
  for (size_t i = handleHash(handle, mask);; i = (i + 1) & mask) {
    uint32_t v = mByHandle[i];
    if (v == 0) return kNoSlot;
    if (mSlots[v - 1].handle == handle) return v - 1;
  }
}

// Sizes are powers of two from 64 up, and the table never shrinks. A new size means a new mask and
// other positions, so every slot is indexed again.
void AcDbDatabase::growHandleIndex(size_t capacity) {
  size_t size = 64;
  while (size < capacity) size *= 2;
  if (size <= mByHandle.size()) return;
  mByHandle.assign(size, 0);
  for (uint32_t s = 0; s < mSlots.size(); ++s) indexSlot(s);
}

// The slot must already be in mSlots, as its handle is read from there. The caller has made sure
// that the handle is new and that the table has room; neither is checked here.
void AcDbDatabase::indexSlot(uint32_t slot) {
  const size_t mask = mByHandle.size() - 1;
  size_t i = handleHash(mSlots[slot].handle, mask);
  while (mByHandle[i] != 0) i = (i + 1) & mask;
  mByHandle[i] = slot + 1;
}

void AcDbDatabase::reserveObjects(size_t count) {
  // The slots are only reserved (untouched pages cost nothing); the handle
  // index is filled when it grows, so it doubles as objects come instead of
  // being sized from an estimate that may be twice the truth.
  mSlots.reserve(mSlots.size() + count);
}

// The single way in for objects. On an error nothing has been stored and the caller still owns
// obj; on eOk the slot owns it. Handle 0 asks for a new one, while any other is kept if it is
// free.
Acad::ErrorStatus AcDbDatabase::attach(AcDbObjectId& id, AcDbObject* obj, uint64_t handle) {
  if (!obj) return Acad::eNullObjectPointer;
  if (obj->database()) return Acad::eAlreadyInDb;
  if (handle == 0) handle = nextHandle();
  if (findSlot(handle) != kNoSlot) return Acad::eHandleInUse;
  // Taken before the push, this is the index the new object is about to get.
  uint32_t slot = static_cast<uint32_t>(mSlots.size());
  // At most half full, so that probes stay short.
  if (2 * (mSlots.size() + 1) > mByHandle.size()) growHandleIndex(2 * mByHandle.size());
  mSlots.push_back(Slot{std::unique_ptr<AcDbObject>(obj), handle});
  indexSlot(slot);
  // A handle brought along from outside may lie beyond the seed. After adding 0x2F the seed is at
  // least 0x30, so new handles do not run into it.
  if (handle >= mHandseed) mHandseed = handle + 1;
  id = AcDbObjectId(this, slot);
  obj->dbAttach(this, id, AcDbHandle(handle));
  // Leaves the object closed, with no readers and no writer; addAcDbObject() opens it afterwards.
  obj->dbSetOpen(0, false);
  return Acad::eOk;
}

// Does not call onAddedToDatabase(), unlike the two add calls below.
Acad::ErrorStatus AcDbDatabase::addObjectFromFile(AcDbObjectId& id, AcDbObject* obj, uint64_t handle) {
  return attach(id, obj, handle);
}

Acad::ErrorStatus AcDbDatabase::addObjectClosed(AcDbObjectId& id, AcDbObject* obj, uint64_t handle) {
  Acad::ErrorStatus es = attach(id, obj, handle);
  if (es == Acad::eOk) obj->onAddedToDatabase();
  return es;
}

// The object stays open for write when this returns, and is already so when onAddedToDatabase()
// runs. The caller has to close it.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj, uint64_t handle) {
  Acad::ErrorStatus es = attach(id, obj, handle);
  if (es != Acad::eOk) return es;
  obj->dbSetOpen(0, true);
  obj->onAddedToDatabase();
  return es;
}

// The const_cast is needed because an id refers to its database as non-const.
AcDbObjectId AcDbDatabase::idFromHandle(uint64_t h) const {
  uint32_t slot = findSlot(h);
  return slot == kNoSlot ? AcDbObjectId::kNull : AcDbObjectId(const_cast<AcDbDatabase*>(this), slot);
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool, const AcDbHandle& h) const {
  id = idFromHandle(h.value());
  return id.isNull() ? Acad::eUnknownHandle : Acad::eOk;
}

AcDbObject* AcDbDatabase::objectAt(uint32_t slot) const {
  return slot < mSlots.size() ? mSlots[slot].obj.get() : nullptr;
}

AcDbObjectIdArray AcDbDatabase::openObjects() const {
  AcDbObjectIdArray ids;
  for (uint32_t i = 0; i < mSlots.size(); ++i) {
    const AcDbObject* o = mSlots[i].obj.get();
    if (o && (o->dbReaders() > 0 || o->isWriteEnabled())) ids.append(AcDbObjectId(const_cast<AcDbDatabase*>(this), i));
  }
  return ids;
}

std::vector<std::string> acdbOpenObjectsReport() {
  std::vector<std::string> lines;
  for (AcDbDatabase* db : allDatabases())
    for (const AcDbObjectId& id : db->openObjects()) {
      // Not null: openObjects() lists only slots that hold an object.
      AcDbObject* o = db->objectAt(id.slot());
      char buf[160];
      std::snprintf(buf, sizeof buf, "%llX %s (%s)", static_cast<unsigned long long>(o->handle().value()),
                    o->isA()->name(), o->isWriteEnabled() ? "write" : "read");
      lines.emplace_back(buf);
    }
  return lines;
}

// obj is null after any error. A writer excludes everyone else, so opening for write fails while
// there are readers, and opening for read fails while there is a writer. Each successful read open
// adds one reader, up to 256.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  if (vqfault::fail(vqfault::kOpen)) return Acad::eWasOpenForWrite;
  AcDbObject* o = id.database()->objectAt(id.slot());
  if (!o) return Acad::eUnknownHandle;
  if (o->isErased() && !openErased) return Acad::eWasErased;
  if (mode == AcDb::kForWrite) {
    if (o->isWriteEnabled()) return Acad::eWasOpenForWrite;
    if (o->dbReaders() > 0) return Acad::eWasOpenForRead;
    o->dbSetOpen(0, true);
  } else {
    if (o->isWriteEnabled()) return Acad::eWasOpenForWrite;
    if (o->dbReaders() >= 256) return Acad::eAtMaxReaders;
    o->dbSetOpen(o->dbReaders() + 1, false);
  }
  obj = o;
  return Acad::eOk;
}

void AcDbDatabase::setTableIds(AcDbObjectId block, AcDbObjectId layer, AcDbObjectId ltype, AcDbObjectId style,
                               AcDbObjectId dimstyle, AcDbObjectId vport, AcDbObjectId view, AcDbObjectId ucs,
                               AcDbObjectId appid) {
  mBlockTable = block;
  mLayerTable = layer;
  mLinetypeTable = ltype;
  mTextStyleTable = style;
  mDimStyleTable = dimstyle;
  mViewportTable = vport;
  mViewTable = view;
  mUcsTable = ucs;
  mRegAppTable = appid;
}

// Only the slot of tableId is used, so it has to be an id of this database. A null id, an object
// that is no symbol table and an unknown name all give the null id.
AcDbObjectId AcDbDatabase::recordId(AcDbObjectId tableId, std::string_view name) const {
  if (tableId.isNull()) return AcDbObjectId::kNull;
  auto* table = AcDbSymbolTable::cast(objectAt(tableId.slot()));
  if (!table) return AcDbObjectId::kNull;
  AcDbObjectId id;
  return table->getIdAt(name, id) == Acad::eOk ? id : AcDbObjectId::kNull;
}

AcDbObjectId AcDbDatabase::modelSpaceId() const { return recordId(mBlockTable, "*Model_Space"); }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return recordId(mBlockTable, "*Paper_Space"); }
AcDbObjectId AcDbDatabase::currentSpaceId() const { return tilemode() ? modelSpaceId() : paperSpaceId(); }

AcDbObjectId AcDbDatabase::layoutDictionaryId() const { return dictionaryLookup(mNamedObjects, "ACAD_LAYOUT"); }

// The pointer leads into mHeader: do not keep it across setHeaderVar(), which may replace the tags
// or add an entry.
const DxfTagList* AcDbDatabase::headerVar(std::string_view name) const {
  auto it = mHeaderIndex.find(std::string(name));
  return it == mHeaderIndex.end() ? nullptr : &mHeader[it->second].tags;
}

void AcDbDatabase::setHeaderVar(std::string_view name, DxfTagList tags) {
  auto it = mHeaderIndex.find(std::string(name));
  if (it != mHeaderIndex.end()) {
    mHeader[it->second].tags = std::move(tags);
    return;
  }
  // The index stores the position the entry is about to take, so this has to come before the push.
  // Replacing a variable keeps its place in the order.
  mHeaderIndex.emplace(std::string(name), mHeader.size());
  mHeader.push_back({std::string(name), std::move(tags)});
}

namespace {
// Header values are kept as text: one that is no finite number gives the default.
double toReal(const std::string& s, double dflt) {
  double d = dflt;
  const char* b = s.data();
  while (*b == ' ') ++b;
  // from_chars does not skip blanks, hence the loop above. It stops at the first character that
  // does not fit, so "12abc" reads as 12, while "1e400" is out of range and gives the default.
  auto r = std::from_chars(b, s.data() + s.size(), d);
  return r.ec == std::errc() && std::isfinite(d) ? d : dflt;
}
}  // namespace

std::string AcDbDatabase::headerString(std::string_view name, std::string_view dflt) const {
  const DxfTagList* t = headerVar(name);
  return t && !t->empty() ? t->front().value : std::string(dflt);
}

double AcDbDatabase::headerReal(std::string_view name, double dflt) const {
  const DxfTagList* t = headerVar(name);
  return t && !t->empty() ? toReal(t->front().value, dflt) : dflt;
}

int AcDbDatabase::headerInt(std::string_view name, int dflt) const {
  const DxfTagList* t = headerVar(name);
  if (!t || t->empty()) return dflt;
  // Clamped before the conversion: a value beyond int has no int to be.
  double d = toReal(t->front().value, dflt);
  constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // The fraction is cut off: "2.9" gives 2. "3000000000" gives the largest int.
  return static_cast<int>(d < kMin ? kMin : d > kMax ? kMax : d);
}

AcGePoint3d AcDbDatabase::headerPoint(std::string_view name, const AcGePoint3d& dflt) const {
  const DxfTagList* t = headerVar(name);
  if (!t) return dflt;
  AcGePoint3d p = dflt;
  for (const auto& tag : *t) {
    // Codes 10, 20 and 30 become axes 0, 1 and 2. An axis without a tag keeps the default's value,
    // but one whose text is no number becomes 0.
    int axis = tag.code / 10 - 1;
    if (tag.code % 10 == 0 && axis >= 0 && axis < 3) p[axis] = toReal(tag.value, 0.0);
  }
  return p;
}

static std::string realText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // to_chars writes 5.0 as "5", which gets ".0" to remain recognizable as a real. "1e+20" is left
  // alone, and the n in the set does the same for "inf" and "nan".
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

void AcDbDatabase::setHeaderString(std::string_view name, int code, std::string_view v) {
  setHeaderVar(name, {{static_cast<int16_t>(code), std::string(v)}});
}
void AcDbDatabase::setHeaderReal(std::string_view name, int code, double v) {
  setHeaderVar(name, {{static_cast<int16_t>(code), realText(v)}});
}
void AcDbDatabase::setHeaderInt(std::string_view name, int code, int v) {
  setHeaderVar(name, {{static_cast<int16_t>(code), std::to_string(v)}});
}
void AcDbDatabase::setHeaderPoint(std::string_view name, int code, const AcGePoint3d& p, bool is3d) {
  DxfTagList t{{static_cast<int16_t>(code), realText(p.x)}, {static_cast<int16_t>(code + 10), realText(p.y)}};
  // Without the z tag, headerPoint() returns the z of its default.
  if (is3d) t.push_back({static_cast<int16_t>(code + 20), realText(p.z)});
  setHeaderVar(name, std::move(t));
}

// Only the DXF name is compared. An existing entry stays as it is, even if the other arguments
// differ from it.
void AcDbDatabase::ensureClass(const char* dxfName, const char* cppName, const char* appName, int proxyFlags,
                               bool isEntity) {
  for (const auto& c : mClasses)
    for (const auto& t : c)
      if (t.code == 1 && t.value == dxfName) return;
  mClasses.push_back({{0, "CLASS"},
                      {1, dxfName},
                      {2, cppName},
                      {3, appName},
                      {90, std::to_string(proxyFlags)},
                      {91, "0"},
                      {280, "0"},
                      {281, isEntity ? "1" : "0"}});
}

Acad::ErrorStatus AcDbDatabase::deepCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId owner,
                                                 AcDbIdMapping& idMap, bool) {
  if (vqfault::fail(vqfault::kClone)) return Acad::eOutOfMemory;
  // The owner is looked up by slot alone, so it must belong to this database. Only a block table
  // record has an effect; with any other owner the clones keep the owner of their source.
  auto* ownerObj = owner.isNull() ? nullptr : objectAt(owner.slot());
  auto* btr = AcDbBlockTableRecord::cast(ownerObj);
  // Clones one object and, recursively, what it owns; returns the clone's handle.
  std::function<uint64_t(AcDbObject*, uint64_t)> cloneOne = [&](AcDbObject* src, uint64_t newOwner) -> uint64_t {
    AcDbObject* c = src->cloneObject();
    c->setOwnerHandle(newOwner);
    AcDbObjectId cid;
    // The clone is added before its children because they need its handle as their owner. Adding
    // may move the slots in memory, but src stays valid, since the slots only point to the
    // objects.
    if (addObjectClosed(cid, c, 0) != Acad::eOk) {
      delete c;
      return 0;
    }
    std::vector<uint64_t> owned;
    src->ownedHandles(owned);
    if (auto* e = AcDbEntity::cast(src)) e->subEntityHandles(owned);
    std::unordered_map<uint64_t, uint64_t> map;
    for (uint64_t h : owned) {
      AcDbObjectId oid = idFromHandle(h);
      AcDbObject* o = oid.isNull() ? nullptr : objectAt(oid.slot());
      if (!o || o->isErased()) continue;
      uint64_t nh = cloneOne(o, c->handle().value());
      if (nh) map[h] = nh;
    }
    // The clone still names the source's children until this runs. A handle that has no entry in
    // the map comes back unchanged.
    c->remapOwnedHandles([&](uint64_t h) {
      auto it = map.find(h);
      return it == map.end() ? h : it->second;
    });
    // A dictionary or owned object keeps the clone as its reactor, not the source.
    for (auto& [from, to] : map) {
      AcDbObject* o = objectAt(idFromHandle(to).slot());
      std::vector<uint64_t> r = o->reactorHandles();
      for (auto& h : r)
        if (h == src->handle().value()) h = c->handle().value();
      o->setReactorHandles(std::move(r));
    }
    return c->handle().value();
  };
  // An error ends the loop at once; clones already made for earlier ids stay in the database and
  // in idMap.
  for (const AcDbObjectId& id : ids) {
    if (id.isNull() || id.database() != this) return Acad::eWrongDatabase;
    AcDbObject* src = objectAt(id.slot());
    if (!src) return Acad::eUnknownHandle;
    uint64_t nh = cloneOne(src, btr ? btr->handle().value() : src->ownerHandle());
    if (!nh) return Acad::eOutOfMemory;
    AcDbObjectId cid = idFromHandle(nh);
    // An entity cloned into a block is appended at the end of that block's list, in the order of
    // ids.
    if (btr && AcDbEntity::cast(src)) btr->entityHandles().push_back(nh);
    // Only the objects asked for are entered in idMap, not the children cloned along with them.
    idMap.assign(AcDbIdPair(id, cid, true, true));
  }
  return Acad::eOk;
}
