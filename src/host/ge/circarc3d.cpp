/*
 * Sets up circles and arcs in space and converts between angles and points on them. The setters
 * leave a unit normal and a unit reference vector perpendicular to it, and the evaluators rely on
 * this because yVec() is their cross product. paramOf inverts evalPoint, and closestPointTo chains
 * the two.
 */
#include "host/ge/circarc3d.h"

#include <cmath>

#include "host/ge/circarc2d.h"
#include "host/ge/matrix3d.h"

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) {
  return set(center, normal, arbitraryXAxis(normal), radius, 0.0, 2.0 * M_PI);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                  const AcGeVector3d& refVec, double radius, double startAng,
                                  double endAng) {
  mCenter = center;
  mNormal = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
  // Keep only the in-plane part of the reference vector.
  AcGeVector3d r = refVec - mNormal * refVec.dotProduct(mNormal);
  mRef = r.isZeroLength() ? arbitraryXAxis(mNormal) : r.normal();
  mRadius = std::fabs(radius);
  mStartAng = AcGe::normalizeAngle(startAng);
  // A start of 3 pi/2 with an end of pi/2 is stored as 3 pi/2 to 5 pi/2.
  mEndAng = AcGe::normalizeEndAngle(mStartAng, endAng);
  return *this;
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& s, const AcGePoint3d& m, const AcGePoint3d& e) {
  AcGeVector3d b = m - s, c = e - s;
  AcGeVector3d n = b.crossProduct(c);
  double nl = n.length();
  double scale = std::sqrt(std::max(b.lengthSqrd(), c.lengthSqrd()));
  // nl / scale is the distance of the shorter chord's end from the line of the longer one, so a
  // middle point midway between the ends must rise more than twice the tolerance.
  if (scale == 0.0 || nl * 0.5 <= AcGeContext::gTol.equalPoint() * scale) {
    mCenter = s;
    mRadius = 0.0;
    mStartAng = 0.0;
    mEndAng = 2.0 * M_PI;
    return *this;
  }
  // Circumcentre: s + (|b|^2 (c x n) + |c|^2 (n x b)) / (2 |n|^2).
  AcGeVector3d off = (c.crossProduct(n) * b.lengthSqrd() + n.crossProduct(b) * c.lengthSqrd()) /
                     (2.0 * nl * nl);
  mCenter = s + off;
  mNormal = n / nl;  // s -> m -> e runs counter-clockwise about this normal
  mRef = arbitraryXAxis(mNormal);
  mRadius = off.length();
  // paramOf counts from mStartAng, so a value left by an earlier set would shift the result out of
  // [0, 2 pi).
  mStartAng = 0.0;
  mStartAng = paramOf(s);
  mEndAng = AcGe::normalizeEndAngle(mStartAng, paramOf(e));
  return *this;
}

AcGePoint3d AcGeCircArc3d::evalPoint(double ang) const {
  return mCenter + (mRef * std::cos(ang) + yVec() * std::sin(ang)) * mRadius;
}

AcGeVector3d AcGeCircArc3d::derivative(double ang) const {
  return (mRef * -std::sin(ang) + yVec() * std::cos(ang)) * mRadius;
}

double AcGeCircArc3d::paramOf(const AcGePoint3d& p) const {
  AcGeVector3d v = p - mCenter;
  double a = std::atan2(v.dotProduct(yVec()), v.dotProduct(mRef));
  // With a start of 3 pi/2, a point at angle 0 gives 2 pi.
  return mStartAng + AcGe::normalizeAngle(a - mStartAng);
}

AcGePoint3d AcGeCircArc3d::closestPointTo(const AcGePoint3d& p) const {
  AcGeVector3d v = p - mCenter;
  AcGeVector3d inPlane = v - mNormal * v.dotProduct(mNormal);
  double a = paramOf(p);
  // A point on the axis has no direction, so it falls through to the ends, where a tie gives the
  // start.
  if (a <= mEndAng && !inPlane.isZeroLength()) return evalPoint(a);
  AcGePoint3d s = startPoint(), e = endPoint();
  return p.distanceTo(s) <= p.distanceTo(e) ? s : e;
}
