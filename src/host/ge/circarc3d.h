// Circular arc (or full circle) in space.
//
// An angle a names the point center + radius * (cos a * ref + sin a * (normal x ref)),
// i.e. angles run counter-clockwise about the normal from the reference vector.
// After construction 0 <= startAng < 2 pi and startAng < endAng <= startAng + 2 pi
// (equal angles make a full circle). Without an explicit reference vector the
// drawing format's arbitrary x axis of the normal is used, so that the angles of
// arc entities are their stored angles.
#pragma once
#include "host/ge/angle.h"
#include "host/ge/vector3d.h"

class AcGeCircArc3d {
 public:
  AcGeCircArc3d() = default;
  // Full circle.
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) {
    set(center, normal, radius);
  }
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                double radius, double startAng, double endAng) {
    set(center, normal, refVec, radius, startAng, endAng);
  }
  // Arc from start through second to end; collinear points give isValid() false.
  AcGeCircArc3d(const AcGePoint3d& start, const AcGePoint3d& second, const AcGePoint3d& end) {
    set(start, second, end);
  }

  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                     double radius, double startAng, double endAng);
  AcGeCircArc3d& set(const AcGePoint3d& start, const AcGePoint3d& second, const AcGePoint3d& end);

  bool isValid() const { return mRadius > 0.0; }
  AcGePoint3d center() const { return mCenter; }
  AcGeVector3d normal() const { return mNormal; }
  AcGeVector3d refVec() const { return mRef; }
  double radius() const { return mRadius; }
  double startAng() const { return mStartAng; }
  double endAng() const { return mEndAng; }
  bool isClosed() const { return AcGe::isWholeTurn(mStartAng, mEndAng); }

  AcGePoint3d evalPoint(double ang) const;
  AcGePoint3d startPoint() const { return evalPoint(mStartAng); }
  AcGePoint3d endPoint() const { return evalPoint(mEndAng); }
  // First derivative with respect to the angle (length = radius).
  AcGeVector3d derivative(double ang) const;
  // Unit tangent in the direction of growing angle.
  AcGeVector3d tangent(double ang) const { return derivative(ang).normal(); }
  double length() const { return mRadius * (mEndAng - mStartAng); }
  double length(double fromAng, double toAng) const { return mRadius * (toAng - fromAng); }
  // Angle of p (projected onto the arc's plane) in [startAng, startAng + 2 pi).
  double paramOf(const AcGePoint3d& p) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const;
  bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return p.distanceTo(closestPointTo(p)) <= tol.equalPoint();
  }
  // normal x ref: the direction of angle pi/2.
  AcGeVector3d yVec() const { return mNormal.crossProduct(mRef); }

 private:
  AcGePoint3d mCenter;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  AcGeVector3d mRef{1.0, 0.0, 0.0};
  double mRadius = 0.0;
  double mStartAng = 0.0, mEndAng = 2.0 * M_PI;
};
