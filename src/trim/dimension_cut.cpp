#include "trim/dimension_cut.h"

#include <memory>
#include <optional>

#include "contour/polygon_predicates.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_dim.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

// Whether the dimension meets the contour; none when that cannot be told (the
// contour will not open, the crossing fails).
std::optional<bool> meetsContour(const AcDbDimension* dim, AcDbObjectId contourId) {
  AcDbObjectPointer<AcDbCurve> contour(contourId, AcDb::kForRead);
  if (!contour) return std::nullopt;
  AcGePoint3dArray points;
  if (dim->intersectWith(contour.object(), AcDb::kOnBothOperands, points) != Acad::eOk) return std::nullopt;
  return !points.isEmpty();
}

// A piece stays when one of its defining points lies inside; one that will
// not open is dropped.
bool touchesInside(AcDbObjectId pieceId, const ContourIndex& contour) {
  AcDbObjectPointer<AcDbEntity> piece(pieceId, AcDb::kForRead);
  if (!piece) return false;
  AcGePoint3dArray points;
  piece->getStretchPoints(points);
  for (const AcGePoint3d& p : points)
    if (isPointInContour(p, contour) == 1) return true;
  return false;
}

// A dimension its contour does not cross lies wholly on one side of it; its
// definition points may still sit on the contour (one drawn from a corner of
// the plan), so the side is told by a point well within each piece: the middle
// of a line or arc, the centre of anything else.
bool liesInside(const AcDbDimension* dim, const ContourIndex& contour) {
  AcDbVoidPtrArray pieces;
  bool inside = false;
  if (dim->explode(pieces) == Acad::eOk && !pieces.isEmpty()) {
    for (void* p : pieces) {
      std::unique_ptr<AcDbEntity> piece(static_cast<AcDbEntity*>(p));
      if (inside) continue;
      AcGePoint3d probe;
      double s = 0.0, e = 0.0;
      AcDbExtents box;
      if (auto* curve = AcDbCurve::cast(piece.get());
          curve && curve->getStartParam(s) == Acad::eOk && curve->getEndParam(e) == Acad::eOk &&
          curve->getPointAtParam((s + e) / 2.0, probe) == Acad::eOk) {
        inside = isPointInContour(probe, contour) == 1;
      } else if (piece->getGeomExtents(box) == Acad::eOk) {
        inside = isPointInContour(box.minPoint() + (box.maxPoint() - box.minPoint()) / 2.0, contour) == 1;
      }
    }
    return inside;
  }
  // No graphics to look at: the definition points decide.
  AcGePoint3dArray points;
  dim->getStretchPoints(points);
  for (const AcGePoint3d& p : points)
    if (isPointInContour(p, contour) == 1) return true;
  return false;
}

}  // namespace

void cutDimension(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  bool crossed = false, inside = false;
  {
    AcDbObjectPointer<AcDbDimension> dim(copyId, AcDb::kForRead);
    if (!dim) {
      eraseObject(copyId);
      return;
    }
    const std::optional<bool> meets = meetsContour(dim.object(), ctx.contourId);
    if (!meets) {
      // Neither taken whole nor taken apart blind: left out, as on the
      // engine's other failures.
      dim.close();
      eraseObject(copyId);
      return;
    }
    crossed = *meets;
    inside = !crossed && liesInside(dim.object(), ctx.contourIndex);
  }
  if (!crossed) {
    // Taken whole when it lies inside; one outside adds nothing.
    if (inside) copyWhole(ctx, copyId, sourceId);
    else eraseObject(copyId);
    return;
  }
  AcDbObjectIdArray pieces;
  explodeToSpace(copyId, pieces, ctx.spaceName, false);
  AcDbObjectIdArray kept;
  for (const AcDbObjectId& id : pieces) {
    if (touchesInside(id, ctx.contourIndex)) kept.append(id);
    else eraseObject(id);
  }
  for (const AcDbObjectId& id : kept) {
    placeBelow(id, sourceId);
    queueTemporary(ctx, id);
  }
  eraseObject(copyId);
}
