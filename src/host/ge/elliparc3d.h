// Elliptical arc in space, parameterised as the drawing format's ellipse:
//     P(t) = center + majorAxis * cos t + minorAxis * sin t,
// where t is the ellipse parameter (not the geometric angle of the point) and
// majorAxis / minorAxis are vectors whose lengths are the two radii. After
// construction 0 <= startParam < 2 pi and startParam < endParam <= startParam + 2 pi
// (equal parameters give the full ellipse).
#pragma once
#include "host/ge/angle.h"
#include "host/ge/vector3d.h"

namespace AcGe {
// The principal axes of c + a cos t + b sin t (a and b any conjugate radius
// vectors): major and minor perpendicular, major the longer, with
// c + a cos t + b sin t = c + major cos (t - shift) + minor sin (t - shift).
void principalAxes(const AcGeVector3d& a, const AcGeVector3d& b, double& shift, AcGeVector3d& major,
                   AcGeVector3d& minor);
}  // namespace AcGe

class AcGeEllipArc3d {
 public:
  AcGeEllipArc3d() = default;
  // The drawing format's form: normal, major axis vector and minor/major ratio.
  AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& majorAxis,
                 double radiusRatio, double startParam = 0.0, double endParam = 2.0 * M_PI) {
    set(center, normal, majorAxis, radiusRatio, startParam, endParam);
  }
  AcGeEllipArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& majorAxis,
                      double radiusRatio, double startParam = 0.0, double endParam = 2.0 * M_PI);
  // Both axis vectors given (minorAxis need not be perpendicular, which also
  // covers the plane projection of an ellipse).
  AcGeEllipArc3d& setAxes(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                          const AcGeVector3d& minorAxis, double startParam = 0.0,
                          double endParam = 2.0 * M_PI);

  AcGePoint3d center() const { return mCenter; }
  AcGeVector3d majorAxis() const { return mMajor; }
  AcGeVector3d minorAxis() const { return mMinor; }
  double majorRadius() const { return mMajor.length(); }
  double minorRadius() const { return mMinor.length(); }
  AcGeVector3d normal() const { return mMajor.crossProduct(mMinor).normal(); }
  double startParam() const { return mStart; }
  double endParam() const { return mEnd; }
  bool isClosed() const { return AcGe::isWholeTurn(mStart, mEnd); }

  AcGePoint3d evalPoint(double t) const;
  AcGePoint3d startPoint() const { return evalPoint(mStart); }
  AcGePoint3d endPoint() const { return evalPoint(mEnd); }
  AcGeVector3d derivative(double t) const;
  AcGeVector3d secondDerivative(double t) const;
  // Arc length from t0 to t1 (negative when t1 < t0), relative accuracy
  // AcGe::kSolverRelTol.
  double length(double t0, double t1) const;
  double length() const { return length(mStart, mEnd); }
  // Parameter at arc length s from fromParam, going forward (s >= 0) or back.
  // Not limited to the arc's range; the ellipse repeats every 2 pi.
  double paramAtLength(double fromParam, double s) const;
  // Parameter in [startParam, endParam] of the arc point closest to p.
  double closestParam(const AcGePoint3d& p) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const { return evalPoint(closestParam(p)); }
  // Ellipse parameter of a point lying on the full ellipse, in [startParam, startParam + 2 pi).
  double paramOf(const AcGePoint3d& p) const;

 private:
  AcGePoint3d mCenter;
  AcGeVector3d mMajor{1.0, 0.0, 0.0};
  AcGeVector3d mMinor{0.0, 1.0, 0.0};
  double mStart = 0.0, mEnd = 2.0 * M_PI;
};
