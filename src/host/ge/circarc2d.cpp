#include "host/ge/circarc2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AcGe {
double normalizeAngle(double a) {
  double r = std::fmod(a, 2.0 * M_PI);
  if (r < 0.0) r += 2.0 * M_PI;
  return r >= 2.0 * M_PI ? 0.0 : r;
}

namespace {
// Rounding noise of angles near start and end: a few units in the last place.
double turnNoise(double start, double end) {
  return 8.0 * std::numeric_limits<double>::epsilon() * (std::fabs(start) + std::fabs(end) + 2.0 * M_PI);
}
}  // namespace

double normalizeEndAngle(double start, double end) {
  double d = normalizeAngle(end - start);
  // A sweep of a whole turn that rounding put a hair past or short of 2 pi is
  // still a whole turn, not an empty arc.
  double noise = turnNoise(start, end);
  return start + (d <= noise || d >= 2.0 * M_PI - noise ? 2.0 * M_PI : d);
}

bool isWholeTurn(double start, double end) { return end - start >= 2.0 * M_PI - turnNoise(start, end); }
}  // namespace AcGe

void AcGeCircArc2d::makeInvalid(const AcGePoint2d& at) {
  mCenter = at;
  mRadius = 0.0;
  mRef = AcGeVector2d::kXAxis;
  mStartAng = mEndAng = 0.0;
  mClockWise = false;
  mValid = false;
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& center, double radius, double startAng,
                                  double endAng, const AcGeVector2d& refVec, bool isClockWise) {
  mCenter = center;
  mRadius = std::fabs(radius);
  mRef = refVec.isZeroLength() ? AcGeVector2d::kXAxis : refVec.normal();
  mClockWise = isClockWise;
  mStartAng = AcGe::normalizeAngle(startAng);
  mEndAng = AcGe::normalizeEndAngle(mStartAng, endAng);
  mValid = mRadius > 0.0;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& s, const AcGePoint2d& m, const AcGePoint2d& e) {
  // Centre from the two perpendicular bisectors, relative to s for accuracy.
  AcGeVector2d b = m - s, c = e - s;
  double d = 2.0 * b.crossProduct(c);
  double scale = std::max(b.lengthSqrd(), c.lengthSqrd());
  // The three points are collinear when the triangle's height is below the point
  // tolerance: |cross| / |longest side| <= equalPoint.
  if (scale == 0.0 || std::fabs(d) * 0.5 <= AcGeContext::gTol.equalPoint() * std::sqrt(scale)) {
    makeInvalid(s);
    return *this;
  }
  double bb = b.lengthSqrd(), cc = c.lengthSqrd();
  AcGeVector2d off((c.y * bb - b.y * cc) / d, (b.x * cc - c.x * bb) / d);
  AcGePoint2d ctr = s + off;
  // s -> m -> e turns right: the arc runs clockwise.
  bool cw = d < 0.0;
  mCenter = ctr;
  mRadius = off.length();
  mRef = AcGeVector2d::kXAxis;
  mClockWise = cw;
  auto angOf = [&](const AcGePoint2d& p) {
    // normalizeAngle also folds an angle that rounded up to 2 pi back to 0.
    double a = (p - ctr).angle();
    return AcGe::normalizeAngle(cw ? -a : a);
  };
  mStartAng = angOf(s);
  mEndAng = AcGe::normalizeEndAngle(mStartAng, angOf(e));
  mValid = true;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& s, const AcGePoint2d& e, double bulge) {
  AcGeVector2d chord = e - s;
  double c = chord.length();
  if (std::fabs(bulge) <= AcGe::kZeroBulge || c <= AcGeContext::gTol.equalPoint()) {
    makeInvalid(s);
    return *this;
  }
  // Centre lies on the chord's bisector, c (1 - b^2) / (4 b) to the left of the
  // chord direction; radius c (1 + b^2) / (4 |b|).
  AcGeVector2d left = chord.perpVector() / c;
  AcGePoint2d mid(0.5 * (s.x + e.x), 0.5 * (s.y + e.y));
  double b = bulge;
  AcGePoint2d ctr = mid + left * (c * (1.0 - b * b) / (4.0 * b));
  mCenter = ctr;
  mRadius = c * (1.0 + b * b) / (4.0 * std::fabs(b));
  mRef = AcGeVector2d::kXAxis;
  mClockWise = b < 0.0;
  double a0 = (s - ctr).angle();
  mStartAng = AcGe::normalizeAngle(mClockWise ? -a0 : a0);
  // The included angle comes from the bulge itself, not from the end point, so a
  // bulge of 1 is exactly a half circle.
  mEndAng = mStartAng + 4.0 * std::atan(std::fabs(b));
  mValid = true;
  return *this;
}

double AcGeCircArc2d::bulge() const { return std::tan(signedIncludedAngle() / 4.0); }

AcGePoint2d AcGeCircArc2d::evalPoint(double ang) const {
  AcGeVector2d sd = side();
  double c = std::cos(ang), s = std::sin(ang);
  return mCenter + (mRef * c + sd * s) * mRadius;
}

AcGeVector2d AcGeCircArc2d::tangent(double ang) const {
  AcGeVector2d sd = side();
  return mRef * -std::sin(ang) + sd * std::cos(ang);
}

double AcGeCircArc2d::paramOf(const AcGePoint2d& p) const {
  AcGeVector2d v = p - mCenter;
  double a = std::atan2(v.dotProduct(side()), v.dotProduct(mRef));
  return mStartAng + AcGe::normalizeAngle(a - mStartAng);
}

AcGePoint2d AcGeCircArc2d::closestPointTo(const AcGePoint2d& p) const {
  double a = paramOf(p);
  if (a <= mEndAng && !(p - mCenter).isZeroLength()) return evalPoint(a);
  AcGePoint2d s = startPoint(), e = endPoint();
  return p.distanceTo(s) <= p.distanceTo(e) ? s : e;
}
