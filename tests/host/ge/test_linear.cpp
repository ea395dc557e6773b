// Straight segments and lines.
#include <gtest/gtest.h>

#include "host/ge/linear3d.h"
#include "host/ge/lineseg2d.h"
#include "host/ge/matrix3d.h"

namespace {

// Checks the 2D segment, the 3D segment and the infinite 3D line against positions worked out by
// hand, mostly from 3-4-5 triangles. The tests share no state; within one, a later set() replaces
// the geometry and the checks after it refer to the new shape. The 3D segment test repeats its
// queries under rigid motions, moving inputs and expected answers by the same matrix.
TEST(GeLineSeg2d, BasicQueries) {
  AcGeLineSeg2d s(AcGePoint2d(1, 1), AcGePoint2d(4, 5));
  EXPECT_DOUBLE_EQ(s.length(), 5.0);
  EXPECT_TRUE(s.direction().isEqualTo({0.6, 0.8}));
  EXPECT_TRUE(s.midPoint().isEqualTo({2.5, 3}));
  EXPECT_EQ(s.evalPoint(0.0).x, 1.0);
  EXPECT_EQ(s.evalPoint(1.0).y, 5.0);  // exact end points
  struct C {
    AcGePoint2d p, closest;
    bool on;
  };
  // For (5, 0) the parameter is (4 * 3 - 1 * 4) / 25 = 0.32, giving (1.96, 2.28). (0, 0) and (10,
  // 5) project to -0.28 and 1.72, so they clamp to the ends. The last point is 3e-11 off the
  // segment, inside the 1e-10 tolerance.
  const C cases[] = {
      {{1, 1}, {1, 1}, true},        {{4, 5}, {4, 5}, true},     {{2.5, 3}, {2.5, 3}, true},
      {{0, 0}, {1, 1}, false},       {{10, 5}, {4, 5}, false},   {{5, 0}, {1.96, 2.28}, false},
      {{2.5, 3 + 5e-11}, {2.5 + 4e-11, 3 + 3e-11}, true},
  };
  for (const C& c : cases) {
    EXPECT_TRUE(s.closestPointTo(c.p).isEqualTo(c.closest)) << c.p.x << "," << c.p.y;
    EXPECT_EQ(s.isOn(c.p), c.on) << c.p.x << "," << c.p.y;
  }
  // A segment of no length must yield a zero direction and its single point, not a division by
  // zero.
  s.set({0, 0}, {0, 0});
  EXPECT_TRUE(s.direction().isZeroLength());
  EXPECT_TRUE(s.isOn({0, 0}));
  EXPECT_TRUE(s.closestPointTo({3, 3}).isEqualTo({0, 0}));
}

TEST(GeLineSeg3d, BasicQueriesAndTransformedRerun) {
  AcGePoint3d a(0, 0, 0), b(2, 0, 0), p(1, 1, 0), q(5, 0, 3);
  AcGeMatrix3d moves[] = {AcGeMatrix3d::kIdentity, AcGeMatrix3d::rotation(0.9, {1, 2, 3}, {4, 5, 6}),
                          AcGeMatrix3d::mirroring({1, 1, 1}, {0, 1, 1}) * AcGeMatrix3d::translation({-3, 2, 8})};
  for (const AcGeMatrix3d& m : moves) {
    AcGeLineSeg3d s(a.transformedBy(m), b.transformedBy(m));
    EXPECT_NEAR(s.length(), 2.0, 1e-14);
    EXPECT_TRUE(s.direction().isEqualTo(AcGeVector3d(1, 0, 0).transformedBy(m)));
    EXPECT_TRUE(s.evalPoint(0.25).isEqualTo(AcGePoint3d(0.5, 0, 0).transformedBy(m)));
    EXPECT_TRUE(s.closestPointTo(p.transformedBy(m)).isEqualTo(AcGePoint3d(1, 0, 0).transformedBy(m)));
    EXPECT_TRUE(s.closestPointTo(q.transformedBy(m)).isEqualTo(b.transformedBy(m)));
    EXPECT_FALSE(s.isOn(p.transformedBy(m)));
    EXPECT_TRUE(s.isOn(AcGePoint3d(1.5, 0, 0).transformedBy(m)));
  }
}

TEST(GeLine3d, PointAndUnitDirection) {
  AcGeLine3d l;
  l.set(AcGePoint3d(1, 2, 3), AcGePoint3d(1, 2, 13));
  EXPECT_TRUE(l.pointOnLine().isEqualTo({1, 2, 3}));
  EXPECT_TRUE(l.direction().isEqualTo({0, 0, 1}));
  // (4, -3, 0) is perpendicular to this direction, so its distance from the line is its own
  // length, 5.
  l.set(AcGePoint3d(0, 0, 0), AcGeVector3d(3, 4, 0));
  EXPECT_TRUE(l.direction().isEqualTo({0.6, 0.8, 0}));
  EXPECT_NEAR(l.distanceTo({4, -3, 0}), 5.0, 1e-14);
  EXPECT_TRUE(l.isOn({-6, -8, 0}));  // infinite both ways
  EXPECT_TRUE(l.closestPointTo({-3, 14, 2}).isEqualTo({5.64, 7.52, 0}));
  AcGeLine3d m(AcGePoint3d(5, 5, 5), AcGeVector3d(-6, -8, 0));
  EXPECT_TRUE(l.isParallelTo(m));
  EXPECT_NEAR(l.direction().angleTo(AcGeVector3d(0, 1, 0)), std::acos(0.8), 1e-15);
}

}  // namespace
