// Circular arc in the plane.
//
// Angle convention: an angle a names the point
//     center + radius * (cos a * ref + sin a * side),
// where ref is the unit reference vector and side is ref turned by +90 degrees
// for a counter-clockwise arc and by -90 degrees for a clockwise one. Angles are
// therefore measured in the arc's own running sense, and the arc always runs
// from startAng up to endAng:
//     0 <= startAng < 2 pi,   startAng < endAng <= startAng + 2 pi,
// so endAng - startAng is the (positive) included angle. The arcs built from
// three points or from a bulge use the x axis as reference vector; for a
// counter-clockwise arc startAng is then the usual direction angle of the start
// point seen from the centre.
#pragma once
#include "host/ge/angle.h"
#include "host/ge/vector2d.h"

class AcGeCircArc2d {
 public:
  AcGeCircArc2d() = default;
  // Arc from start through second to end. Three collinear (or coincident) points
  // give an invalid arc (isValid() false, radius 0).
  AcGeCircArc2d(const AcGePoint2d& start, const AcGePoint2d& second, const AcGePoint2d& end) {
    set(start, second, end);
  }
  // Arc from start to end with bulge = tan(included angle / 4), positive
  // counter-clockwise. |bulge| <= AcGe::kZeroBulge or coincident ends give an
  // invalid arc.
  AcGeCircArc2d(const AcGePoint2d& start, const AcGePoint2d& end, double bulge) { set(start, end, bulge); }
  // General form; endAng is brought into (startAng, startAng + 2 pi].
  AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAng, double endAng,
                const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false) {
    set(center, radius, startAng, endAng, refVec, isClockWise);
  }

  AcGeCircArc2d& set(const AcGePoint2d& start, const AcGePoint2d& second, const AcGePoint2d& end);
  AcGeCircArc2d& set(const AcGePoint2d& start, const AcGePoint2d& end, double bulge);
  AcGeCircArc2d& set(const AcGePoint2d& center, double radius, double startAng, double endAng,
                     const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);

  bool isValid() const { return mValid; }
  AcGePoint2d center() const { return mCenter; }
  double radius() const { return mRadius; }
  AcGeVector2d refVec() const { return mRef; }
  double startAng() const { return mStartAng; }
  double endAng() const { return mEndAng; }
  bool isClockWise() const { return mClockWise; }
  // Included angle, > 0.
  double includedAngle() const { return mEndAng - mStartAng; }
  // Signed included angle: negative for a clockwise arc.
  double signedIncludedAngle() const { return mClockWise ? -includedAngle() : includedAngle(); }
  // tan(signed included angle / 4).
  double bulge() const;

  AcGePoint2d evalPoint(double ang) const;
  AcGePoint2d startPoint() const { return evalPoint(mStartAng); }
  AcGePoint2d endPoint() const { return evalPoint(mEndAng); }
  // Unit tangent in the running direction at angle ang.
  AcGeVector2d tangent(double ang) const;
  double length() const { return mRadius * includedAngle(); }
  // Angle of p seen from the centre, in [startAng, startAng + 2 pi).
  double paramOf(const AcGePoint2d& p) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& p) const;
  bool isOn(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return p.distanceTo(closestPointTo(p)) <= tol.equalPoint();
  }

 private:
  AcGeVector2d side() const { return mClockWise ? AcGeVector2d(mRef.y, -mRef.x) : mRef.perpVector(); }
  void makeInvalid(const AcGePoint2d& at);

  AcGePoint2d mCenter;
  double mRadius = 0.0;
  AcGeVector2d mRef{1.0, 0.0};
  double mStartAng = 0.0, mEndAng = 0.0;
  bool mClockWise = false;
  bool mValid = false;
};
