// Points, vectors and matrices of the geometry kernel.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ge/matrix3d.h"

namespace {

// Checks points, vectors and matrices by sending known coordinates through rotations, scalings,
// mirrorings and plane or coordinate systems, then comparing with hand-worked results through
// expectPt. Further tests cover inversion, product order, angles and tolerant equality. Matrices
// act on column points, so the right-hand factor of a product applies first. The tests are
// independent; the equality test alone replaces the global tolerance, inside a scope that restores
// it.
void expectPt(const AcGePoint3d& a, const AcGePoint3d& b, double eps = 1e-12) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The angle is in radians, right-handed about the axis, and center may be any point on that axis.
// The axis need not be of unit length: {1, 1, 1} and {2, 2, 2} describe the same turn. In the
// first row the offset (1, 0, 0) from the center becomes (0, 1, 0), hence (1, 2, 0).
struct RotCase {
  double angle;
  AcGeVector3d axis;
  AcGePoint3d center, in, out;
};

TEST(GeMatrix, RotationAboutAxisThroughPoint) {
  const RotCase cases[] = {
      {M_PI / 2, {0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}},
      {M_PI, {0, 0, 1}, {1, 1, 5}, {3, 1, 5}, {-1, 1, 5}},
      {-M_PI / 2, {1, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 3, 0}},
      // A third of a turn about the diagonal permutes the axes.
      {2 * M_PI / 3, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {2 * M_PI / 3, {2, 2, 2}, {1, 1, 1}, {2, 1, 1}, {1, 2, 1}},
      {M_PI / 6, {0, 0, -1}, {0, 0, 0}, {2, 0, 0}, {std::sqrt(3.0), -1, 0}},
  };
  for (const RotCase& c : cases) {
    AcGeMatrix3d m = AcGeMatrix3d::rotation(c.angle, c.axis, c.center);
    expectPt(c.in.transformedBy(m), c.out);
    expectPt(c.center.transformedBy(m), c.center);  // the axis point stays
    // Re-run in a moved and turned frame: conjugating by F gives the rotation
    // about the moved axis.
    AcGeMatrix3d f = AcGeMatrix3d::translation({3, -2, 7}) * AcGeMatrix3d::rotation(0.7, {1, 2, 3});
    AcGeVector3d ax = c.axis.transformedBy(f);
    // The axis moves as a vector and the center as a point, so the translation in f affects the
    // center alone. f must keep handedness; a mirroring would reverse the sense of the turn.
    AcGeMatrix3d mf = AcGeMatrix3d::rotation(c.angle, ax, c.center.transformedBy(f));
    expectPt(c.in.transformedBy(f).transformedBy(mf), c.out.transformedBy(f), 1e-11);
  }
  // Quarter turns are exact.
  AcGeMatrix3d q = AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  // Compared without a tolerance: cos(M_PI / 2) is about 6e-17 in doubles, so a matrix filled
  // straight from it would fail here.
  EXPECT_EQ(AcGePoint3d(1, 0, 0).transformedBy(q).x, 0.0);
  EXPECT_EQ(AcGePoint3d(1, 0, 0).transformedBy(q).y, 1.0);
}

TEST(GeMatrix, ScalingAndMirroringAboutPoint) {
  AcGeMatrix3d s = AcGeMatrix3d::scaling(2.0, {1, 1, 1});
  expectPt(AcGePoint3d(2, 1, 1).transformedBy(s), {3, 1, 1});
  expectPt(AcGePoint3d(1, 1, 1).transformedBy(s), {1, 1, 1});
  // The offset (-1, -1, -1) from the fixed point doubles to (-2, -2, -2), which lands at (-1, -1,
  // -1).
  expectPt(AcGePoint3d(0, 0, 0).transformedBy(s), {-1, -1, -1});
  EXPECT_NEAR(s.scale(), 2.0, 1e-15);
  EXPECT_NEAR(s.det(), 8.0, 1e-14);
  // Vectors ignore the translation.
  AcGeVector3d v = AcGeVector3d(1, 2, 3).transformedBy(s);
  EXPECT_TRUE(v.isEqualTo({2, 4, 6}));
  // The mirror plane is y = 2, so y = 3 goes to 1. The determinant is -1 because handedness flips,
  // and mirroring twice must also cancel the translation part.
  AcGeMatrix3d m = AcGeMatrix3d::mirroring({0, 2, 0}, {0, 1, 0});
  expectPt(AcGePoint3d(5, 3, 1).transformedBy(m), {5, 1, 1});
  EXPECT_NEAR(m.det(), -1.0, 1e-15);
  EXPECT_TRUE((m * m).isIdentity());
}

struct OcsCase {
  AcGeVector3d normal, xAxis;
};

TEST(GeMatrix, PlaneToWorldFollowsArbitraryAxis) {
  const double s = 1.0 / std::sqrt(2.0);
  // The X axis jumps by about a quarter turn across the 1/64 limit (0.015625): the 0.01 row gives
  // nearly +X, the 0.02 row exactly +Y. Both rows stay on their side of the limit after
  // normalising.
  const OcsCase cases[] = {
      {{0, 0, 1}, {1, 0, 0}},
      {{0, 0, -1}, {-1, 0, 0}},  // Wy x N
      {{1, 0, 0}, {0, 1, 0}},    // Wz x N
      {{0, 1, 0}, {-1, 0, 0}},
      {{1, 1, 0}, {-s, s, 0}},
      // Both |nx| and |ny| below 1/64: Wy x N.
      {{0.01, 0.0, 1.0}, AcGeVector3d(0, 1, 0).crossProduct(AcGeVector3d(0.01, 0, 1).normal()).normal()},
      // Just above 1/64: Wz x N.
      {{0.02, 0.0, 1.0}, AcGeVector3d(0, 0, 1).crossProduct(AcGeVector3d(0.02, 0, 1).normal()).normal()},
  };
  for (const OcsCase& c : cases) {
    AcGeVector3d n = c.normal.normal();
    EXPECT_TRUE(arbitraryXAxis(c.normal).isEqualTo(c.xAxis));
    AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(c.normal);
    // N x X completes a right-handed frame, which is why the determinant below is +1 and not -1.
    AcGeVector3d y = n.crossProduct(c.xAxis);
    expectPt(AcGePoint3d(1, 2, 3).transformedBy(m),
             AcGePoint3d::kOrigin + c.xAxis * 1.0 + y * 2.0 + n * 3.0);
    EXPECT_TRUE((m * AcGeMatrix3d::worldToPlane(c.normal)).isIdentity());
    EXPECT_TRUE(m.isUniScaledOrtho());
    EXPECT_NEAR(m.det(), 1.0, 1e-14);
  }
  // The familiar example: an arc drawn with extrusion (0,0,-1) at OCS (1,2,3).
  expectPt(AcGePoint3d(1, 2, 3).transformedBy(AcGeMatrix3d::planeToWorld({0, 0, -1})), {-1, 2, -3});
}

TEST(GeMatrix, CoordSystemRoundTrip) {
  AcGePoint3d o(1, 2, 3);
  AcGeVector3d x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1);
  AcGeMatrix3d m;
  // The point (2, 3, 4) maps to o + 2x + 3y + 4z = (-2, 4, 7). The axes are a permuted, signed
  // set, so swapped rows and columns would show.
  m.setCoordSystem(o, x, y, z);
  expectPt(AcGePoint3d(2, 3, 4).transformedBy(m), {1 - 3, 2 + 2, 3 + 4});
  AcGePoint3d o2;
  AcGeVector3d x2, y2, z2;
  m.getCoordSystem(o2, x2, y2, z2);
  expectPt(o2, o);
  EXPECT_TRUE(x2.isEqualTo(x) && y2.isEqualTo(y) && z2.isEqualTo(z));
  AcGeMatrix3d world;
  world.setCoordSystem(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  EXPECT_TRUE(world.isIdentity());
}

TEST(GeMatrix, InvertAndProductOrder) {
  AcGeMatrix3d t = AcGeMatrix3d::translation({5, 0, 0});
  AcGeMatrix3d r = AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  // (t * r) p rotates first, then translates.
  expectPt(AcGePoint3d(1, 0, 0).transformedBy(t * r), {5, 1, 0});
  // Translating first gives (6, 0, 0), and the quarter turn then carries it to (0, 6, 0).
  expectPt(AcGePoint3d(1, 0, 0).transformedBy(r * t), {0, 6, 0});
  // Mixes translation, rotation, a scale of 3 and a reflection, so the determinant is -27 and a
  // plain transpose cannot serve as the inverse.
  AcGeMatrix3d c = t * r * AcGeMatrix3d::scaling(3.0, {1, 2, 3}) * AcGeMatrix3d::mirroring({0, 0, 1}, {1, 1, 0});
  AcGeMatrix3d ci = c.inverse();
  EXPECT_TRUE((c * ci).isIdentity());
  EXPECT_TRUE((ci * c).isIdentity());
  AcGePoint3d p(0.3, -7, 2);
  expectPt(p.transformedBy(c).transformedBy(ci), p, 1e-12);
  AcGeMatrix3d inv = c;
  EXPECT_TRUE(inv.invertInPlace());
  EXPECT_TRUE(inv.isEqualTo(ci));
  // A singular matrix is left unchanged.
  AcGeMatrix3d sing = AcGeMatrix3d::scaling(0.0);
  AcGeMatrix3d before = sing;
  EXPECT_TRUE(sing.isSingular());
  EXPECT_FALSE(sing.invertInPlace());
  EXPECT_TRUE(sing.isEqualTo(before));
  AcGeMatrix3d pm = t;
  // r and t do not commute, so multiplying on the wrong side would be noticed. pm is reset to t
  // before the second check because these calls modify it.
  pm.preMultBy(r);
  EXPECT_TRUE(pm.isEqualTo(r * t));
  pm = t;
  pm.postMultBy(r);
  EXPECT_TRUE(pm.isEqualTo(t * r));
}

TEST(GeVector, AngleAndAngleTo) {
  struct C2 {
    AcGeVector2d v;
    double angle;
  };
  // The row with -1e-300 lies a hair below the X axis. Adding 2 * M_PI to its tiny negative angle
  // rounds to exactly 2 * M_PI, which is outside the half-open range [0, 2 * M_PI). Its expected
  // value of 2 * M_PI marks it as a range check, and the comparison below skips it.
  const C2 cases[] = {{{1, 0}, 0.0}, {{0, 1}, M_PI / 2}, {{-1, -1}, 5 * M_PI / 4}, {{1, -1e-300}, 2 * M_PI},
                      {{0, -2}, 3 * M_PI / 2}};
  for (const C2& c : cases) {
    double a = c.v.angle();
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * M_PI);
    if (c.angle < 2 * M_PI) {
      EXPECT_NEAR(a, c.angle, 1e-15);
    }
  }
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo({-1, 1}), 3 * M_PI / 4, 1e-15);
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo({-1, -1}), 3 * M_PI / 4, 1e-15);  // unsigned
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo({-1, 0}), M_PI, 1e-15);
  EXPECT_NEAR(AcGeVector3d(1, 0, 0).angleTo({0, 0, 5}), M_PI / 2, 1e-15);
  // With a reference vector the angle runs counter-clockwise as seen from that vector's tip, over
  // a full turn. Reversing the reference turns 3 * M_PI / 2 into M_PI / 2.
  EXPECT_NEAR(AcGeVector3d(1, 0, 0).angleTo({0, -1, 0}, AcGeVector3d::kZAxis), 3 * M_PI / 2, 1e-15);
  EXPECT_NEAR(AcGeVector3d(1, 0, 0).angleTo({0, -1, 0}, -AcGeVector3d::kZAxis), M_PI / 2, 1e-15);
  // angleTo is unchanged by a rotation applied to both vectors.
  AcGeMatrix3d r = AcGeMatrix3d::rotation(1.1, {1, -2, 0.5});
  AcGeVector3d a(1, 2, 3), b(-2, 0.5, 1);
  EXPECT_NEAR(a.transformedBy(r).angleTo(b.transformedBy(r)), a.angleTo(b), 1e-14);
}

