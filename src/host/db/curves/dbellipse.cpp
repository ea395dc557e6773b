/*
 * Implements an ellipse or elliptical arc held as centre, normal, major axis vector, axis ratio
 * and a parameter range. The parameter t is that of c + major cos t + minor sin t, which in
 * general differs from the geometric angle. set() takes angles and converts them, while the
 * parameter setters and the DXF fields use t directly. Curve queries build an AcGeEllipArc3d
 * through geometry() and take their range from it. A transform derives new perpendicular axes and
 * shifts the range to match.
 */
#include "host/db/curves/dbellipse.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"

ACRX_DEFINE_MEMBERS(AcDbEllipse, AcDbCurve, "ELLIPSE")

using namespace curvekit;

AcDbEllipse::AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                         double radiusRatio, double startAngle, double endAngle) {
  set(center, unitNormal, majorAxis, radiusRatio, startAngle, endAngle);
}

Acad::ErrorStatus AcDbEllipse::set(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                   const AcGeVector3d& majorAxis, double radiusRatio, double startAngle,
                                   double endAngle) {
  // Checks come before any assignment, so a refused call leaves the ellipse as it was. The ratio
  // must lie in (0, 1]; the negated test also stops NaN.
  if (unitNormal.isZeroLength() || majorAxis.isZeroLength() || !(radiusRatio > 0.0) || radiusRatio > 1.0)
    return Acad::eInvalidInput;
  AcGeVector3d n = unitNormal.normal();
  // The major axis must lie in the plane.
  if (std::fabs(n.dotProduct(majorAxis.normal())) > 1e-9) return Acad::eInvalidInput;
  mCenter = center;
  mNormal = n;
  mMajor = majorAxis;
  // Must be stored before the angles are converted, because paramAtAngle() reads mRatio.
  mRatio = radiusRatio;
  // Tested on the raw angles, since 0 and 2 pi could no longer be told apart once normalised.
  bool full = std::fabs(endAngle - startAngle) >= 2 * M_PI;
  mStartParam = AcGe::normalizeAngle(paramAtAngle(startAngle));
  mEndParam = full ? mStartParam + 2 * M_PI : AcGe::normalizeEndAngle(mStartParam, paramAtAngle(endAngle));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setRadiusRatio(double r) {
  if (!(r > 0.0) || r > 1.0) return Acad::eInvalidInput;
  mRatio = r;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setStartParam(double t) {
  // Stored as given: neither converted from an angle nor wrapped, unlike the start passed to
  // set().
  mStartParam = t;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::setEndParam(double t) {
  mEndParam = t;
  return Acad::eOk;
}

double AcDbEllipse::paramAtAngle(double a) const {
  // The tangent of the parameter is the tangent of the angle divided by the ratio. Since atan2
  // covers just one turn, the floor term restores whole turns: with ratio 0.5, pi/4 gives about
  // 1.107, and pi/4 + 2 pi gives about 7.390.
  return std::atan2(std::sin(a) / mRatio, std::cos(a)) + 2 * M_PI * std::floor((a + M_PI) / (2 * M_PI));
}
double AcDbEllipse::angleAtParam(double t) const {
  // Inverse of paramAtAngle(): with ratio 0.5, 1.107 gives back about 0.785, which is pi/4.
  return std::atan2(mRatio * std::sin(t), std::cos(t)) + 2 * M_PI * std::floor((t + M_PI) / (2 * M_PI));
}

AcGeEllipArc3d AcDbEllipse::geometry() const {
  AcGeEllipArc3d g;
  g.setAxes(mCenter, mMajor, minorAxis(), mStartParam, mEndParam);
  return g;
}

bool AcDbEllipse::inRange(double t) const {
  AcGeEllipArc3d g = geometry();
  double s = paramSlack(g.endParam());
  return t >= g.startParam() - s && t <= g.endParam() + s;
}

Acad::ErrorStatus AcDbEllipse::getStartParam(double& t) const {
  t = geometry().startParam();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::getEndParam(double& t) const {
  t = geometry().endParam();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getPointAtParam(double t, AcGePoint3d& p) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  p = geometry().evalPoint(t);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeEllipArc3d g = geometry();
  double c = g.closestParam(p);
  // A closest parameter exists even for a point off the curve, so the point is evaluated again and
  // compared with p.
  if (!g.evalPoint(c).isEqualTo(p)) return Acad::eInvalidInput;
  t = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getDistAtParam(double t, double& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  AcGeEllipArc3d g = geometry();
  // Arc length is not proportional to the parameter here, so the geometry measures it. The clamp
  // removes the slack allowed by inRange().
  d = g.length(g.startParam(), std::clamp(t, g.startParam(), g.endParam()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getParamAtDist(double d, double& t) const {
  AcGeEllipArc3d g = geometry();
  double len = g.length();
  if (d < -paramSlack(len) || d > len + paramSlack(len)) return Acad::eInvalidInput;
  // The ends are answered directly, giving their exact parameters; in between, the clamp stops the
  // length search from overshooting the range.
  if (d <= 0.0) t = g.startParam();
  else if (d >= len) t = g.endParam();
  else t = std::clamp(g.paramAtLength(g.startParam(), d), g.startParam(), g.endParam());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getFirstDeriv(double t, AcGeVector3d& d) const {
  if (!inRange(t)) return Acad::eInvalidInput;
  d = geometry().derivative(t);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend) const {
  AcGeEllipArc3d g = geometry();
  // Setting the axes without a range frees the search from the limits of the arc.
  if (extend) g.setAxes(mCenter, mMajor, minorAxis());
  q = g.closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getStretchPoints(AcGePoint3dArray& pts) const {
  if (!isFull()) {
    // An elliptical arc stretches by its ends: start, middle, end, in order.
    AcGeEllipArc3d g = geometry();
    pts.append(g.startPoint());
    pts.append(g.evalPoint(0.5 * (g.startParam() + g.endParam())));
    pts.append(g.endPoint());
    return Acad::eOk;
  }
  // A full ellipse offers its centre and the four ends of its axes.
  AcGeVector3d mi = minorAxis();
  pts.append(mCenter);
  pts.append(mCenter + mMajor);
  pts.append(mCenter - mMajor);
  pts.append(mCenter + mi);
  pts.append(mCenter - mi);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getGeomExtents(AcDbExtents& ext) const {
  addEllipseExtents(geometry(), ext);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::transformBy(const AcGeMatrix3d& m) {
  if (m.isSingular()) return Acad::eNotApplicable;
  // The images of the two axes need not be perpendicular, for example after a shear, so they
  // cannot simply be stored as the new axes.
  AcGeVector3d a = linearPart(m, mMajor), b = linearPart(m, minorAxis());
  AcGeVector3d nImg = linearPart(m, mNormal);
  double t0;
  AcGeVector3d major, minor;
  // Finds perpendicular axes for the same ellipse, and the offset t0 by which its parameters move.
  AcGe::principalAxes(a, b, t0, major, minor);
  if (major.isZeroLength() || minor.isZeroLength()) return Acad::eNotApplicable;
  // New parameter u = t - t0 on P(u) = c + major cos u + minor sin u.
  double s = mStartParam - t0, e = mEndParam - t0;
  AcGeVector3d n = major.crossProduct(minor).normal();
  // Negating the minor axis reverses the direction of travel, so the range is negated and its ends
  // swapped: 0.2 to 1 becomes -1 to -0.2.
  if (n.dotProduct(nImg) < 0.0) {
    // Keep the normal on the side of the old normal's image: u -> -u.
    n = -n;
    minor = -minor;
    double ns = -e, ne = -s;
    s = ns;
    e = ne;
  }
  // Must be asked before the parameters are overwritten, so that a full ellipse stays full after
  // its start is normalised.
  bool full = isFull();
  mCenter.transformBy(m);
  mMajor = major;
  mNormal = n;
  // Rounding could push the ratio of a near-circle above 1, which set() and setRadiusRatio()
  // refuse.
  mRatio = std::min(1.0, minor.length() / major.length());
  mStartParam = AcGe::normalizeAngle(s);
  mEndParam = full ? mStartParam + 2 * M_PI : AcGe::normalizeEndAngle(mStartParam, e);
  return Acad::eOk;
}

void AcDbEllipse::worldDraw(AcGiWorldDraw* wd) const {
  AcGeEllipArc3d g = geometry();
  // The larger radius sets the number of chords; n chords need n + 1 points, hence the inclusive
  // loop.
  int n = chordCount(g.majorRadius(), g.endParam() - g.startParam(), wd->deviation());
  AcGePoint3dArray pts;
  for (int i = 0; i <= n; ++i) pts.append(g.evalPoint(g.startParam() + (g.endParam() - g.startParam()) * i / n));
  if (g.isClosed()) {
    // On a closed ellipse the last point repeats the first, and the closed flag draws the joining
    // chord.
    pts.removeLast();
    wd->polyline(pts, true);
  } else {
    wd->polyline(pts);
  }
}

bool AcDbEllipse::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbEllipse")) return AcDbCurve::dxfInField(in);
  // The centre is read as it stands, with no plane conversion later, unlike that of a circle or
  // arc.
  if (readCoord(in, 10, mCenter) || readCoord(in, 11, mMajor) || readCoord(in, 210, mNormal)) return true;
  switch (in.code()) {
    case 40: mRatio = in.real(); return true;
    case 41: mStartParam = in.real(); return true;
    case 42: mEndParam = in.real(); return true;
    default: return AcDbCurve::dxfInField(in);
  }
}

Acad::ErrorStatus AcDbEllipse::dxfInEnd(AcDbDxfIn& in) {
  mNormal = cleanNormal(mNormal);
  // The else reports only the first of the two problems. A ratio up to 1e-9 above 1 passes as
  // rounding and is cut to 1 below.
  if (mMajor.isZeroLength()) in.fail("ELLIPSE with a zero major axis");
  else if (!(mRatio > 0.0) || mRatio > 1.0 + 1e-9) in.fail("ELLIPSE axis ratio outside (0, 1]");
  mRatio = std::min(mRatio, 1.0);
  return Acad::eOk;
}

void AcDbEllipse::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbEllipse");
  out.point(10, mCenter);
  out.vector(11, mMajor);
  out.vector(210, mNormal);
  out.real(40, mRatio);
  // These are curve parameters in radians, written without conversion to angles or degrees.
  out.real(41, mStartParam);
  out.real(42, mEndParam);
}
