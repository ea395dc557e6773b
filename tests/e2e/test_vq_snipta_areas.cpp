// vq_snipta on hatches and 2D solids: the transcript of the run and the
// written drawing's new hatches, loop by loop, with their pattern, angle,
// scale, colour, layer and background; the refused hatch's message in both
// languages; 2D solids crossed turned into solid-filled hatches directly below
// their sources; nothing made on the way left in the drawing; the drawing
// opened by ezdxf without an audit error. Regions read from a file's modeler
// data: the crossed one's copy intersected with the contour, the one inside
// copied whole, both read back from the written file by the host and by ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_kit.h"
#include "host/db/database.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_region.h"

using namespace e2ekit;

namespace {

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// One family of a predefined pattern as the file stores it: its angle in
// degrees, through the origin, the next line `spacing` across.
std::string patternLine(double degrees, double spacing) {
  const double a = degrees * M_PI / 180.0;
  return "53\n" + num(degrees) + "\n43\n0.0\n44\n0.0\n45\n" + num(-spacing * std::sin(a)) + "\n46\n" +
         num(spacing * std::cos(a)) + "\n79\n0\n";
}

// A hatch of polyline loops (x, y pairs), the first one outermost.
std::string hatch(const std::string& handle, const std::string& pattern, const std::vector<std::vector<double>>& loops,
                  const std::string& pattern52to78 = "", const std::string& entityExtra = "8\n0\n",
                  const std::string& flags = "71\n0\n", const std::string& xdata = "") {
  std::string s = "0\nHATCH\n5\n" + handle + "\n100\nAcDbEntity\n" + entityExtra +
                  "100\nAcDbHatch\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n2\n" + pattern + "\n70\n" +
                  (pattern == "SOLID" ? "1" : "0") + "\n" + flags + "91\n" + std::to_string(loops.size()) + "\n";
  for (size_t i = 0; i < loops.size(); ++i) {
    s += "92\n" + std::string(i == 0 ? "3" : "2") + "\n72\n0\n73\n1\n93\n" + std::to_string(loops[i].size() / 2) + "\n";
    for (size_t k = 0; k + 1 < loops[i].size(); k += 2) s += "10\n" + num(loops[i][k]) + "\n20\n" + num(loops[i][k + 1]) + "\n";
    s += "97\n0\n";
  }
  return s + "75\n0\n76\n1\n" + pattern52to78 + "98\n0\n" + xdata;
}

std::string solid(const std::string& handle, std::vector<double> xy) {
  std::string s = "0\nSOLID\n5\n" + handle + "\n8\nHATCHING\n62\n5\n";
  for (int i = 0; i < 4; ++i)
    s += "1" + std::to_string(i) + "\n" + num(xy[2 * i]) + "\n2" + std::to_string(i) + "\n" + num(xy[2 * i + 1]) +
         "\n3" + std::to_string(i) + "\n0.0\n";
  return s;
}

// The square contour C0 (0,0)-(10,10) and:
//   B1 ANSI31 at 30 degrees, scale 0.5, colour 3, layer HATCHING, background
//      colour 5, associative: wholly inside;
//   B2 ANSI37 at scale 4 over (5,5)-(15,15), an island wholly inside and one
//      across the contour's right edge;
//   B3 a SOLID disc of radius 3 about (0,5), across the left edge;
//   B4 ANSI31 over a loop that crosses itself;
//   D1 a four-cornered 2D solid across the right edge, D2 a three-cornered
//      one, D3 one wholly inside, all colour 5 on HATCHING.
const std::string kAreas =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nHATCHING\n70\n0\n62\n4\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nHATCHBACKGROUNDCOLOR\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n" +
    hatch("B1", "ANSI31", {{2, 2, 4, 2, 4, 4, 2, 4}}, "52\n30.0\n41\n0.5\n77\n0\n78\n1\n" + patternLine(75, 0.0625),
          "8\nHATCHING\n62\n3\n", "71\n1\n", "1001\nHATCHBACKGROUNDCOLOR\n1071\n" + std::to_string(int32_t(0xC3000005)) + "\n") +
    hatch("B2", "ANSI37", {{5, 5, 15, 5, 15, 15, 5, 15}, {6, 6, 8, 6, 8, 8, 6, 8}, {9, 6, 11, 6, 11, 8, 9, 8}},
          "52\n0.0\n41\n4.0\n77\n0\n78\n2\n" + patternLine(45, 0.5) + patternLine(135, 0.5)) +
    "0\nHATCH\n5\nB3\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n"
    "2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n72\n2\n10\n0.0\n20\n5.0\n40\n3.0\n50\n0.0\n51\n360.0\n73\n1\n97\n0\n"
    "75\n0\n76\n1\n98\n0\n" +
    hatch("B4", "ANSI31", {{1, 7, 3, 9, 3, 7, 1, 9}}, "52\n0.0\n41\n1.0\n77\n0\n78\n1\n" + patternLine(45, 0.125)) +
    solid("D1", {8, 1, 12, 1, 8, 3, 12, 3}) + solid("D2", {8, 3.5, 12, 3.5, 8, 4.5, 8, 4.5}) +
    solid("D3", {1, 0.5, 2, 0.5, 1, 1.5, 2, 1.5}) + "0\nENDSEC\n0\nEOF\n";

using Tags = std::vector<std::pair<std::string, std::string>>;
using Vertex = std::tuple<double, double, double>;  // x, y, bulge

// The polyline loops of a hatch's tags, vertex by vertex.
std::vector<std::vector<Vertex>> polylineLoops(const Tags& tags) {
  std::vector<std::vector<Vertex>> loops;
  size_t i = 0;
  while (i < tags.size() && !(tags[i].first == "100" && tags[i].second == "AcDbHatch")) ++i;
  for (; i < tags.size(); ++i) {
    if (tags[i].first == "75") break;
    if (tags[i].first == "92") loops.emplace_back();
    if (tags[i].first == "10" && !loops.empty()) {
      double x = std::stod(tags[i].second), y = std::stod(tags[i + 1].second), b = 0.0;
      if (i + 2 < tags.size() && tags[i + 2].first == "42") b = std::stod(tags[i + 2].second);
      loops.back().emplace_back(x, y, b);
    }
  }
  return loops;
}

std::string value(const Tags& tags, const std::string& code) {
  for (const auto& [c, v] : tags)
    if (c == code) return v;
  return "(none)";
}

void expectLoops(const std::vector<std::vector<Vertex>>& got, const std::vector<std::vector<Vertex>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t l = 0; l < got.size(); ++l) {
    ASSERT_EQ(got[l].size(), want[l].size()) << "loop " << l;
    for (size_t k = 0; k < got[l].size(); ++k) {
      EXPECT_NEAR(std::get<0>(got[l][k]), std::get<0>(want[l][k]), 1e-12) << "loop " << l << " vertex " << k;
      EXPECT_NEAR(std::get<1>(got[l][k]), std::get<1>(want[l][k]), 1e-12) << "loop " << l << " vertex " << k;
      EXPECT_NEAR(std::get<2>(got[l][k]), std::get<2>(want[l][k]), 1e-12) << "loop " << l << " vertex " << k;
    }
  }
}

