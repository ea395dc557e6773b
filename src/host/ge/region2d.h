// Planar regions bounded by exact curves, in the coordinates of their plane.
//
// A region is a set of faces; a face is one outer loop and the holes in it; a
// loop is a closed chain of edges, each edge's end equal (within the global
// point tolerance) to the next one's start, the last one's end to the first
// one's start. An edge is a straight segment, a circular arc, an elliptical arc
// or a NURBS curve, traced in the loop's running direction.
//
// Orientation: outer loops run counter-clockwise (positive area) and holes
// clockwise, so the area always lies to the left of an edge. Builders and the
// booleans keep that; a region made by hand can be brought to it with
// orientLoops().
//
// Curves never become chords: splitting, transforming and the booleans give
// pieces of the same kind (an arc under a non-uniform scale turns into an
// elliptical arc, its exact image).
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include "host/ge/box_index.h"
#include "host/ge/circarc2d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/intersect.h"
#include "host/ge/lineseg2d.h"
#include "host/ge/matrix3d.h"
#include "host/ge/nurbcurve3d.h"

// One boundary edge. Only the member named by `kind` is meaningful.
//   kLine:    `line`, parameter 0 at its start to 1 at its end.
//   kArc:     `arc`, its angle parameter (AcGeCircArc2d: the running sense is
//             the arc's own, clockwise arcs included).
//   kEllipse: `ellipse` with z = 0, major and minor axes perpendicular and the
//             major the longer; it runs with growing parameter, counter-clockwise
//             when major x minor points to +z, clockwise otherwise.
//   kNurbs:   `nurbs` with z = 0, non-periodic, running with growing knot
//             parameter.
struct AcGeRegionEdge {
  enum Kind { kLine, kArc, kEllipse, kNurbs };
  Kind kind = kLine;
  AcGeLineSeg2d line;
  AcGeCircArc2d arc;
  AcGeEllipArc3d ellipse;
  AcGeNurbCurve3d nurbs;

  static AcGeRegionEdge makeLine(const AcGePoint2d& a, const AcGePoint2d& b);
  static AcGeRegionEdge makeArc(const AcGeCircArc2d& a);
  // Any ellipse in z = 0 (conjugate axes allowed): kept as its principal axes
  // with the parameter shifted to match, running as the given one runs.
  static AcGeRegionEdge makeEllipse(const AcGeEllipArc3d& e);
  // z is dropped; a periodic curve is given its clamped form on the same domain.
  static AcGeRegionEdge makeNurbs(const AcGeNurbCurve3d& c);

  double startParam() const;
  double endParam() const;
  AcGePoint2d evalPoint(double t) const;
  AcGeVector2d derivative(double t) const;
  AcGeVector2d secondDerivative(double t) const;
  AcGePoint2d startPoint() const { return evalPoint(startParam()); }
  AcGePoint2d endPoint() const { return evalPoint(endParam()); }
  // Point halfway through the parameter range.
  AcGePoint2d midPoint() const { return evalPoint(0.5 * (startParam() + endParam())); }
  // Parameter of the edge point closest to p, within the range.
  double closestParam(const AcGePoint2d& p) const;
  double length() const;
  // Tight box (exact for lines, arcs and ellipses; the control polygon's box,
  // which holds the curve, for splines).
  AcGeBox2d box() const;
  // The same point set traced the other way.
  AcGeRegionEdge reversed() const;
  // The stretch between two parameters t0 < t1 of the range, same kind.
  AcGeRegionEdge piece(double t0, double t1) const;
  // Integral of (x dy - y dx) / 2 along the edge, x and y taken from `origin`:
  // summed over a closed loop, its signed area (an origin near the loop keeps
  // the digits that far coordinates would cancel).
  double areaTerm(const AcGePoint2d& origin = AcGePoint2d()) const;
  // Image under the XY part of an affine map with non-zero determinant (z is
  // ignored). A mirror reverses arcs' and ellipses' running sense as it must.
  AcGeRegionEdge transformedBy(const AcGeMatrix3d& m) const;
  // Same kind and the same point set traced the same way, within tol.
  bool isSameAs(const AcGeRegionEdge& o, double tol) const;
  // Extends this edge by `next` when next starts where this one ends and runs
  // on with it: along the same line, around the same circle or ellipse (same
  // axes) the same way, or, for splines, on a spline of the same degree (the
  // two are joined at a knot of full multiplicity, so the curve is unchanged).
  // False, and this edge unchanged, otherwise.
  bool joinWith(const AcGeRegionEdge& next);
  // The kernel's classified intersection of a segment with this edge (paramA on
  // the segment, paramB on the edge).
  AcGeIntersection intersectSegment(const AcGeLineSeg2d& s) const;
};

