// 2D points and vectors of the geometry kernel.
#pragma once
#include <cmath>

#include "host/ge/array.h"
#include "host/ge/tolerance.h"

// A displacement or direction in the plane, kept apart from AcGePoint2d so that the operators say
// which is meant: point minus point gives a vector, point plus vector gives a point. Comparisons
// use equalVector, which AcGeTolScope's point tolerance does not change.
class AcGeVector2d {
 public:
  double x = 0.0, y = 0.0;
  AcGeVector2d() = default;
  AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
  static const AcGeVector2d kIdentity, kXAxis, kYAxis;

  // hypot avoids the overflow and underflow that squaring the components, as lengthSqrd does, can
  // cause.
  double length() const { return std::hypot(x, y); }
  double lengthSqrd() const { return x * x + y * y; }
  // The result is not always a unit vector: (3, 4) gives (0.6, 0.8), but a vector no longer than
  // equalVector comes back unchanged instead of being divided by a tiny length.
  AcGeVector2d normal() const {
    double l = length();
    return l > AcGeContext::gTol.equalVector() ? AcGeVector2d(x / l, y / l) : *this;
  }
  AcGeVector2d& normalize() { return *this = normal(); }
  double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
  // z of the 3D cross product: positive when v lies counter-clockwise of this.
  double crossProduct(const AcGeVector2d& v) const { return x * v.y - y * v.x; }
  // Direction angle measured from the x axis, in [0, 2 pi).
  double angle() const {
    // atan2 answers in [-pi, pi], so negative angles get a full turn added: (0, -1) gives -pi/2,
    // returned as 3 pi/2.
    double a = std::atan2(y, x);
    if (a >= 0.0) return a;
    a += 2.0 * M_PI;
    return a < 2.0 * M_PI ? a : 0.0;  // a tiny negative angle rounds up to 2 pi
  }
  // Unsigned angle between the two vectors, in [0, pi].
  double angleTo(const AcGeVector2d& v) const {
    // Neither vector need be of unit length, as both arguments carry the same factor. Unlike an
    // arc cosine of the dot product, this stays accurate near 0 and pi.
    return std::atan2(std::fabs(crossProduct(v)), dotProduct(v));
  }
  // A quarter turn counter-clockwise with the length kept: (1, 0) becomes (0, 1).
  AcGeVector2d perpVector() const { return {-y, x}; }
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
  bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const {
    return std::hypot(x - v.x, y - v.y) <= tol.equalVector();
  }
  AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  AcGeVector2d operator-() const { return {-x, -y}; }
  AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  // s must be non-zero, or the components become infinite or NaN.
  AcGeVector2d operator/(double s) const { return {x / s, y / s}; }
  AcGeVector2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
  AcGeVector2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  AcGeVector2d& operator*=(double s) { x *= s; y *= s; return *this; }
  // Equality within a tolerance is not transitive, so it cannot serve as a key for hashing or
  // sorting.
  bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }
};
inline AcGeVector2d operator*(double s, const AcGeVector2d& v) { return v * s; }

class AcGePoint2d {
 public:
  double x = 0.0, y = 0.0;
  AcGePoint2d() = default;
  AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  static const AcGePoint2d kOrigin;

  double distanceTo(const AcGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
  // The tolerance is absolute. Near coordinates of 1e6 neighbouring doubles are already about
  // 1.2e-10 apart, so the default 1e-10 there accepts only identical values.
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  AcGeVector2d asVector() const { return {x, y}; }
  AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  AcGePoint2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
  AcGePoint2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  // Equality within the global tolerance, as the host's operators.
  bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }
};

using AcGePoint2dArray = AcArray<AcGePoint2d>;
using AcGeVector2dArray = AcArray<AcGeVector2d>;
