#include "host/ge/elliparc3d.h"

#include <algorithm>
#include <cmath>

#include "host/ge/circarc2d.h"
#include "host/ge/quadrature.h"

void AcGe::principalAxes(const AcGeVector3d& a, const AcGeVector3d& b, double& shift, AcGeVector3d& major,
                         AcGeVector3d& minor) {
  // The axes lie at t0 with tan 2 t0 = 2 a.b / (a.a - b.b).
  shift = 0.5 * std::atan2(2.0 * a.dotProduct(b), a.lengthSqrd() - b.lengthSqrd());
  major = a * std::cos(shift) + b * std::sin(shift);
  minor = a * -std::sin(shift) + b * std::cos(shift);
  if (minor.length() > major.length()) {
    shift += M_PI / 2;
    major = a * std::cos(shift) + b * std::sin(shift);
    minor = a * -std::sin(shift) + b * std::cos(shift);
  }
}

AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                    const AcGeVector3d& majorAxis, double radiusRatio,
                                    double startParam, double endParam) {
  AcGeVector3d n = normal.normal();
  AcGeVector3d minor = n.crossProduct(majorAxis.normal()) * (majorAxis.length() * radiusRatio);
  return setAxes(center, majorAxis, minor, startParam, endParam);
}

AcGeEllipArc3d& AcGeEllipArc3d::setAxes(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                                        const AcGeVector3d& minorAxis, double startParam,
                                        double endParam) {
  mCenter = center;
  mMajor = majorAxis;
  mMinor = minorAxis;
  mStart = AcGe::normalizeAngle(startParam);
  mEnd = AcGe::normalizeEndAngle(mStart, endParam);
  return *this;
}

AcGePoint3d AcGeEllipArc3d::evalPoint(double t) const {
  return mCenter + mMajor * std::cos(t) + mMinor * std::sin(t);
}

AcGeVector3d AcGeEllipArc3d::derivative(double t) const {
  return mMajor * -std::sin(t) + mMinor * std::cos(t);
}

AcGeVector3d AcGeEllipArc3d::secondDerivative(double t) const {
  return mMajor * -std::cos(t) - mMinor * std::sin(t);
}

double AcGeEllipArc3d::length(double t0, double t1) const {
  if (t0 == t1) return 0.0;
  if (t1 < t0) return -length(t1, t0);
  auto speed = [this](double t) { return derivative(t).length(); };
  // Integrate quarter by quarter (split at multiples of pi/2): the speed is
  // smooth inside each, and its sharp bends near the major vertices of flat
  // ellipses sit on the split points.
  double total = 0.0;
  double a = t0;
  while (a < t1) {
    double b = std::min(t1, (std::floor(a / (M_PI / 2.0) + 1e-12) + 1.0) * (M_PI / 2.0));
    if (b <= a) b = std::min(t1, a + M_PI / 2.0);
    total += AcGe::integrate(speed, a, b);
    a = b;
  }
  return total;
}

double AcGeEllipArc3d::paramAtLength(double fromParam, double s) const {
  if (s == 0.0) return fromParam;
  double full = length(0.0, 2.0 * M_PI);
  if (full <= 0.0) return fromParam;
  double sign = s < 0.0 ? -1.0 : 1.0;
  double rem = std::fabs(s);
  // Whole turns first, then solve within one turn.
  double turns = std::floor(rem / full);
  rem -= turns * full;
  double base = fromParam + sign * turns * 2.0 * M_PI;
  auto g = [&](double u) { return length(base, base + sign * u) * sign - rem; };
  auto dg = [&](double u) { return derivative(base + sign * u).length(); };
  double guess = rem / full * 2.0 * M_PI;
  double u = AcGe::solveMonotone(g, dg, 0.0, 2.0 * M_PI, guess, 1e-15 * (1.0 + std::fabs(base)));
  return base + sign * u;
}

double AcGeEllipArc3d::paramOf(const AcGePoint3d& p) const {
  // Solve p - c = M cos t + m sin t in the least-squares sense (M, m independent).
  AcGeVector3d v = p - mCenter;
  double a11 = mMajor.dotProduct(mMajor), a12 = mMajor.dotProduct(mMinor), a22 = mMinor.dotProduct(mMinor);
  double b1 = mMajor.dotProduct(v), b2 = mMinor.dotProduct(v);
  double det = a11 * a22 - a12 * a12;
  if (det == 0.0) return mStart;
  double c = (b1 * a22 - b2 * a12) / det, s = (a11 * b2 - a12 * b1) / det;
  double t = std::atan2(s, c);
  return mStart + AcGe::normalizeAngle(t - mStart);
}

double AcGeEllipArc3d::closestParam(const AcGePoint3d& p) const {
  // Dense sampling picks the basin, Newton on f(t) = P'(t).(P(t) - p) refines it.
  const int n = 64;
  double best = mStart, bestD = p.distanceTo(startPoint());
  double span = mEnd - mStart;
  for (int i = 1; i <= n; ++i) {
    double t = mStart + span * i / n;
    double d = p.distanceTo(evalPoint(t));
    if (d < bestD) { bestD = d; best = t; }
  }
  double t = best;
  double h = span / n;
  // A whole ellipse has no ends: the foot point of a point near its start may
  // lie just past the end sample, so Newton may step over and wraps after.
  const bool closed = isClosed();
  double lo = closed ? best - h : std::max(mStart, best - h), hi = closed ? best + h : std::min(mEnd, best + h);
  for (int it = 0; it < AcGe::kMaxNewtonIter; ++it) {
    AcGeVector3d d1 = derivative(t), d2 = secondDerivative(t), r = evalPoint(t) - p;
    double f = d1.dotProduct(r), df = d2.dotProduct(r) + d1.lengthSqrd();
    if (df <= 0.0) break;
    double next = std::clamp(t - f / df, lo, hi);
    if (std::fabs(next - t) <= 1e-15 * (1.0 + std::fabs(t))) { t = next; break; }
    t = next;
  }
  if (closed && (t < mStart || t > mEnd)) t = mStart + AcGe::normalizeAngle(t - mStart);
  // Newton may settle on a worse stationary point; keep the better one.
  if (p.distanceTo(evalPoint(t)) > bestD) t = best;
  for (double e : {mStart, mEnd})
    if (p.distanceTo(evalPoint(e)) < p.distanceTo(evalPoint(t))) t = e;
  return t;
}
