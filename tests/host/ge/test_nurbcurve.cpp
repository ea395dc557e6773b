// NURBS curves: evaluation, derivatives, length, the nearest point, knot
// insertion, splitting and interpolation through fit points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "host/ge/box_index.h"
#include "host/ge/matrix3d.h"
#include "host/ge/nurbcurve3d.h"
#include "host/ge/quadrature.h"

namespace {

const double kR2 = std::sqrt(0.5);

AcGeNurbCurve3d quadBezier() {
  return AcGeNurbCurve3d(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
}
AcGeNurbCurve3d quarterCircle() {
  return AcGeNurbCurve3d(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, kR2, 1});
}
// A rational cubic with interior knots (one double), for shape-preservation checks.
AcGeNurbCurve3d wavy() {
  return AcGeNurbCurve3d(3, {0, 0, 0, 0, 1, 2, 2, 3.5, 3.5, 3.5, 3.5},
                         {{0, 0, 0}, {1, 3, 1}, {3, -1, 0}, {4, 2, -2}, {6, 0, 1}, {7, 4, 0}, {9, 1, 2}},
                         {1, 2, 0.5, 1, 3, 1, 1});
}

void expectPt(const AcGePoint3d& a, const AcGePoint3d& b, double eps = 1e-13) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(GeNurbCurve3d, RejectsBadData) {
  AcGeNurbCurve3d c;
  EXPECT_FALSE(c.set(2, {0, 0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));        // knot count
  EXPECT_FALSE(c.set(2, {0, 0, 1, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));     // decreasing
  EXPECT_FALSE(c.set(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1, 0, 1}));  // weight
  EXPECT_FALSE(c.set(0, {0, 1}, {{0, 0, 0}}));
  EXPECT_FALSE(c.isValid());
}

TEST(GeNurbCurve3d, QuadraticBezierByHand) {
  AcGeNurbCurve3d c = quadBezier();
  EXPECT_EQ(c.startParam(), 0.0);
  EXPECT_EQ(c.endParam(), 1.0);
  struct C {
    double t;
    AcGePoint3d p;
    AcGeVector3d d1;
  };
  // C(t) = (2t, 4t(1-t)), C' = (2, 4 - 8t), C'' = (0, -8).
  const C cases[] = {{0.0, {0, 0, 0}, {2, 4, 0}}, {0.25, {0.5, 0.75, 0}, {2, 2, 0}},
                     {0.5, {1, 1, 0}, {2, 0, 0}}, {1.0, {2, 0, 0}, {2, -4, 0}}};
  for (const C& k : cases) {
    expectPt(c.evalPoint(k.t), k.p);
    EXPECT_TRUE(c.firstDerivative(k.t).isEqualTo(k.d1));
    EXPECT_TRUE(c.secondDerivative(k.t).isEqualTo({0, -8, 0}));
  }
  // Length: integral of sqrt(4 + (4 - 8t)^2) over [0, 1] = sqrt(5) + asinh(2) / 2.
  EXPECT_NEAR(c.length(), std::sqrt(5.0) + std::asinh(2.0) / 2, 1e-13);
}

TEST(GeNurbCurve3d, RationalQuarterCircleIsExact) {
  AcGeNurbCurve3d c = quarterCircle();
  for (int i = 0; i <= 20; ++i) {
    double t = i / 20.0;
    AcGePoint3d p = c.evalPoint(t);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-15) << t;
    // Tangent perpendicular to the radius.
    EXPECT_NEAR(c.firstDerivative(t).dotProduct(p.asVector()), 0.0, 1e-14);
    // Curvature 1: |C' x C''| / |C'|^3.
    AcGeVector3d d1 = c.firstDerivative(t), d2 = c.secondDerivative(t);
    EXPECT_NEAR(d1.crossProduct(d2).length() / std::pow(d1.length(), 3), 1.0, 1e-12);
  }
  expectPt(c.evalPoint(0.5), {kR2, kR2, 0}, 1e-15);
  EXPECT_NEAR(c.length(), M_PI / 2, 1e-13);
  // Half the length lies at the symmetric parameter.
  EXPECT_NEAR(c.paramAtLength(0.0, M_PI / 4), 0.5, 1e-12);
  EXPECT_NEAR(c.paramOf({3, 3, 0}), 0.5, 1e-12);
  EXPECT_NEAR(c.paramOf({2, 0, 5}), 0.0, 1e-15);
}

TEST(GeNurbCurve3d, UnclampedUniformCubic) {
  // Uniform cubic: the curve ends at (P0 + 4 P1 + P2) / 6 and (P1 + 4 P2 + P3) / 6.
  AcGeNurbCurve3d c(3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}});
  EXPECT_EQ(c.startParam(), 3.0);
  EXPECT_EQ(c.endParam(), 4.0);
  expectPt(c.startPoint(), {7.0 / 6, 10.0 / 6, 0});
  expectPt(c.endPoint(), {17.0 / 6, 10.0 / 6, 0});
  // Midpoint: (P0 + 23 P1 + 23 P2 + P3) / 48.
  expectPt(c.evalPoint(3.5), {(0 + 23 + 69 + 4) / 48.0, (46 + 46) / 48.0, 0});
  // Start derivative (P2 - P0) / 2.
  EXPECT_TRUE(c.firstDerivative(3.0).isEqualTo({1.5, 1, 0}));
  // Bezier extraction of an unclamped curve reproduces it.
  AcArray<AcGeNurbCurve3d> bz = c.bezierPieces();
  ASSERT_EQ(bz.length(), 1);
  for (double t : {3.0, 3.3, 3.9, 4.0}) expectPt(bz[0].evalPoint(t), c.evalPoint(t));
}

