// Where two region edges meet (host/ge/region2d.h): isolated points and shared
// stretches, classified, in the plane.
//
// Segment pairs and segments against curves go to the kernel's segment
// intersections (intersect.h); two circular arcs are met in closed form; every
// other pair (ellipses, splines, an arc with either) by subdividing both curves
// as rational Bezier pieces, pruning pairs whose control-point boxes are apart,
// and refining each candidate with Newton's method on the two curves.
//
// Tolerance: points closer than AcGeContext::gTol.equalPoint() are one point;
// an end point of either curve that lies within it of the other curve is
// reported with the exact end parameter. Two crossings closer than the
// tolerance are one touching point with `tangent` set. Curves that run within
// the tolerance of each other between two such points share that stretch.
#pragma once
#include "host/ge/intersect.h"
#include "host/ge/region2d.h"

struct AcGeCurveMeet {
  struct Stretch {
    AcGeIntersectPoint from, to;  // from.paramA < to.paramA
    bool sameDirection = true;    // the curves run the same way along it
  };
  // Isolated points, ascending paramA (none inside a stretch).
  AcArray<AcGeIntersectPoint> points;
  AcArray<Stretch> overlaps;
  bool isEmpty() const { return points.isEmpty() && overlaps.isEmpty(); }
};

namespace AcGe {
// paramA on a, paramB on b, each in the edge's own parameter (region2d.h).
AcGeCurveMeet meetCurves(const AcGeRegionEdge& a, const AcGeRegionEdge& b);
// Two circular arcs in closed form: none, one or two points (a tangency as one
// touching point), or the stretches shared by arcs of one circle.
AcGeCurveMeet meetArcs(const AcGeCircArc2d& a, const AcGeCircArc2d& b);
}  // namespace AcGe
