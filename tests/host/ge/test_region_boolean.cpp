// Region booleans: a table of cases with hand-computed answers (area, faces,
// loops, edge kinds), each re-run under rotations, mirrors, scalings,
// translations and a non-uniform scale with the same answer transformed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "host/ge/curve_meet.h"
#include "host/ge/region_boolean.h"
#include "region_testkit.h"

namespace {

using namespace regionkit;
using Op = AcGeBoolOp;

// One row of the table. The expected values hold for the untransformed operands; the test scales
// the area by each move and compares the counts unchanged, since an invertible affine map neither
// joins nor splits faces, loops or edges.
struct Case {
  const char* name;
  // Builders rather than stored regions, because the test transforms its operands in place and
  // needs a fresh pair for each move.
  std::function<AcGeRegion2d()> a, b;
  Op op;
  double area;
  // Loops count outer loops and holes together: a square with a round hole is 1 face and 2 loops.
  int faces, loops;
  // Arcs and ellipses share the curved count, so it stays valid when a non-uniform scale turns
  // circles into ellipses. Splines are counted apart from them.
  int lines, curved, splines;
};

AcGeRegion2d one(AcGeRegionLoop l) { return region({std::move(l)}); }

// The arc runs from (1,0) over (0,1) to (-1,0) and the diameter leads back, so the loop is closed
// and counter-clockwise. Its arc lies exactly on the unit circle, which gives the table a case of
// partly coinciding curved edges.
AcGeRegion2d upperHalfDisk() {
  AcGeRegionLoop l;
  l.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({0, 0}, 1.0, 0.0, M_PI)));
  l.edges.push_back(AcGeRegionEdge::makeLine({-1, 0}, {1, 0}));
  return one(l);
}

// Common area of two unit circles with centres 1 apart: 2 acos(1/2) - sqrt(3)/2, about 1.2284. The
// union row uses it too, as 2 pi less the lens.
const double kLens = 2.0 * M_PI / 3.0 - std::sqrt(3.0) / 2.0;

// Circle r = 1 against the ellipse with semi-axes 2 and 1/2, both centred at
// the origin: they cross where x^2 = 0.8; the common area is four times the
// ellipse's strip up to there plus the circle's beyond.
double circleEllipseArea() {
  // With a the crossing's x and u = a / 2, substituting x = 2u turns the ellipse's strip into the
  // integral of sqrt(1 - u^2), so both parts use the same antiderivative. Here ell is about 0.4318
  // and circ about 0.0318, giving about 1.8546 in all.
  double u = std::sqrt(0.2), a = std::sqrt(0.8);
  double ell = 0.5 * (u * std::sqrt(1 - u * u) + std::asin(u));
  double circ = 0.5 * (M_PI / 2 - (a * std::sqrt(1 - a * a) + std::asin(a)));
  return 4.0 * (ell + circ);
}