TEST(GeNurbCurve3d, DerivativesMatchDifferences) {
  AcGeNurbCurve3d c = wavy();
  for (double t : {0.1, 0.7, 1.5, 2.6, 3.3}) {
    const double h = 1e-6;
    AcGeVector3d fd = (c.evalPoint(t + h) - c.evalPoint(t - h)) / (2 * h);
    EXPECT_NEAR((fd - c.firstDerivative(t)).length() / c.firstDerivative(t).length(), 0.0, 1e-8) << t;
    AcGeVector3d fd2 = (c.firstDerivative(t + h) - c.firstDerivative(t - h)) / (2 * h);
    EXPECT_NEAR((fd2 - c.secondDerivative(t)).length() / (1 + c.secondDerivative(t).length()), 0.0, 1e-6) << t;
  }
}

TEST(GeNurbCurve3d, KnotInsertionKeepsTheCurve) {
  AcGeNurbCurve3d c = wavy();
  AcGeNurbCurve3d r = c;
  EXPECT_EQ(r.insertKnot(0.5), 1);
  EXPECT_EQ(r.insertKnot(2.0, 5), 3);  // capped at the degree
  EXPECT_EQ(r.insertKnot(3.1, 2), 2);
  EXPECT_EQ(r.numControlPoints(), c.numControlPoints() + 1 + 1 + 2);
  EXPECT_EQ(r.numKnots(), r.numControlPoints() + r.degree() + 1);
  for (int i = 0; i <= 70; ++i) {
    double t = 3.5 * i / 70;
    expectPt(r.evalPoint(t), c.evalPoint(t), 1e-12);
    EXPECT_NEAR((r.firstDerivative(t) - c.firstDerivative(t)).length(), 0.0, 1e-10);
  }
}

