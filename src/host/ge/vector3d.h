// 3D points and vectors of the geometry kernel.
#pragma once
#include <cmath>

#include "host/ge/array.h"
#include "host/ge/tolerance.h"
#include "host/ge/vector2d.h"

// A declaration is enough here, since the matrix is only taken by reference; the transforms that
// read it are defined in vector.cpp.
class AcGeMatrix3d;

// A displacement or direction in space. Transforming one ignores the matrix's translation, which
// only AcGePoint3d applies, so a difference of two points must stay a vector to transform
// correctly.
class AcGeVector3d {
 public:
  double x = 0.0, y = 0.0, z = 0.0;
  AcGeVector3d() = default;
  AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  static const AcGeVector3d kIdentity, kXAxis, kYAxis, kZAxis;

  // Squares directly, without hypot's scaling. Coordinates up to kMaxCoordinate still fit: 1e99
  // squared is 1e198, well inside the double range.
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  // As in 2D, a vector no longer than equalVector is returned unscaled, so callers that need a
  // unit vector must rule that case out first.
  AcGeVector3d normal() const {
    double l = length();
    return l > AcGeContext::gTol.equalVector() ? AcGeVector3d(x / l, y / l, z / l) : *this;
  }
  AcGeVector3d& normalize() { return *this = normal(); }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  // Right-handed: the x axis crossed with the y axis gives the z axis. Swapping the operands flips
  // the sign, which the signed angleTo relies on.
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Unsigned angle in [0, pi].
  double angleTo(const AcGeVector3d& v) const {
    // The cross product's length carries the sine and the dot product the cosine, both scaled by
    // the two lengths, so the inputs need not be normalized.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
  }
  // Signed angle in [0, 2 pi) measured counter-clockwise about ref.
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& ref) const {
    double a = angleTo(v);
    // A cross product pointing against ref means the turn is clockwise about it. From x to -y
    // about z, a is pi/2 and the cross product is (0, 0, -1), so the result is 3 pi/2.
    if (crossProduct(v).dotProduct(ref) < 0.0) a = 2.0 * M_PI - a;
    // For a tiny a, 2 pi - a can round to 2 pi itself, which would leave the half-open range.
    return a >= 2.0 * M_PI ? 0.0 : a;
  }
  // A unit vector perpendicular to this one (the arbitrary-axis choice is not
  // needed here; any stable perpendicular will do).
  AcGeVector3d perpVector() const;
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);
  AcGeVector3d transformedBy(const AcGeMatrix3d& m) const { AcGeVector3d v(*this); return v.transformBy(m); }
  AcGeVector2d convert2d() const { return {x, y}; }
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
  // Compares the sine of the angle, so opposite directions count as parallel too. The tol argument
  // bounds only that sine; normal() still decides by the global tolerance what is too short to
  // scale.
  bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const {
    return normal().crossProduct(v.normal()).length() <= tol.equalVector();
  }
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const {
    return (*this - v).length() <= tol.equalVector();
  }
  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  // Indices 0 and 1 select x and y; every other value selects z, with no range check.
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

// A position in space. Unlike a vector it moves with a matrix's translation, and its equality uses
// equalPoint, so an AcGeTolScope with a looser value also loosens == here.
class AcGePoint3d {
 public:
  double x = 0.0, y = 0.0, z = 0.0;
  AcGePoint3d() = default;
  AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Not explicit, so a 2D point passed where a 3D one is expected converts silently, at z = 0.
  AcGePoint3d(const AcGePoint2d& p, double zz = 0.0) : x(p.x), y(p.y), z(zz) {}
  static const AcGePoint3d kOrigin;

  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  AcGePoint3d transformedBy(const AcGeMatrix3d& m) const { AcGePoint3d p(*this); return p.transformBy(m); }
  // Drops z without any projection, so it keeps the shape only of points lying in a plane parallel
  // to xy.
  AcGePoint2d convert2d() const { return {x, y}; }
  AcGeVector3d asVector() const { return {x, y, z}; }
  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  // Equality within the global tolerance, as the host's operators.
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
};

using AcGePoint3dArray = AcArray<AcGePoint3d>;
using AcGeVector3dArray = AcArray<AcGeVector3d>;
using AcGeDoubleArray = AcArray<double>;
