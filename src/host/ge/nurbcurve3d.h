// Non-uniform rational B-spline curve in space.
//
// n control points, degree p >= 1, n + p + 1 non-decreasing knots; weights are
// empty for a polynomial curve, else one positive weight per control point.
// Knot vectors may be clamped or not; the curve is defined on
// [knots[p], knots[n]] (startParam .. endParam). A periodic curve is given in its
// unwrapped form (the first p control points repeated at the end, uniform knots);
// the flag only tells closedness and lets parameters outside the range wrap.
#pragma once
#include "host/ge/vector3d.h"

class AcGeNurbCurve3d {
 public:
  AcGeNurbCurve3d() = default;
  AcGeNurbCurve3d(int degree, const AcGeDoubleArray& knots, const AcGePoint3dArray& ctrlPts,
                  const AcGeDoubleArray& weights = {}, bool isPeriodic = false) {
    set(degree, knots, ctrlPts, weights, isPeriodic);
  }
  // Returns false (and leaves an empty curve) when the counts do not match, the
  // knots decrease, a weight is not positive or the domain is empty.
  bool set(int degree, const AcGeDoubleArray& knots, const AcGePoint3dArray& ctrlPts,
           const AcGeDoubleArray& weights = {}, bool isPeriodic = false);
  // Global cubic interpolation through fit points, chord-length parameters on
  // [0, total chord length]. A non-zero start/end tangent fixes the direction of
  // the curve there (its magnitude is ignored). Consecutive coincident fit points
  // are merged. Fewer than four conditions lower the degree (two points and no
  // tangents give a line). Returns false for fewer than two distinct points.
  bool setFitData(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent = {},
                  const AcGeVector3d& endTangent = {});

  bool isValid() const { return !mCtrl.isEmpty(); }
  int degree() const { return mDegree; }
  int numControlPoints() const { return mCtrl.length(); }
  int numKnots() const { return mKnots.length(); }
  const AcGeDoubleArray& knots() const { return mKnots; }
  const AcGePoint3dArray& controlPoints() const { return mCtrl; }
  const AcGeDoubleArray& weights() const { return mWeights; }
  bool isRational() const { return !mWeights.isEmpty(); }
  bool isPeriodic() const { return mPeriodic; }
  double weightAt(int i) const { return mWeights.isEmpty() ? 1.0 : mWeights[i]; }
  double startParam() const { return mKnots[mDegree]; }
  double endParam() const { return mKnots[mCtrl.length()]; }
  bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const {
    return startPoint().isEqualTo(endPoint(), tol);
  }

  AcGePoint3d evalPoint(double t) const;
  AcGePoint3d startPoint() const { return evalPoint(startParam()); }
  AcGePoint3d endPoint() const { return evalPoint(endParam()); }
  // Point and derivatives up to order 2 (d1, d2 may be null).
  void evaluate(double t, AcGePoint3d& p, AcGeVector3d* d1, AcGeVector3d* d2) const;
  AcGeVector3d firstDerivative(double t) const;
  AcGeVector3d secondDerivative(double t) const;

  // Arc length between two parameters (negative when t1 < t0), integrated span by
  // span with adaptive Gauss-Kronrod to a relative accuracy of AcGe::kSolverRelTol.
  double length(double t0, double t1) const;
  double length() const { return length(startParam(), endParam()); }
  // Parameter at arc length s (>= 0) from fromParam, clamped to endParam.
  double paramAtLength(double fromParam, double s) const;
  // Parameter of the curve point closest to p.
  double paramOf(const AcGePoint3d& p) const;
  // Newton on the squared distance to p from parameter t, kept inside
  // [lo, hi]: the foot of the perpendicular near t (the last step reached
  // when the iteration stalls). The refining step of paramOf.
  double footFrom(const AcGePoint3d& p, double t, double lo, double hi) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const { return evalPoint(paramOf(p)); }

  // Inserts knot t (inside the domain) `times` times without changing the curve;
  // the multiplicity never exceeds the degree. Returns the multiplicity reached.
  int insertKnot(double t, int times = 1);
  // Splits at t by knot insertion; the two pieces reproduce the curve exactly
  // (their control points are the refined curve's). Fails when t is not strictly
  // inside the domain.
  bool hardSplit(double t, AcGeNurbCurve3d& before, AcGeNurbCurve3d& after) const;
  // Pieces between consecutive split parameters (sorted, those outside the open
  // domain or repeated ignored).
  AcArray<AcGeNurbCurve3d> splitAt(const AcGeDoubleArray& params) const;
  // Bezier pieces (each degree + 1 control points), by inserting every interior
  // knot to full multiplicity. The pieces keep the curve's parameter ranges.
  AcArray<AcGeNurbCurve3d> bezierPieces() const;
  // Parameters in [startParam, endParam] of the distinct knots, ascending.
  AcGeDoubleArray spanBreaks() const;

 private:
  int findSpan(double t) const;
  double wrap(double t) const;

  int mDegree = 0;
  AcGeDoubleArray mKnots;
  AcGePoint3dArray mCtrl;
  AcGeDoubleArray mWeights;
  bool mPeriodic = false;
};