TEST(GeNurbCurve3d, HardSplitGivesExactPieces) {
  AcGeNurbCurve3d c = wavy();
  for (double ts : {0.4, 1.0, 2.0, 3.49}) {
    AcGeNurbCurve3d a, b;
    ASSERT_TRUE(c.hardSplit(ts, a, b)) << ts;
    EXPECT_EQ(a.endParam(), ts);
    EXPECT_EQ(b.startParam(), ts);
    expectPt(a.endPoint(), c.evalPoint(ts), 1e-12);
    expectPt(b.startPoint(), c.evalPoint(ts), 1e-12);
    for (int i = 0; i <= 20; ++i) {
      double ta = ts * i / 20, tb = ts + (3.5 - ts) * i / 20;
      expectPt(a.evalPoint(ta), c.evalPoint(ta), 1e-12);
      expectPt(b.evalPoint(tb), c.evalPoint(tb), 1e-12);
    }
    EXPECT_NEAR(a.length() + b.length(), c.length(), 1e-11 * c.length());
  }
  AcGeNurbCurve3d a, b;
  EXPECT_FALSE(c.hardSplit(0.0, a, b));
  EXPECT_FALSE(c.hardSplit(3.5, a, b));
  AcArray<AcGeNurbCurve3d> pieces = c.splitAt({2.5, 0.5, 9.0, 0.5});
  ASSERT_EQ(pieces.length(), 3);
  expectPt(pieces[0].startPoint(), c.startPoint(), 1e-12);
  expectPt(pieces[1].startPoint(), c.evalPoint(0.5), 1e-12);
  expectPt(pieces[2].startPoint(), c.evalPoint(2.5), 1e-12);
  expectPt(pieces[2].endPoint(), c.endPoint(), 1e-12);
  // Splitting the rational circle keeps it on the circle.
  AcGeNurbCurve3d q1, q2;
  ASSERT_TRUE(quarterCircle().hardSplit(0.3, q1, q2));
  for (double t : {0.0, 0.1, 0.2, 0.3}) EXPECT_NEAR(q1.evalPoint(t).asVector().length(), 1.0, 1e-15);
  EXPECT_NEAR(q1.length() + q2.length(), M_PI / 2, 1e-13);
}

TEST(GeNurbCurve3d, LengthAndParamAtLength) {
  AcGeNurbCurve3d c = wavy();
  // Against a fine polyline (converges from below, error ~ 1/n^2).
  double poly = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) poly += c.evalPoint(3.5 * i / n).distanceTo(c.evalPoint(3.5 * (i + 1) / n));
  double len = c.length();
  EXPECT_GT(len, poly);
  EXPECT_NEAR(len, poly, 1e-6 * len);
  EXPECT_NEAR(c.length(0.3, 1.7) + c.length(1.7, 3.2), c.length(0.3, 3.2), 1e-12 * len);
  const double rest = c.length(0.25, c.endParam());
  for (double s : {0.0, 0.5, 3.0, rest * 0.999}) {
    double t = c.paramAtLength(0.25, s);
    EXPECT_NEAR(c.length(0.25, t), s, 1e-11 * len);
  }
  EXPECT_EQ(c.paramAtLength(0.25, 2 * len), c.endParam());
  // Similar transforms scale the length.
  AcGeMatrix3d m = AcGeMatrix3d::rotation(0.5, {1, 2, 3}) * AcGeMatrix3d::scaling(4.0);
  AcGePoint3dArray pts;
  for (const AcGePoint3d& p : c.controlPoints()) pts.append(p.transformedBy(m));
  AcGeNurbCurve3d cm(c.degree(), c.knots(), pts, c.weights());
  EXPECT_NEAR(cm.length(), 4 * len, 1e-11 * len);
}

TEST(GeNurbCurve3d, ClosestParameter) {
  AcGeNurbCurve3d c = wavy();
  for (double t : {0.0, 0.37, 1.0, 2.2, 3.5}) EXPECT_NEAR(c.paramOf(c.evalPoint(t)), t, 1e-9) << t;
  AcGePoint3d p(4, 5, 1);
  double t = c.paramOf(p);
  if (t > c.startParam() && t < c.endParam()) {
    EXPECT_NEAR(c.firstDerivative(t).normal().dotProduct(c.evalPoint(t) - p), 0.0, 1e-10);
  }
  for (int i = 0; i <= 200; ++i)  // no sampled point is nearer
    EXPECT_GE(c.evalPoint(3.5 * i / 200).distanceTo(p), c.evalPoint(t).distanceTo(p) - 1e-12);
}