// Edge counts include the vertices that the other operand puts on a straight side, as collinear
// pieces are not merged. Uniting two unit squares along a shared side gives a 2 by 1 rectangle
// with 6 lines, not 4. Where a triangle's corner touches a square's side, that side counts twice:
// 5 + 3 = 8 lines. Keep this in mind when adding rows.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"overlapping squares, intersect", [] { return one(rect(0, 0, 2, 2)); }, [] { return one(rect(1, 1, 3, 3)); },
       Op::kIntersect, 1.0, 1, 1, 4, 0, 0},
      {"overlapping squares, unite", [] { return one(rect(0, 0, 2, 2)); }, [] { return one(rect(1, 1, 3, 3)); },
       Op::kUnite, 7.0, 1, 1, 8, 0, 0},
      {"overlapping squares, subtract", [] { return one(rect(0, 0, 2, 2)); }, [] { return one(rect(1, 1, 3, 3)); },
       Op::kSubtract, 3.0, 1, 1, 6, 0, 0},
      {"square and circle: a half disk", [] { return one(rect(-1, -1, 1, 1)); }, [] { return one(circle(1, 0, 1)); },
       Op::kIntersect, M_PI / 2, 1, 1, 1, 1, 0},
      {"two circles: a lens", [] { return one(circle(0, 0, 1)); }, [] { return one(circle(1, 0, 1)); },
       Op::kIntersect, kLens, 1, 1, 0, 2, 0},
      {"two circles, unite", [] { return one(circle(0, 0, 1)); }, [] { return one(circle(1, 0, 1)); }, Op::kUnite,
       2 * M_PI - kLens, 1, 1, 0, 2, 0},
      {"a hole inside stays a hole", [] { return region({rect(0, 0, 4, 4), rect(1, 1, 3, 3)}); },
       [] { return one(rect(-1, -1, 5, 3.5)); }, Op::kIntersect, 10.0, 1, 2, 8, 0, 0},
      {"a hole cut open", [] { return region({rect(0, 0, 4, 4), rect(1, 1, 3, 3)}); },
       [] { return one(rect(2, -1, 5, 5)); }, Op::kIntersect, 6.0, 1, 1, 8, 0, 0},
      {"shared edge, areas apart: nothing", [] { return one(rect(0, 0, 1, 1)); }, [] { return one(rect(1, 0, 2, 1)); },
       Op::kIntersect, 0.0, 0, 0, 0, 0, 0},
      {"shared edge, unite", [] { return one(rect(0, 0, 1, 1)); }, [] { return one(rect(1, 0, 2, 1)); }, Op::kUnite,
       2.0, 1, 1, 6, 0, 0},
      {"shared edges on one side, intersect", [] { return one(rect(0, 0, 2, 1)); },
       [] { return one(rect(0, 0, 1, 1)); }, Op::kIntersect, 1.0, 1, 1, 4, 0, 0},
      {"shared edges on one side, subtract", [] { return one(rect(0, 0, 2, 1)); },
       [] { return one(rect(0, 0, 1, 1)); }, Op::kSubtract, 1.0, 1, 1, 4, 0, 0},
      {"a vertex touching an edge: nothing", [] { return one(rect(0, 0, 2, 2)); },
       [] { return one(polygon({{2, 1}, {4, -1}, {4, 3}})); }, Op::kIntersect, 0.0, 0, 0, 0, 0, 0},
      {"a vertex touching an edge, unite: two faces", [] { return one(rect(0, 0, 2, 2)); },
       [] { return one(polygon({{2, 1}, {4, -1}, {4, 3}})); }, Op::kUnite, 8.0, 2, 2, 8, 0, 0},
      {"edges crossing through corners", [] { return one(rect(0, 0, 2, 2)); },
       [] { return one(polygon({{1, 1}, {3, -1}, {3, 3}})); }, Op::kIntersect, 1.0, 1, 1, 3, 0, 0},
      {"inscribed diamond", [] { return one(rect(0, 0, 2, 2)); },
       [] { return one(polygon({{1, 0}, {2, 1}, {1, 2}, {0, 1}})); }, Op::kIntersect, 2.0, 1, 1, 4, 0, 0},
      {"tangent touch: nothing", [] { return one(circle(0, 0, 1)); }, [] { return one(rect(1, -1, 3, 1)); },
       Op::kIntersect, 0.0, 0, 0, 0, 0, 0},
      {"tangent touch, unite: two faces", [] { return one(circle(0, 0, 1)); }, [] { return one(rect(1, -1, 3, 1)); },
       Op::kUnite, M_PI + 4.0, 2, 2, 5, 1, 0},
      {"inscribed circle", [] { return one(rect(-1, -1, 1, 1)); }, [] { return one(circle(0, 0, 1)); },
       Op::kIntersect, M_PI, 1, 1, 0, 1, 0},
      {"disjoint", [] { return one(circle(0, 0, 1)); }, [] { return one(rect(5, 5, 6, 6)); }, Op::kIntersect, 0.0, 0,
       0, 0, 0, 0},
      {"disjoint, unite", [] { return one(circle(0, 0, 1)); }, [] { return one(rect(5, 5, 6, 6)); }, Op::kUnite,
       M_PI + 1.0, 2, 2, 4, 1, 0},
      {"second inside the first", [] { return one(rect(-5, -5, 5, 5)); }, [] { return one(circle(1, 1, 1)); },
       Op::kIntersect, M_PI, 1, 1, 0, 1, 0},
      {"first inside the second", [] { return one(circle(1, 1, 1)); }, [] { return one(rect(-5, -5, 5, 5)); },
       Op::kIntersect, M_PI, 1, 1, 0, 1, 0},
      {"subtracting an inner circle makes a hole", [] { return one(rect(-5, -5, 5, 5)); },
       [] { return one(circle(1, 1, 1)); }, Op::kSubtract, 100.0 - M_PI, 1, 2, 4, 1, 0},
      {"half an ellipse", [] { return one(ellipse(0, 0, 2, 1)); }, [] { return one(rect(0, -2, 3, 2)); },
       Op::kIntersect, M_PI, 1, 1, 1, 1, 0},
      {"half a spline circle", [] { return one(splineCircle(0, 0, 1)); }, [] { return one(rect(0, -2, 2, 2)); },
       Op::kIntersect, M_PI / 2, 1, 1, 1, 0, 1},
      {"circle and ellipse", [] { return one(circle(0, 0, 1)); }, [] { return one(ellipse(0, 0, 2, 0.5)); },
       Op::kIntersect, circleEllipseArea(), 1, 1, 0, 4, 0},
      {"one circle twice", [] { return one(circle(0, 0, 1)); }, [] { return one(circle(0, 0, 1)); }, Op::kIntersect,
       M_PI, 1, 1, 0, 1, 0},
      {"a half disk sharing its arc", [] { return one(circle(0, 0, 1)); }, [] { return upperHalfDisk(); },
       Op::kIntersect, M_PI / 2, 1, 1, 1, 1, 0},
      {"two faces cut by a bar", [] { return region({rect(0, 0, 1, 1), rect(2, 0, 3, 1)}); },
       [] { return one(rect(0.5, 0.25, 2.5, 0.75)); }, Op::kIntersect, 0.5, 2, 2, 8, 0, 0},
      {"spline circle and circle: a lens", [] { return one(splineCircle(0, 0, 1)); },
       [] { return one(circle(1, 0, 1)); }, Op::kIntersect, kLens, 1, 1, 0, 1, 1},
  };
  return c;
}

