#include "host/ge/bulge.h"

#include <algorithm>
#include <cmath>

#include "host/ge/lineseg2d.h"

namespace AcGe {

AcGeCircArc2d arcFromBulge(const AcGePoint2d& s, const AcGePoint2d& e, double bulge) {
  return AcGeCircArc2d(s, e, bulge);
}

AcGeCircArc3d arcFromBulge(const AcGePoint3d& s, const AcGePoint3d& e, double bulge) {
  AcGeCircArc2d a(s.convert2d(), e.convert2d(), bulge);
  AcGeCircArc3d out;
  if (!a.isValid()) {
    out.set(s, AcGeVector3d::kZAxis, 0.0);
    return out;
  }
  AcGePoint3d c(a.center(), s.z);
  AcGeVector3d n = bulge > 0.0 ? AcGeVector3d::kZAxis : -AcGeVector3d::kZAxis;
  AcGeCircArc3d probe(c, n, a.radius());
  double a0 = probe.paramOf(s);
  out.set(c, n, probe.refVec(), a.radius(), a0, a0 + a.includedAngle());
  return out;
}

double bulgeOfPiece(double bulge, double f0, double f1) { return std::tan(std::atan(bulge) * (f1 - f0)); }

AcGePoint2d pointOnBulgeSegment(const AcGePoint2d& s, const AcGePoint2d& e, double bulge, double f) {
  AcGeCircArc2d a(s, e, bulge);
  if (!a.isValid()) return AcGeLineSeg2d(s, e).evalPoint(f);
  if (f == 0.0) return s;
  if (f == 1.0) return e;
  return a.evalPoint(a.startAng() + f * a.includedAngle());
}

double paramOnBulgeSegment(const AcGePoint2d& s, const AcGePoint2d& e, double bulge, const AcGePoint2d& p) {
  AcGeCircArc2d a(s, e, bulge);
  if (!a.isValid()) return std::clamp(AcGeLineSeg2d(s, e).paramOf(p), 0.0, 1.0);
  double t = a.paramOf(p);
  if (t <= a.endAng()) return (t - a.startAng()) / a.includedAngle();
  // Beyond the arc: the nearer end.
  return p.distanceTo(s) <= p.distanceTo(e) ? 0.0 : 1.0;
}

double bulgeOf(const AcGeCircArc2d& arc) { return arc.bulge(); }

}  // namespace AcGe