TEST(GeNurbCurve3d, ClosestParameterWhereTheCurvePassesNearItself) {
  // A rational cubic whose stretches pass close by each other, and a cubic
  // through three points that turns back on itself in a tight hairpin: the
  // sample nearest to a point of one stretch may lie on another, and the foot
  // point must still be found on the right one.
  AcGeNurbCurve3d crossing(3,
                           {0, 0, 0, 0, 3.0297260054712774, 8.7295670546204409, 9.1881914177541972,
                            11.309786887202728, 14.845145509708022, 14.845145509708022, 14.845145509708022,
                            14.845145509708022},
                           {{4.8843481156487769, -0.52635280684885632, 0},
                            {4.2244245189345566, -10.112032506185777, 0},
                            {2.1404050678184845, 0.75107446278760737, 0},
                            {2.0394680134378014, -5.7774536279837259, 0},
                            {3.034359564579745, -6.4027516455025717, 0},
                            {10.931187793346044, -4.6591220380040292, 0},
                            {0.42736278896623858, 0.75007208187889862, 0},
                            {3.1677932758179708, -8.5212856509752939, 0}},
                           {1.6099786420725699, 1.4979942760460725, 2.6199702637751425, 1.2715218521951037,
                            2.294861751776895, 1.1326740893645693, 1.9345301338444076, 2.6118583228653574});
  AcGeNurbCurve3d hairpin;
  ASSERT_TRUE(hairpin.setFitData({{-2.641453938661078, 3.8604456355535319, 0},
                                  {-10.532796708764561, 4.4672797878777217, 0},
                                  {-5.4682066814855794, 4.777393701565563, 0}}));
  for (const AcGeNurbCurve3d& c : {crossing, hairpin}) {
    int misses = 0;
    double firstMiss = -1.0;
    for (int i = 0; i <= 300; ++i) {
      double t = c.startParam() + (c.endParam() - c.startParam()) * i / 300;
      AcGePoint3d p = c.evalPoint(t);
      if (c.closestPointTo(p).distanceTo(p) > 1e-9 && misses++ == 0) firstMiss = t;
    }
    EXPECT_EQ(misses, 0) << "first at t = " << firstMiss;
  }
  AcGePoint3d p = crossing.evalPoint(13.919994230923765);
  EXPECT_NEAR(crossing.paramOf(p), 13.919994230923765, 1e-9);
  // Off the curve the answer is the nearest of all foot points.
  AcGePoint3d q(-10.4, 4.43, 0);
  double t = hairpin.paramOf(q);
  for (int i = 0; i <= 1000; ++i) {
    double s = hairpin.startParam() + (hairpin.endParam() - hairpin.startParam()) * i / 1000;
    ASSERT_GE(hairpin.evalPoint(s).distanceTo(q), hairpin.evalPoint(t).distanceTo(q) - 1e-12) << s;
  }
}

TEST(GeNurbCurve3d, PeriodicWrapsParameters) {
  // Uniform periodic cubic through a square's control polygon (first 3 repeated).
  AcGePoint3dArray pts = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
  AcGeNurbCurve3d c(3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, pts, {}, true);
  EXPECT_TRUE(c.isPeriodic());
  EXPECT_TRUE(c.isClosed());
  EXPECT_EQ(c.endParam() - c.startParam(), 4.0);
  expectPt(c.evalPoint(c.startParam() + 0.3 + 4.0), c.evalPoint(c.startParam() + 0.3));
  expectPt(c.evalPoint(c.startParam() - 0.3), c.evalPoint(c.endParam() - 0.3));
  EXPECT_TRUE(c.firstDerivative(c.startParam()).isEqualTo(c.firstDerivative(c.endParam())));
}

