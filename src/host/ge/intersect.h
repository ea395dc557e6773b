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
#pragma once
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

namespace AcGe {
AcGeIntersection intersect(const AcGeLineSeg2d& a, const AcGeLineSeg2d& b);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc2d& arc);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc3d& arc);
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeEllipArc3d& arc);
// Bezier subdivision with convex-hull pruning, then safeguarded Newton to the
// solver tolerance (AcGe::kSolverRelTol of the parameter span).
AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeNurbCurve3d& curve);
}  // namespace AcGe
