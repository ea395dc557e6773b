#include "trim/clip_image.h"

#include <memory>
#include <vector>

#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_image.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

using RegionPtr = std::unique_ptr<AcDbRegion>;

// The outer loop of each separate area of a region, closed by its first
// point, in world coordinates. A region of several areas explodes into one
// region per area.
std::vector<AcGePoint3dArray> areasOf(const AcDbRegion* region) {
  std::vector<AcGePoint3dArray> areas;
  AcDbVoidPtrArray pieces;
  std::vector<std::unique_ptr<AcDbEntity>> owned;
  if (region->explode(pieces) == Acad::eOk)
    for (void* p : pieces) owned.emplace_back(static_cast<AcDbEntity*>(p));
  std::vector<const AcDbRegion*> faces;
  for (const auto& e : owned)
    if (const AcDbRegion* r = AcDbRegion::cast(e.get())) faces.push_back(r);
  if (faces.empty()) faces.push_back(region);
  for (const AcDbRegion* face : faces) {
    AcGePoint3dArray pts, outer;
    if (face->getStretchPoints(pts) != Acad::eOk || pts.isEmpty()) continue;
    // The loops follow each other, each closed by its first point again; the
    // first is the outer one.
    outer.append(pts[0]);
    for (int i = 1; i < pts.length(); ++i) {
      outer.append(pts[i]);
      if (pts[i].isEqualTo(pts[0])) break;
    }
    if (outer.length() >= 4) areas.push_back(outer);
  }
  return areas;
}

// Sets the area (world) as the image's polygon clip in pixel coordinates,
// closed. False when the image does not open for write or refuses the clip.
bool setClip(AcDbObjectId imageId, const AcGePoint3dArray& area) {
  AcDbObjectPointer<AcDbRasterImage> image(imageId, AcDb::kForWrite);
  if (!image) return false;
  AcGeMatrix3d pixelToModel;
  if (image->getPixelToModelTransform(pixelToModel) != Acad::eOk) return false;
  const AcGeMatrix3d modelToPixel = pixelToModel.inverse();
  AcGePoint2dArray clip;
  for (const AcGePoint3d& p : area) {
    const AcGePoint3d q = p.transformedBy(modelToPixel);
    clip.append(AcGePoint2d(q.x, q.y));
  }
  if (!clip.first().isEqualTo(clip.last())) clip.append(clip.first());
  return image->setClipBoundary(AcDbRasterImage::kPoly, clip) == Acad::eOk;
}

}  // namespace

void clipImage(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcGePoint3dArray outline;
  {
    AcDbObjectPointer<AcDbRasterImage> image(copyId, AcDb::kForRead);
    if (!image || image->getVertices(outline) != Acad::eOk) {
      eraseObject(copyId);
      return;
    }
  }
  const AcDbObjectId outlineId = buildPolyline2d(outline, 250, nullptr, L"Continuous", ctx.spaceName.c_str());
  if (outlineId.isNull()) {
    eraseObject(copyId);
    return;
  }
  RegionPtr visible(regionFromCurve(outlineId)), inside(contourRegion(ctx));
  std::vector<AcGePoint3dArray> areas;
  if (visible && inside && visible->booleanOper(AcDb::kBoolIntersect, inside.get()) == Acad::eOk)
    areas = areasOf(visible.get());
  eraseObject(outlineId);
  // Each separate area gets a copy of its own, clipped to it: one polygon
  // joining them would show what lies between.
  std::vector<std::pair<AcDbObjectId, size_t>> copies;  // a copy and its area
  for (size_t i = 0; i < areas.size(); ++i) {
    AcDbObjectId id = copyId;
    if (i == 0 || cloneInPlace(id) == Acad::eOk) copies.emplace_back(id, i);
  }
  AcDbObjectIdArray taken;
  for (const auto& [id, area] : copies) {
    if (setClip(id, areas[area])) taken.append(id);
    else eraseObject(id);
  }
  // Nothing of the image lies inside: an unclipped copy would show only what
  // lies outside.
  if (copies.empty()) eraseObject(copyId);
  for (const AcDbObjectId& id : taken) copyWhole(ctx, id, sourceId);
}