TEST(GeNurbCurve3d, InterpolatesFitPoints) {
  AcGePoint3dArray fit = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {6, 1, 1}, {7, -2, 0}, {7, -2, 0}, {9, 0, 0}};
  struct C {
    AcGeVector3d t0, t1;
  };
  const C cases[] = {{{}, {}}, {{1, 0, 0}, {}}, {{}, {0, 1, 0}}, {{0, 5, 0}, {1, 1, 0}}};
  for (const C& k : cases) {
    AcGeNurbCurve3d c;
    ASSERT_TRUE(c.setFitData(fit, k.t0, k.t1));
    EXPECT_EQ(c.degree(), 3);
    // Chord-length parameters: fit point i at the cumulative chord length.
    double u = 0.0;
    for (int i = 0; i < fit.length(); ++i) {
      if (i > 0) u += fit[i].distanceTo(fit[i - 1]);
      expectPt(c.evalPoint(u), fit[i], 1e-12);
    }
    EXPECT_NEAR(c.endParam(), u, 1e-12);
    if (!k.t0.isZeroLength()) {
      EXPECT_TRUE(c.firstDerivative(c.startParam()).normal().isEqualTo(k.t0.normal()));
    }
    if (!k.t1.isZeroLength()) {
      EXPECT_TRUE(c.firstDerivative(c.endParam()).normal().isEqualTo(k.t1.normal()));
    }
  }
  // Interpolating points of a cubic reproduces it only approximately, but
  // points on a straight line give the line.
  AcGeNurbCurve3d line;
  ASSERT_TRUE(line.setFitData({{0, 0, 0}, {1, 1, 0}, {3, 3, 0}, {4, 4, 0}}));
  for (double t = 0; t <= line.endParam(); t += 0.1) EXPECT_NEAR(line.evalPoint(t).x - line.evalPoint(t).y, 0.0, 1e-12);
  AcGeNurbCurve3d two;
  ASSERT_TRUE(two.setFitData({{0, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(two.degree(), 1);
  expectPt(two.evalPoint(0.5), {0.5, 0, 0});
  EXPECT_FALSE(two.setFitData({{1, 1, 1}, {1, 1, 1}}));
}

}  // namespace

// ---- lengths that cannot converge -------------------------------------------------

// An integrand that is infinite, or singular, costs a bounded number of
// evaluations: the quadrature stops refining rather than halving each piece
// down to the double resolution (2^50 pieces).
TEST(Quadrature, NonConvergingIntegrandsCostBoundedWork) {
  struct Case {
    const char* name;
    std::function<double(double)> f;
  };
  const Case cases[] = {
      {"infinite", [](double) { return std::numeric_limits<double>::infinity(); }},
      {"not a number", [](double t) { return t > 0.3 ? std::nan("") : 1.0; }},
      {"singular", [](double t) { return 1.0 / std::sqrt(std::fabs(t - 0.3)); }},
      {"oscillating", [](double t) { return std::sin(1e9 * t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long calls = 0;
    AcGe::integrate([&](double t) { ++calls; return c.f(t); }, 0.0, 1.0);
    EXPECT_LE(calls, 15L * (AcGe::kMaxQuadratureIntervals + 1));
  }
  // A smooth integrand is still integrated to full accuracy.
  EXPECT_NEAR(AcGe::integrate([](double t) { return std::exp(t); }, 0.0, 1.0), std::exp(1.0) - 1.0, 1e-14);
}

// A control point near the end of the double range (a damaged file): the
// length is not finite, and asking for it returns.
TEST(NurbCurve, LengthWithAnOverflowingControlPointReturns) {
  AcGeNurbCurve3d c(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1e160, 1e160, 0}, {2, -1, 0}, {3, 0, 0}});
  ASSERT_TRUE(c.isValid());
  double len = c.length(c.startParam(), c.endParam());
  EXPECT_FALSE(std::isfinite(len) && len < 1e150);
  double t = c.paramAtLength(c.startParam(), 1.0);
  EXPECT_GE(t, c.startParam());
  EXPECT_LE(t, c.endParam());
}

namespace {

// The nearest-point search over every sample of every span (8 (degree + 1)
// per span, Newton from each sampled local minimum, then Bezier halving when
// the point is off the curve), as plain as it can be written: the search
// that leaves out the samples far from the point must give the same
// parameter to the last bit. The Newton step itself is the curve's own: what
// is compared is which samples the search works out.
double paramOfEverySample(const AcGeNurbCurve3d& c, const AcGePoint3d& p) {
  auto foot = [&](double t, double lo, double hi) { return c.footFrom(p, t, lo, hi); };
  double best = c.startParam(), bestD = p.distanceTo(c.startPoint());
  auto consider = [&](double t) {
    double d = p.distanceTo(c.evalPoint(t));
    if (d < bestD) {
      bestD = d;
      best = t;
    }
  };
  AcGeDoubleArray br = c.spanBreaks();
  const int perSpan = 8 * (c.degree() + 1);
  std::vector<double> ts{c.startParam()}, ds{bestD};
  for (int s = 0; s + 1 < br.length(); ++s) {
    double h = (br[s + 1] - br[s]) / perSpan;
    for (int i = 1; i <= perSpan; ++i) {
      ts.push_back(i == perSpan ? br[s + 1] : br[s] + h * i);
      ds.push_back(p.distanceTo(c.evalPoint(ts.back())));
    }
  }
  const int n = static_cast<int>(ts.size());
  for (int j = 0; j < n; ++j) {
    consider(ts[j]);
    if ((j > 0 && ds[j] > ds[j - 1]) || (j + 1 < n && ds[j] > ds[j + 1])) continue;
    consider(foot(ts[j], ts[std::max(j - 1, 0)], ts[std::min(j + 1, n - 1)]));
  }
  if (bestD <= 1e-14 * (1.0 + p.asVector().length())) return best;
  struct Part {
    std::vector<double> h;  // x w, y w, z w, w per control point
    double a, b;
    int depth;
  };
  auto boxDistance = [&](const std::vector<double>& h) {
    double sum = 0.0;
    const double pc[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (size_t i = 0; i < h.size(); i += 4) {
        lo = std::min(lo, h[i + a] / h[i + 3]);
        hi = std::max(hi, h[i + a] / h[i + 3]);
      }
      double d = std::max({0.0, lo - pc[a], pc[a] - hi});
      sum += d * d;
    }
    return std::sqrt(sum);
  };
  std::vector<Part> stack;
  for (const AcGeNurbCurve3d& b : c.bezierPieces()) {
    Part z{{}, b.startParam(), b.endParam(), 0};
    for (int i = 0; i < b.numControlPoints(); ++i) {
      const double w = b.weightAt(i);
      const AcGePoint3d& q = b.controlPoints()[i];
      z.h.insert(z.h.end(), {q.x * w, q.y * w, q.z * w, w});
    }
    stack.push_back(std::move(z));
  }
  while (!stack.empty()) {
    Part z = std::move(stack.back());
    stack.pop_back();
    if (boxDistance(z.h) >= bestD) continue;
    if (z.depth >= 10) {
      consider(foot(0.5 * (z.a + z.b), z.a, z.b));
      continue;
    }
    const double mid = 0.5 * (z.a + z.b);
    Part left{{}, z.a, mid, z.depth + 1}, right{{}, mid, z.b, z.depth + 1};
    // de Casteljau halving.
    const size_t m = z.h.size() / 4;
    std::vector<double> t = z.h;
    left.h.assign(z.h.size(), 0.0);
    right.h.assign(z.h.size(), 0.0);
    for (int a = 0; a < 4; ++a) {
      left.h[a] = t[a];
      right.h[4 * (m - 1) + a] = t[4 * (m - 1) + a];
    }
    for (size_t r = 1; r < m; ++r) {
      for (size_t i = 0; i + r < m; ++i)
        for (int a = 0; a < 4; ++a) t[4 * i + a] = 0.5 * (t[4 * i + a] + t[4 * (i + 1) + a]);
      for (int a = 0; a < 4; ++a) {
        left.h[4 * r + a] = t[a];
        right.h[4 * (m - 1 - r) + a] = t[4 * (m - 1 - r) + a];
      }
    }
    stack.push_back(std::move(right));
    stack.push_back(std::move(left));
  }
  return best;
}

// A zigzag of many spans that comes back across itself: cubic, clamped.
AcGeNurbCurve3d longZigzag(int spans, double offset, double knotOffset, double knotStep) {
  AcGePoint3dArray pts;
  for (int i = 0; i < spans + 3; ++i)
    pts.append(AcGePoint3d(offset + 3.0 * std::sin(0.9 * i) + 0.4 * i, offset + 5.0 * std::cos(1.3 * i), 0.1 * (i % 3)));
  AcGeDoubleArray knots;
  for (int i = 0; i < 4; ++i) knots.append(knotOffset);
  for (int i = 1; i < spans; ++i) knots.append(knotOffset + knotStep * i);
  for (int i = 0; i < 4; ++i) knots.append(knotOffset + knotStep * spans);
  return AcGeNurbCurve3d(3, knots, pts);
}

}  // namespace

TEST(GeNurbCurve3d, ClosestParameterLeavesOutOnlySamplesThatCannotWin) {
  // A closed periodic square, a degree-17 Bezier (evaluated off the stack),
  // a line-like degree 1, a rational curve whose weights spread by 1e4, long
  // zigzags crossing themselves (one far from the origin on knots far from
  // zero, where sample parameters round), and the curves above that pass
  // near themselves.
  AcGeNurbCurve3d square(3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {}, true);
  AcGePoint3dArray high;
  AcGeDoubleArray highKnots;
  for (int i = 0; i < 18; ++i) high.append(AcGePoint3d(i, 4.0 * std::sin(1.7 * i), 0));
  for (int i = 0; i < 36; ++i) highKnots.append(i < 18 ? 0.0 : 2.0);
  AcGeNurbCurve3d degree17(17, highKnots, high);
  AcGeNurbCurve3d polygon(1, {0, 0, 1, 2, 3, 3}, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 0.5, 0}});
  AcGeNurbCurve3d heavy(2, {0, 0, 0, 1, 2, 3, 3, 3}, {{0, 0, 0}, {2, 3, 0}, {4, -1, 0}, {6, 3, 0}, {8, 0, 0}},
                        {1, 1e4, 1, 0.5, 2});
  AcGeNurbCurve3d hairpin;
  ASSERT_TRUE(hairpin.setFitData({{-2.641453938661078, 3.8604456355535319, 0},
                                  {-10.532796708764561, 4.4672797878777217, 0},
                                  {-5.4682066814855794, 4.777393701565563, 0}}));
  const AcGeNurbCurve3d curves[] = {wavy(),
                                    quarterCircle(),
                                    square,
                                    degree17,
                                    polygon,
                                    heavy,
                                    hairpin,
                                    longZigzag(60, 0.0, 0.0, 1.0),
                                    longZigzag(40, 1e6, 1e7, 0.01)};
  for (size_t ci = 0; ci < std::size(curves); ++ci) {
    const AcGeNurbCurve3d& c = curves[ci];
    const double t0 = c.startParam(), t1 = c.endParam();
    // Points on the curve at every knot, at sample and block ends, between
    // them and at random; points off it, near and far (the centre of the
    // quarter circle is as far from every point of it).
    std::vector<AcGePoint3d> points;
    for (double k : c.spanBreaks()) points.push_back(c.evalPoint(k));
    const AcGeDoubleArray br = c.spanBreaks();
    const int perSpan = 8 * (c.degree() + 1);
    for (int s = 0; s + 1 < br.length(); s += std::max(1, (br.length() - 1) / 6))
      for (int i : {1, c.degree(), c.degree() + 1, c.degree() + 2, 4 * (c.degree() + 1), perSpan - 1})
        points.push_back(c.evalPoint(br[s] + (br[s + 1] - br[s]) / perSpan * i));
    uint64_t seed = 12345 + ci;
    auto unit = [&] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(seed >> 11) * 0x1p-53;
    };
    AcGeBox2d box;
    for (const AcGePoint3d& q : c.controlPoints()) box.add(q.x, q.y);
    const double size = std::max(box.xmax - box.xmin, box.ymax - box.ymin);
    for (int i = 0; i < 40; ++i) {
      AcGePoint3d q = c.evalPoint(t0 + (t1 - t0) * unit());
      points.push_back(q);
      points.push_back(q + AcGeVector3d(unit() - 0.5, unit() - 0.5, 0.0) * (1e-9 * size));
      points.push_back(q + AcGeVector3d(unit() - 0.5, unit() - 0.5, unit() - 0.5) * (0.3 * size));
    }
    points.push_back(AcGePoint3d(0, 0, 0));
    points.push_back(AcGePoint3d(box.xmin - 3.0 * size, box.ymax + 2.0 * size, 1.0));
    for (const AcGePoint3d& q : points) {
      const double want = paramOfEverySample(c, q), got = c.paramOf(q);
      ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0)
          << "curve " << ci << " point (" << q.x << "," << q.y << "," << q.z << "): " << got << " for " << want;
    }
  }
}
