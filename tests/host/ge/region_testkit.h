// Shapes for region tests: polygons, circles, ellipses and a spline circle as
// plane regions, and counts of a region's edges by kind.
#pragma once
#include <cmath>
#include <initializer_list>
#include <vector>

#include "host/ge/region2d.h"

namespace regionkit {

// The modulo joins the last point to the first, so callers must not repeat the first point: n
// points give n edges, and an empty list gives a loop without edges.
inline AcGeRegionLoop polygon(std::initializer_list<AcGePoint2d> pts) {
  std::vector<AcGePoint2d> v(pts);
  AcGeRegionLoop l;
  for (size_t i = 0; i < v.size(); ++i) l.edges.push_back(AcGeRegionEdge::makeLine(v[i], v[(i + 1) % v.size()]));
  return l;
}

// Runs counterclockwise when x0 < x1 and y0 < y1.
inline AcGeRegionLoop rect(double x0, double y0, double x1, double y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// One full arc closes on itself, so the loop has a single edge.
inline AcGeRegionLoop circle(double cx, double cy, double r) {
  AcGeRegionLoop l;
  l.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({cx, cy}, r, 0.0, 2.0 * M_PI)));
  return l;
}

// a and b are half-lengths along x and y.
inline AcGeRegionLoop ellipse(double cx, double cy, double a, double b) {
  AcGeEllipArc3d e;
  e.setAxes({cx, cy, 0}, {a, 0, 0}, {0, b, 0}, 0.0, 2.0 * M_PI);
  AcGeRegionLoop l;
  l.edges.push_back(AcGeRegionEdge::makeEllipse(e));
  return l;
}

// A circle as one rational quadratic NURBS of four quarter spans.
inline AcGeRegionLoop splineCircle(double cx, double cy, double r) {
  // The middle control point of a quarter circle has weight cos 45 degrees.
  const double w = std::sqrt(0.5);
  AcGePoint3dArray pts;
  AcGeDoubleArray wts;
  const double xs[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, ys[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  for (int i = 0; i < 9; ++i) {
    pts.append(AcGePoint3d(cx + r * xs[i], cy + r * ys[i], 0));
    // Odd indices are the corners of the surrounding square, even ones lie on the circle; point 8
    // repeats point 0 to close the curve.
    wts.append(i % 2 ? w : 1.0);
  }
  // Nine points of degree 2 need 9 + 2 + 1 = 12 knots; each doubled inner knot makes the curve
  // pass through the point where two quarters meet.
  AcGeDoubleArray knots{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  AcGeNurbCurve3d c(2, knots, pts, wts);
  AcGeRegionLoop l;
  l.edges.push_back(AcGeRegionEdge::makeNurbs(c));
  return l;
}

inline AcGeRegion2d region(std::vector<AcGeRegionLoop> loops) {
  AcGeRegion2d r;
  r.setFromLoops(std::move(loops));
  return r;
}

struct Kinds {
  int lines = 0, arcs = 0, ellipses = 0, splines = 0;
  // Splines are left out and must be checked separately.
  int curved() const { return arcs + ellipses; }
};

inline Kinds kinds(const AcGeRegion2d& r) {
  Kinds k;
  auto count = [&](const AcGeRegionLoop& l) {
    for (const AcGeRegionEdge& e : l.edges) {
      switch (e.kind) {
        case AcGeRegionEdge::kLine: ++k.lines; break;
        case AcGeRegionEdge::kArc: ++k.arcs; break;
        case AcGeRegionEdge::kEllipse: ++k.ellipses; break;
        case AcGeRegionEdge::kNurbs: ++k.splines; break;
      }
    }
  };
  // Holes count like outer loops: a rect face with one circle as its hole gives 4 lines and 1 arc.
  for (const AcGeRegionFace& f : r.faces) {
    count(f.outer);
    for (const AcGeRegionLoop& h : f.holes) count(h);
  }
  return k;
}

}  // namespace regionkit
