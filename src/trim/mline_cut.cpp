#include "trim/mline_cut.h"

#include <algorithm>
#include <memory>

#include "contour/polygon_predicates.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_mline.h"
#include "host/ed/aced.h"
#include "trim/builders.h"
#include "trim/curve_cut.h"
#include "trim/engine_ops.h"

namespace {

// What every new multiline takes from the one it was cut from.
struct MlineLook {
  std::wstring style;
  double scale = 1.0;
  int justification = 0;
  uint16_t colorIndex = 0;
  std::wstring layer, linetype;
};

// The vertices of the piece, turned to run toward the guide's start: so a
// piece runs the way its stretch of the multiline ran (the host gives a
// multiline's vertices last to first). A piece of a closed guide that runs
// across the guide's start has its first point farther along the guide than
// its last, yet runs along the guide as every piece does: it is turned too.
AcGePoint3dArray towardGuideStart(const AcDbCurve* guide, bool guideClosed, const AcDbCurve* piece) {
  AcGePoint3dArray q;
  piece->getStretchPoints(q);
  if (q.length() < 2) return q;
  double first = 0.0, last = 0.0;
  if (guide->getDistAtPoint(q.first(), first) != Acad::eOk || guide->getDistAtPoint(q.last(), last) != Acad::eOk)
    return q;
  if (last > first || (guideClosed && first > last)) std::reverse(q.begin(), q.end());
  return q;
}

}  // namespace

void cutMline(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcGePoint3dArray vertices;
  MlineLook look;
  {
    AcDbObjectPointer<AcDbMline> mline(copyId, AcDb::kForRead);
    if (!mline) {
      eraseObject(copyId);
      return;
    }
    mline->getStretchPoints(vertices);
    look.scale = mline->scale();
    look.justification = mline->justification();
    look.colorIndex = mline->colorIndex();
    look.layer = takeText(mline->layer());
    look.linetype = takeText(mline->linetype());
    const AcDbObjectId styleId = mline->style();
    mline.close();
    mlineStyleName(styleId, look.style);
  }

  const AcDbObjectId guideId = buildPolyline2d(vertices, 0, look.layer.c_str(), L"Continuous", ctx.spaceName.c_str());
  AcGePoint3dArray points;
  if (guideId.isNull() || !crossings(guideId, ctx.contourId, points)) {
    eraseObject(guideId);
    eraseObject(copyId);
    return;
  }
  if (points.isEmpty()) {
    copyWhole(ctx, copyId, sourceId);
    eraseObject(guideId);
    return;
  }

  AcDbObjectIdArray made;
  {
    AcDbObjectPointer<AcDbCurve> guide(guideId, AcDb::kForRead);
    if (!guide) {
      eraseObject(guideId);
      eraseObject(copyId);
      return;
    }
    sortAlongCurve(guide.object(), points);
    AcDbVoidPtrArray pieces;
    const Acad::ErrorStatus split = guide->getSplitCurves(points, pieces);
    if (split != Acad::eOk) {
      for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
      acutPrintf(L"\n%s = %s", ctx.messages.mlineSplitFailed.c_str(), acadErrorStatusText(split));
      guide.close();
      eraseObject(guideId);
      // Disposed of like every other copy the engine cannot use.
      eraseObject(copyId);
      return;
    }
    const bool guideClosed = guide->isClosed();
    for (void* p : pieces) {
      std::unique_ptr<AcDbEntity> owned(static_cast<AcDbEntity*>(p));
      const AcDbCurve* piece = AcDbCurve::cast(owned.get());
      AcGePoint3d middle;
      if (!piece || !middleOfPiece(piece, middle) || isPointInContour(middle, ctx.contourIndex) != 1) continue;
      const AcDbObjectId id =
          buildMline(towardGuideStart(guide.object(), guideClosed, piece), look.scale, look.justification,
                     look.colorIndex, look.layer.c_str(), look.linetype.c_str(), look.style.c_str(),
                     ctx.spaceName.c_str());
      if (!id.isNull()) made.append(id);
    }
  }
  for (const AcDbObjectId& id : made) {
    placeBelow(id, sourceId);
    ctx.result.append(id);
  }
  eraseObject(guideId);
  eraseObject(copyId);
}