// Stretches by 2 and 0.5, then turns the result. The determinant is 1, so areas stay the same
// while circles become ellipses with axes in the ratio 4 to 1. The entries not set here rely on a
// new matrix being the identity.
AcGeMatrix3d nonUniform() {
  AcGeMatrix3d m;
  m(0, 0) = 2.0;
  m(1, 1) = 0.5;
  return AcGeMatrix3d::rotation(0.4, AcGeVector3d::kZAxis) * m;
}

struct Move {
  const char* name;
  AcGeMatrix3d m;
};

// The mirrors have a negative determinant and reverse the operands' loops, so they test that
// results are still oriented properly. The far translation puts small shapes at coordinates above
// 10,000, where rounding is coarser, and the two scalings test lengths 250 times larger and 1000
// times smaller.
const std::vector<Move>& moves() {
  static const std::vector<Move> m = {
      {"identity", AcGeMatrix3d::kIdentity},
      {"rotation", AcGeMatrix3d::rotation(0.6, AcGeVector3d::kZAxis, {1, 2, 0})},
      {"mirror", AcGeMatrix3d::mirroring({0, 0, 0}, {1, 0, 0})},
      {"far translation", AcGeMatrix3d::translation({12345.5, -678.25, 0}) *
                              AcGeMatrix3d::rotation(-2.2, AcGeVector3d::kZAxis)},
      {"scale and mirror", AcGeMatrix3d::scaling(250.0, {3, 3, 0}) * AcGeMatrix3d::mirroring({0, 0, 0}, {1, 1, 0})},
      {"small scale", AcGeMatrix3d::scaling(1e-3)},
      {"non-uniform scale", nonUniform()},
  };
  return m;
}

// Signed area factor of the move in the xy plane; translation does not enter it. It is negative
// for a mirror, so the caller takes the absolute value.
double det2(const AcGeMatrix3d& m) { return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0); }

