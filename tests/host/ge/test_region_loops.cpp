// Loops of a region: where a point lies against a loop, by the plain test and
// by a loop prepared once for many points; how loops nest and which outer
// loop each hole goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "region_testkit.h"

namespace {

using namespace regionkit;
using Side = AcGeRegionSide;

// A "D": the square (0,0)-(4,4) with a half disc of radius 2 on its right side
// and an elliptical bite out of its left side, run counter-clockwise.
AcGeRegionLoop dShape() {
  AcGeRegionLoop l;
  l.edges.push_back(AcGeRegionEdge::makeLine({0, 0}, {4, 0}));
  l.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({4, 2}, 2.0, -M_PI / 2, M_PI / 2)));
  l.edges.push_back(AcGeRegionEdge::makeLine({4, 4}, {0, 4}));
  AcGeEllipArc3d bite;  // from (0,4) down to (0,0) bulging right, clockwise
  bite.setAxes({0, 2, 0}, {0, 2, 0}, {1, 0, 0}, 0.0, M_PI);
  l.edges.push_back(AcGeRegionEdge::makeEllipse(bite));
  return l;
}

TEST(RegionLoops, PreparedLoopAnswersAsThePlainTest) {
  const AcGeRegionLoop loop = dShape();
  ASSERT_TRUE(loop.isClosed(1e-9));
  const AcGeLoopLocator prepared(loop);
  struct Case {
    AcGePoint2d p;
    Side side;
  } cases[] = {
      {{2, 2}, Side::kInside},        {{5.5, 2}, Side::kInside},      {{0.5, 2}, Side::kOutside},
      {{1.5, 2}, Side::kInside},      {{6.5, 2}, Side::kOutside},     {{-1, 2}, Side::kOutside},
      {{2, 0}, Side::kOnBoundary},    {{6, 2}, Side::kOnBoundary},    {{1, 2}, Side::kOnBoundary},
      {{4, 4}, Side::kOnBoundary},    {{0, 0}, Side::kOnBoundary},    {{2, 4 + 1e-3}, Side::kOutside},
      {{-3, 4}, Side::kOutside},      {{3, 4 - 1e-3}, Side::kInside}, {{100, 0}, Side::kOutside},
      {{4 + 2 * std::cos(0.3), 2 + 2 * std::sin(0.3)}, Side::kOnBoundary},
  };
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.p.x) + "," + std::to_string(c.p.y);
    EXPECT_EQ(AcGe::classify(loop, c.p), c.side) << at;
    EXPECT_EQ(prepared.classify(c.p), c.side) << at;
  }
}

TEST(RegionLoops, PreparedLoopAgreesOnAWavyRingOfArcs) {
  // 400 arcs bulging in and out on r = 10 + sin 7t; points on a grid over it,
  // rows through the vertices' heights included.
  AcGeRegionLoop ring;
  const int n = 400;
  auto at = [&](int i) {
    double t = 2.0 * M_PI * (i % n) / n, r = 10.0 + std::sin(7.0 * t);
    return AcGePoint2d(r * std::cos(t), r * std::sin(t));
  };
  for (int i = 0; i < n; ++i)
    ring.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(at(i), at(i + 1), i % 2 ? -0.3 : 0.3)));
  const AcGeLoopLocator prepared(ring);
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-12.0, 12.0);
  int inside = 0;
  for (int k = 0; k < 1000; ++k) {
    AcGePoint2d p(u(rng), k % 3 == 0 ? at(k).y : u(rng));
    const Side plain = AcGe::classify(ring, p);
    ASSERT_EQ(prepared.classify(p), plain) << p.x << "," << p.y;
    inside += plain == Side::kInside;
  }
  // About the ring's share of the square (pi r^2 / 24^2, r about 10).
  EXPECT_GT(inside, 430);
  EXPECT_LT(inside, 600);
}

TEST(RegionLoops, RaysPassingArcVerticesCountRight) {
  // 2,000 arcs on r = 100 + 3 sin 17t; points at x = 5 on the heights of the
  // vertices right of them and a rounding's width off, where the first ray
  // (towards +x) meets the loop at or by a vertex between two arcs. All lie
  // inside.
  const int n = 2000;
  auto at = [&](int i) {
    double t = 2.0 * M_PI * ((i % n + n) % n) / n, r = 100.0 + 3.0 * std::sin(17.0 * t);
    return AcGePoint2d(r * std::cos(t), r * std::sin(t));
  };
  AcGeRegionLoop ring;
  for (int i = 0; i < n; ++i)
    ring.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(at(i), at(i + 1), i % 2 ? -0.2 : 0.2)));
  const AcGeLoopLocator prepared(ring);
  for (int i = -95; i <= 95; ++i)
    for (double dy : {0.0, 6e-17, -6e-17, 1e-15, -1e-15}) {
      const AcGePoint2d p(5.0, at(i).y + dy);
      EXPECT_EQ(AcGe::classify(ring, p), Side::kInside) << "vertex " << i << " dy " << dy;
      EXPECT_EQ(prepared.classify(p), Side::kInside) << "vertex " << i << " dy " << dy;
    }
  // A small circle about (7.5,0) is an island of the ring: its probe point
  // (7,0) lies on the height of the vertex (100,0).
  AcGeRegionLoop island;
  island.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d({7.5, 0.0}, 0.5, 0.0, 2.0 * M_PI)));
  EXPECT_EQ(AcGe::loopNesting({ring, island}), (std::vector<int>{0, 1}));
}

TEST(RegionLoops, NestingAndHolesFollowTheEvenOddRule) {
  // Given in a mixed order and orientation:
  //   A (0,0)-(100,100); B a circle in A holding C, a square, which holds G,
  //   a small circle; D a square in A holding E, an ellipse; F apart.
  AcGeRegionLoop a = rect(0, 0, 100, 100), b = circle(30, 50, 20), c = rect(25, 45, 35, 55),
                 d = rect(60, 10, 90, 40), e = ellipse(75, 25, 10, 5), f = rect(200, 0, 210, 10),
                 g = circle(30, 50, 2);
  d.reverse();
  c.reverse();
  std::vector<AcGeRegionLoop> loops{g, e, a, f, c, b, d};
  EXPECT_EQ(AcGe::loopNesting(loops), (std::vector<int>{3, 2, 0, 0, 2, 1, 1}));

  AcGeRegion2d r;
  ASSERT_TRUE(r.setFromLoops(loops));
  // Faces: A less B and D; C less G; E; F. Each outer loop counter-clockwise,
  // each hole clockwise.
  struct Face {
    double area;
    size_t holes;
  };
  std::vector<Face> got;
  for (const AcGeRegionFace& face : r.faces) {
    EXPECT_GT(face.outer.signedArea(), 0.0);
    for (const AcGeRegionLoop& h : face.holes) EXPECT_LT(h.signedArea(), 0.0);
    got.push_back({face.area(), face.holes.size()});
  }
  std::sort(got.begin(), got.end(), [](const Face& x, const Face& y) { return x.area < y.area; });
  const double pi = M_PI;
  const std::vector<Face> want{{100.0 - 4 * pi, 1}, {100.0, 0}, {50 * pi, 0}, {10000.0 - 400 * pi - 900, 2}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].area, want[i].area, 1e-9 * want[i].area) << i;
    EXPECT_EQ(got[i].holes, want[i].holes) << i;
  }
  EXPECT_NEAR(r.area(), 10000.0 - 400 * pi - 900 + 100.0 - 4 * pi + 50 * pi + 100.0, 1e-9 * 10000.0);
}

}  // namespace