struct AcGeRegionLoop {
  std::vector<AcGeRegionEdge> edges;

  bool isEmpty() const { return edges.empty(); }
  // Positive for a counter-clockwise loop.
  double signedArea() const;
  AcGeBox2d box() const;
  void reverse();
  // The edges' start points in order (the loop's vertices; a single closed
  // curve gives its start point).
  AcGePoint2dArray vertices() const;
  // Whether every edge ends where the next starts, within tol.
  bool isClosed(double tol) const;
};

struct AcGeRegionFace {
  AcGeRegionLoop outer;
  std::vector<AcGeRegionLoop> holes;
  double area() const;  // outer minus holes
};

// Where a point lies against a region or a loop.
enum class AcGeRegionSide { kOutside = 0, kInside = 1, kOnBoundary = 2 };

class AcGeRegion2d {
 public:
  std::vector<AcGeRegionFace> faces;

  bool isEmpty() const { return faces.empty(); }
  int numFaces() const { return static_cast<int>(faces.size()); }
  int numLoops() const;
  double area() const;
  AcGeBox2d box() const;
  void transformBy(const AcGeMatrix3d& m);

  // Faces from closed loops given in any orientation: a loop inside an odd
  // number of others is a hole of the smallest one holding it, one inside an
  // even number an outer loop (the even-odd rule). Loops must not cross one
  // another nor themselves; loops with no area are dropped. Returns false (and
  // leaves the region empty) when a loop is not closed.
  bool setFromLoops(std::vector<AcGeRegionLoop> loops);
  // Which side of the region p lies on (boundary within the point tolerance).
  AcGeRegionSide classify(const AcGePoint2d& p) const;
};

using AcGeEdgeVisitor = std::function<void(const AcGeRegionEdge&)>;

// One closed loop prepared for many point queries: its edges' boxes are made
// once and indexed, so that a query costs in proportion to the edges near the
// point and along its ray, not to the loop's length. Same answers as
// AcGe::classify(loop, p). The loop must outlive the locator unchanged.
class AcGeLoopLocator {
 public:
  explicit AcGeLoopLocator(const AcGeRegionLoop& loop);
  AcGeRegionSide classify(const AcGePoint2d& p) const;
  const AcGeBox2d& box() const { return mBox; }

 private:
  const AcGeRegionLoop* mLoop;
  AcGeBox2d mBox;
  AcGeBoxIndex mIndex;  // payload: the edge's position in the loop
};

namespace AcGe {
// Containment depth of each loop among the others (0: inside none), for
// callers that pick loops by their own island rule (a hatch's style).
std::vector<int> loopNesting(const std::vector<AcGeRegionLoop>& loops);
// Where p lies against one closed loop (either orientation).
AcGeRegionSide classify(const AcGeRegionLoop& loop, const AcGePoint2d& p);
// Where p lies against the area bounded by a set of closed, mutually
// non-crossing loops (the parity of a ray's crossings over all of them).
// `extent` holds every edge; `candidates(box, visit)` must call visit for every
// edge whose box meets `box` (more is allowed), so an index can answer it.
AcGeRegionSide classifyAmong(const AcGePoint2d& p, const AcGeBox2d& extent,
                             const std::function<void(const AcGeBox2d&, const AcGeEdgeVisitor&)>& candidates);
}  // namespace AcGe