TEST(GeVector, EqualityUsesGlobalTolerance) {
  AcGePoint3d p(1, 2, 3);
  EXPECT_TRUE(p == AcGePoint3d(1 + 0.5e-10, 2, 3));
  EXPECT_TRUE(p != AcGePoint3d(1 + 2e-10, 2, 3));
  EXPECT_TRUE(AcGePoint2d(0, 0) != AcGePoint2d(0, 3e-10));
  {
    // The looser tolerance holds until this object is destroyed at the closing brace, so the
    // comparisons that depend on it must stay inside the block.
    AcGeTolScope loose(1e-4);
    EXPECT_TRUE(p == AcGePoint3d(1 + 5e-5, 2, 3));
    EXPECT_FALSE(p != AcGePoint3d(1, 2, 3 - 9e-5));
  }
  EXPECT_EQ(AcGeContext::gTol.equalPoint(), 1e-10);  // restored
  EXPECT_TRUE(p != AcGePoint3d(1 + 5e-5, 2, 3));
  EXPECT_TRUE(AcGeVector3d(1, 0, 0) == AcGeVector3d(1, 5e-11, 0));
  EXPECT_TRUE(AcGeVector3d(1, 0, 0) != AcGeVector3d(1, 5e-10, 0));
  AcGeTol tight;
  tight.setEqualPoint(1e-14);
  // An explicit tolerance takes precedence over the global one: the same 0.5e-10 offset passed
  // with == above.
  EXPECT_FALSE(p.isEqualTo(AcGePoint3d(1 + 0.5e-10, 2, 3), tight));
}

}  // namespace
