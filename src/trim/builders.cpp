#include "trim/builders.h"

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db2dvertex.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_sortents.h"
#include "host/db/symtab.h"
#include "host/ed/aced.h"
#include "trim/builder_common.h"
#include "trim/engine_ops.h"

namespace {

AcDbDatabase* workingDb() { return acdbHostApplicationServices()->workingDatabase(); }

}  // namespace

bool coincide(const AcGePoint3d& a, const AcGePoint3d& b) {
  return a.distanceTo(b) < AcGeContext::gTol.equalPoint();
}

bool toUcs(AcGePoint3dArray& points) {
  if (points.length() < 2) return false;
  for (AcGePoint3d& p : points) {
    AcGePoint3d q;
    acdbWcs2Ucs(&p.x, &q.x, false);
    p = q;
  }
  return true;
}

AcGeMatrix3d currentUcs() {
  AcGeMatrix3d m;
  acedGetCurrentUCS(m);
  return m;
}

namespace {
LayerStateKeeper* gLayerKeeper = nullptr;  // the innermost living keeper
}  // namespace

LayerStateKeeper::LayerStateKeeper() : mOuter(gLayerKeeper) { gLayerKeeper = this; }

LayerStateKeeper::~LayerStateKeeper() {
  restore();
  gLayerKeeper = mOuter;
}

void LayerStateKeeper::remember(const AcDbObject* layer) {
  auto* rec = AcDbLayerTableRecord::cast(layer);
  if (!rec) return;
  for (const Saved& s : mSaved)
    if (s.id == rec->objectId()) return;  // the first state seen is the user's
  mSaved.push_back({rec->objectId(), rec->isFrozen(), rec->isLocked(), rec->isOff()});
}

void LayerStateKeeper::restore() {
  for (const Saved& s : mSaved) {
    AcDbObjectPointer<AcDbLayerTableRecord> rec(s.id, AcDb::kForWrite);
    if (!rec) continue;
    rec->setIsFrozen(s.frozen);
    rec->setIsLocked(s.locked);
    rec->setIsOff(s.off);
  }
  mSaved.clear();
}

bool prepareLayer(const ACHAR* layer) {
  if (layer == nullptr) return false;
  AcDbDatabase* db = workingDb();
  if (!db) return false;
  AcDbObjectPointer<AcDbLayerTable> table(db->layerTableId(), AcDb::kForRead);
  if (!table) return false;
  AcDbLayerTableRecord* rec = nullptr;
  if (table->getAt(layer, rec, AcDb::kForRead) != Acad::eOk) return false;
  table.close();
  if (rec->upgradeOpen() != Acad::eOk) {
    rec->close();
    return false;
  }
  if (gLayerKeeper) gLayerKeeper->remember(rec);
  rec->setIsFrozen(false);
  rec->setIsLocked(false);
  rec->setIsOff(false);
  rec->close();
  return true;
}

bool linetypeExists(const ACHAR* linetype) {
  if (linetype == nullptr) return false;
  AcDbDatabase* db = workingDb();
  if (!db) return false;
  AcDbObjectPointer<AcDbLinetypeTable> table(db->linetypeTableId(), AcDb::kForRead);
  return table && table->has(linetype);
}