class SniptaAreas : public SniptaE2E {
 protected:
  std::vector<std::string> added(const HostRun& r) {
    std::vector<std::string> before = entitiesOf(kAreas), out;
    for (const std::string& e : entitiesOf(r.drawing))
      if (std::find(before.begin(), before.end(), e) == before.end()) out.push_back(e);
    return out;
  }
};

TEST_F(SniptaAreas, HatchesAndSolidsAreCutAndRebuilt) {
  // Placed at (30,5) from the contour's middle (5,5): everything moves by (25,0).
  HostRun r = run(kAreas, "vq_snipta\n#C0\n30,5\n0\n\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + "ОК" + "\nERROR: Hatch has a self intersection." +
                       "\nInsert point: 30,5\n\nRotate : 0\n\nScale factor: <1.0> \n" + kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  ASSERT_EQ(r.exitCode, 0);

  // Nothing but the fragment was added: no region, piece or loop is left.
  const std::vector<std::string> fresh = added(r);
  std::vector<std::string> types;
  for (const std::string& e : fresh) types.push_back(e.substr(0, e.find(' ')));
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"HATCH", "HATCH", "HATCH", "HATCH", "HATCH", "HATCH", "LWPOLYLINE",
                                             "SOLID"}));
  // Each product lies directly below its source in the draw order.
  const std::vector<std::string> order = drawOrderOf(r.drawing);
  auto productOf = [&](const std::string& source) -> Tags {
    auto at = std::find(order.begin(), order.end(), source);
    if (at == order.begin() || at == order.end()) return {};
    const std::string h = *(at - 1);
    for (const std::string& e : fresh)
      if (e.substr(e.find(' ') + 1) == h) return entityTags(r.drawing, h);
    return {};
  };

  // B1 rebuilt whole: same pattern, angle, scale, colour, layer and
  // background, no longer associative.
  const Tags b1 = productOf("B1");
  EXPECT_EQ(value(b1, "0"), "HATCH");
  EXPECT_EQ(value(b1, "2"), "ANSI31");
  EXPECT_NEAR(std::stod(value(b1, "52")), 30.0, 1e-12);
  EXPECT_EQ(value(b1, "41"), "0.5");
  EXPECT_EQ(value(b1, "62"), "3");
  EXPECT_EQ(value(b1, "8"), "HATCHING");
  EXPECT_EQ(value(b1, "71"), "0");
  EXPECT_EQ(value(b1, "1071"), std::to_string(int32_t(0xC3000005)));
  expectLoops(polylineLoops(b1), {{{27, 2, 0}, {29, 2, 0}, {29, 4, 0}, {27, 4, 0}}});

  // B2: the part inside; the island inside stays a hole, the one across the
  // edge becomes a notch.
  const Tags b2 = productOf("B2");
  EXPECT_EQ(value(b2, "2"), "ANSI37");
  EXPECT_EQ(value(b2, "41"), "4.0");
  EXPECT_EQ(value(b2, "62"), "(none)");
  expectLoops(polylineLoops(b2), {{{30, 5, 0}, {35, 5, 0}, {35, 6, 0}, {34, 6, 0}, {34, 8, 0}, {35, 8, 0},
                                   {35, 10, 0}, {30, 10, 0}},
                                  {{31, 6, 0}, {31, 8, 0}, {33, 8, 0}, {33, 6, 0}}});

  // B3 keeps its solid fill and its arc: a half disc, bulge 1.
  const Tags b3 = productOf("B3");
  EXPECT_EQ(value(b3, "2"), "SOLID");
  EXPECT_EQ(value(b3, "70"), "1");
  EXPECT_EQ(value(b3, "52"), "(none)");
  expectLoops(polylineLoops(b3), {{{25, 2, 1}, {25, 8, 0}}});

  // B4 crosses itself: copied whole.
  expectLoops(polylineLoops(productOf("B4")), {{{26, 7, 0}, {28, 9, 0}, {28, 7, 0}, {26, 9, 0}}});

  // D1 and D2 crossed: solid-filled hatches in their colour and layer; D3
  // inside: still a 2D solid.
  const Tags d1 = productOf("D1"), d2 = productOf("D2"), d3 = productOf("D3");
  for (const Tags* d : {&d1, &d2}) {
    EXPECT_EQ(value(*d, "0"), "HATCH");
    EXPECT_EQ(value(*d, "2"), "SOLID");
    EXPECT_EQ(value(*d, "62"), "5");
    EXPECT_EQ(value(*d, "8"), "HATCHING");
  }
  expectLoops(polylineLoops(d1), {{{33, 1, 0}, {35, 1, 0}, {35, 3, 0}, {33, 3, 0}}});
  expectLoops(polylineLoops(d2), {{{33, 3.5, 0}, {35, 3.5, 0}, {35, 4, 0}, {33, 4.5, 0}}});
  EXPECT_EQ(value(d3, "0"), "SOLID");
  EXPECT_EQ(groupValues(d3, "10"), (std::vector<double>{26}));
  EXPECT_EQ(groupValues(d3, "13"), (std::vector<double>{27}));

  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

