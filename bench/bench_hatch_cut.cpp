// Cutting a large hatch: 2,000 arc and line edges (an outer loop of 1,000 and
// 50 islands of 20) cut by contours of 50 and 5,000 vertices through the
// whole trimming engine, timed beside shapely's intersection of the same
// shapes flattened to 0.01 units, in the same run. Ours stays exact (arcs stay
// arcs); the area of each result is printed beside shapely's.
//
//   bench_hatch_cut [repetitions [vertices ...]]
//     (run from anywhere; it finds the script shapely_intersection.py beside
//     its source; the contours' vertex counts are 50 and 5000 unless given)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/curves/dbpolyline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_area.h"
#include "host/db/symtab.h"
#include "host/ed/editor.h"
#include "settings/trim_copy_settings.h"
#include "trim/trim_engine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlatten = 0.01;  // shapely's copies: chords within this of the curves

struct Edge {
  bool arc = false;
  AcGeLineSeg2d line;
  AcGeCircArc2d circ;
};
using Loop = std::vector<Edge>;

// A ring about c: the n vertices of a regular polygon joined by lines and by
// arcs bulging outwards in turn.
Loop ring(const AcGePoint2d& c, double r, int n, bool clockwise) {
  std::vector<AcGePoint2d> v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n * (clockwise ? -1 : 1);
    v.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  Loop loop;
  for (int i = 0; i < n; ++i) {
    Edge e;
    const AcGePoint2d& a = v[static_cast<size_t>(i)];
    const AcGePoint2d& b = v[static_cast<size_t>((i + 1) % n)];
    e.arc = i % 2 == 1;
    if (e.arc) e.circ.set(a, b, clockwise ? -0.3 : 0.3);
    else e.line.set(a, b);
    loop.push_back(e);
  }
  return loop;
}

std::vector<Loop> makeShape() {
  std::vector<Loop> loops{ring({0, 0}, 1000, 1000, false)};
  for (int k = 0; k < 50; ++k) {
    const double a = 2 * kPi * k / 50, r = k % 2 ? 550 : 800;
    loops.push_back(ring({r * std::cos(a), r * std::sin(a)}, 40, 20, true));
  }
  return loops;
}

// A five-petalled flower of n vertices (a flattened curve, as drawn contours
// are) that crosses the outer loop and both rings of islands.
std::vector<AcGePoint2d> flower(int n, const AcGePoint2d& c) {
  std::vector<AcGePoint2d> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, r = 850.0 + 250.0 * std::sin(5 * a);
    out.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  return out;
}

