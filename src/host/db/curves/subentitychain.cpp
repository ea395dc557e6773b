/*
 * Keeps a polyline's vertices in order, as handles once they are in a database and as owned
 * objects before that. sync() moves the owned ones over and append() adds to whichever side the
 * owner is on; both see to the SEQEND when they add to a database. Changes to the list advance an
 * edit counter that is also handed to the vertices, so that a geometry chain cached against it can
 * tell it is stale.
 */
#include "host/db/curves/subentitychain.h"

#include "host/db/curves/dbseqend.h"
#include "host/db/curves/dbvertex.h"
#include "host/db/database.h"

// mEdits is not copied: the new chain starts a counter of its own, so edits to one polyline's
// vertices do not disturb the other's count.
SubEntityChain::SubEntityChain(const SubEntityChain& o) : mHandles(o.mHandles), mSeqEnd(o.mSeqEnd) {
  for (const auto& v : o.mHeld) mHeld.emplace_back(static_cast<AcDbEntity*>(v->cloneObject()));
}

AcDbEntity* SubEntityChain::resolve(const AcDbEntity& owner, uint64_t h) const {
  AcDbDatabase* db = owner.database();
  if (!db) return nullptr;
  AcDbObjectId id = db->idFromHandle(h);
  return id.isNull() ? nullptr : AcDbEntity::cast(db->objectAt(id.slot()));
}

// The owner must be in a database. If the add is refused, the object is still ours to delete and
// mSeqEnd stays 0, so a later append() tries again.
void SubEntityChain::addSeqEnd(const AcDbEntity& owner) const {
  AcDbDatabase* db = owner.database();
  auto* se = new AcDbSequenceEnd();
  se->setPropertiesFrom(&owner, false);
  se->setOwnerHandle(owner.handle().value());
  AcDbObjectId id;
  if (db->addObjectClosed(id, se, 0) != Acad::eOk) {
    delete se;
    return;
  }
  mSeqEnd = se->handle().value();
}

void SubEntityChain::sync(const AcDbEntity& owner) const {
  // The vertex list changes: a chain kept by the polyline is stale.
  noteEdit();
  AcDbDatabase* db = owner.database();
  if (!db || mHeld.empty()) return;
  for (auto& v : mHeld) {
    v->setOwnerHandle(owner.handle().value());
    AcDbObjectId id;
    AcDbEntity* raw = v.get();
    if (db->addObjectClosed(id, raw, 0) != Acad::eOk) continue;
    // The database owns the object once the add succeeds, so the pointer is released to avoid a
    // second delete. The handle exists only from then on.
    v.release();
    mHandles.push_back(raw->handle().value());
  }
  mHeld.clear();
  if (!mSeqEnd) addSeqEnd(owner);
}

std::vector<AcDbEntity*> SubEntityChain::items(const AcDbEntity& owner, bool includeErased) const {
  std::vector<AcDbEntity*> out;
  for (uint64_t h : mHandles)
    if (AcDbEntity* e = resolve(owner, h); e && (includeErased || !e->isErased())) out.push_back(e);
  for (const auto& v : mHeld) out.push_back(v.get());
  // Each vertex handed out gets the shared counter, so that editing it later advances editCount().
  for (AcDbEntity* e : out)
    if (const AcDbVertex* v = AcDbVertex::cast(e)) v->setEditSink(mEdits);
  return out;
}

std::vector<std::pair<AcDbObjectId, AcDbEntity*>> SubEntityChain::itemsWithIds(const AcDbEntity& owner) const {
  std::vector<std::pair<AcDbObjectId, AcDbEntity*>> out;
  for (AcDbEntity* e : items(owner, true)) out.emplace_back(e->objectId(), e);
  return out;
}

// Ownership of v passes only with eOk; after any error the caller still owns it. Outside a
// database the id handed back is null.
Acad::ErrorStatus SubEntityChain::append(AcDbEntity& owner, AcDbEntity* v, AcDbObjectId* idOut) {
  noteEdit();
  if (!v) return Acad::eNullEntityPointer;
  if (v->database()) return Acad::eAlreadyInDb;
  AcDbDatabase* db = owner.database();
  if (!db) {
    mHeld.emplace_back(v);
    if (idOut) *idOut = AcDbObjectId::kNull;
    return Acad::eOk;
  }
  if (!owner.isWriteEnabled()) return Acad::eNotOpenForWrite;
  v->setOwnerHandle(owner.handle().value());
  AcDbObjectId id;
  Acad::ErrorStatus es = db->addAcDbObject(id, v);
  if (es != Acad::eOk) return es;
  mHandles.push_back(v->handle().value());
  if (!mSeqEnd) addSeqEnd(owner);
  if (idOut) *idOut = id;
  return Acad::eOk;
}

// drop is asked about held vertices and about database ones not yet erased. Handles that are
// already erased or cannot be resolved stay in the list.
void SubEntityChain::removeIf(const AcDbEntity& owner, const std::function<bool(AcDbEntity*)>& drop) {
  noteEdit();
  std::erase_if(mHeld, [&](const std::unique_ptr<AcDbEntity>& v) { return drop(v.get()); });
  std::vector<uint64_t> kept;
  for (uint64_t h : mHandles) {
    AcDbEntity* e = resolve(owner, h);
    if (e && !e->isErased() && drop(e)) {
      e->dbSetErased(true);
      continue;
    }
    kept.push_back(h);
  }
  mHandles = kept;
}

void SubEntityChain::dxfAdd(uint64_t handle, bool isSeqEnd) {
  noteEdit();
  if (isSeqEnd) mSeqEnd = handle;
  else mHandles.push_back(handle);
}

void SubEntityChain::handles(std::vector<uint64_t>& out) const {
  out.insert(out.end(), mHandles.begin(), mHandles.end());
  if (mSeqEnd) out.push_back(mSeqEnd);
}

void SubEntityChain::remap(const std::function<uint64_t(uint64_t)>& map) {
  noteEdit();
  for (auto& h : mHandles) h = map(h);
  // 0 means there is no SEQEND and is not a handle to map.
  if (mSeqEnd) mSeqEnd = map(mSeqEnd);
}

void SubEntityChain::forEach(const AcDbEntity& owner, const std::function<void(AcDbEntity*)>& fn) const {
  for (AcDbEntity* e : items(owner, true)) fn(e);
  if (mSeqEnd)
    if (AcDbEntity* e = resolve(owner, mSeqEnd)) fn(e);
}

// into must be another chain than this one, as it is emptied before the vertices are read. Erased
// vertices and the SEQEND are not copied; sync() makes a new SEQEND.
void SubEntityChain::copyAsHeld(const AcDbEntity& owner, SubEntityChain& into) const {
  into.noteEdit();
  into.mHandles.clear();
  into.mSeqEnd = 0;
  into.mHeld.clear();
  for (AcDbEntity* e : items(owner)) into.mHeld.emplace_back(static_cast<AcDbEntity*>(e->cloneObject()));
}

// Held vertices are destroyed, while those in a database are only forgotten, not erased.
void SubEntityChain::clear() {
  noteEdit();
  mHandles.clear();
  mSeqEnd = 0;
  mHeld.clear();
}