// Invariants of every result: closed loops, outer loops counter-clockwise and
// holes clockwise; for an intersection every edge lies in both operands.
void checkWellFormed(const AcGeRegion2d& r, const AcGeRegion2d& a, const AcGeRegion2d& b, Op op, double scale) {
  // The closing gap is a length, so it grows with the linear scale: 2.5e-7 at scale 250. Below
  // scale 1 it stays at 1e-9.
  const double tol = 1e-9 * std::max(1.0, scale);
  for (const AcGeRegionFace& f : r.faces) {
    EXPECT_TRUE(f.outer.isClosed(tol));
    // The strict comparison also rejects an outer loop of zero area, such as a sliver left along a
    // shared edge.
    EXPECT_GT(f.outer.signedArea(), 0.0);
    for (const AcGeRegionLoop& h : f.holes) {
      EXPECT_TRUE(h.isClosed(tol));
      EXPECT_LT(h.signedArea(), 0.0);
    }
    // Only an intersection lies within both operands. The edges of a union or a difference may
    // well run outside one of them.
    if (op != Op::kIntersect) continue;
    for (const AcGeRegionEdge& e : f.outer.edges) {
      // The midpoint is used because an edge's ends may be crossings that lie on both boundaries
      // whichever way the edge runs. Being on a boundary is accepted, since the edges of the
      // result are pieces of the operands' own edges.
      AcGePoint2d m = e.midPoint();
      EXPECT_NE(a.classify(m), AcGeRegionSide::kOutside);
      EXPECT_NE(b.classify(m), AcGeRegionSide::kOutside);
    }
  }
}

TEST(RegionBoolean, CasesUnderMoves) {
  for (const Case& c : cases()) {
    for (const Move& mv : moves()) {
      SCOPED_TRACE(std::string(c.name) + " / " + mv.name);
      AcGeRegion2d a = c.a(), b = c.b();
      a.transformBy(mv.m);
      b.transformBy(mv.m);
      AcGeRegion2d r;
      // A refusal here ends the whole test, as r would hold nothing worth checking; the
      // expectations below let the other cases and moves go on.
      ASSERT_TRUE(AcGe::regionBoolean(a, b, c.op, r));
      double d = std::fabs(det2(mv.m));
      // The tolerance is relative for areas above 1 and absolute below, so that the rows expecting
      // zero area have some room for rounding.
      EXPECT_NEAR(r.area(), c.area * d, 1e-9 * std::max(1.0, c.area * d));
      EXPECT_EQ(r.numFaces(), c.faces);
      EXPECT_EQ(r.numLoops(), c.loops);
      Kinds k = kinds(r);
      EXPECT_EQ(k.lines, c.lines);
      EXPECT_EQ(k.curved(), c.curved);
      EXPECT_EQ(k.splines, c.splines);
      // Arcs stay arcs under similarity moves; only a non-uniform scale may make ellipses of them.
      if (mv.m.isUniScaledOrtho() && kinds(a).ellipses == 0 && kinds(b).ellipses == 0) {
        EXPECT_EQ(k.ellipses, 0);
      }
      // The square root of the area factor is the length factor: 62500 gives 250 for the larger
      // scaling.
      checkWellFormed(r, a, b, c.op, std::sqrt(d));
    }
  }
}

// An empty operand is valid input, so each call must succeed. The same r serves all three without
// being cleared: were the last result added to the one before, the area would be 2 instead of 1.
TEST(RegionBoolean, EmptyOperands) {
  AcGeRegion2d empty, sq = one(rect(0, 0, 1, 1)), r;
  ASSERT_TRUE(AcGe::regionBoolean(sq, empty, Op::kIntersect, r));
  EXPECT_TRUE(r.isEmpty());
  ASSERT_TRUE(AcGe::regionBoolean(empty, sq, Op::kUnite, r));
  EXPECT_NEAR(r.area(), 1.0, 1e-12);
  ASSERT_TRUE(AcGe::regionBoolean(sq, empty, Op::kSubtract, r));
  EXPECT_NEAR(r.area(), 1.0, 1e-12);
}

TEST(RegionBoolean, OpenLoopIsRefused) {
  AcGeRegion2d bad;
  AcGeRegionLoop l = rect(0, 0, 1, 1);
  // Dropping the last side leaves three edges whose end no longer meets their start.
  l.edges.pop_back();
  bad.faces.push_back({l, {}});
  AcGeRegion2d r;
  EXPECT_FALSE(AcGe::regionBoolean(bad, one(rect(0, 0, 2, 2)), Op::kIntersect, r));
  EXPECT_TRUE(r.isEmpty());
}

