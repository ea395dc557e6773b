// Elliptical arcs: evaluation, length, parameter at length, closest point.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ge/circarc3d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/matrix3d.h"

namespace {

// Perimeter of the ellipse with radii 2 and 1: 8 E(3/4), E the complete elliptic
// integral of the second kind.
constexpr double kPerimeter21 = 9.68844822054767619842850319639;

TEST(GeEllipArc3d, EvaluationFollowsDrawingParameters) {
  AcGeEllipArc3d e({1, 1, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, 0.0, M_PI / 2);
  EXPECT_TRUE(e.minorAxis().isEqualTo({0, 1, 0}));
  EXPECT_TRUE(e.startPoint().isEqualTo({3, 1, 0}));
  EXPECT_TRUE(e.endPoint().isEqualTo({1, 2, 0}));
  // Parameter pi/4 is not the point at 45 degrees.
  EXPECT_TRUE(e.evalPoint(M_PI / 4).isEqualTo({1 + std::sqrt(2.0), 1 + std::sqrt(0.5), 0}));
  // Derivatives against central differences.
  for (double t : {0.1, 1.3, 4.0}) {
    const double h = 1e-5;
    AcGeVector3d fd = (e.evalPoint(t + h) - e.evalPoint(t - h)) / (2 * h);
    EXPECT_NEAR((fd - e.derivative(t)).length(), 0.0, 1e-9);
    AcGeVector3d fd2 = (e.derivative(t + h) - e.derivative(t - h)) / (2 * h);
    EXPECT_NEAR((fd2 - e.secondDerivative(t)).length(), 0.0, 1e-9);
  }
  // Normal -Z flips the minor axis.
  AcGeEllipArc3d f({0, 0, 0}, {0, 0, -1}, {2, 0, 0}, 0.5);
  EXPECT_TRUE(f.evalPoint(M_PI / 2).isEqualTo({0, -1, 0}));
  EXPECT_TRUE(f.isClosed());
  // End parameter below the start wraps forward.
  AcGeEllipArc3d g({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, 3 * M_PI / 2, M_PI / 2);
  EXPECT_NEAR(g.endParam() - g.startParam(), M_PI, 1e-15);
}

TEST(GeEllipArc3d, WholeTurnFromAnyStartStaysWhole) {
  // start + 2 pi rounds to a hair more (the first three) or less (the fourth)
  // than a whole turn for these starts: the arc must stay whole and closed.
  for (double s : {3.7474966174609134, 2.0626068576524252, 3.4918699395281321, 4.1918207216525873, 0.1, 5.9, -4.4}) {
    AcGeEllipArc3d e({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, s, s + 2 * M_PI);
    EXPECT_NEAR(e.endParam() - e.startParam(), 2 * M_PI, 1e-13) << s;
    EXPECT_TRUE(e.isClosed()) << s;
    EXPECT_NEAR(e.length(), kPerimeter21, 1e-10) << s;
    AcGeCircArc3d c({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3.0, s, s + 2 * M_PI);
    EXPECT_NEAR(c.length(), 6 * M_PI, 1e-12) << s;
    EXPECT_TRUE(c.isClosed()) << s;
  }
  // A sweep short of a whole turn by a little more than rounding is kept.
  AcGeEllipArc3d nearly({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, 1.0, 1.0 + 2 * M_PI - 1e-9);
  EXPECT_NEAR(nearly.endParam() - nearly.startParam(), 2 * M_PI - 1e-9, 1e-13);
  EXPECT_FALSE(nearly.isClosed());
}

TEST(GeEllipArc3d, LengthMatchesEllipticIntegral) {
  const AcGeMatrix3d frames[] = {AcGeMatrix3d::kIdentity, AcGeMatrix3d::rotation(0.4, {1, -1, 2}, {5, 5, 5}),
                                 AcGeMatrix3d::scaling(1000.0)};
  for (const AcGeMatrix3d& f : frames) {
    double sc = f.scale();
    AcGeEllipArc3d e(AcGePoint3d(1, 2, 3).transformedBy(f), AcGeVector3d::kZAxis.transformedBy(f),
                     AcGeVector3d(2, 0, 0).transformedBy(f), 0.5);
    EXPECT_NEAR(e.length() / (kPerimeter21 * sc), 1.0, 1e-12);
    // Symmetry: each quarter is a quarter of the whole.
    EXPECT_NEAR(e.length(0.3, 0.3 + M_PI) / (kPerimeter21 * sc), 0.5, 1e-12);
    EXPECT_NEAR(e.length(M_PI / 2, M_PI) / (kPerimeter21 * sc), 0.25, 1e-12);
    EXPECT_NEAR(e.length(1.0, 0.5), -e.length(0.5, 1.0), 1e-15 * sc);
  }
  // A very flat ellipse tends to four times its major radius.
  AcGeEllipArc3d flat({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1e-6);
  EXPECT_NEAR(flat.length(), 4.0, 1e-5);
  AcGeEllipArc3d circle({0, 0, 0}, {0, 0, 1}, {3, 0, 0}, 1.0, 0.2, 1.7);
  EXPECT_NEAR(circle.length(), 3 * 1.5, 1e-13);
}

TEST(GeEllipArc3d, ParamAtLengthInvertsLength) {
  AcGeEllipArc3d e({0, 0, 0}, {0.3, 0.1, 1}, {5, 0, -1.5}, 0.2);
  for (double from : {0.0, 1.0, 5.5})
    for (double s : {0.0, 0.01, 3.0, 11.0, 40.0, -7.0}) {
      double t = e.paramAtLength(from, s);
      EXPECT_NEAR(e.length(from, t), s, 1e-11 * std::max(1.0, std::fabs(s))) << from << " " << s;
    }
}

TEST(GeEllipArc3d, ClosestParamOfAWholeEllipseAcrossItsStart) {
  // Whole ellipses starting away from parameter 0, and points a little before
  // their end (just short of the start point again) and a little after their
  // start: the foot point may lie across the start from the nearest sample.
  const AcGeEllipArc3d ellipses[] = {
      {{-1.3884013575850815, -8.9828770571251937, 0}, {0, 0, 1}, {6.1910989561021266, -0.070292929016954123, 0},
       0.41856194658774187, 6.0977258929838625, 6.0977258929838625 + 2 * M_PI},
      {{0, 0, 0}, {0, 0, 1}, {3, 1, 0}, 0.4, 1.0, 1.0 + 2 * M_PI},
  };
  for (const AcGeEllipArc3d& e : ellipses) {
    ASSERT_TRUE(e.isClosed());
    int misses = 0;
    for (int i = -100; i <= 100; ++i) {
      double t = e.startParam() + i * 1e-3;
      AcGePoint3d p = e.evalPoint(t);
      double c = e.closestParam(p);
      if (c < e.startParam() || c > e.endParam() || e.evalPoint(c).distanceTo(p) > 1e-12) ++misses;
    }
    EXPECT_EQ(misses, 0) << e.startParam();
  }
}

TEST(GeEllipArc3d, ClosestParam) {
  AcGeEllipArc3d e({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, 0.0, M_PI);  // upper half
  struct C {
    AcGePoint3d p;
    double t;
  };
  const C cases[] = {
      {{0, 3, 0}, M_PI / 2},   {{5, 0, 0}, 0.0},   {{-5, 0, 0}, M_PI},
      {{0, -3, 0}, 0.0},  // below: both ends equally far; either end is right
      {{std::sqrt(2.0), std::sqrt(0.5), 7}, M_PI / 4},
  };
  for (const C& c : cases) {
    double t = e.closestParam(c.p);
    if (c.p.y < 0)
      EXPECT_TRUE(t == e.startParam() || t == e.endParam());
    else
      EXPECT_NEAR(t, c.t, 1e-10);
  }
  // Off-curve point: the residual is normal to the curve.
  AcGePoint3d p(1.3, 0.9, 0);
  double t = e.closestParam(p);
  EXPECT_NEAR(e.derivative(t).dotProduct(e.evalPoint(t) - p), 0.0, 1e-12);
  EXPECT_NEAR(e.paramOf(e.evalPoint(2.5)), 2.5, 1e-14);
}

}  // namespace
