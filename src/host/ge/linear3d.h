// Straight lines in space: the bounded segment (parameter 0 at the start, 1 at
// the end) and the infinite line (a point and a unit direction).
#pragma once
#include "host/ge/vector3d.h"

class AcGeLineSeg3d {
 public:
  AcGeLineSeg3d() = default;
  AcGeLineSeg3d(const AcGePoint3d& p, const AcGePoint3d& q) : mStart(p), mEnd(q) {}
  AcGeLineSeg3d& set(const AcGePoint3d& p, const AcGePoint3d& q) {
    mStart = p;
    mEnd = q;
    return *this;
  }

  AcGePoint3d startPoint() const { return mStart; }
  AcGePoint3d endPoint() const { return mEnd; }
  // Unit direction; the zero vector for a zero-length segment.
  AcGeVector3d direction() const { return (mEnd - mStart).normal(); }
  double length() const { return mStart.distanceTo(mEnd); }
  AcGePoint3d midPoint() const { return evalPoint(0.5); }
  AcGePoint3d evalPoint(double t) const {
    return {mStart.x * (1.0 - t) + mEnd.x * t, mStart.y * (1.0 - t) + mEnd.y * t,
            mStart.z * (1.0 - t) + mEnd.z * t};
  }
  // Parameter of the foot of p on the segment's line (not clamped).
  double paramOf(const AcGePoint3d& p) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const;
  double distanceTo(const AcGePoint3d& p) const { return p.distanceTo(closestPointTo(p)); }
  bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }

 private:
  AcGePoint3d mStart, mEnd;
};

class AcGeLine3d {
 public:
  AcGeLine3d() = default;
  AcGeLine3d(const AcGePoint3d& p, const AcGeVector3d& v) { set(p, v); }
  AcGeLine3d(const AcGePoint3d& p, const AcGePoint3d& q) { set(p, q); }
  AcGeLine3d& set(const AcGePoint3d& p, const AcGeVector3d& v) {
    mPoint = p;
    mDir = v.normal();
    return *this;
  }
  AcGeLine3d& set(const AcGePoint3d& p, const AcGePoint3d& q) { return set(p, q - p); }

  AcGePoint3d pointOnLine() const { return mPoint; }
  // Unit direction (zero when the line was built from coincident points).
  AcGeVector3d direction() const { return mDir; }
  AcGePoint3d evalPoint(double t) const { return mPoint + mDir * t; }
  // Signed distance along the direction from pointOnLine to the foot of p.
  double paramOf(const AcGePoint3d& p) const { return (p - mPoint).dotProduct(mDir); }
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const { return evalPoint(paramOf(p)); }
  double distanceTo(const AcGePoint3d& p) const { return p.distanceTo(closestPointTo(p)); }
  bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  bool isParallelTo(const AcGeLine3d& l, const AcGeTol& tol = AcGeContext::gTol) const {
    return mDir.isParallelTo(l.mDir, tol);
  }

 private:
  AcGePoint3d mPoint;
  AcGeVector3d mDir{1.0, 0.0, 0.0};
};
