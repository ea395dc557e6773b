/*
 * Projects points onto 2D and 3D segments: the foot's parameter is found on the endless line, then
 * clamped to 0..1 for the closest point.
 */
#include <algorithm>

#include "host/ge/linear3d.h"
#include "host/ge/lineseg2d.h"

double AcGeLineSeg2d::paramOf(const AcGePoint2d& p) const {
  AcGeVector2d d = mEnd - mStart;
  double l2 = d.lengthSqrd();
  // For (0,0)-(4,0) and p = (1,3) this is 4 / 16 = 0.25.
  return l2 > 0.0 ? (p - mStart).dotProduct(d) / l2 : 0.0;
}

AcGePoint2d AcGeLineSeg2d::closestPointTo(const AcGePoint2d& p) const {
  return evalPoint(std::clamp(paramOf(p), 0.0, 1.0));
}

double AcGeLineSeg3d::paramOf(const AcGePoint3d& p) const {
  AcGeVector3d d = mEnd - mStart;
  double l2 = d.lengthSqrd();
  return l2 > 0.0 ? (p - mStart).dotProduct(d) / l2 : 0.0;
}

AcGePoint3d AcGeLineSeg3d::closestPointTo(const AcGePoint3d& p) const {
  return evalPoint(std::clamp(paramOf(p), 0.0, 1.0));
}
