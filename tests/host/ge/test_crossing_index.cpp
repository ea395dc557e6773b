// The prepared crossing test under the exact rule, against a plain loop with
// the exact orientation predicate (the formula rule is checked through the
// contour's inside test, tests/contour/test_contour_index.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/ge/crossing_index.h"
#include "host/ge/predicates.h"

namespace {

// The plain even-odd walk over every edge, with the rule deciding whether an
// edge crosses the point's level to its right.
template <typename Crosses>
int plainWalk(const std::vector<AcGePoint2d>& ring, bool closed, Crosses crosses) {
  int count = 0;
  const size_t n = ring.size() + (closed ? 1 : 0);
  for (size_t i = 0; i + 1 < n; ++i)
    if (crosses(ring[i % ring.size()], ring[(i + 1) % ring.size()])) ++count;
  return count % 2;
}

int plainExact(const std::vector<AcGePoint2d>& ring, bool closed, const AcGePoint2d& p) {
  return plainWalk(ring, closed, [&](const AcGePoint2d& a, const AcGePoint2d& b) {
    if ((a.y > p.y) == (b.y > p.y)) return false;
    const AcGePoint2d& lo = a.y < b.y ? a : b;
    const AcGePoint2d& hi = a.y < b.y ? b : a;
    return AcGe::orient2d(lo, hi, p) > 0;
  });
}

int plainFormula(const std::vector<AcGePoint2d>& ring, bool closed, const AcGePoint2d& p) {
  return plainWalk(ring, closed, [&](const AcGePoint2d& a, const AcGePoint2d& b) {
    return ((a.y <= p.y && b.y > p.y) || (a.y > p.y && b.y <= p.y)) &&
           a.x + ((p.y - a.y) / (b.y - a.y)) * (b.x - a.x) > p.x;
  });
}

// Points that stress a cell's shortcut: lattice and half-lattice points (on
// vertices, on the lines through them, at their heights), points on edges and
// their nearest doubles on every side, and random points.
std::vector<AcGePoint2d> stressPoints(const std::vector<AcGePoint2d>& ring, std::mt19937& rng, double lo, double hi,
                                      double lattice, size_t edgeStride) {
  std::vector<AcGePoint2d> pts;
  std::uniform_real_distribution<double> any(lo, hi), frac(0.0, 1.0);
  for (double x = lo; x <= hi; x += lattice)
    for (double y = lo; y <= hi; y += lattice) {
      pts.emplace_back(x, y);
      pts.emplace_back(x + 0.5 * lattice, y);
      pts.emplace_back(x, y + 0.5 * lattice);
    }
  for (size_t i = 0; i < ring.size(); i += edgeStride) {
    const AcGePoint2d &a = ring[i], &b = ring[(i + 1) % ring.size()];
    const double t = frac(rng);
    const AcGePoint2d on(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    for (const AcGePoint2d& q : {a, on}) {
      pts.push_back(q);
      pts.emplace_back(std::nextafter(q.x, 1e300), q.y);
      pts.emplace_back(std::nextafter(q.x, -1e300), q.y);
      pts.emplace_back(q.x, std::nextafter(q.y, 1e300));
      pts.emplace_back(q.x, std::nextafter(q.y, -1e300));
    }
  }
  for (int i = 0; i < 1000; ++i) pts.emplace_back(any(rng), any(rng));
  return pts;
}

// Rings of hundreds to thousands of edges put many edges in each cell, so most
// answers come from a cell's reference point: under both rules they must be
// the plain loop's, on and next to the boundary included.
TEST(GeCrossingIndex, DenseRingsAnswerAsAPlainLoopUnderBothRules) {
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> ring;
    bool closed;
    double lo, hi, lattice;
    size_t edgeStride;
  };
  std::mt19937 rng(17);
  std::vector<Case> cases;
  {
    // A spiky star: long edges crossing many rows, as a flattened contour of
    // a real drawing never has, but users draw.
    std::vector<AcGePoint2d> star;
    for (int k = 0; k < 1000; ++k) {
      const double a = 2.0 * 3.141592653589793 * k / 1000, r = k % 2 ? 300.0 : 360.0;
      star.emplace_back(500.0 + r * std::cos(a), 500.0 + r * std::sin(a));
    }
    cases.push_back({"star", star, true, 100.0, 900.0, 40.0, 2});
  }
  for (int k = 0; k < 6; ++k) {
    // Lattice rings: horizontal and collinear edges, vertices on the lines
    // between points and references, repeated vertices, self-crossings.
    std::uniform_int_distribution<int> coord(0, 24);
    std::vector<AcGePoint2d> ring;
    for (int i = 0; i < 200 + 60 * k; ++i) ring.emplace_back(coord(rng), coord(rng));
    cases.push_back({"lattice", ring, k % 2 == 0, -1.0, 25.0, 1.0, 1});
  }
  {
    // A finely flattened circle far from the origin: large coordinates, tiny edges.
    std::vector<AcGePoint2d> circle;
    for (int k = 0; k < 4096; ++k) {
      const double a = 2.0 * 3.141592653589793 * k / 4096;
      circle.emplace_back(1e6 + 50.0 * std::cos(a), 2e6 + 50.0 * std::sin(a));
    }
    cases.push_back({"far circle", circle, true, 0.0, 0.0, 0.0, 64});
  }
  for (Case& c : cases) {
    std::vector<AcGePoint2d> pts;
    if (c.lattice > 0.0) {
      pts = stressPoints(c.ring, rng, c.lo, c.hi, c.lattice, c.edgeStride);
    } else {
      // Lattice and random points around the origin, moved to the circle.
      pts = stressPoints(c.ring, rng, -60.0, 60.0, 5.0, c.edgeStride);
      for (AcGePoint2d& q : pts)
        if (std::fabs(q.x) <= 60.0 && std::fabs(q.y) <= 60.0) q = AcGePoint2d(1e6 + q.x, 2e6 + q.y);
    }
    for (AcGeCrossingIndex::Rule rule : {AcGeCrossingIndex::kExact, AcGeCrossingIndex::kFormula}) {
      AcGeCrossingIndex index(c.ring, c.closed, rule);
      int wrong = 0;
      for (const AcGePoint2d& p : pts) {
        const int plain = rule == AcGeCrossingIndex::kExact ? plainExact(c.ring, c.closed, p)
                                                            : plainFormula(c.ring, c.closed, p);
        if (index.parity(p) != plain && ++wrong <= 3)
          ADD_FAILURE() << c.name << (rule == AcGeCrossingIndex::kExact ? " exact" : " formula") << " at "
                        << p.x << "," << p.y;
      }
      EXPECT_EQ(wrong, 0) << c.name << ", " << pts.size() << " points";
    }
  }
}

TEST(GeCrossingIndex, ExactRuleAnswersAsAPlainLoop) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(0, 10), count(3, 50);
  std::uniform_real_distribution<double> any(-1.0, 11.0), frac(0.0, 1.0);
  int asked = 0;
  for (int k = 0; k < 200; ++k) {
    std::vector<AcGePoint2d> ring;
    int n = count(rng);
    // Thirds of the rings: integer corners, general doubles, thin slivers.
    for (int i = 0; i < n; ++i) {
      if (k % 3 == 0) ring.emplace_back(coord(rng), coord(rng));
      else if (k % 3 == 1) ring.emplace_back(any(rng), any(rng));
      else ring.emplace_back(any(rng), 5.0 + 1e-9 * any(rng));
    }
    const bool closed = k % 2 == 0;
    AcGeCrossingIndex index(ring, closed, AcGeCrossingIndex::kExact);
    std::vector<AcGePoint2d> pts;
    for (size_t i = 0; i < ring.size(); ++i) {
      const AcGePoint2d &a = ring[i], &b = ring[(i + 1) % ring.size()];
      double t = frac(rng);
      pts.push_back(a);
      pts.emplace_back(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      pts.emplace_back(a.x - 0.5, a.y);
    }
    for (int i = 0; i < 300; ++i) pts.emplace_back(any(rng), k % 3 == 2 ? 5.0 + 1e-8 * any(rng) : any(rng));
    for (const AcGePoint2d& p : pts) {
      ASSERT_EQ(index.parity(p), plainExact(ring, closed, p)) << "ring " << k << " at " << p.x << "," << p.y;
      ++asked;
    }
  }
  EXPECT_GT(asked, 60000);
}

}  // namespace
