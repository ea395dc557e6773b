// Circular arcs in the plane and in space, and bulge arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ge/bulge.h"
#include "host/ge/circarc2d.h"
#include "host/ge/circarc3d.h"
#include "host/ge/matrix3d.h"

namespace {

AcGePoint2d tr(const AcGeMatrix3d& m, const AcGePoint2d& p) { return AcGePoint3d(p, 0).transformedBy(m).convert2d(); }

bool isMirror(const AcGeMatrix3d& m) { return m.det() < 0.0; }

const AcGeMatrix3d& move(int i) {
  static const AcGeMatrix3d moves[] = {
      AcGeMatrix3d::kIdentity,
      AcGeMatrix3d::rotation(0.83, AcGeVector3d::kZAxis, {3, -1, 0}),
      AcGeMatrix3d::translation({1e4, -2e4, 0}) * AcGeMatrix3d::scaling(7.5),
      AcGeMatrix3d::mirroring({2, 0, 0}, {1, 0.3, 0}) * AcGeMatrix3d::scaling(0.01, {1, 1, 0}),
  };
  return moves[i];
}
constexpr int kMoves = 4;

struct ThreePt {
  AcGePoint2d s, m, e;
  AcGePoint2d center;
  double radius, included;
  bool cw;
};

TEST(GeCircArc2d, FromThreePointsWithTransformedReruns) {
  const double r2 = std::sqrt(2.0);
  const ThreePt cases[] = {
      {{0, 0}, {5, 5}, {10, 0}, {5, 0}, 5, M_PI, true},
      {{10, 0}, {5, 5}, {0, 0}, {5, 0}, 5, M_PI, false},
      {{1, 0}, {0, 1}, {-1, 0}, {0, 0}, 1, M_PI, false},
      {{1, 0}, {0, -1}, {0, 1}, {0, 0}, 1, 1.5 * M_PI, true},
      {{1, 0}, {1 / r2, 1 / r2}, {0, 1}, {0, 0}, 1, M_PI / 2, false},
      {{0, 1}, {-1, 0}, {1 / r2, -1 / r2}, {0, 0}, 1, 1.25 * M_PI, false},
      {{3, 4}, {5, 0}, {-3, -4}, {0, 0}, 5, M_PI, true},
  };
  for (int k = 0; k < kMoves; ++k) {
    const AcGeMatrix3d& m = move(k);
    double sc = m.scale();
    for (const ThreePt& c : cases) {
      AcGeCircArc2d a(tr(m, c.s), tr(m, c.m), tr(m, c.e));
      ASSERT_TRUE(a.isValid());
      double eps = 1e-12 * std::max(1.0, sc) * 1e4;
      EXPECT_TRUE(a.center().isEqualTo(tr(m, c.center), [&] { AcGeTol t; t.setEqualPoint(eps); return t; }()));
      EXPECT_NEAR(a.radius(), c.radius * sc, 1e-12 * sc * 10);
      EXPECT_EQ(a.isClockWise(), c.cw != isMirror(m));
      EXPECT_GT(a.endAng(), a.startAng());
      EXPECT_NEAR(a.endAng() - a.startAng(), c.included, 1e-12);
      EXPECT_NEAR(a.length(), c.radius * sc * c.included, 1e-11 * sc * 10);
      AcGeTol t;
      t.setEqualPoint(1e-11 * std::max(1.0, sc) * 1e4);
      EXPECT_TRUE(a.startPoint().isEqualTo(tr(m, c.s), t));
      EXPECT_TRUE(a.endPoint().isEqualTo(tr(m, c.e), t));
      // The second point lies on the arc, between its ends.
      double pm = a.paramOf(tr(m, c.m));
      EXPECT_LT(pm, a.endAng());
      EXPECT_TRUE(a.evalPoint(pm).isEqualTo(tr(m, c.m), t));
      EXPECT_NEAR(a.bulge(), std::tan((c.cw != isMirror(m) ? -1 : 1) * c.included / 4), 1e-12);
    }
  }
}

TEST(GeCircArc2d, CollinearPointsGiveInvalidArc) {
  EXPECT_FALSE(AcGeCircArc2d({0, 0}, {1, 1}, {2, 2}).isValid());
  EXPECT_FALSE(AcGeCircArc2d({0, 0}, {0, 0}, {2, 2}).isValid());
  EXPECT_FALSE(AcGeCircArc2d({0, 0}, {1, 1e-12}, {2, 0}).isValid());
  EXPECT_TRUE(AcGeCircArc2d({0, 0}, {1, 1e-6}, {2, 0}).isValid());
}

TEST(GeCircArc2d, AnglesFromXAxisForCounterClockwiseArcs) {
  // Start angle is the direction of the start point; 350 to 10 degrees wraps.
  AcGeCircArc2d a({0, 0}, 2.0, 350 * M_PI / 180, 10 * M_PI / 180);
  EXPECT_NEAR(a.startAng(), 350 * M_PI / 180, 1e-15);
  EXPECT_NEAR(a.endAng() - a.startAng(), 20 * M_PI / 180, 1e-14);
  EXPECT_TRUE(a.evalPoint(0.0).isEqualTo({2, 0}));
  AcGeCircArc2d b({1, 0}, {0, 1}, {-1, 0});
  EXPECT_NEAR(b.startAng(), 0.0, 1e-15);
  EXPECT_NEAR(b.endAng(), M_PI, 1e-15);
  // Clockwise: angles grow clockwise from the x axis.
  AcGeCircArc2d c({0, 1}, {1, 0}, {0, -1});
  EXPECT_TRUE(c.isClockWise());
  EXPECT_NEAR(c.startAng(), 1.5 * M_PI, 1e-15);
  EXPECT_NEAR(c.endAng(), 2.5 * M_PI, 1e-15);
  EXPECT_TRUE(c.tangent(c.startAng()).isEqualTo({1, 0}));
  EXPECT_TRUE(b.tangent(b.startAng()).isEqualTo({0, 1}));
  const double h = std::hypot(5.0, 0.1);
  EXPECT_TRUE(c.closestPointTo({5, 0.1}).isEqualTo({5 / h, 0.1 / h}));
  EXPECT_TRUE(c.closestPointTo({-5, 0.2}).isEqualTo({0, 1}));  // beyond the arc: nearer end
}

struct BulgeCase {
  AcGePoint2d s, e;
  double bulge;
  AcGePoint2d center, mid;
  double radius;
};

TEST(GeBulge, ArcFromBulgeWithTransformedReruns) {
  const double q = std::tan(M_PI / 8);
  const BulgeCase cases[] = {
      {{0, 0}, {2, 0}, 1.0, {1, 0}, {1, -1}, 1},
      {{0, 0}, {2, 0}, -1.0, {1, 0}, {1, 1}, 1},
      {{1, 0}, {0, 1}, q, {0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}, 1},
      {{0, 1}, {1, 0}, -q, {0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}, 1},
      // Three quarters of a circle: bulge tan(270/4 degrees).
      {{1, 0}, {0, -1}, std::tan(3 * M_PI / 8), {0, 0}, {-std::sqrt(0.5), std::sqrt(0.5)}, 1},
  };
  for (int k = 0; k < kMoves; ++k) {
    const AcGeMatrix3d& m = move(k);
    double sc = m.scale();
    AcGeTol t;
    t.setEqualPoint(1e-11 * std::max(1.0, sc) * 1e4);
    for (const BulgeCase& c : cases) {
      double b = isMirror(m) ? -c.bulge : c.bulge;
      AcGeCircArc2d a = AcGe::arcFromBulge(tr(m, c.s), tr(m, c.e), b);
      ASSERT_TRUE(a.isValid());
      EXPECT_TRUE(a.center().isEqualTo(tr(m, c.center), t));
      EXPECT_NEAR(a.radius(), c.radius * sc, 1e-12 * sc * 10);
      EXPECT_EQ(a.isClockWise(), b < 0);
      EXPECT_NEAR(a.includedAngle(), 4 * std::atan(std::fabs(c.bulge)), 1e-14);
      EXPECT_TRUE(a.startPoint().isEqualTo(tr(m, c.s), t));
      EXPECT_TRUE(a.endPoint().isEqualTo(tr(m, c.e), t));
      EXPECT_TRUE(AcGe::pointOnBulgeSegment(tr(m, c.s), tr(m, c.e), b, 0.5).isEqualTo(tr(m, c.mid), t));
      EXPECT_NEAR(AcGe::paramOnBulgeSegment(tr(m, c.s), tr(m, c.e), b, tr(m, c.mid)), 0.5, 1e-12);
      EXPECT_NEAR(AcGe::bulgeOf(a), b, 1e-14);
      // The same arc in space starts and ends where the bulge segment does.
      AcGePoint3d s3(tr(m, c.s), 4.0), e3(tr(m, c.e), 4.0);
      AcGeCircArc3d a3 = AcGe::arcFromBulge(s3, e3, b);
      EXPECT_TRUE(a3.startPoint().isEqualTo(s3, t));
      EXPECT_TRUE(a3.endPoint().isEqualTo(e3, t));
      EXPECT_TRUE(a3.evalPoint(0.5 * (a3.startAng() + a3.endAng())).isEqualTo(AcGePoint3d(tr(m, c.mid), 4.0), t));
      EXPECT_NEAR(a3.length(), a.length(), 1e-12 * sc * 10);
    }
  }
}

TEST(GeBulge, StraightAndDegenerateBulges) {
  EXPECT_TRUE(AcGe::isStraightBulge(0.0));
  EXPECT_TRUE(AcGe::isStraightBulge(1e-13));
  EXPECT_FALSE(AcGe::isStraightBulge(1e-4));
  EXPECT_FALSE(AcGe::arcFromBulge(AcGePoint2d(0, 0), AcGePoint2d(2, 0), 0.0).isValid());
  EXPECT_FALSE(AcGe::arcFromBulge(AcGePoint2d(1, 1), AcGePoint2d(1, 1), 0.5).isValid());
  EXPECT_TRUE(AcGe::pointOnBulgeSegment({0, 0}, {2, 0}, 0.0, 0.25).isEqualTo({0.5, 0}));
}

TEST(GeBulge, PiecesOfAnArcKeepItsCircle) {
  const AcGePoint2d s(0, 0), e(4, 1);
  for (double b : {0.3, -0.7, 1.0, -2.5}) {
    AcGeCircArc2d whole(s, e, b);
    for (auto [f0, f1] : {std::pair{0.0, 0.5}, {0.5, 1.0}, {0.2, 0.9}, {0.0, 1.0}}) {
      double pb = AcGe::bulgeOfPiece(b, f0, f1);
      AcGePoint2d p0 = AcGe::pointOnBulgeSegment(s, e, b, f0), p1 = AcGe::pointOnBulgeSegment(s, e, b, f1);
      AcGeCircArc2d piece(p0, p1, pb);
      EXPECT_TRUE(piece.center().isEqualTo(whole.center()));
      EXPECT_NEAR(piece.radius(), whole.radius(), 1e-12);
      EXPECT_EQ(piece.isClockWise(), whole.isClockWise());
      EXPECT_NEAR(piece.includedAngle(), whole.includedAngle() * (f1 - f0), 1e-13);
      // Reversed piece: same circle, opposite sense.
      EXPECT_NEAR(AcGe::bulgeOfPiece(b, f1, f0), -pb, 1e-15);
    }
  }
}

TEST(GeCircArc3d, AnglesAboutNormalFromArbitraryAxis) {
  // Normal -Z: the reference vector is -X, angles run clockwise seen from +Z.
  AcGeCircArc3d a({0, 0, 0}, {0, 0, -1}, 2.0);
  EXPECT_TRUE(a.refVec().isEqualTo({-1, 0, 0}));
  EXPECT_TRUE(a.evalPoint(0).isEqualTo({-2, 0, 0}));
  EXPECT_TRUE(a.evalPoint(M_PI / 2).isEqualTo({0, 2, 0}));
  EXPECT_TRUE(a.isClosed());
  EXPECT_NEAR(a.length(), 4 * M_PI, 1e-14);

  AcGeCircArc3d b({1, 2, 3}, {0, 0, 1}, {1, 0, 0}, 5.0, 350 * M_PI / 180, 10 * M_PI / 180);
  EXPECT_GT(b.endAng(), b.startAng());
  EXPECT_NEAR(b.endAng() - b.startAng(), 20 * M_PI / 180, 1e-14);
  EXPECT_FALSE(b.isClosed());
  EXPECT_NEAR(b.paramOf({6, 2, 3}), 2 * M_PI, 1e-14);  // angle 0 seen past the start
  EXPECT_TRUE(b.tangent(2 * M_PI).isEqualTo({0, 1, 0}));
  EXPECT_TRUE(b.closestPointTo({20, 2, 9}).isEqualTo({6, 2, 3}));
}

TEST(GeCircArc3d, ThreePointsInTiltedPlanes) {
  const AcGeMatrix3d frames[] = {
      AcGeMatrix3d::kIdentity,
      AcGeMatrix3d::rotation(1.0, {1, 1, 0}, {0, 0, 5}),
      AcGeMatrix3d::planeToWorld({0.2, -0.5, 0.8}) * AcGeMatrix3d::scaling(3.0),
  };
  for (const AcGeMatrix3d& f : frames) {
    AcGePoint3d s = AcGePoint3d(1, 0, 0).transformedBy(f), mid = AcGePoint3d(0, 1, 0).transformedBy(f),
                e = AcGePoint3d(0, -1, 0).transformedBy(f);
    AcGeCircArc3d a(s, mid, e);
    ASSERT_TRUE(a.isValid());
    EXPECT_TRUE(a.center().isEqualTo(AcGePoint3d::kOrigin.transformedBy(f)));
    EXPECT_NEAR(a.radius(), f.scale(), 1e-12);
    EXPECT_NEAR(a.endAng() - a.startAng(), 1.5 * M_PI, 1e-12);
    EXPECT_TRUE(a.startPoint().isEqualTo(s));
    EXPECT_TRUE(a.endPoint().isEqualTo(e));
    EXPECT_TRUE(a.evalPoint(a.paramOf(mid)).isEqualTo(mid));
    EXPECT_LT(a.paramOf(mid), a.endAng());
    // Tangent is perpendicular to the radius and to the normal.
    double t = a.startAng() + 0.3;
    EXPECT_NEAR(a.tangent(t).dotProduct(a.evalPoint(t) - a.center()), 0.0, 1e-12);
    EXPECT_NEAR(a.tangent(t).dotProduct(a.normal()), 0.0, 1e-12);
  }
  EXPECT_FALSE(AcGeCircArc3d({0, 0, 0}, {1, 1, 1}, {3, 3, 3}).isValid());
}

}  // namespace
