// Hatches, regions and 2D solids cut by the engine at the square contour: what
// the fragment holds, the properties the rebuilt hatches carry, the messages of
// the refused cases, the draw order, and that nothing made on the way stays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/db/curves/dbpolyline.h"
#include "host/db/ents/ents_area.h"
#include "host/ed/sysvars.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;

const std::string kTables =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nHATCHING\n70\n0\n62\n4\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nHATCHBACKGROUNDCOLOR\n70\n0\n0\nENDTAB\n"
    "0\nENDSEC\n";

// A hatch with polyline loops (x y pairs per loop), a predefined pattern.
std::string hatch(const char* handle, const char* pattern, const std::vector<std::vector<double>>& loops,
                  const std::string& extra = "", const char* layer = "0") {
  std::string s = "0\nHATCH\n5\n" + std::string(handle) + "\n100\nAcDbEntity\n8\n" + layer + "\n" + extra +
                  "100\nAcDbHatch\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n2\n" + pattern + "\n70\n" +
                  (std::string(pattern) == "SOLID" ? "1" : "0") + "\n71\n0\n91\n" + std::to_string(loops.size()) + "\n";
  for (size_t i = 0; i < loops.size(); ++i) {
    s += "92\n" + std::string(i == 0 ? "3" : "2") + "\n72\n0\n73\n1\n93\n" + std::to_string(loops[i].size() / 2) + "\n";
    for (size_t k = 0; k + 1 < loops[i].size(); k += 2)
      s += "10\n" + std::to_string(loops[i][k]) + "\n20\n" + std::to_string(loops[i][k + 1]) + "\n";
    s += "97\n0\n";
  }
  s += "75\n0\n76\n1\n";
  if (std::string(pattern) != "SOLID") s += "52\n0.0\n41\n1.0\n77\n0\n78\n0\n";
  s += "98\n0\n";
  return s;
}

std::string solid(const char* handle, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, int color = 256) {
  auto n = [](double v) { return std::to_string(v); };
  return "0\nSOLID\n5\n" + std::string(handle) + "\n8\nHATCHING\n62\n" + std::to_string(color) + "\n10\n" + n(x0) +
         "\n20\n" + n(y0) + "\n30\n0.0\n11\n" + n(x1) + "\n21\n" + n(y1) + "\n31\n0.0\n12\n" + n(x2) + "\n22\n" +
         n(y2) + "\n32\n0.0\n13\n" + n(x3) + "\n23\n" + n(y3) + "\n33\n0.0\n";
}

