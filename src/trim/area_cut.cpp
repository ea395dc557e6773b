// Regions and 2D solids cut at the contour.
#include <memory>
#include <string>
#include <utility>

#include "contour/join_pieces.h"
#include "contour/polygon_predicates.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_area.h"
#include "host/ed/aced.h"
#include "trim/area_cut.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

bool meetsContour(const AcDbEntity* entity, AcDbObjectId contourId) {
  AcDbObjectPointer<AcDbCurve> contour(contourId, AcDb::kForRead);
  if (!contour) return false;
  AcGePoint3dArray points;
  contour->intersectWith(entity, AcDb::kOnBothOperands, points);
  return !points.isEmpty();
}

// An outline that does not meet the contour lies wholly inside or wholly
// outside it; outside, the contour may still lie within the area.
bool allInside(const AcGePoint3dArray& points, const ContourPolygon& polygon) {
  for (const AcGePoint3d& p : points)
    if (isPointInContour(p, polygon) != 1) return false;
  return !points.isEmpty();
}

}  // namespace

AreaLoops joinedLoopsOfIntersection(TrimContext& ctx, std::unique_ptr<AcDbRegion> area, AcDbRegion& contour,
                                    AcDbObjectIdArray& loops) {
  if (area->booleanOper(AcDb::kBoolIntersect, &contour) != Acad::eOk) return AreaLoops::kNotCut;
  AcDbObjectId areaId;
  if (appendToSpace(area.get(), areaId, ctx.spaceName) != Acad::eOk) return AreaLoops::kLost;
  area.release();  // the drawing owns it now
  explodeToSpace(areaId, loops, ctx.spaceName, true);
  joinCurvePieces(loops, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  eraseObject(areaId);
  return AreaLoops::kMade;
}

void cutRegion(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcDbObjectPointer<AcDbRegion> region(copyId, AcDb::kForRead);
  if (!region) {
    eraseObject(copyId);
    return;
  }
  // Only a region wholly inside is taken as it is: one that holds the contour
  // without its outline meeting it is cut like a crossed one.
  AcGePoint3dArray outline;
  region->getStretchPoints(outline);
  if (!meetsContour(region.object(), ctx.contourId) && allInside(outline, ctx.polygon)) {
    region.close();
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  std::unique_ptr<AcDbRegion> contour(contourRegion(ctx));
  if (!contour) {
    acutPrintf(L"%s", ctx.messages.regionNotTrimmed.c_str());
    region.close();
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  // Taken whatever the intersection leaves, an empty region included; an
  // intersection the host refuses leaves the region whole, which is no cut.
  if (region->upgradeOpen() == Acad::eOk) {
    const bool cut = region->booleanOper(AcDb::kBoolIntersect, contour.get()) == Acad::eOk;
    region->downgradeOpen();
    if (!cut) {
      acutPrintf(L"%s", ctx.messages.regionNotTrimmed.c_str());
      region.close();
      copyWhole(ctx, copyId, sourceId);
      return;
    }
  }
  region.close();
  placeBelow(copyId, sourceId);
  ctx.result.append(copyId);
}

void cutSolid(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcGePoint3dArray outline;
  uint16_t colorIndex = 0;
  std::wstring layer;
  {
    AcDbObjectPointer<AcDbSolid> solid(copyId, AcDb::kForRead);
    if (!solid) {
      eraseObject(copyId);
      return;
    }
    solid->getStretchPoints(outline);
    colorIndex = solid->colorIndex();
    ACHAR* name = solid->layer();
    layer = name ? name : L"";
    acutDelBuffer(name);
  }
  // The corners are kept first, second, third, fourth; the boundary runs
  // first, second, fourth, third.
  if (outline.length() == 4) std::swap(outline[2], outline[3]);
  if (!outline.isEmpty()) outline.append(outline.first());
  const AcDbObjectId outlineId =
      buildPolyline2d(outline, colorIndex, layer.c_str(), L"Continuous", ctx.spaceName.c_str());
  bool crossed = false;
  {
    AcDbObjectPointer<AcDbCurve> curve(outlineId, AcDb::kForRead);
    if (!curve) {
      eraseObject(copyId);
      eraseObject(outlineId);
      return;
    }
    crossed = meetsContour(curve.object(), ctx.contourId);
  }
  if (!crossed && allInside(outline, ctx.polygon)) {
    eraseObject(outlineId);
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  std::unique_ptr<AcDbRegion> area(regionFromCurve(outlineId));
  std::unique_ptr<AcDbRegion> contour(area ? contourRegion(ctx) : nullptr);
  if (!area || !contour) {
    acutPrintf(L"%s", ctx.messages.solidNotTrimmed.c_str());
    eraseObject(outlineId);
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  AcDbObjectIdArray loops;
  switch (joinedLoopsOfIntersection(ctx, std::move(area), *contour, loops)) {
    case AreaLoops::kMade: break;
    case AreaLoops::kNotCut:
      acutPrintf(L"%s", ctx.messages.solidNotTrimmed.c_str());
      eraseObject(outlineId);
      copyWhole(ctx, copyId, sourceId);
      return;
    case AreaLoops::kLost:
      eraseObject(outlineId);
      eraseObject(copyId);
      return;
  }
  const AcDbObjectId built = buildHatch(loops, L"SOLID", 0.0, 1.0, colorIndex, false, layer.c_str(),
                                        ctx.spaceName.c_str(), true);
  if (!built.isNull()) {
    placeBelow(built, sourceId);
    ctx.result.append(built);
  }
  eraseObject(outlineId);
  eraseObjects(loops);
  eraseObject(copyId);
}
