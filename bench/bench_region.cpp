// Region booleans at drawing scale: a loop of 2,000 arcs cut by contours of 50
// and 1,000 vertices (a star crossing it twice per point), exact throughout;
// and by round contours of 50 to 20,000 vertices that cross it some 34 times
// whatever their size, so that a cost per pair of edges (2,000 x n) would show
// as time growing with n while the work that must be done does not.
//
//   bench_region [benchmark flags]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "host/ge/region_boolean.h"

namespace {

// A wavy ring of n arcs: vertices on r = 100 + 3 sin 17 t, each edge bulging
// alternately out and in.
AcGeRegion2d arcRing(int n) {
  AcGeRegionLoop l;
  auto at = [&](int i) {
    double t = 2.0 * M_PI * (i % n) / n, r = 100.0 + 3.0 * std::sin(17.0 * t);
    return AcGePoint2d(r * std::cos(t), r * std::sin(t));
  };
  for (int i = 0; i < n; ++i)
    l.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(at(i), at(i + 1), i % 2 ? -0.2 : 0.2)));
  AcGeRegion2d r;
  r.setFromLoops({l});
  return r;
}

// A star of n points between radii 80 and 120, turned off the ring's symmetry.
AcGeRegion2d star(int n) {
  AcGeRegionLoop l;
  auto at = [&](int i) {
    double t = 2.0 * M_PI * (i % n) / n + 0.0123, r = i % 2 ? 80.0 : 120.0;
    return AcGePoint2d(r * std::cos(t), r * std::sin(t));
  };
  for (int i = 0; i < n; ++i) l.edges.push_back(AcGeRegionEdge::makeLine(at(i), at(i + 1)));
  AcGeRegion2d r;
  r.setFromLoops({l});
  return r;
}

// A circle of radius 100 flattened to n vertices: it crosses the ring about
// where 3 sin 17t changes sign.
AcGeRegion2d roundContour(int n) {
  AcGeRegionLoop l;
  auto at = [&](int i) {
    double t = 2.0 * M_PI * (i % n) / n + 0.0123;
    return AcGePoint2d(100.0 * std::cos(t), 100.0 * std::sin(t));
  };
  for (int i = 0; i < n; ++i) l.edges.push_back(AcGeRegionEdge::makeLine(at(i), at(i + 1)));
  AcGeRegion2d r;
  r.setFromLoops({l});
  return r;
}

void cutBy(benchmark::State& state, const AcGeRegion2d& contour) {
  AcGeRegion2d ring = arcRing(2000);
  AcGeRegion2d out;
  for (auto _ : state) {
    AcGe::regionBoolean(ring, contour, AcGeBoolOp::kIntersect, out);
    benchmark::DoNotOptimize(out);
  }
  int arcs = 0, lines = 0, edges = 0;
  for (const AcGeRegionFace& f : out.faces)
    for (const AcGeRegionEdge& e : f.outer.edges) {
      ++edges;
      arcs += e.kind == AcGeRegionEdge::kArc;
      lines += e.kind == AcGeRegionEdge::kLine;
    }
  state.counters["faces"] = out.numFaces();
  state.counters["edges"] = edges;
  state.counters["arcs"] = arcs;
  state.counters["lines"] = lines;
  state.counters["area"] = out.area();
}

void cut(benchmark::State& state) { cutBy(state, star(static_cast<int>(state.range(0)))); }
BENCHMARK(cut)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void cutFewCrossings(benchmark::State& state) { cutBy(state, roundContour(static_cast<int>(state.range(0)))); }
BENCHMARK(cutFewCrossings)->Arg(50)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Faces from loops: the ring of 2,000 arcs holding k small circles (islands
// on a spiral). Nesting asks, for each island, where it lies against the
// ring: that must not cost the ring's length each time.
void islands(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::vector<AcGeRegionLoop> loops{arcRing(2000).faces.front().outer};
  for (int i = 0; i < k; ++i) {
    double t = 2.4 * i, r = 75.0 * std::sqrt((i + 0.5) / k);
    AcGeRegionLoop c;
    c.edges.push_back(AcGeRegionEdge::makeArc(AcGeCircArc2d(AcGePoint2d(r * std::cos(t), r * std::sin(t)), 0.5, 0.0,
                                                            2.0 * M_PI)));
    loops.push_back(c);
  }
  AcGeRegion2d out;
  for (auto _ : state) {
    out.setFromLoops(loops);
    benchmark::DoNotOptimize(out);
  }
  state.counters["faces"] = out.numFaces();
  state.counters["holes"] = out.numLoops() - out.numFaces();
}
BENCHMARK(islands)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
