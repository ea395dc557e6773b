// Bounded straight segment in the plane. Parameter t runs from 0 at the start
// point to 1 at the end point.
#pragma once
#include "host/ge/vector2d.h"

class AcGeLineSeg2d {
 public:
  AcGeLineSeg2d() = default;
  AcGeLineSeg2d(const AcGePoint2d& p, const AcGePoint2d& q) : mStart(p), mEnd(q) {}
  AcGeLineSeg2d& set(const AcGePoint2d& p, const AcGePoint2d& q) {
    mStart = p;
    mEnd = q;
    return *this;
  }

  AcGePoint2d startPoint() const { return mStart; }
  AcGePoint2d endPoint() const { return mEnd; }
  // Unit direction from start to end; the zero vector for a zero-length segment.
  AcGeVector2d direction() const { return (mEnd - mStart).normal(); }
  double length() const { return mStart.distanceTo(mEnd); }
  AcGePoint2d midPoint() const { return evalPoint(0.5); }
  AcGePoint2d evalPoint(double t) const {
    // Interpolated from both ends so that t = 0 and t = 1 give the end points exactly.
    return {mStart.x * (1.0 - t) + mEnd.x * t, mStart.y * (1.0 - t) + mEnd.y * t};
  }
  // Parameter of the foot of p on the segment's line (not clamped); 0 for a
  // zero-length segment.
  double paramOf(const AcGePoint2d& p) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& p) const;
  double distanceTo(const AcGePoint2d& p) const { return p.distanceTo(closestPointTo(p)); }
  bool isOn(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }

 private:
  AcGePoint2d mStart, mEnd;
};
