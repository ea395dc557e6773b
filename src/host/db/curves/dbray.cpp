/*
 * Represents a half-infinite line from a base point along a unit direction. Since the direction
 * has length 1, a parameter and the distance from the base are the same number, and one body
 * serves both conversions. setUnitDir, transformBy and dxfInEnd normalize the direction to keep
 * this true. Queries for an end or for extents return an error, as the ray has neither.
 */
#include "host/db/curves/dbray.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"
#include "host/ge/linear3d.h"

ACRX_DEFINE_MEMBERS(AcDbRay, AcDbCurve, "RAY")

using namespace curvekit;

// How far along its direction the ray is drawn, in place of infinity.
static constexpr double kDrawReach = 1e7;

Acad::ErrorStatus AcDbRay::setUnitDir(const AcGeVector3d& v) {
  if (v.isZeroLength()) return Acad::eInvalidInput;
  mDir = v.normal();
  return Acad::eOk;
}

// Rejects NaN and infinity, and allows a parameter a hair below 0, which callers then clamp.
bool AcDbRay::inRange(double t) const { return std::isfinite(t) && t >= -paramSlack(0.0); }
Acad::ErrorStatus AcDbRay::getStartParam(double& t) const {
  t = 0.0;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbRay::getEndParam(double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbRay::getStartPoint(AcGePoint3d& p) const {
  p = mBase;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbRay::getEndPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbRay::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  p = mBase + mDir * std::max(t, 0.0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRay::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeLine3d l(mBase, mDir);
  double u = l.paramOf(p);
  // A point on the line but behind the base by more than the tolerance is not on the ray.
  if (!l.isOn(p) || u < -pointTol()) return Acad::eInvalidInput;
  t = std::max(u, 0.0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRay::getDistAtParam(double t, double& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = std::max(t, 0.0);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbRay::getParamAtDist(double d, double& t) const { return getDistAtParam(d, t); }

Acad::ErrorStatus AcDbRay::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = mDir;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRay::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend) const {
  AcGeLine3d l(mBase, mDir);
  // For a ray from the origin along X and the point (-3, 2, 0), the answer is the origin, or (-3,
  // 0, 0) with extend.
  q = l.evalPoint(extend ? l.paramOf(p) : std::max(l.paramOf(p), 0.0));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRay::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mBase);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRay::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

Acad::ErrorStatus AcDbRay::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d d = linearPart(m, mDir);
  // Tested before the base moves, so a refusal leaves the ray as it was.
  if (d.isZeroLength()) return Acad::eNotApplicable;
  mBase.transformBy(m);
  mDir = d.normal();
  return Acad::eOk;
}

void AcDbRay::worldDraw(AcGiWorldDraw* wd) const {
  wd->polyline(AcGePoint3dArray{mBase, mBase + mDir * kDrawReach});
}

bool AcDbRay::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbRay")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 10, mBase) || readCoord(in, 11, mDir)) return true;
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDbRay::dxfInEnd(AcDbDxfIn& in) {
  // A file may give a direction of any length but zero.
  if (mDir.isZeroLength()) in.fail("RAY with a zero direction");
  else mDir.normalize();
  return Acad::eOk;
}

void AcDbRay::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbRay");
  out.point(10, mBase);
  out.vector(11, mDir);
}
