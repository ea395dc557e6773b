// The curve entities' geometry as curve pieces, for intersections.
#include <algorithm>

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/db/entity_intersect.h"

namespace {

// Stand-in length of the unbounded lines: far beyond any drawing.
constexpr double kFar = 1e12;

void identityMap(AcGeCurvePiece& p) {
  p.hasEntParam = true;
  p.entStart = p.startParam();
  p.entEnd = p.endParam();
}

bool chainPieces(const PolySegChain& c, AcGeCurvePieces& out) {
  if (c.numVerts() == 0) return false;
  // A contour of thousands of segments should not also carry the slack of a
  // growing list. (Only into an empty list: callers gathering many chains into
  // one let it grow.)
  if (out.pieces.empty()) out.pieces.reserve(static_cast<size_t>(std::max(c.numSegs(), 1)));
  for (int s = 0; s < c.numSegs(); ++s) {
    AcGeCurvePiece* p = nullptr;
    if (c.isArc(s)) p = &out.addArc(c.arc(s));
    else if (!c.segStart(s).isEqualTo(c.segEnd(s))) p = &out.addLine(c.segStart(s), c.segEnd(s));
    if (!p) continue;
    p->hasEntParam = true;
    p->entStart = s;
    p->entEnd = s + 1.0;
  }
  // A polyline of one point or of coincident points still meets what passes through it.
  if (c.numSegs() == 0 || out.isEmpty()) {
    AcGePoint3d v = c.vertex(0);
    AcGeCurvePiece& p = out.addNurbs(AcGeNurbCurve3d(1, {0.0, 0.0, 1.0, 1.0}, {v, v}));
    p.hasEntParam = true;
  }
  return true;
}

}  // namespace

bool AcDbLine::getGeCurves(AcGeCurvePieces& out) const {
  if (mStart.isEqualTo(mEnd)) {
    out.addNurbs(AcGeNurbCurve3d(1, {0.0, 0.0, 1.0, 1.0}, {mStart, mEnd}));
    return true;
  }
  AcGeCurvePiece& p = out.addLine(mStart, mEnd);
  p.hasEntParam = true;
  p.entEnd = mStart.distanceTo(mEnd);
  return true;
}

bool AcDbArc::getGeCurves(AcGeCurvePieces& out) const {
  identityMap(out.addArc(geometry()));
  return true;
}

bool AcDbCircle::getGeCurves(AcGeCurvePieces& out) const {
  identityMap(out.addArc(geometry()));
  return true;
}

bool AcDbEllipse::getGeCurves(AcGeCurvePieces& out) const {
  identityMap(out.addEllipse(geometry()));
  return true;
}

bool AcDbSpline::getGeCurves(AcGeCurvePieces& out) const {
  if (!curve().isValid()) return false;
  identityMap(out.addNurbs(curve()));
  return true;
}

const AcDbIntersect::PreparedPieces& PolySegChain::prepared() const {
  if (!mPrepared) {
    AcGeCurvePieces pieces;
    chainPieces(*this, pieces);
    mPrepared = std::make_shared<const AcDbIntersect::PreparedPieces>(std::move(pieces));
  }
  return *mPrepared;
}

bool AcDbPolyline::getGeCurves(AcGeCurvePieces& out) const { return chainPieces(chain(), out); }
bool AcDb2dPolyline::getGeCurves(AcGeCurvePieces& out) const { return chainPieces(chain(), out); }
bool AcDb3dPolyline::getGeCurves(AcGeCurvePieces& out) const { return chainPieces(chain(), out); }
bool AcDbLeader::getGeCurves(AcGeCurvePieces& out) const { return chainPieces(chain(), out); }

bool AcDbRay::getGeCurves(AcGeCurvePieces& out) const {
  AcGeCurvePiece& p = out.addLine(mBase, mBase + mDir * kFar);
  p.hasEntParam = true;
  p.entEnd = kFar;
  return true;
}

bool AcDbXline::getGeCurves(AcGeCurvePieces& out) const {
  AcGeCurvePiece& p = out.addLine(mBase - mDir * kFar, mBase + mDir * kFar);
  p.hasEntParam = true;
  p.entStart = -kFar;
  p.entEnd = kFar;
  return true;
}