// A linear dimension across the contour's left edge at y = 5: its block holds
// the dimension line, an arrowhead (a 2D solid) across the edge, one inside,
// and the text inside.
const std::string kDimension =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D1\n"
    "0\nLINE\n8\n0\n10\n-4.0\n20\n5.0\n30\n0.0\n11\n4.0\n21\n5.0\n31\n0.0\n"
    "0\nSOLID\n8\n0\n10\n-0.5\n20\n5.0\n30\n0.0\n11\n0.5\n21\n5.3\n31\n0.0\n12\n0.5\n22\n4.7\n32\n0.0\n"
    "13\n0.5\n23\n4.7\n33\n0.0\n"
    "0\nSOLID\n8\n0\n10\n4.0\n20\n5.0\n30\n0.0\n11\n3.0\n21\n5.3\n31\n0.0\n12\n3.0\n22\n4.7\n32\n0.0\n"
    "13\n3.0\n23\n4.7\n33\n0.0\n"
    "0\nTEXT\n8\n0\n10\n1.5\n20\n5.5\n30\n0.0\n40\n1.0\n1\n8\n"
    "0\nENDBLK\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
    "0\nDIMENSION\n5\nF1\n8\n0\n2\n*D1\n10\n4.0\n20\n5.0\n30\n0.0\n11\n1.5\n21\n5.5\n31\n0.0\n70\n32\n"
    "13\n-4.0\n23\n-3.0\n33\n0.0\n14\n4.0\n24\n-3.0\n34\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(SniptaAreas, TheArrowheadsOfACrossedDimensionFollowTheSolidRules) {
  HostRun r = run(kDimension, "vq_snipta\n#C0\n30,5\n0\n\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + "ОК" + "\nInsert point: 30,5\n\nRotate : 0\n\nScale factor: <1.0> \n" +
                       kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  std::vector<std::string> before = entitiesOf(kDimension);
  std::map<std::string, std::string> fresh;  // type -> handle
  std::vector<std::string> types;
  for (const std::string& e : entitiesOf(r.drawing)) {
    if (std::find(before.begin(), before.end(), e) != before.end()) continue;
    types.push_back(e.substr(0, e.find(' ')));
    fresh[types.back()] = e.substr(e.find(' ') + 1);
  }
  std::sort(types.begin(), types.end());
  // The dimension's pieces taken apart: the line cut, the crossed arrowhead a
  // solid-filled hatch, the one inside a 2D solid, the text whole.
  EXPECT_EQ(types, (std::vector<std::string>{"HATCH", "LINE", "LWPOLYLINE", "SOLID", "TEXT"}));
  const Tags arrow = entityTags(r.drawing, fresh["HATCH"]);
  EXPECT_EQ(value(arrow, "2"), "SOLID");
  // The arrowhead's part right of x = 0, moved by (25,0).
  expectLoops(polylineLoops(arrow), {{{25, 4.85, 0}, {25.5, 4.7, 0}, {25.5, 5.3, 0}, {25, 5.15, 0}}});
  const Tags line = entityTags(r.drawing, fresh["LINE"]);
  EXPECT_EQ(groupValues(line, "10"), (std::vector<double>{25}));
  EXPECT_EQ(groupValues(line, "11"), (std::vector<double>{29}));
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

TEST_F(SniptaAreas, TheSelfIntersectionMessageInRussian) {
  write("module/copyProps.ini", "[TKZ_COPY]\nhatchInclude=1\nhatchTrim=1\nrotate=0\nscale=0\ntobuffer=0\n");
  HostRun r = run(kAreas, "vq_snipta\n#C0\n30,5\n", kRu);
  EXPECT_EQ(r.out, kStart + kPromptRu + "#C0\n" + kWaitRu + "ОК" + "\nОШИБКА: Штриховка с самопересечением." +
                       "\nТочка вставки: 30,5\n" + kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
}

// Regions as another program stored them (tests/host/db/modeler_fixtures,
// make_region_fixtures.py): the contour 2F crosses region 30, a 20 x 20
// square less a circle of radius 4 about (10,10), through its right and top
// edges and the hole; region 31, half an ellipse over a cubic spline, lies
// wholly inside.
std::string regionFixture() {
  return slurp(std::string(VQ_SOURCE_DIR) + "/tests/host/db/modeler_fixtures/regions_cut_r2010.dxf");
}

// ezdxf's reading of each region's data, by handle (see ezdxf_regions.py).
std::map<std::string, std::string> ezdxfRegions(const fs::path& drawing) {
  std::map<std::string, std::string> out;
  for (const std::string& line : ezdxfLines("ezdxf_regions.py", drawing)) {
    std::istringstream words(line);
    std::string kind, handle;
    words >> kind >> handle;
    out[handle] = line.substr(std::min(line.size(), kind.size() + handle.size() + 2));
  }
  return out;
}

std::string xy(const AcGePoint3d& p, double dx) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.9f,%.9f", p.x - dx + 0.0, p.y + 0.0);
  std::string s = buf;
  for (size_t at; (at = s.find("-0.000000000")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// A region of a drawing as the host reads it: its area and its boundary
// curves, each as its class, its two ends (in either order) and the point
// halfway through its parameters, moved back by dx along x; sorted.
struct RegionSeen {
  double area = -1.0;
  std::vector<std::string> boundary;
};

RegionSeen seeRegion(AcDbDatabase& db, const std::string& handle, double dx) {
  RegionSeen seen;
  AcDbObjectId id;
  if (db.getAcDbObjectId(id, false, AcDbHandle::fromText(handle)) != Acad::eOk) return seen;
  AcDbObjectPointer<AcDbRegion> r(id, AcDb::kForRead);
  if (!r) return seen;
  EXPECT_TRUE(r->hasModel()) << handle << ": " << r->modelerNote();
  EXPECT_EQ(r->getArea(seen.area), Acad::eOk) << handle;
  AcDbVoidPtrArray parts;
  EXPECT_EQ(r->explode(parts), Acad::eOk) << handle;
  for (void* p : parts) {
    std::unique_ptr<AcDbEntity> e(static_cast<AcDbEntity*>(p));
    auto* c = AcDbCurve::cast(e.get());
    if (!c) {
      seen.boundary.push_back(std::string("not a curve: ") + e->isA()->name());
      continue;
    }
    double t0 = 0, t1 = 0;
    AcGePoint3d a, b, mid;
    EXPECT_EQ(c->getStartParam(t0), Acad::eOk);
    EXPECT_EQ(c->getEndParam(t1), Acad::eOk);
    EXPECT_EQ(c->getStartPoint(a), Acad::eOk);
    EXPECT_EQ(c->getEndPoint(b), Acad::eOk);
    EXPECT_EQ(c->getPointAtParam(0.5 * (t0 + t1), mid), Acad::eOk);
    std::string ends[2] = {xy(a, dx), xy(b, dx)};
    std::sort(ends, ends + 2);
    seen.boundary.push_back(std::string(e->isA()->name()) + " " + ends[0] + " " + ends[1] + " mid " + xy(mid, dx));
  }
  std::sort(seen.boundary.begin(), seen.boundary.end());
  return seen;
}

TEST_F(SniptaAreas, RegionsReadFromAFileAreCutAndWrittenBack) {
  const std::string drawing = regionFixture();
  ASSERT_FALSE(drawing.empty());
  // The contour's middle (0.5,3) placed at (40.5,3): everything moves by (40,0).
  HostRun r = run(drawing, "vq_snipta\n#2F\n40.5,3\n0\n\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#2F\n" + kWaitEn + "ОК" + "\nInsert point: 40.5,3\n\nRotate : 0\n\nScale factor: <1.0> \n" +
                       kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  ASSERT_EQ(r.exitCode, 0);

  // The fragment is the contour's copy and one copy of each region: nothing
  // made on the way is left.
  const std::vector<std::string> before = entitiesOf(drawing);
  std::vector<std::string> types, copies;
  for (const std::string& e : entitiesOf(r.drawing)) {
    if (std::find(before.begin(), before.end(), e) != before.end()) continue;
    types.push_back(e.substr(0, e.find(' ')));
    if (types.back() == "REGION") copies.push_back(e.substr(e.find(' ') + 1));
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"LWPOLYLINE", "REGION", "REGION"}));
  ASSERT_EQ(copies.size(), 2u);

  // The source regions are written back as they were read, byte for byte.
  for (const std::string& h : {"30", "31"}) {
    EXPECT_FALSE(entityTags(drawing, h).empty()) << h;
    EXPECT_EQ(entityTags(r.drawing, h), entityTags(drawing, h)) << h;
  }

  // The host reads the written copies back: the crossed one is the square
  // less the hole cut by the contour (its hole's arc still an arc), the one
  // inside is its source moved.
  auto in = std::make_unique<AcDbDatabase>(false), out = std::make_unique<AcDbDatabase>(false);
  std::string err;
  ASSERT_EQ(in->readDxfFile(std::string(VQ_SOURCE_DIR) + "/tests/host/db/modeler_fixtures/regions_cut_r2010.dxf", &err),
            Acad::eOk)
      << err;
  ASSERT_EQ(out->readDxfFile((dir / "out.dxf").string(), &err), Acad::eOk) << err;
  std::vector<RegionSeen> seen{seeRegion(*out, copies[0], 40.0), seeRegion(*out, copies[1], 40.0)};
  std::sort(seen.begin(), seen.end(), [](const RegionSeen& a, const RegionSeen& b) { return a.area < b.area; });
  // shapely: the square less a 400,000-gon of the hole, intersected with the
  // contour.
  const double kCutArea = 130.95151026348444;
  EXPECT_NEAR(seen[0].area, kCutArea, 1e-9 * kCutArea);
  EXPECT_EQ(seen[0].boundary, (std::vector<std::string>{
                                  "AcDbArc 11.863840158,6.460776940 7.028467535,12.677684598 mid 6.842591130,7.544237546",
                                  "AcDbLine 0.000000000,0.000000000 0.000000000,14.000000000 mid 0.000000000,7.000000000",
                                  "AcDbLine 0.000000000,0.000000000 13.000000000,0.000000000 mid 6.500000000,0.000000000",
                                  "AcDbLine 0.000000000,14.000000000 6.000000000,14.000000000 mid 3.000000000,14.000000000",
                                  "AcDbLine 11.863840158,6.460776940 13.000000000,5.000000000 mid 12.431920079,5.730388470",
                                  "AcDbLine 13.000000000,0.000000000 13.000000000,5.000000000 mid 13.000000000,2.500000000",
                                  "AcDbLine 6.000000000,14.000000000 7.028467535,12.677684598 mid 6.514233767,13.338842299",
                              }));
  const RegionSeen source = seeRegion(*in, "31", 0.0);
  EXPECT_NEAR(seen[1].area, source.area, 1e-12 * source.area);
  EXPECT_EQ(seen[1].boundary, source.boundary);
  EXPECT_EQ(source.boundary.size(), 2u);

  // ezdxf decodes the same data: the sources as they were, the copies' loops
  // through the vertices above.
  std::map<std::string, std::string> read = ezdxfRegions(dir / "out.dxf"), given = ezdxfRegions(dir / "in.dxf");
  EXPECT_EQ(read["30"], given["30"]);
  EXPECT_EQ(read["31"], given["31"]);
  std::vector<std::string> copied{read[copies[0]], read[copies[1]]};
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{
                        "21500 30.000000000,0.000000000 50.000000000,0.000000000",
                        "21500 40.000000000,0.000000000 40.000000000,14.000000000 46.000000000,14.000000000 "
                        "47.028467535,12.677684598 51.863840158,6.460776940 53.000000000,0.000000000 "
                        "53.000000000,5.000000000",
                    }));
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

}  // namespace