class AreaCut : public trimkit::EngineTest {
 protected:
  double areaOf(AcDbObjectId oid) const {
    AcDbObjectPointer<AcDbEntity> e(oid, AcDb::kForRead);
    double a = -1.0;
    if (const AcDbHatch* h = AcDbHatch::cast(e.object())) h->getArea(a);
    if (const AcDbRegion* r = AcDbRegion::cast(e.object())) r->getArea(a);
    return a;
  }
  bool directlyBelow(AcDbObjectId piece, const std::string& source) const {
    std::vector<uint64_t> order = drawOrder();
    auto at = [&](uint64_t h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    return at(piece.handle().value()) + 1 == at(id(source).handle().value());
  }
};

TEST_F(AreaCut, AHatchWhollyInsideIsRebuiltWithItsProperties) {
  // ANSI31 at 30 degrees and scale 0.5, colour 3, on HATCHING, with a
  // background colour, associative in the file.
  const std::string extra = "62\n3\n";
  std::string h = hatch("B1", "ANSI31", {{2, 2, 4, 2, 4, 4, 2, 4}}, extra, "HATCHING");
  auto swap = [&](const std::string& from, const std::string& to) { h.replace(h.find(from), from.size(), to); };
  swap("71\n0\n", "71\n1\n");
  swap("52\n0.0\n41\n1.0\n", "52\n30.0\n41\n0.5\n");
  h += "1001\nHATCHBACKGROUNDCOLOR\n1071\n" + std::to_string((0xC3 << 24) | 5) + "\n";
  load(drawing(h, "", kTables));
  AcDbObjectIdArray result = run({"B1"});
  ASSERT_EQ(kinds(result), std::vector<std::string>{"HATCH"});
  EXPECT_TRUE(leftovers(result).isEmpty());
  EXPECT_TRUE(directlyBelow(result[0], "B1"));
  EXPECT_EQ(printed, "");
  AcDbObjectPointer<AcDbHatch> n(result[0], AcDb::kForRead);
  EXPECT_EQ(std::wstring(n->patternName()), L"ANSI31");
  EXPECT_NEAR(n->patternAngle(), M_PI / 6, 1e-12);
  EXPECT_EQ(n->patternScale(), 0.5);
  EXPECT_EQ(n->colorIndex(), 3);
  EXPECT_FALSE(n->associative());
  EXPECT_EQ(n->backgroundColor().colorIndex(), 5);
  ACHAR* layer = n->layer();
  EXPECT_EQ(std::wstring(layer), L"HATCHING");
  acutDelBuffer(layer);
  double area = 0.0;
  n->getArea(area);
  EXPECT_NEAR(area, 4.0, 1e-12);
}

TEST_F(AreaCut, ACrossedHatchKeepsTheIslandsThatFallInside) {
  // Outer (5,5)-(15,15); island A (6,6)-(8,8) inside the contour, island B
  // (9,6)-(11,8) across its right edge: B becomes a notch, A stays a hole.
  load(drawing(hatch("B2", "ANSI37", {{5, 5, 15, 5, 15, 15, 5, 15}, {6, 6, 8, 6, 8, 8, 6, 8}, {9, 6, 11, 6, 11, 8, 9, 8}})));
  AcDbObjectIdArray result = run({"B2"});
  ASSERT_EQ(kinds(result), std::vector<std::string>{"HATCH"});
  EXPECT_NEAR(areaOf(result[0]), 25.0 - 4.0 - 2.0, 1e-12);
  AcDbObjectPointer<AcDbHatch> n(result[0], AcDb::kForRead);
  EXPECT_EQ(n->numLoops(), 2);
  EXPECT_TRUE(leftovers(result).isEmpty());
}

TEST_F(AreaCut, SolidHatchKeepsItsFillAndArcs) {
  // A disc of radius 3 about (0,5) as one circular edge: its right half stays,
  // bounded by the same circle.
  const std::string disc =
      "0\nHATCH\n5\nB3\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n"
      "230\n1.0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n72\n2\n10\n0.0\n20\n5.0\n40\n3.0\n50\n0.0\n51\n360.0\n"
      "73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n";
  load(drawing(disc));
  AcDbObjectIdArray result = run({"B3"});
  ASSERT_EQ(kinds(result), std::vector<std::string>{"HATCH"});
  EXPECT_NEAR(areaOf(result[0]), 4.5 * M_PI, 1e-12);
  AcDbObjectPointer<AcDbHatch> n(result[0], AcDb::kForRead);
  EXPECT_TRUE(n->isSolidFill());
  EXPECT_EQ(n->patternAngle(), 0.0);
  ASSERT_EQ(n->numLoops(), 1);
  int arcs = 0;
  const AcDbHatch::Loop& l = n->loop(0);
  for (double b : l.bulges) arcs += b != 0.0;
  for (const AcDbHatch::Edge& e : l.edges) arcs += e.type == AcDbHatch::kCirArc;
  EXPECT_EQ(arcs, 1);
}

TEST_F(AreaCut, RefusedHatchesAreCopiedWholeWithAMessage) {
  struct Case {
    const char* name;
    std::string entity;
    std::wstring locale;
    std::string message;
  } cases[] = {
      {"crossing itself", hatch("B4", "ANSI31", {{1, 1, 3, 3, 3, 1, 1, 3}}), L"en-US",
       "\nERROR: Hatch has a self intersection."},
      {"crossing itself ru", hatch("B4", "ANSI31", {{1, 1, 3, 3, 3, 1, 1, 3}}), L"ru-RU",
       "\nОШИБКА: Штриховка с самопересечением."},
      {"outside the contour", hatch("B4", "ANSI31", {{21, 1, 23, 1, 23, 3, 21, 3}}), L"en-US",
       "\nERROR: can't trim HATCH by contour"},
      {"pattern the host lacks", hatch("B4", "NO-SUCH-PATTERN", {{1, 1, 3, 1, 3, 3, 1, 3}}), L"ru-RU",
       "\nОШИБКА: объект ШТРИХОВКА не будет обрезан"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printed.clear();
    load(drawing(c.entity));
    AcDbObjectIdArray result = run({"B4"}, TrimCopySettings(), c.locale);
    EXPECT_EQ(printed, c.message);
    ASSERT_EQ(kinds(result), std::vector<std::string>{"HATCH"});
    EXPECT_NE(result[0], id("B4"));
    EXPECT_TRUE(directlyBelow(result[0], "B4"));
    EXPECT_TRUE(leftovers(result).isEmpty());
  }
}

TEST_F(AreaCut, TwoDSolidsCrossedBecomeSolidHatches) {
  struct Case {
    const char* name;
    std::string entity;
    const char* kind;
    double area;
  } cases[] = {
      // Corners 1, 2, 3, 4 drawn as 1, 2, 4, 3: the rectangle 8..12 x 1..3.
      {"four corners", solid("D1", 8, 1, 12, 1, 8, 3, 12, 3, 5), "HATCH", 4.0},
      // The triangle (8,4), (12,4), (8,6), cut at x = 10.
      {"three corners", solid("D1", 8, 4, 12, 4, 8, 6, 8, 6, 5), "HATCH", 3.0},
      {"wholly inside", solid("D1", 1, 6, 2, 6, 1, 7, 2, 7, 5), "SOLID", -1.0},
      // Its outline does not meet the contour, yet it is not inside: the
      // contour lies within it.
      {"holding the contour", solid("D1", -5, -5, 15, -5, -5, 15, 15, 15, 5), "HATCH", 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(c.entity, "", kTables));
    AcDbObjectIdArray result = run({"D1"});
    ASSERT_EQ(kinds(result), std::vector<std::string>{c.kind});
    EXPECT_TRUE(leftovers(result).isEmpty());
    EXPECT_TRUE(directlyBelow(result[0], "D1"));
    EXPECT_EQ(printed, "");
    if (c.area < 0) continue;
    EXPECT_NEAR(areaOf(result[0]), c.area, 1e-12);
    AcDbObjectPointer<AcDbHatch> n(result[0], AcDb::kForRead);
    EXPECT_TRUE(n->isSolidFill());
    EXPECT_EQ(n->colorIndex(), 5);
    ACHAR* layer = n->layer();
    EXPECT_EQ(std::wstring(layer), L"HATCHING");
    acutDelBuffer(layer);
  }
}

TEST_F(AreaCut, RegionsCrossedAreIntersectedInPlace) {
  // Built here: the square (8,2)-(12,6) with a hole (8.5,3)-(9.5,4), a disc
  // wholly inside, and a square holding the contour. The first loses what
  // lies past x = 10, the last all but the contour's square.
  load(drawing(""));
  auto add = [&](const std::vector<AcGeRegionLoop>& loops) {
    AcDbRegion* r = nullptr;
    EXPECT_EQ(AcDbRegion::createFromLoops(AcGeMatrix3d(), loops, r), Acad::eOk);
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId rid;
    EXPECT_EQ(ms->appendAcDbEntity(rid, r), Acad::eOk);
    r->close();
    return rid;
  };
  auto box = [](double x0, double y0, double x1, double y1) {
    AcGeRegionLoop l;
    l.edges = {AcGeRegionEdge::makeLine({x0, y0}, {x1, y0}), AcGeRegionEdge::makeLine({x1, y0}, {x1, y1}),
               AcGeRegionEdge::makeLine({x1, y1}, {x0, y1}), AcGeRegionEdge::makeLine({x0, y1}, {x0, y0})};
    return l;
  };
  AcGeRegionLoop disc;
  disc.edges = {AcGeRegionEdge::makeArc(AcGeCircArc2d({3, 3}, 1.0, 0.0, 2 * M_PI, AcGeVector2d::kXAxis, false))};
  const AcDbObjectId crossed = add({box(8, 2, 12, 6), box(8.5, 3, 9.5, 4)});
  const AcDbObjectId inside = add({disc});
  const AcDbObjectId holding = add({box(-5, -5, 15, 15)});
  initial = modelSpace();
  AcDbObjectIdArray work{crossed, inside, holding};
  trimByContour(contour, work, TrimCopySettings(), L"*Model_Space", L"en-US");
  ASSERT_EQ(kinds(work), (std::vector<std::string>{"REGION", "REGION", "REGION"}));
  EXPECT_NEAR(areaOf(work[0]), 8.0 - 1.0, 1e-12);
  EXPECT_NEAR(areaOf(work[1]), M_PI, 1e-12);
  EXPECT_NEAR(areaOf(work[2]), 100.0, 1e-12);
  EXPECT_NEAR(areaOf(crossed), 16.0 - 1.0, 1e-12) << "the source is not changed";
  EXPECT_TRUE(leftovers(work).isEmpty());
  EXPECT_EQ(printed, "");
}

TEST_F(AreaCut, WhatCannotBeAddedToTheSpaceIsLeftOut) {
  // A run whose space does not exist: the hatch's intersected area cannot be
  // added, so the hatch is left out and its copy erased; the 2D solid's
  // outline cannot be built, so it is left out too.
  load(drawing(hatch("B5", "ANSI31", {{5, 5, 15, 5, 15, 15, 5, 15}}) + solid("D2", 8, 1, 12, 1, 8, 3, 12, 3), "",
               kTables));
  AcDbObjectIdArray work{id("B5"), id("D2")};
  trimByContour(contour, work, TrimCopySettings(), L"*Nowhere", L"en-US");
  EXPECT_TRUE(work.isEmpty());
  EXPECT_TRUE(leftovers(work).isEmpty());
  EXPECT_EQ(printed, "");
}

}  // namespace
