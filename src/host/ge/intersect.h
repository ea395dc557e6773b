// Intersections of a straight segment with the host's curves, in the XY plane
// (3D curves are projected along z), with classified results.
//
// Parameters: a segment runs from 0 at its start to 1 at its end; a circular arc
// reports its angle parameter, an elliptical arc its ellipse parameter and a
// spline its knot parameter, each inside the operand's own range.
//
// Tolerance: points closer than AcGeContext::gTol.equalPoint() are one point.
// An end point within that distance of the other operand touches it and is
// reported with its exact end parameter and its own coordinates; a crossing
// within that distance of an end point snaps to it. Side decisions between
// straight segments use the exact orientation predicate, so a vertex shared by
// two contour edges that lies on a segment is reported by both edges with the
// same point and the same segment parameter (callers merge them by point).
// Two crossings closer than the tolerance (a tangency) are one point with
// `tangent` set.
//
// Cost: every function first tests the boxes (widened by the tolerance) and
// returns at once when they are apart. A segment meets a circle in closed form
// (no iteration, no trigonometry unless a point is found); ellipses and
// splines keep their iterative solvers. A curve met with many segments is
// prepared once (AcGeConicXY, AcGeNurbsXY) so that what only depends on the
// curve is not computed again for every segment.
#pragma once
#include <vector>

#include "host/ge/box_index.h"
#include "host/ge/circarc2d.h"
#include "host/ge/circarc3d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/lineseg2d.h"
#include "host/ge/nurbcurve3d.h"

enum class AcGeIntersectKind {
  kNone,     // the operands do not meet
  kPoints,   // isolated points
  kOverlap,  // collinear segments sharing a stretch longer than the tolerance
};

struct AcGeIntersectPoint {
  AcGePoint2d point;
  double paramA = 0.0;  // on the first operand (the segment)
  double paramB = 0.0;  // on the second operand
  bool tangent = false;  // touching without crossing
};

struct AcGeIntersection {
  AcGeIntersectKind kind = AcGeIntersectKind::kNone;
  // kPoints: the points, ascending paramA. kOverlap: the two ends of the shared
  // stretch, ascending paramA.
  AcArray<AcGeIntersectPoint> points;
  int numPoints() const { return points.length(); }
};

// A circular or elliptical arc seen in the XY plane (a 3D arc projected along
// z), ready to meet many segments. Its parameter is the source's (the angle of
// an arc, the ellipse parameter of an ellipse).
class AcGeConicXY {
 public:
  AcGeConicXY() = default;
  explicit AcGeConicXY(const AcGeCircArc2d& arc);
  explicit AcGeConicXY(const AcGeCircArc3d& arc);
  explicit AcGeConicXY(const AcGeEllipArc3d& arc);

  bool isValid() const { return mValid; }
  // A circle in XY (an arc whose plane is the XY plane, within the vector
  // tolerance): met in closed form.
  bool isCircle() const { return mCircle; }
  AcGePoint2d center() const { return mCenter; }
  double radius() const { return mRadius; }  // of a circle
  // The frame in which the whole ellipse is the unit circle: q with
  // P = center + X q.x + Y q.y. False for an ellipse seen edge-on.
  bool hasUnitFrame() const { return mSigmaMin > 0.0; }
  bool toUnitFrame(const AcGePoint2d& p, AcGePoint2d& q) const {
    if (!hasUnitFrame()) return false;
    const double dx = p.x - mCenter.x, dy = p.y - mCenter.y;
    q = AcGePoint2d(mInv[0] * dx + mInv[1] * dy, mInv[2] * dx + mInv[3] * dy);
    return true;
  }
  double startParam() const { return mT0; }
  double endParam() const { return mT1; }
  AcGePoint2d evalPoint(double t) const;
  AcGePoint2d startPoint() const { return mStart; }
  AcGePoint2d endPoint() const { return mEnd; }
  // Holds the arc, rounding included.
  const AcGeBox2d& box() const { return mBox; }
  // Holds the stretch of the arc between two parameters (t0 <= t1).
  AcGeBox2d box(double t0, double t1) const;

 private:
  friend struct AcGeConicMeet;
  void prepare();
  bool mValid = false, mCircle = false;
  AcGePoint2d mCenter;
  AcGeVector2d mX, mY;  // P(t) = center + X cos t + Y sin t
  double mT0 = 0.0, mT1 = 0.0, mRadius = 0.0;
  AcGePoint2d mStart, mEnd;
  AcGeBox2d mBox;
  // Inverse of [X Y] and its smallest singular value: a cheap lower bound of
  // a point's distance to the ellipse (0 for a projection seen edge-on).
  double mInv[4] = {0, 0, 0, 0};
  double mSigmaMin = 0.0;
  AcGeEllipArc3d mEllipse;  // the same arc at z = 0, for the iterative solver
};

// A spline seen in the XY plane, ready to meet many segments: its Bezier
// pieces and their boxes computed once.
class AcGeNurbsXY {
 public:
  AcGeNurbsXY() = default;
  explicit AcGeNurbsXY(const AcGeNurbCurve3d& curve);

  bool isValid() const { return mCurve.isValid(); }
  const AcGeNurbCurve3d& curve() const { return mCurve; }  // at z = 0
  // The box of the control points, which holds the curve.
  const AcGeBox2d& box() const { return mBox; }
  int numPieces() const { return static_cast<int>(mPieces.size()); }
  // The box of one Bezier piece's control points.
  const AcGeBox2d& pieceBox(int i) const { return mPieces[static_cast<size_t>(i)].box; }

 private:
  friend struct AcGeNurbsMeet;
  struct Piece {
    std::vector<double> h;  // homogeneous control points x w, y w, w
    double t0 = 0.0, t1 = 0.0;
    AcGeBox2d box;
  };
  AcGeNurbCurve3d mCurve;
  std::vector<Piece> mPieces;
  AcGeBox2d mBox;
  AcGePoint2d mStart, mEnd;  // the curve's ends, asked for by every segment
};

namespace AcGe {
AcGeIntersection intersect(const AcGeLineSeg2d& a, const AcGeLineSeg2d& b);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeConicXY& arc);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeNurbsXY& curve);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc2d& arc);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc3d& arc);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeEllipArc3d& arc);
// Bezier subdivision with convex-hull pruning, then safeguarded Newton to the
// solver tolerance (AcGe::kSolverRelTol of the parameter span).
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeNurbCurve3d& curve);
}  // namespace AcGe