AcDbObjectId mlineStyleId(const ACHAR* styleName) {
  AcDbDatabase* db = workingDb();
  if (!db) return AcDbObjectId::kNull;
  AcDbObjectPointer<AcDbDictionary> nod(db->namedObjectsDictionaryId(), AcDb::kForRead);
  if (!nod) return AcDbObjectId::kNull;
  AcDbDictionary* styles = nullptr;
  if (nod->getAt(L"ACAD_MLINESTYLE", styles, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
  nod.close();
  AcDbObjectId id;
  if (styleName == nullptr || styles->getAt(styleName, id) != Acad::eOk) styles->getAt(L"Standard", id);
  styles->close();
  return id;
}

Acad::ErrorStatus convertToLwPolyline(AcDbObjectId& id, const std::wstring& spaceName) {
  AcDb2dPolyline* old = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(old, id, AcDb::kForWrite);
  if (es != Acad::eOk) return es;
  if (old->polyType() != AcDb::k2dSimplePoly) old->convertToPolyType(AcDb::k2dSimplePoly);
  old->downgradeOpen();
  old->close();

  AcDbObjectPointer<AcDb2dPolyline> src(id, AcDb::kForRead);
  if (!src) return src.openStatus();
  const AcDbObjectIdArray vertexIds = src->vertexIds();
  // Room for every vertex at once: a contour of thousands would otherwise
  // keep the slack of a growing list.
  auto* pl = new AcDbPolyline(static_cast<unsigned int>(vertexIds.length()));
  pl->setDatabaseDefaults();
  pl->setPropertiesFrom(src.object(), true);
  pl->setNormal(src->normal());
  pl->setElevation(src->elevation());
  pl->setPlinegen(src->isLinetypeGenerationOn());
  pl->setThickness(src->thickness());
  pl->setClosed(src->isClosed());
  unsigned int index = 0;
  for (const AcDbObjectId& vid : vertexIds) {
    if (vid.isErased()) continue;
    AcDbObjectPointer<AcDb2dVertex> v(vid, AcDb::kForRead);
    if (!v) {
      // Passing over it would make another shape: no conversion.
      delete pl;
      return v.openStatus();
    }
    AcGePoint3d p = v->position();
    pl->addVertexAt(index++, AcGePoint2d(p.x, p.y), v->bulge(), v->startWidth(), v->endWidth());
  }
  src.close();
  if (pl->numVerts() < 2) {
    delete pl;
    return Acad::eDegenerateGeometry;
  }
  AcDbObjectId newId;
  es = appendToSpace(pl, newId, spaceName);
  if (es != Acad::eOk) delete pl;
  eraseObject(id);
  if (es == Acad::eOk) id = newId;
  return es;
}

AcDbObjectId buildPolyline2d(AcGePoint3dArray points, uint16_t colorIndex, const ACHAR* layer,
                             const ACHAR* linetype, const ACHAR* spaceName) {
  return buildPolyline2d(points, AcGeDoubleArray(), colorIndex, layer, linetype, spaceName);
}

AcDbObjectId buildPolyline2d(AcGePoint3dArray points, const AcGeDoubleArray& bulges, uint16_t colorIndex,
                             const ACHAR* layer, const ACHAR* linetype, const ACHAR* spaceName) {
  if (!toUcs(points)) return AcDbObjectId::kNull;
  const bool closed = coincide(points.first(), points.last());
  auto* pl = new AcDb2dPolyline(AcDb::k2dSimplePoly, points, 0.0, false, 0.0, 0.0, &bulges);
  pl->setDatabaseDefaults();
  if (colorIndex != 0) pl->setColorIndex(colorIndex, true);
  if (prepareLayer(layer)) pl->setLayer(layer, true, false);
  pl->setLinetype(linetypeExists(linetype) ? linetype : L"Continuous", true);
  if (closed) pl->makeClosed();
  pl->setLinetypeGenerationOn();
  pl->setLineWeight(AcDb::kLnWtByLayer, true);
  pl->transformBy(currentUcs());
  AcDbObjectId id;
  if (appendToSpace(pl, id, spaceName) != Acad::eOk) {
    delete pl;
    return AcDbObjectId::kNull;
  }
  if (convertToLwPolyline(id, spaceName) != Acad::eOk) {
    // Whatever is left of the 2D polyline is no result: the caller gets none.
    eraseObject(id);
    return AcDbObjectId::kNull;
  }
  return id;
}

AcDbObjectId buildPolyline3d(AcGePoint3dArray points, uint16_t colorIndex, const ACHAR* layer,
                             const ACHAR* spaceName) {
  if (!toUcs(points)) return AcDbObjectId::kNull;
  const bool closed = coincide(points.first(), points.last());
  auto* pl = new AcDb3dPolyline(AcDb::k3dSimplePoly, points, false);
  pl->setDatabaseDefaults();
  if (colorIndex != 0) pl->setColorIndex(colorIndex, true);
  if (prepareLayer(layer)) pl->setLayer(layer, true, false);
  pl->setLinetype(L"Continuous", true);
  if (closed) pl->makeClosed();
  pl->setLineWeight(AcDb::kLnWtByLayer, true);
  pl->transformBy(currentUcs());
  AcDbObjectId id;
  if (appendToSpace(pl, id, spaceName) != Acad::eOk) {
    delete pl;
    return AcDbObjectId::kNull;
  }
  AcDbObjectPointer<AcDbEntity> drawn(id, AcDb::kForRead);
  if (drawn) drawn->draw();
  return id;
}

void raiseSortentsFlags() {
  resbuf rb;
  if (acedGetVar(L"SORTENTS", &rb) != RTNORM) return;
  if ((rb.resval.rint & 127) != 127) {
    rb.resval.rint = static_cast<short>(rb.resval.rint | 127);
    rb.restype = RTSHORT;
    rb.rbnext = nullptr;
    acedSetVar(L"SORTENTS", &rb);
  }
}

AcDbSortentsTable* sortentsTableOf(const AcDbEntity* entity) {
  AcDbObjectId ownerId = entity->ownerId();
  if (ownerId.isNull()) return nullptr;
  AcDbObject* owner = nullptr;
  if (acdbOpenAcDbObject(owner, ownerId, AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObjectId dictId = owner->extensionDictionary();
  if (dictId.isNull()) {
    if (owner->upgradeOpen() != Acad::eOk) {
      owner->close();
      return nullptr;
    }
    owner->createExtensionDictionary();
    dictId = owner->extensionDictionary();
    if (dictId.isNull()) {
      owner->close();
      return nullptr;
    }
  }
  AcDbDictionary* dict = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(dict, dictId, AcDb::kForRead);
  owner->close();
  if (es != Acad::eOk) return nullptr;
  AcDbObject* found = nullptr;
  AcDbObjectId entryId;
  if (dict->getAt(L"ACAD_SORTENTS", entryId) != Acad::eOk ||
      acdbOpenAcDbObject(found, entryId, AcDb::kForWrite) != Acad::eOk) {
    if (dict->upgradeOpen() != Acad::eOk) {
      dict->close();
      return nullptr;
    }
    auto* table = new AcDbSortentsTable();
    if (dict->setAt(L"ACAD_SORTENTS", table, entryId) != Acad::eOk) {
      delete table;
      dict->close();
      return nullptr;
    }
    table->setBlockId(ownerId);
    found = table;
  }
  dict->close();
  if (AcDbSortentsTable* t = AcDbSortentsTable::cast(found)) return t;
  found->close();
  return nullptr;
}

void placeBelow(AcDbObjectId entityId, AcDbObjectId targetId) {
  raiseSortentsFlags();
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, entityId, AcDb::kForRead) != Acad::eOk) return;
  AcDbSortentsTable* table = sortentsTableOf(ent);
  ent->close();
  if (!table) return;
  AcDbObjectIdArray ids{entityId};
  table->moveBelow(ids, targetId);
  table->close();
}
