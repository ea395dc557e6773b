/*
 * Answers curve queries for a circular arc by building an AcGeCircArc3d from the stored centre,
 * normal, radius and angles. Since a parameter is an angle, distance along the arc is the radius
 * times the angle travelled from the start. The stored angles are each wrapped to one turn, so
 * ranges are taken from the built geometry and not from mStart and mEnd. The centre is kept in
 * world coordinates; reading and writing DXF convert it, and the reader can do so only once the
 * normal is known.
 */
#include "host/db/curves/dbarc.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_MEMBERS(AcDbArc, AcDbCurve, "ARC")

using namespace curvekit;

AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : AcDbArc(center, AcGeVector3d::kZAxis, radius, startAngle, endAngle) {}

AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : mCenter(center),
      mRadius(radius),
      mStart(AcGe::normalizeAngle(startAngle)),
      mEnd(AcGe::normalizeAngle(endAngle)),
      mNormal(cleanNormal(normal)) {}

Acad::ErrorStatus AcDbArc::setRadius(double r) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(r > 0.0)) return Acad::eInvalidInput;
  mRadius = r;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::setStartAngle(double a) {
  mStart = AcGe::normalizeAngle(a);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::setEndAngle(double a) {
  mEnd = AcGe::normalizeAngle(a);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

AcGeCircArc3d AcDbArc::geometry() const {
  // Angles count from the arbitrary x axis of the normal. A start of 350 and an end of 10 degrees
  // give an end parameter of 370 degrees, a sweep of 20.
  return AcGeCircArc3d(mCenter, mNormal, arbitraryXAxis(mNormal), mRadius, mStart, mEnd);
}

bool AcDbArc::inRange(double t) const {
  AcGeCircArc3d g = geometry();
  // The slack lets through parameters that rounding has put a hair outside the range.
  double s = paramSlack(g.endAng());
  return t >= g.startAng() - s && t <= g.endAng() + s;
}

Acad::ErrorStatus AcDbArc::getStartParam(double& t) const {
  t = geometry().startAng();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getEndParam(double& t) const {
  t = geometry().endAng();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  p = geometry().evalPoint(t);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeCircArc3d g = geometry();
  if (!g.isOn(p)) return Acad::eInvalidInput;
  t = g.paramOf(p);
  // A point within tolerance of the arc can get an angle past the end, for instance when it lies
  // just before the start. It then takes the parameter of the nearer end, the start on a tie.
  if (t > g.endAng()) t = p.distanceTo(g.startPoint()) <= p.distanceTo(g.endPoint()) ? g.startAng() : g.endAng();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getDistAtParam(double t, double& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  AcGeCircArc3d g = geometry();
  // Clamping keeps a parameter admitted by the slack from giving a negative or overlong distance.
  // With radius 2 and start 1, t = 2.5 gives 3.
  d = mRadius * (std::clamp(t, g.startAng(), g.endAng()) - g.startAng());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getParamAtDist(double d, double& t) const {
  AcGeCircArc3d g = geometry();
  double len = g.length();
  // The radius test also prevents a division by zero below.
  if (d < -paramSlack(len) || d > len + paramSlack(len) || !(mRadius > 0.0)) return Acad::eInvalidInput;
  t = g.startAng() + std::clamp(d, 0.0, len) / mRadius;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = geometry().derivative(t);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend) const {
  // Extending drops the angle limits and searches the whole circle.
  q = extend ? AcGeCircArc3d(mCenter, mNormal, mRadius).closestPointTo(p) : geometry().closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getArea(double& a) const {
  // The area between the arc and its chord.
  double th = totalAngle();
  // Sector minus triangle: radius 2 and a half turn give 0.5 * 4 * pi, about 6.28. Beyond a half
  // turn the sine is negative, so the triangle is added.
  a = 0.5 * mRadius * mRadius * (th - std::sin(th));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getStretchPoints(AcGePoint3dArray& pts) const {
  AcGeCircArc3d g = geometry();
  pts.append(g.startPoint());
  pts.append(g.evalPoint(0.5 * (g.startAng() + g.endAng())));
  pts.append(g.endPoint());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& ext) const {
  AcGeCircArc3d g = geometry();
  addArcExtents(g, ext);
  // Thickness extrudes the arc along its normal, so the box must also hold the shifted arc.
  // Passing the same reference vector keeps the angles meaning the same directions.
  if (mThickness != 0.0)
    addArcExtents(AcGeCircArc3d(mCenter + mNormal * mThickness, mNormal, g.refVec(), mRadius, g.startAng(), g.endAng()),
                  ext);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& m) {
  PlaneXform px;
  if (!planeXform(m, mNormal, px)) return Acad::eNotApplicable;
  // Stored angles depend on an x axis derived from the normal, so a new normal can shift them.
  // This needs the old mNormal and must come before it is replaced.
  AcGeVector3d x = linearPart(m, arbitraryXAxis(mNormal)).normal();
  AcGeVector3d nx = arbitraryXAxis(px.normal), ny = px.normal.crossProduct(nx);
  // Angle of the old x axis's image in the new plane's frame.
  double phi = std::atan2(x.dotProduct(ny), x.dotProduct(nx));
  AcGeCircArc3d g = geometry();
  double s = g.startAng(), e = g.endAng();
  if (px.mirrored) {
    // The image runs clockwise about the new normal: it starts at the old end.
    mStart = AcGe::normalizeAngle(phi - e);
    mEnd = AcGe::normalizeAngle(phi - s);
  } else {
    mStart = AcGe::normalizeAngle(s + phi);
    mEnd = AcGe::normalizeAngle(e + phi);
  }
  mCenter.transformBy(m);
  mRadius *= px.scale;
  mThickness *= px.scale;
  mNormal = px.normal;
  return Acad::eOk;
}

void AcDbArc::worldDraw(AcGiWorldDraw* wd) const {
  AcGePoint3dArray pts;
  AcGeCircArc3d g = geometry();
  drawArc(wd, g, g.startAng(), g.endAng(), pts);
  wd->polyline(pts);
}

bool AcDbArc::dxfInField(AcDbDxfIn& in) {
  // The file splits an arc over two subclasses: the circle's fields come under AcDbCircle and the
  // angles under AcDbArc.
  if (in.inSubclass("AcDbCircle")) {
    if (readCoord(in, 10, mCenter) || readCoord(in, 210, mNormal)) return true;
    if (in.code() == 40) { mRadius = in.real(); return true; }
    if (in.code() == 39) { mThickness = in.real(); return true; }
  }
  if (in.inSubclass("AcDbArc")) {
    if (in.code() == 50) { mStart = AcGe::normalizeAngle(in.real() * kDegToRad); return true; }
    if (in.code() == 51) { mEnd = AcGe::normalizeAngle(in.real() * kDegToRad); return true; }
  }
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDbArc::dxfInEnd(AcDbDxfIn&) {
  // The centre arrives in plane coordinates. Conversion waits until all fields are read, and the
  // normal must be cleaned first because the matrix is built from it.
  mNormal = cleanNormal(mNormal);
  mCenter.transformBy(AcGeMatrix3d::planeToWorld(mNormal));
  return Acad::eOk;
}

void AcDbArc::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbCircle");
  if (mThickness != 0.0) out.real(39, mThickness);
  // Inverse of the conversion in dxfInEnd(), so a centre survives writing and reading apart from
  // rounding.
  out.point(10, mCenter.transformedBy(AcGeMatrix3d::worldToPlane(mNormal)));
  out.real(40, mRadius);
  writeNormal(out, mNormal);
  out.subclass("AcDbArc");
  out.real(50, mStart * kRadToDeg);
  out.real(51, mEnd * kRadToDeg);
}