// The ring as the WKT of shapely's copy.
std::string ringWkt(const Loop& loop) {
  std::ostringstream s;
  s.precision(17);
  s << "(";
  bool first = true;
  auto put = [&](const AcGePoint2d& p) {
    s << (first ? "" : ", ") << p.x << " " << p.y;
    first = false;
  };
  for (const Edge& e : loop) {
    if (!e.arc) {
      put(e.line.startPoint());
      continue;
    }
    const double step = 2 * std::acos(1 - kFlatten / e.circ.radius());
    const int n = std::max(1, static_cast<int>(std::ceil(e.circ.includedAngle() / step)));
    for (int i = 0; i < n; ++i) put(e.circ.evalPoint(e.circ.startAng() + e.circ.includedAngle() * i / n));
  }
  put(loop.front().arc ? loop.front().circ.startPoint() : loop.front().line.startPoint());
  s << ")";
  return s.str();
}

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(3, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {50, 5000};
  const std::vector<Loop> shape = makeShape();
  int edges = 0;
  for (const Loop& l : shape) edges += static_cast<int>(l.size());

  auto db = std::make_unique<AcDbDatabase>(true);
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  auto append = [&](AcDbEntity* e) {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ms->appendAcDbEntity(id, e);
    e->close();
    return id;
  };
  auto* hatch = new AcDbHatch();
  hatch->setPatternScale(40.0);
  hatch->setPattern(AcDbHatch::kPreDefined, L"ANSI31");
  for (size_t i = 0; i < shape.size(); ++i) {
    AcGeVoidPointerArray ptrs;
    AcGeIntArray types;
    for (const Edge& e : shape[i]) {
      ptrs.append(e.arc ? static_cast<void*>(const_cast<AcGeCircArc2d*>(&e.circ))
                        : static_cast<void*>(const_cast<AcGeLineSeg2d*>(&e.line)));
      types.append(e.arc ? AcDbHatch::kCirArc : AcDbHatch::kLine);
    }
    hatch->appendLoop(i == 0 ? AcDbHatch::kExternal : AcDbHatch::kDefault, ptrs, types);
  }
  const AcDbObjectId hatchId = append(hatch);

  std::string shapeWkt = "POLYGON (";
  for (size_t i = 0; i < shape.size(); ++i) shapeWkt += (i ? ", " : "") + ringWkt(shape[i]);
  shapeWkt += ")";

  const char* script = VQ_BENCH_DIR "/shapely_intersection.py";
  std::printf("hatch of %d edges (%zu loops), %d repetitions, medians\n", edges, shape.size(), reps);
  std::printf("%-18s %12s %12s %8s %16s %16s %8s\n", "contour", "ours [ms]", "shapely [ms]", "ratio", "our area",
              "shapely area", "arcs");
  for (int n : sizes) {
    const std::vector<AcGePoint2d> pts = flower(n, {150, 80});
    auto* contour = new AcDbPolyline();
    for (int i = 0; i < n; ++i) contour->addVertexAt(static_cast<unsigned>(i), pts[static_cast<size_t>(i)]);
    contour->setClosed(true);
    const AcDbObjectId contourId = append(contour);

    std::vector<double> times;
    double area = 0.0;
    int arcs = 0;
    for (int r = 0; r < reps; ++r) {
      AcDbObjectIdArray work{hatchId};
      const double t0 = seconds();
      trimByContour(contourId, work, TrimCopySettings(), L"*Model_Space", L"en-US");
      times.push_back(seconds() - t0);
      for (const AcDbObjectId& id : work) {
        AcDbObjectPointer<AcDbHatch> h(id, AcDb::kForWrite);
        if (!h) continue;
        h->getArea(area);
        arcs = 0;
        for (int i = 0; i < h->numLoops(); ++i) {
          const AcDbHatch::Loop& l = h->loop(i);
          for (double b : l.bulges) arcs += b != 0.0;
          for (const AcDbHatch::Edge& e : l.edges) arcs += e.type == AcDbHatch::kCirArc;
        }
        h->erase();
      }
    }

    std::ostringstream contourWkt;
    contourWkt.precision(17);
    contourWkt << "POLYGON ((";
    for (int i = 0; i <= n; ++i)
      contourWkt << (i ? ", " : "") << pts[static_cast<size_t>(i % n)].x << " " << pts[static_cast<size_t>(i % n)].y;
    contourWkt << "))";
    const std::string input = "/tmp/vq_bench_hatch_" + std::to_string(n) + ".wkt";
    std::ofstream(input) << shapeWkt << "\n" << contourWkt.str() << "\n";
    const std::string cmd = "/usr/bin/python3 '" + std::string(script) + "' '" + input + "' " + std::to_string(reps);
    std::string reply;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) reply += buf;
      ::pclose(p);
    }
    std::remove(input.c_str());
    double theirs = 0.0, theirArea = 0.0;
    std::sscanf(reply.c_str(), "%lf %lf", &theirs, &theirArea);
    const double ours = median(times);
    std::printf("%-18s %12.2f %12.2f %8.2f %16.6f %16.6f %8d\n", (std::to_string(n) + " vertices").c_str(),
                ours * 1e3, theirs * 1e3, theirs > 0 ? theirs / ours : 0.0, area, theirArea, arcs);
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
