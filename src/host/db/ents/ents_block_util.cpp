/*
 * Finds the block record behind an insert or dimension and works on the entities that record
 * lists. A caller gets the record from findBlockRecord, then passes it with a placement matrix to
 * addBlockExtents for a box or to explodeBlock for loose copies, which intersectPieces can
 * consume. Extents can recurse through nested blocks, so a per-thread depth counter bounds them.
 */
#include "host/db/ents/ents_block_util.h"

#include <algorithm>

#include "host/db/database.h"
#include "host/db/ents/ents_dxf_util.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attdef.h"
#include "host/db/symtab.h"

namespace vqents {

namespace {
// Blocks nest blocks; a drawing that nests a block in itself must not recurse for ever.
thread_local int gDepth = 0;
constexpr int kMaxDepth = 32;

// The count goes up even when the level is refused, so the destructor can lower it
// unconditionally. Levels 1 to 32 pass and the 33rd gets ok == false.
struct DepthGuard {
  bool ok;
  DepthGuard() : ok(++gDepth <= kMaxDepth) {}
  ~DepthGuard() { --gDepth; }
};

// Looks at the 3x3 part alone, so a translation does not count. The test is exact: a tiny rounding
// residue sends the caller down the slower copy path, which gives a tighter box.
bool isDiagonal(const AcGeMatrix3d& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r != c && m.entry[r][c] != 0.0) return false;
  return true;
}

template <typename F>
void forEachBlockEntity(const AcDbBlockTableRecord* btr, F&& f) {
  AcDbDatabase* db = btr->database();
  if (!db) return;
  for (uint64_t h : btr->entityHandles()) {
    AcDbObjectId id = db->idFromHandle(h);
    if (id.isNull()) continue;
    auto* e = AcDbEntity::cast(db->objectAt(id.slot()));
    if (!e || e->isErased()) continue;
    f(e);
  }
}
}  // namespace

// Compares the address without dereferencing it, so a remembered pointer may be tested after its
// database has gone.
bool isLiveDatabase(const AcDbDatabase* db) {
  if (!db) return false;
  const auto& all = acdbAllDatabases();
  return std::find(all.begin(), all.end(), db) != all.end();
}

// The handle wins over the name, so a renamed block is still found. An erased or foreign handle
// falls through to the name.
AcDbBlockTableRecord* findBlockRecord(AcDbDatabase* db, uint64_t handle, const std::string& name) {
  if (!isLiveDatabase(db)) return nullptr;
  if (handle) {
    AcDbObjectId id = db->idFromHandle(handle);
    auto* btr = id.isNull() ? nullptr : AcDbBlockTableRecord::cast(db->objectAt(id.slot()));
    if (btr && !btr->isErased()) return btr;
  }
  if (name.empty()) return nullptr;
  AcDbObjectId id = db->recordId(db->blockTableId(), name);
  return id.isNull() ? nullptr : AcDbBlockTableRecord::cast(db->objectAt(id.slot()));
}

void addEntityExtents(const AcDbEntity* e, const AcGeMatrix3d& xform, AcDbExtents& ext) {
  AcDbExtents box;
  // A box stays tight under scaling but not under rotation. A line from (0,0) to (1,1) turned by
  // 45 degrees has no width, while its turned box would be 1.41 wide.
  if (!isDiagonal(xform)) {
    AcDbEntity* copy = nullptr;
    if (e->getTransformedCopy(xform, copy) == Acad::eOk && copy) {
      Acad::ErrorStatus es = copy->getGeomExtents(box);
      delete copy;
      if (es == Acad::eOk) ext.addExt(box);
      return;
    }
  }
  if (e->getGeomExtents(box) != Acad::eOk) return;
  box.transformBy(xform);
  ext.addExt(box);
}

bool addBlockExtents(const AcDbBlockTableRecord* btr, const AcGeMatrix3d& xform, AcDbExtents& ext, bool forInsert) {
  DepthGuard guard;
  if (!guard.ok || !btr) return false;
  forEachBlockEntity(btr, [&](const AcDbEntity* e) {
    if (forInsert) {
      if (auto* def = AcDbAttributeDefinition::cast(e); def && (!def->isConstant() || def->isInvisible())) return;
    }
    addEntityExtents(e, xform, ext);
  });
  return true;
}

Acad::ErrorStatus explodeBlock(const AcDbBlockTableRecord* btr, const AcGeMatrix3d& xform, AcDbVoidPtrArray& pieces,
                               bool forInsert) {
  if (!btr) return Acad::eInvalidInput;
  AcDbVoidPtrArray made;
  Acad::ErrorStatus status = Acad::eOk;
  // The loop cannot be left early, so after a failure the remaining entities are skipped by the
  // status test. Copies gather in made, which lets a failure delete them without touching pieces.
  forEachBlockEntity(btr, [&](const AcDbEntity* e) {
    if (status != Acad::eOk) return;
    AcDbEntity* copy = nullptr;
    if (auto* def = AcDbAttributeDefinition::cast(e); def && forInsert) {
      if (!def->isConstant() || def->isInvisible()) return;
      AcDbText* t = plainTextCopy(*def);
      if ((status = t->transformBy(xform)) != Acad::eOk) {
        delete t;
        return;
      }
      copy = t;
    } else if ((status = e->getTransformedCopy(xform, copy)) != Acad::eOk) {
      return;
    }
    detachCopy(copy);
    copy->setOwnerHandle(0);
    made.append(copy);
  });
  if (status != Acad::eOk) {
    for (void* p : made) delete static_cast<AcDbEntity*>(p);
    return status;
  }
  pieces.append(made);
  return Acad::eOk;
}

Acad::ErrorStatus intersectPieces(AcDbVoidPtrArray& pieces, const AcDbEntity* other, AcDb::Intersect type,
                                  AcGePoint3dArray& points) {
  for (void* p : pieces) {
    auto* e = static_cast<AcDbEntity*>(p);
    AcGePoint3dArray found;
    if (e->intersectWith(other, type, found) == Acad::eOk) points.append(found);
    delete e;
  }
  // The pointers are dangling by now; emptying the array keeps the caller from using or deleting
  // them again.
  pieces.removeAll();
  return Acad::eOk;
}

AcDbEntity* newSequenceEnd() {
  if (AcRxClass* cls = AcRxClass::byDxfName("SEQEND")) {
    AcDbObject* o = cls->create();
    if (auto* e = AcDbEntity::cast(o)) return e;
    delete o;
  }
  // Without a class of its own, SEQEND is exactly an entity with the common
  // properties only.
  auto* p = new AcDbProxyEntity();
  p->setDxfTypeName("SEQEND");
  return p;
}

}  // namespace vqents
