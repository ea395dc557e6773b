// The geometry kernel against contours of 16 to 20,000 vertices: the host's
// intersectWith of lines, arcs, bulged polylines, ellipses and splines with a
// closed contour polyline, and the contour's inside test, plain and prepared.
// The contour keeps one shape whatever its vertex count (r = 330 + 30 sin 8a
// around the middle of a 1,000-unit square), so that the time per curve
// shows what the vertex count alone costs. Reported per curve or per point.
//
//   bench_kernel [benchmark flags]
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour/polygon_predicates.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbspline.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCurves = 2000;

std::unique_ptr<AcDbPolyline> contour(int vertices) {
  auto pl = std::make_unique<AcDbPolyline>(static_cast<unsigned>(vertices));
  for (int k = 0; k < vertices; ++k) {
    double a = 2.0 * kPi * k / vertices, r = 330.0 + 30.0 * std::sin(8.0 * a);
    pl->addVertexAt(static_cast<unsigned>(k), AcGePoint2d(500.0 + r * std::cos(a), 500.0 + r * std::sin(a)));
  }
  pl->setClosed(true);
  return pl;
}

enum Kind { kLine, kArc, kPolyline, kEllipse, kSpline };
const char* kKindNames[] = {"line", "arc", "bulged polyline", "ellipse", "spline"};

// Curves of about 50 units anywhere in the square: some inside, some outside,
// about one in five across the contour.
std::vector<std::unique_ptr<AcDbCurve>> curves(Kind kind) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::unique_ptr<AcDbCurve>> out;
  for (int i = 0; i < kCurves; ++i) {
    AcGePoint3d c(1000.0 * u(rng), 1000.0 * u(rng), 0.0);
    double a = 2.0 * kPi * u(rng);
    AcGeVector3d d(std::cos(a), std::sin(a), 0.0);
    switch (kind) {
      case kLine: out.emplace_back(new AcDbLine(c, c + d * (50.0 * u(rng)))); break;
      case kArc: out.emplace_back(new AcDbArc(c, 5.0 + 45.0 * u(rng), a, a + 0.3 + 2.5 * u(rng))); break;
      case kPolyline: {
        auto* pl = new AcDbPolyline(6);
        for (unsigned k = 0; k < 6; ++k)
          pl->addVertexAt(k, AcGePoint2d(c.x + 10.0 * k * d.x + 4.0 * u(rng), c.y + 10.0 * k * d.y + 4.0 * u(rng)),
                          k % 2 ? 0.4 : -0.25);
        out.emplace_back(pl);
        break;
      }
      case kEllipse:
        out.emplace_back(new AcDbEllipse(c, AcGeVector3d::kZAxis, d * (10.0 + 30.0 * u(rng)), 0.3 + 0.6 * u(rng)));
        break;
      case kSpline: {
        AcGePoint3dArray ctrl;
        for (int k = 0; k < 6; ++k)
          ctrl.append(AcGePoint3d(c.x + 8.0 * k * d.x + 6.0 * u(rng), c.y + 8.0 * k * d.y + 6.0 * u(rng), 0.0));
        out.emplace_back(new AcDbSpline(3, false, false, false, ctrl, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {}));
        break;
      }
    }
  }
  return out;
}

void BM_IntersectWithContour(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const auto pl = contour(static_cast<int>(state.range(1)));
  const auto set = curves(kind);
  int64_t points = 0;
  {
    // The contour's index is built on its first use and kept, as in a run,
    // where one contour meets every object: it is not part of a curve's cost.
    AcGePoint3dArray found;
    set.front()->intersectWith(pl.get(), AcDb::kOnBothOperands, found);
  }
  for (auto _ : state) {
    for (const auto& c : set) {
      AcGePoint3dArray found;
      c->intersectWith(pl.get(), AcDb::kOnBothOperands, found);
      points += found.length();
    }
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
  state.SetLabel(kKindNames[kind]);
  state.counters["per_curve"] =
      benchmark::Counter(kCurves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(points);
}
BENCHMARK(BM_IntersectWithContour)
    ->ArgsProduct({{kLine, kArc, kPolyline, kEllipse, kSpline}, {16, 256, 4096, 20000}})
    ->Unit(benchmark::kMicrosecond);

std::vector<AcGePoint3d> points() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(100.0, 900.0);
  std::vector<AcGePoint3d> out;
  for (int i = 0; i < 4096; ++i) out.emplace_back(u(rng), u(rng), 0.0);
  return out;
}

ContourPolygon polygonOf(const AcDbPolyline& pl) {
  ContourPolygon poly;
  pl.getStretchPoints(poly);
  return poly;
}

// The contour's inside test for points spread over the square: the plain
// loop over the edges, or the index prepared once.
template <bool kPrepared>
void BM_InsideTest(benchmark::State& state) {
  const ContourPolygon poly = polygonOf(*contour(static_cast<int>(state.range(0))));
  const ContourIndex index = kPrepared ? ContourIndex(poly) : ContourIndex();
  const auto pts = points();
  int inside = 0;
  for (auto _ : state)
    for (const AcGePoint3d& p : pts) inside += kPrepared ? isPointInContour(p, index) : isPointInContour(p, poly);
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(pts.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(inside);
}
BENCHMARK(BM_InsideTest<false>)->Name("BM_InsideTestPlain")->Arg(16)->Arg(256)->Arg(4096)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsideTest<true>)->Name("BM_InsideTestPrepared")->Arg(16)->Arg(256)->Arg(4096)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
