/*
 * Evaluates, transforms, draws and exchanges a line kept as a base point and a direction.
 * setUnitDir, transformBy and dxfInEnd bring the direction to unit length, which lets parameter
 * and signed distance be the same number. Queries for an end or a bounding box return an error and
 * leave their argument untouched.
 */
#include "host/db/curves/dbxline.h"

#include "host/db/curves/curveutil.h"
#include "host/ge/linear3d.h"

ACRX_DEFINE_MEMBERS(AcDbXline, AcDbCurve, "XLINE")

using namespace curvekit;

// How far the picture of an infinite line reaches either way; the drawer clips.
static constexpr double kDrawReach = 1e7;

Acad::ErrorStatus AcDbXline::setUnitDir(const AcGeVector3d& v) {
  // Tested before the assignment, so a refused vector leaves the old direction in place.
  if (v.isZeroLength()) return Acad::eInvalidInput;
  mDir = v.normal();
  return Acad::eOk;
}

// Refuses infinities and NaN, which would otherwise spread into the computed points.
bool AcDbXline::inRange(double t) const { return std::isfinite(t); }
Acad::ErrorStatus AcDbXline::getStartParam(double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbXline::getEndParam(double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbXline::getStartPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbXline::getEndPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbXline::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  p = mBase + mDir * t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeLine3d l(mBase, mDir);
  // A point off the line is refused, not projected; getClosestPointTo does the projecting.
  if (!l.isOn(p)) return Acad::eInvalidInput;
  t = l.paramOf(p);
  return Acad::eOk;
}

// Distances are measured from the base point (signed), there being no start.
Acad::ErrorStatus AcDbXline::getDistAtParam(double t, double& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  // Holds because mDir has unit length: with direction (1,0,0), t = -5 lies 5 units behind the
  // base and gives d = -5.
  d = t;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbXline::getParamAtDist(double d, double& t) const {
  if (!inRange(d)) return Acad::eInvalidInput;
  t = d;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = mDir;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool) const {
  // The extend argument has no effect, as there is no end to extend past.
  q = AcGeLine3d(mBase, mDir).closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mBase);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

Acad::ErrorStatus AcDbXline::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d d = linearPart(m, mDir);
  // Checked before mBase moves, so a matrix that flattens the direction leaves the whole line
  // unchanged.
  if (d.isZeroLength()) return Acad::eNotApplicable;
  mBase.transformBy(m);
  // Normalizing again means parameters don't survive scaling: after a uniform scale by 3, the
  // image of the point at t = 2 is at t = 6.
  mDir = d.normal();
  return Acad::eOk;
}

void AcDbXline::worldDraw(AcGiWorldDraw* wd) const {
  wd->polyline(AcGePoint3dArray{mBase - mDir * kDrawReach, mBase + mDir * kDrawReach});
}

bool AcDbXline::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbXline")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 10, mBase) || readCoord(in, 11, mDir)) return true;
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDbXline::dxfInEnd(AcDbDxfIn& in) {
  // Normalizing waits until here because the direction arrives as separate coordinate groups. A
  // file direction of (3,4,0) becomes (0.6,0.8,0).
  if (mDir.isZeroLength()) in.fail("XLINE with a zero direction");
  else mDir.normalize();
  return Acad::eOk;
}

void AcDbXline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbXline");
  out.point(10, mBase);
  out.vector(11, mDir);
}
