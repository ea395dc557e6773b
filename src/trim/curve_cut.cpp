#include "trim/curve_cut.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "contour/flatten.h"
#include "contour/polygon_predicates.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/dbcurve.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

bool crossings(AcDbObjectId curveId, AcDbObjectId contourId, AcGePoint3dArray& points) {
  AcDbObjectPointer<AcDbCurve> curve(curveId, AcDb::kForRead);
  if (!curve) return false;
  AcDbObjectPointer<AcDbCurve> contour(contourId, AcDb::kForRead);
  if (!contour) return false;
  curve->intersectWith(contour.object(), AcDb::kOnBothOperands, points);
  return true;
}

void sortAlongCurve(const AcDbCurve* curve, AcGePoint3dArray& points, AcGeDoubleArray* params) {
  // The parameter grows with the distance from the start on every curve the
  // host splits, so it orders the points alike; the distance itself would
  // cost an arc-length integral per point on splines and ellipses.
  std::vector<std::pair<double, AcGePoint3d>> keyed;
  for (const AcGePoint3d& p : points) {
    double t = 0.0;
    if (curve->getParamAtPoint(p, t) == Acad::eOk) keyed.emplace_back(t, p);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  points.removeAll();
  if (params) params->removeAll();
  for (const auto& k : keyed) {
    points.append(k.second);
    if (params) params->append(k.first);
  }
}

bool middleOfPiece(const AcDbCurve* curve, AcGePoint3d& middle) {
  double ps = 0.0, pe = 0.0;
  return curve->getStartParam(ps) == Acad::eOk && curve->getEndParam(pe) == Acad::eOk &&
         curve->getPointAtParam(ps + (pe - ps) / 2.0, middle) == Acad::eOk;
}

namespace {

// Takes a piece when the point in the middle of its parameter range is inside.
// Owns the piece: what is not added to the drawing is deleted.
bool takePiece(TrimContext& ctx, AcDbEntity* raw, AcDbObjectId& id) {
  std::unique_ptr<AcDbEntity> piece(raw);
  const AcDbCurve* curve = AcDbCurve::cast(piece.get());
  if (!curve) return false;
  AcGePoint3d middle;
  if (!middleOfPiece(curve, middle) || isPointInContour(middle, ctx.contourIndex) != 1) return false;
  if (appendToSpace(piece.get(), id, ctx.spaceName) != Acad::eOk) return false;
  piece.release();  // the drawing owns it now
  return true;
}


struct CurveLook {
  uint16_t colorIndex = 0;
  std::wstring layer, linetype;
  double linetypeScale = 1.0;
};

void replaceUnsplittable(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  CurveLook look;
  {
    AcDbObjectPointer<AcDbCurve> curve(copyId, AcDb::kForRead);
    if (!curve) {
      eraseObject(copyId);
      return;
    }
    look.colorIndex = curve->colorIndex();
    look.layer = takeText(curve->layer());
    look.linetype = takeText(curve->linetype());
    look.linetypeScale = curve->linetypeScale();
  }
  ContourPolygon points;
  bool hasNonZeroZ = false;
  if (flattenCurve(copyId, points, hasNonZeroZ, kReplacementAngleStep) != kFlattenOk) {
    eraseObject(copyId);
    return;
  }
  // The replacement lives in model space whatever the run's space: it is only
  // a temporary, erased when the walk ends.
  const AcDbObjectId replacement =
      hasNonZeroZ ? buildPolyline3d(points, look.colorIndex, look.layer.c_str(), L"*Model_Space")
                  : buildPolyline2d(points, look.colorIndex, look.layer.c_str(), look.linetype.c_str(),
                                    L"*Model_Space");
  if (!replacement.isNull()) {
    {
      AcDbObjectPointer<AcDbCurve> poly(replacement, AcDb::kForWrite);
      if (poly) poly->setLinetypeScale(look.linetypeScale, true);
    }
    placeBelow(replacement, sourceId);
    queueTemporary(ctx, replacement);
  }
  eraseObject(copyId);
}

}  // namespace

std::wstring takeText(ACHAR* buffer) {
  std::wstring text = buffer ? buffer : L"";
  acutDelBuffer(buffer);
  return text;
}

void cutCurve(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcDbObjectId c = copyId;
  bool is2dPolyline = false;
  {
    AcDbObjectPointer<AcDbObject> obj(c, AcDb::kForRead);
    is2dPolyline = obj && obj->isKindOf(AcDb2dPolyline::desc());
  }
  if (is2dPolyline && convertToLwPolyline(c, ctx.spaceName) != Acad::eOk) {
    eraseObject(c);
    return;
  }

  AcGePoint3dArray points;
  if (!crossings(c, ctx.contourId, points)) {
    eraseObject(c);
    return;
  }
  if (points.isEmpty()) {
    copyWhole(ctx, c, sourceId);
    return;
  }

  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus split = Acad::eNotApplicable;
  {
    AcDbObjectPointer<AcDbCurve> curve(c, AcDb::kForRead);
    if (!curve) {
      eraseObject(c);
      return;
    }
    // Split at the parameters the sort found: the host would work each one
    // out again from its point (a nearest-point search on a spline).
    AcGeDoubleArray params;
    sortAlongCurve(curve.object(), points, &params);
    split = curve->getSplitCurves(params, pieces);
  }
  if (split != Acad::eOk) {
    for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
    replaceUnsplittable(ctx, c, sourceId);
    return;
  }

  AcDbObjectIdArray taken;
  for (void* p : pieces) {
    AcDbObjectId id;
    if (takePiece(ctx, static_cast<AcDbEntity*>(p), id)) taken.append(id);
  }
  for (const AcDbObjectId& id : taken) {
    placeBelow(id, sourceId);
    ctx.result.append(id);
  }
  eraseObject(c);
}
