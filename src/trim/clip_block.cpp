#include "trim/clip_block.h"

#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_filter.h"
#include "host/ed/ucs.h"
#include "trim/engine_ops.h"

namespace {

struct FilterDefinition {
  AcGePoint2dArray boundary;
  AcGeVector3d normal;
  double elevation = 0.0;
};

// The contour in the block's coordinates, and the clip plane as the drawing
// reports the current UCS; read while the world is the current UCS, so the
// normal is the world's z axis.
FilterDefinition filterDefinition(const AcDbBlockReference* ref, const ContourPolygon& polygon) {
  FilterDefinition def;
  AcGeMatrix3d world;
  world.setCoordSystem(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  acedSetCurrentUCS(world);
  const AcGeMatrix3d toBlock = ref->blockTransform().inverse();
  for (const AcGePoint3d& p : polygon) {
    const AcGePoint3d q = p.transformedBy(toBlock);
    def.boundary.append(AcGePoint2d(q.x, q.y));
  }
  AcDbDatabase* db = ref->database();
  const bool tiled = db->tilemode() != 0;
  const AcGeVector3d x = tiled ? db->ucsxdir() : db->pucsxdir();
  const AcGeVector3d y = tiled ? db->ucsydir() : db->pucsydir();
  def.normal = x.crossProduct(y).normal();
  def.elevation = tiled ? db->elevation() : db->pelevation();
  acedRestorePreviousUCS();
  return def;
}

}  // namespace

void clipBlockReference(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  {
    AcDbObjectPointer<AcDbBlockReference> ref(copyId, AcDb::kForRead);
    if (!ref) {
      // Disposed of like every other copy the engine cannot use.
      eraseObject(copyId);
      return;
    }
    const FilterDefinition def = filterDefinition(ref.object(), ctx.polygon);
    if (ref->upgradeOpen() != Acad::eOk) {
      ref.close();
      eraseObject(copyId);
      return;
    }
    auto* filter = new AcDbSpatialFilter();
    if (filter->setDefinition(def.boundary, def.normal, def.elevation, ACDB_INFINITE_XCLIP_DEPTH,
                              -ACDB_INFINITE_XCLIP_DEPTH, true) != Acad::eOk) {
      delete filter;  // the copy is taken unclipped
    } else if (AcDbIndexFilterManager::addFilter(ref.object(), filter) != Acad::eOk) {
      delete filter;
    } else {
      filter->close();
    }
  }
  copyWhole(ctx, copyId, sourceId);
}
