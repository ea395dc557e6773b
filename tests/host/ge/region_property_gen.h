// Seeded shapes for the region property test: an outer loop of lines and arcs
// around the origin with up to three islands (circles, ellipses, polygons),
// sometimes sheared and stretched so that its arcs become elliptical arcs, and
// a star-shaped contour polygon across it. The generator is plain integer
// arithmetic so that the same seed gives the same shapes everywhere.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/ge/region2d.h"

namespace regionprop {

class Rng {
 public:
  explicit Rng(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [0, 1).
  double next() {
    mState = mState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(mState >> 11) * 0x1p-53;
  }
  double in(double a, double b) { return a + (b - a) * next(); }
  int below(int n) { return static_cast<int>(next() * n); }

 private:
  uint64_t mState;
};

struct Shape {
  AcGeRegion2d area;     // the hatch or region
  AcGeRegion2d contour;  // straight edges only
};

inline AcGeRegionLoop polygonLoop(const std::vector<AcGePoint2d>& v) {
  AcGeRegionLoop l;
  for (size_t i = 0; i < v.size(); ++i) l.edges.push_back(AcGeRegionEdge::makeLine(v[i], v[(i + 1) % v.size()]));
  return l;
}

inline Shape make(uint64_t seed) {
  Rng r(seed);
  Shape s;
  // Outer loop: vertices on radii 6..10 at increasing angles; each edge a line
  // or an arc of bulge up to 0.5 either way.
  std::vector<AcGeRegionLoop> loops;
  {
    int n = 5 + r.below(8);
    std::vector<AcGePoint2d> v;
    for (int i = 0; i < n; ++i) {
      double t = 2.0 * M_PI * (i + r.in(0.1, 0.9)) / n, rad = r.in(6.0, 10.0);
      v.emplace_back(rad * std::cos(t), rad * std::sin(t));
    }
    AcGeRegionLoop outer;
    for (int i = 0; i < n; ++i) {
      const AcGePoint2d& a = v[static_cast<size_t>(i)];
      const AcGePoint2d& b = v[static_cast<size_t>((i + 1) % n)];
      if (r.below(3) == 0) {
        outer.edges.push_back(AcGeRegionEdge::makeLine(a, b));
      } else {
        double bulge = r.in(0.1, 0.5) * (r.below(2) ? 1.0 : -1.0);
        outer.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(a, b, bulge)));
      }
    }
    loops.push_back(outer);
  }
  // Islands in three sectors at distance 2.6, radius up to 1.
  int islands = r.below(4);
  double turn = r.in(0.0, 2.0 * M_PI);
  for (int k = 0; k < islands; ++k) {
    double t = turn + 2.0 * M_PI * k / 3.0;
    AcGePoint2d c(2.6 * std::cos(t), 2.6 * std::sin(t));
    double rad = r.in(0.4, 1.0);
    switch (r.below(3)) {
      case 0: {
        AcGeRegionLoop l;
        l.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(c, rad, 0.0, 2.0 * M_PI)));
        loops.push_back(l);
        break;
      }
      case 1: {
        double a = r.in(0.0, M_PI), ratio = r.in(0.3, 0.9);
        AcGeEllipArc3d e;
        e.setAxes(AcGePoint3d(c.x, c.y, 0), AcGeVector3d(rad * std::cos(a), rad * std::sin(a), 0),
                  AcGeVector3d(-rad * ratio * std::sin(a), rad * ratio * std::cos(a), 0), 0.0, 2.0 * M_PI);
        AcGeRegionLoop l;
        l.edges.push_back(AcGeRegionEdge::makeEllipse(e));
        loops.push_back(l);
        break;
      }
      default: {
        int m = 3 + r.below(3);
        std::vector<AcGePoint2d> v;
        for (int i = 0; i < m; ++i) {
          double u = t + 2.0 * M_PI * i / m;
          v.emplace_back(c.x + rad * std::cos(u), c.y + rad * std::sin(u));
        }
        loops.push_back(polygonLoop(v));
        break;
      }
    }
  }
  s.area.setFromLoops(loops);
  // Half the shapes are stretched and sheared: their arcs turn elliptical.
  if (r.below(2)) {
    AcGeMatrix3d m;
    m(0, 0) = r.in(0.5, 1.5);
    m(0, 1) = r.in(-0.4, 0.4);
    m(1, 1) = r.in(0.5, 1.5);
    s.area.transformBy(m);
  }
  // The contour: a star-shaped polygon about a point near the middle.
  {
    int n = 5 + r.below(10);
    AcGePoint2d c(r.in(-4.0, 4.0), r.in(-4.0, 4.0));
    std::vector<AcGePoint2d> v;
    for (int i = 0; i < n; ++i) {
      double t = 2.0 * M_PI * (i + r.in(0.1, 0.9)) / n, rad = r.in(3.0, 12.0);
      v.emplace_back(c.x + rad * std::cos(t), c.y + rad * std::sin(t));
    }
    s.contour.setFromLoops({polygonLoop(v)});
  }
  return s;
}

}  // namespace regionprop