TEST(RegionBoolean, CutArcsStayArcsOnTheirCircle) {
  // A circle of many arcs cut by a slanted polygon: every curved edge of the
  // result is an arc of the original circle, none is a chord.
  AcGeRegionLoop ring;
  const int n = 40;
  for (int i = 0; i < n; ++i)
    ring.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({0, 0}, 3.0, 2 * M_PI * i / n, 2 * M_PI * (i + 1) / n)));
  AcGeRegion2d r;
  // All four corners lie outside the circle and the upright sides at x = -4 and x = 4 pass clear
  // of it, so only the two slanted sides cut the disk.
  ASSERT_TRUE(AcGe::regionBoolean(one(ring), one(polygon({{-4, -1}, {4, -2}, {4, 2}, {-4, 2.5}})), Op::kIntersect, r));
  ASSERT_EQ(r.numFaces(), 1);
  int arcs = 0;
  for (const AcGeRegionEdge& e : r.faces[0].outer.edges) {
    if (e.kind == AcGeRegionEdge::kLine) continue;
    // Stops before the arc is read, since that member describes the edge only when its kind is an
    // arc.
    ASSERT_EQ(e.kind, AcGeRegionEdge::kArc);
    EXPECT_NEAR(e.arc.radius(), 3.0, 1e-12);
    EXPECT_NEAR(e.arc.center().distanceTo({0, 0}), 0.0, 1e-12);
    ++arcs;
  }
  // The cuts take away about 120 and 83 degrees, leaving about 156, or some 17 arcs of 9 degrees
  // each. The bound is loose, so it does not depend on how the arcs at the cuts are split.
  EXPECT_GT(arcs, 10);
  EXPECT_EQ(kinds(r).lines, 2);
  // The disk less the two segments beyond the chords, at distances 12 / sqrt 65
  // and 18 / sqrt 64.25 from the centre.
  auto segment = [](double d) { return 9.0 * std::acos(d / 3.0) - d * std::sqrt(9.0 - d * d); };
  // Each segment is a sector, 9 acos(d / 3), less the triangle between the centre and the chord.
  // At d = 0 this gives 4.5 pi, half the disk.
  EXPECT_NEAR(r.area(), 9 * M_PI - segment(12 / std::sqrt(65.0)) - segment(18 / std::sqrt(64.25)), 1e-12);
}

TEST(RegionSelfIntersection, Loops) {
  // Neighbouring edges meet at their common corner, and that alone does not count as an
  // intersection.
  EXPECT_FALSE(AcGe::loopSelfIntersects(rect(0, 0, 1, 1)));
  EXPECT_TRUE(AcGe::loopSelfIntersects(polygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}})));  // a bow tie
  EXPECT_TRUE(AcGe::loopSelfIntersects(polygon({{0, 0}, {2, 0}, {1, 0}, {1, 1}})));  // runs back along itself
  EXPECT_TRUE(AcGe::loopSelfIntersects(polygon({{0, 0}, {2, 0}, {2, 2}, {1, 0}, {0, 2}})));  // a vertex on an edge
  // Two halves of the circle about (0.5,0). The same two edges meet at both of their ends, so both
  // shared points must be taken as ordinary joints.
  AcGeRegionLoop halves;
  halves.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({0, 0}, {0.5, 0.5}, {1, 0})));
  halves.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({1, 0}, {0.5, -0.5}, {0, 0})));
  EXPECT_FALSE(AcGe::loopSelfIntersects(halves));
  // The circle is a single edge whose end falls on its own start, which must not count either.
  EXPECT_FALSE(AcGe::loopSelfIntersects(circle(0, 0, 1)));
  EXPECT_FALSE(AcGe::loopSelfIntersects(splineCircle(0, 0, 1)));
}

TEST(RegionSelfIntersection, LoopsMeetingOneAnother) {
  // Loops nested without contact do not meet: the circle spans 2.5 to 3.5, clear of the inner
  // square's corner at (2,2) and of the outer sides at 4.
  EXPECT_FALSE(AcGe::loopsMeet({rect(0, 0, 4, 4), rect(1, 1, 2, 2), circle(3, 3, 0.5)}));
  EXPECT_TRUE(AcGe::loopsMeet({rect(0, 0, 4, 4), rect(1, 1, 2, 2), circle(3, 3, 1.0)}));  // the circle touches
  // Between separate loops a common corner does count, unlike the joints within one loop.
  EXPECT_TRUE(AcGe::loopsMeet({rect(0, 0, 1, 1), rect(1, 1, 2, 2)}));                      // a shared corner
  EXPECT_TRUE(AcGe::loopsMeet({rect(0, 0, 4, 4), ellipse(2, 2, 3, 1)}));                   // crossing
}

}  // namespace
