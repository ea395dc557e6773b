/*
 * Carries out the database work shared by the engine loop and the per-kind handlers: cloning,
 * erasing, appending, exploding and making regions. Objects are opened by id and closed again
 * before the functions return, so callers pass ids around rather than open pointers. Entities that
 * did not get into the drawing, and the regions returned here, are plain heap objects that their
 * holder must delete.
 */
#include "trim/engine_ops.h"

#include <vector>

#include "host/db/dbcurve.h"
#include "host/db/ents/ents_area.h"
#include "host/db/idmapping.h"
#include "host/db/symtab.h"
#include "host/ed/aced.h"
#include "trim/engine_context.h"

Acad::ErrorStatus cloneInPlace(AcDbObjectId& id) {
  AcDbObjectPointer<AcDbObject> source(id, AcDb::kForRead);
  if (!source) return source.openStatus();
  AcDbDatabase* db = source->database();
  source.close();
  AcDbIdMapping mapping;
  AcDbObjectIdArray ids{id};
  Acad::ErrorStatus es = db->deepCloneObjects(ids, db->currentSpaceId(), mapping, false);
  if (es != Acad::eOk) return es;
  // The pair goes in with only its key, the source id, and compute() fills in the clone's id.
  // Assigning id is the last step, so each earlier return leaves the caller's value as it was.
  AcDbIdPair pair(id, AcDbObjectId::kNull, true);
  if (!mapping.compute(pair) || !pair.isCloned() || pair.value().isNull()) return Acad::eKeyNotFound;
  id = pair.value();
  return Acad::eOk;
}

void eraseObject(AcDbObjectId id) {
  if (id.isNull()) return;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) {
    // Opened for read elsewhere a moment ago: one more try after a read open.
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) == Acad::eOk) obj->close();
    // A second refusal leaves the object in the drawing without any report.
    if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) return;
  }
  obj->erase();
  obj->close();
}

void eraseObjects(const AcDbObjectIdArray& ids) {
  for (const AcDbObjectId& id : ids)
    if (!id.isNull()) eraseObject(id);
}

Acad::ErrorStatus appendToSpace(AcDbEntity* entity, AcDbObjectId& id, const std::wstring& spaceName) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return Acad::eNoDatabase;
  AcDbObjectPointer<AcDbBlockTable> table(db->blockTableId(), AcDb::kForRead);
  if (!table) return table.openStatus();
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(spaceName.c_str(), space, AcDb::kForWrite);
  table.close();
  if (es != Acad::eOk) return es;
  es = space->appendAcDbEntity(id, entity);
  space->close();
  // Closing is tied to success: a refused entity is not in the database, and explodeToSpace
  // deletes it.
  if (es == Acad::eOk) entity->close();
  return es;
}

// Runs in two passes: first the parts are gathered in memory, then the gathered ones are appended.
// A failed explode returns with pieces empty, while a part that cannot be appended is deleted and
// skipped with the result still eOk, so pieces may be shorter than what the explode gave.
Acad::ErrorStatus explodeToSpace(AcDbObjectId id, AcDbObjectIdArray& pieces, const std::wstring& spaceName,
                                 bool fully) {
  pieces.removeAll();
  AcDbObjectPointer<AcDbEntity> source(id, AcDb::kForRead);
  if (!source) return source.openStatus();
  AcDbVoidPtrArray parts;
  Acad::ErrorStatus es = source->explode(parts);
  source.close();
  if (es != Acad::eOk) return es;
  std::vector<AcDbEntity*> taken;
  // Walk while the array grows: what explodes further adds its parts at the end.
  for (int i = 0; i < parts.length(); ++i) {
    auto* part = static_cast<AcDbEntity*>(parts[i]);
    if (!fully) {
      taken.push_back(part);
      continue;
    }
    AcDbVoidPtrArray sub;
    if (part->explode(sub) != Acad::eOk) {
      // Not explodable (eNotApplicable, or a kind the host cannot take apart).
      for (void* s : sub) delete static_cast<AcDbEntity*>(s);
      taken.push_back(part);
    } else {
      // With parts [A] and A exploding into B and C, the array becomes [A, B, C]; A is deleted and
      // its stale pointer is never visited again, because the index only moves forward to B and C.
      for (void* s : sub) parts.append(s);
      delete part;
    }
  }
  for (AcDbEntity* part : taken) {
    AcDbObjectId pid;
    if (appendToSpace(part, pid, spaceName) == Acad::eOk) pieces.append(pid);
    else delete part;
  }
  return Acad::eOk;
}

AcDbRegion* regionFromCurve(AcDbObjectId curveId) {
  AcDbObjectPointer<AcDbCurve> curve(curveId, AcDb::kForRead);
  if (!curve) return nullptr;
  AcDbVoidPtrArray curves{curve.object()}, regions;
  if (AcDbRegion::createFromCurves(curves, regions) != Acad::eOk || regions.isEmpty()) return nullptr;
  // Only the first region is the caller's; any others are not wanted.
  for (int i = 1; i < regions.length(); ++i) delete static_cast<AcDbRegion*>(regions[i]);
  return static_cast<AcDbRegion*>(regions[0]);
}

AcDbRegion* contourRegion(TrimContext& ctx) {
  // The flag is separate from the pointer so that a failed attempt is remembered too: a contour
  // that gives no region is tried once, not again for every area.
  if (!ctx.contourAreaMade) {
    ctx.contourArea.reset(regionFromCurve(ctx.contourId));
    ctx.contourAreaMade = true;
  }
  if (!ctx.contourArea) return nullptr;
  auto* copy = new AcDbRegion();
  // The shared region stays untouched in the context; the caller gets its own copy, with the same
  // plane and model, and must delete it.
  copy->setModel(ctx.contourArea->planeToWorld(), ctx.contourArea->model());
  return copy;
}

int checkUserBreak(const std::wstring& message) {
  // Pending input is pumped first so that an ESC still waiting there can be seen by the check
  // below.
  acedPumpMessages();
  if (acedUsrBrk()) {
    acutPrintf(L"%s", message.c_str());
    return 1;
  }
  return 0;
}
