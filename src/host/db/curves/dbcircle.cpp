/*
 * Implements a full circle whose parameter is an angle from 0 to 2 pi, so distance along it is the
 * radius times the parameter. Points, derivatives and extents come from geometry(), built from the
 * current centre, normal and radius. A transform either scales radius and thickness together or is
 * refused with nothing changed. The centre is in world coordinates in memory and in plane
 * coordinates in the file.
 */
#include "host/db/curves/dbcircle.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, "CIRCLE")

using namespace curvekit;

AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : mCenter(center), mRadius(radius), mNormal(cleanNormal(normal)) {}

Acad::ErrorStatus AcDbCircle::setRadius(double r) {
  // The negated test refuses NaN as well as zero and negative radii.
  if (!(r > 0.0)) return Acad::eInvalidInput;
  mRadius = r;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

// Both 0 and 2 pi are accepted although they name the same point.
static bool onRange(double t) { return t >= -paramSlack(2 * M_PI) && t <= 2 * M_PI + paramSlack(2 * M_PI); }

Acad::ErrorStatus AcDbCircle::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!onRange(t)) return Acad::eInvalidInput;
  p = geometry().evalPoint(t);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeCircArc3d c = geometry();
  if (!c.isOn(p, AcGeContext::gTol)) return Acad::eInvalidInput;
  t = c.paramOf(p);
  // The start point may come back a hair below 2 pi.
  if (c.evalPoint(0.0).isEqualTo(p) && t > M_PI) t = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getDistAtParam(double t, double& d) const {
  if (!onRange(t)) return Acad::eInvalidInput;
  // The clamp removes the slack that onRange() allows; radius 3 and t = pi give about 9.42.
  d = mRadius * std::clamp(t, 0.0, 2 * M_PI);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getParamAtDist(double d, double& t) const {
  double c = circumference();
  // A circle with zero radius is refused here, since the next step divides by it.
  if (d < -paramSlack(c) || d > c + paramSlack(c) || !(mRadius > 0.0)) return Acad::eInvalidInput;
  t = std::clamp(d, 0.0, c) / mRadius;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!onRange(t)) return Acad::eInvalidInput;
  d = geometry().derivative(t);
  return Acad::eOk;
}

// The extend flag is ignored because a circle has no ends to extend.
Acad::ErrorStatus AcDbCircle::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool) const {
  q = geometry().closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mCenter);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& ext) const {
  addArcExtents(geometry(), ext);
  if (mThickness != 0.0) {
    // Thickness extrudes the circle along its normal, so the box must also cover the shifted copy.
    AcGeCircArc3d top(mCenter + mNormal * mThickness, mNormal, mRadius);
    addArcExtents(top, ext);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& m) {
  PlaneXform px;
  // A circle under a non-uniform scale would be an ellipse: not done here.
  if (!planeXform(m, mNormal, px)) return Acad::eNotApplicable;
  mCenter.transformBy(m);
  mRadius *= px.scale;
  mThickness *= px.scale;
  mNormal = px.normal;
  return Acad::eOk;
}

void AcDbCircle::worldDraw(AcGiWorldDraw* wd) const {
  AcGePoint3dArray pts;
  AcGeCircArc3d c = geometry();
  drawArc(wd, c, 0.0, 2 * M_PI, pts);
  // The sweep ends where it began; the repeated point is dropped because the closed flag joins
  // last to first.
  pts.removeLast();
  wd->polyline(pts, true);
}

bool AcDbCircle::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbCircle")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 10, mCenter) || readCoord(in, 210, mNormal)) return true;
  switch (in.code()) {
    case 40: mRadius = in.real(); return true;
    case 39: mThickness = in.real(); return true;
    default: return AcDbCurve::dxfInField(in);
  }
}

Acad::ErrorStatus AcDbCircle::dxfInEnd(AcDbDxfIn&) {
  // The file gives the centre in the plane's coordinates.
  mNormal = cleanNormal(mNormal);
  // Done after all fields are read, since the matrix needs the final, cleaned normal.
  mCenter.transformBy(AcGeMatrix3d::planeToWorld(mNormal));
  return Acad::eOk;
}

void AcDbCircle::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbCircle");
  if (mThickness != 0.0) out.real(39, mThickness);
  // The reverse of the step in dxfInEnd(): world to plane coordinates.
  out.point(10, mCenter.transformedBy(AcGeMatrix3d::worldToPlane(mNormal)));
  out.real(40, mRadius);
  writeNormal(out, mNormal);
}
