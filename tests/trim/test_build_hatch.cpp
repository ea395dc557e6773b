// The hatch builder: the properties it gives, the pattern angle rule for
// "SOLID", the loops it makes from boundary objects, MaxHatch, the UCS, and
// what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbline.h"
#include "host/db/ents/ents_area.h"
#include "host/ed/sysvars.h"
#include "host/ed/ucs.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;
using trimkit::line;

// The square C0 (0,0)-(10,10), a circle A1 about (5,5) of radius 2 and a
// triangle of lines A2..A4; the layer NOTES is off and locked.
const std::string kBoundaries =
    "0\nCIRCLE\n5\nA1\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n40\n2.0\n" + line("A2", 20, 0, 30, 0) +
    line("A3", 30, 0, 20, 10) + line("A4", 20, 0, 20, 10);

class BuildHatch : public trimkit::EngineTest {
 protected:
  // Gives the setting as text, or "?" when it cannot be read, so a failed read never compares
  // equal to an expected number.
  std::wstring maxHatch() const {
    wchar_t buf[32] = {};
    return acedGetEnv(L"MaxHatch", buf, 32) == RTNORM ? std::wstring(buf) : L"?";
  }
  // MaxHatch is an environment setting and not part of the drawing, so loading another drawing
  // does not reset it. Emptying it here keeps a value set by one test out of the next.
  void TearDown() override {
    acedSetEnv(L"MaxHatch", L"");
    trimkit::EngineTest::TearDown();
  }
  // layer() hands out a string the caller must free, so it is copied first and then released.
  std::wstring layerOf(AcDbObjectId h) const {
    AcDbObjectPointer<AcDbEntity> e(h, AcDb::kForRead);
    ACHAR* name = e->layer();
    std::wstring s = name;
    acutDelBuffer(name);
    return s;
  }
};

TEST_F(BuildHatch, GivesTheHatchItsPatternColourLayerAndLoops) {
  load(drawing(kBoundaries, "", trimkit::kNotesTables));
  // A value other than the expected one, so that reading 100000 afterwards shows that buildHatch
  // set it.
  acedSetEnv(L"MaxHatch", L"200");
  // The last argument asks for one loop per object, so the square and the circle become two loops.
  // The flag after the colour is for associativity.
  const AcDbObjectId h = buildHatch({id("C0"), id("A1")}, L"ANSI31", M_PI / 6, 2.0, 3, false, L"NOTES",
                                    L"*Model_Space", true);
  ASSERT_FALSE(h.isNull());
  EXPECT_EQ(maxHatch(), L"100000");
  EXPECT_TRUE(modelSpace().contains(h));
  EXPECT_EQ(layerOf(h), L"NOTES");
  {
    AcDbObjectPointer<AcDbHatch> hatch(h, AcDb::kForRead);
    EXPECT_EQ(std::wstring(hatch->patternName()), L"ANSI31");
    EXPECT_EQ(hatch->patternType(), AcDbHatch::kPreDefined);
    EXPECT_NEAR(hatch->patternAngle(), M_PI / 6, 1e-15);
    EXPECT_EQ(hatch->patternScale(), 2.0);
    EXPECT_EQ(hatch->colorIndex(), 3);
    EXPECT_FALSE(hatch->associative());
    EXPECT_EQ(hatch->hatchStyle(), AcDbHatch::kNormal);
    EXPECT_EQ(hatch->numLoops(), 2);
    EXPECT_TRUE(hatch->loop(0).isPolyline());
    double area = 0.0;
    ASSERT_EQ(hatch->getArea(area), Acad::eOk);
    // The circle counts as a hole in the square: 10 x 10 less pi x 2 x 2, about 87.43.
    EXPECT_NEAR(area, 100.0 - 4.0 * M_PI, 1e-12);
    ACHAR* lt = hatch->linetype();
    EXPECT_EQ(std::wstring(lt), L"Continuous");
    acutDelBuffer(lt);
  }
  // The layer was made usable.
  AcDbObjectPointer<AcDbLayerTable> layers(db->layerTableId(), AcDb::kForRead);
  // A record fetched through a plain pointer has no smart pointer to close it, hence the explicit
  // close() at the end.
  AcDbLayerTableRecord* notes = nullptr;
  ASSERT_EQ(layers->getAt(L"NOTES", notes, AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(notes->isOff());
  EXPECT_FALSE(notes->isLocked());
  notes->close();
}

// The name is compared with its case: "SOLID" drops the given angle of 1.0 and ends at 0, while
// "solid" keeps it. The rows also cover the layer: none given, or one the drawing lacks, leaves
// the hatch on layer 0.
TEST_F(BuildHatch, TheAngleOfExactlySolidIsNotApplied) {
  struct Case {
    const wchar_t* pattern;
    uint16_t color;
    const wchar_t* layer;
    double wantAngle;
    const wchar_t* wantLayer;
  } cases[] = {
      {L"SOLID", 5, nullptr, 0.0, L"0"},
      {L"solid", 0, L"NO-SUCH-LAYER", 1.0, L"0"},
      {L"NET", 256, L"NOTES", 1.0, L"NOTES"},
  };
  for (const Case& c : cases) {
    // Narrows the name character by character, which is enough for the plain ASCII names in this
    // table.
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::wcslen(c.pattern)));
    load(drawing(kBoundaries, "", trimkit::kNotesTables));
    const AcDbObjectId h = buildHatch({id("C0")}, c.pattern, 1.0, 1.0, c.color, false, c.layer, L"*Model_Space", true);
    ASSERT_FALSE(h.isNull());
    AcDbObjectPointer<AcDbHatch> hatch(h, AcDb::kForRead);
    EXPECT_EQ(hatch->patternAngle(), c.wantAngle);
    EXPECT_EQ(hatch->colorIndex(), c.color) << "0 is by block, given like any other";
    hatch.close();
    EXPECT_EQ(layerOf(h), c.wantLayer);
  }
}

// Runs the same three lines through both loop modes. A4 starts where A2 starts, so going round the
// triangle takes it backwards; the builder has to join the edges whichever way they are drawn.
TEST_F(BuildHatch, OneLoopOfAllObjectsOrOnePerObject) {
  load(drawing(kBoundaries));
  const AcDbObjectIdArray triangle{id("A2"), id("A3"), id("A4")};
  const AcDbObjectId one = buildHatch(triangle, L"SOLID", 0, 1, 1, false, nullptr, L"*Model_Space", false);
  ASSERT_FALSE(one.isNull());
  {
    AcDbObjectPointer<AcDbHatch> hatch(one, AcDb::kForRead);
    ASSERT_EQ(hatch->numLoops(), 1);
    EXPECT_EQ(hatch->loop(0).edges.size(), 3u);
    double area = 0.0;
    hatch->getArea(area);
    // The triangle (20,0), (30,0), (20,10) has legs of 10, so 10 x 10 / 2 = 50.
    EXPECT_NEAR(area, 50.0, 1e-12);
  }
  // A line alone is no closed loop: no hatch.
  const size_t before = modelSpace().length();
  // With one loop per object each line would have to close by itself. The unchanged count after it
  // shows that the refused hatch is not left behind in model space.
  EXPECT_TRUE(buildHatch(triangle, L"SOLID", 0, 1, 1, false, nullptr, L"*Model_Space", true).isNull());
  EXPECT_EQ(modelSpace().length(), before);
}

TEST_F(BuildHatch, NothingIsBuiltForNoLoopsAnUnknownPatternOrTooDenseAPattern) {
  struct Case {
    const char* name;
    bool noBoundary;
    const wchar_t* pattern;
    double scale;
    const wchar_t* space;
  } cases[] = {
      {"no boundary", true, L"ANSI31", 1.0, L"*Model_Space"},
      {"unknown pattern", false, L"NO-SUCH-PATTERN", 1.0, L"*Model_Space"},
      // 10 units at a spacing of 0.125e-3: 80,000 lines per family, two families.
      {"too dense", false, L"NET", 1e-3, L"*Model_Space"},
      {"no such space", false, L"ANSI31", 1.0, L"*Nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(kBoundaries));
    // Set anew for each case, so the check at the end shows that refused calls change the limit as
    // well.
    acedSetEnv(L"MaxHatch", L"7");
    const size_t before = modelSpace().length();
    AcDbObjectIdArray ids;
    // The first case passes an empty id list; the others use the square, so only the pattern,
    // scale or space can be the reason for refusal.
    if (!c.noBoundary) ids.append(id("C0"));
    EXPECT_TRUE(buildHatch(ids, c.pattern, 0, c.scale, 1, false, nullptr, c.space, true).isNull());
    EXPECT_EQ(modelSpace().length(), before);
    EXPECT_EQ(maxHatch(), L"100000") << "set on every call";
  }
  // Just under the limit it is built: one family of 80,000 lines.
  load(drawing(kBoundaries));
  // NET needs 2 x 80,000 = 160,000 lines and goes over the limit of 100,000, while LINE at the
  // same scale stays under it with 80,000.
  EXPECT_FALSE(buildHatch({id("C0")}, L"LINE", 0, 1e-3, 1, false, nullptr, L"*Model_Space", true).isNull());
}

TEST_F(BuildHatch, PatternsFollowTheDrawingsUnits) {
  // ANSI31's lines lie 0.125 apart in inches; in a drawing measured in
  // millimetres, 25.4 times that, also for a hatch not yet in the drawing.
  for (int metric : {0, 1}) {
    SCOPED_TRACE(metric);
    load(drawing(kBoundaries, "",
                 "0\nSECTION\n2\nHEADER\n9\n$MEASUREMENT\n70\n" + std::to_string(metric) + "\n0\nENDSEC\n"));
    const AcDbObjectId h = buildHatch({id("C0")}, L"ANSI31", 0, 2.0, 1, false, nullptr, L"*Model_Space", true);
    ASSERT_FALSE(h.isNull());
    AcDbObjectPointer<AcDbHatch> hatch(h, AcDb::kForRead);
    ASSERT_EQ(hatch->numPatternDefinitions(), 1);
    // Scale 2 doubles the spacing of 0.125 to 0.25; in the metric drawing that becomes 0.25 x 25.4
    // = 6.35.
    EXPECT_NEAR(hatch->patternLines()[0].offset.length(), 0.25 * (metric ? 25.4 : 1.0), 1e-12);
  }
}

TEST_F(BuildHatch, AssociativeHatchesReactToTheirBoundaries) {
  load(drawing(kBoundaries));
  const AcDbObjectId h = buildHatch({id("C0"), id("A1")}, L"ANSI37", 0, 1, 1, true, nullptr, L"*Model_Space", true);
  ASSERT_FALSE(h.isNull());
  AcDbObjectPointer<AcDbHatch> hatch(h, AcDb::kForRead);
  EXPECT_TRUE(hatch->associative());
  AcDbObjectIdArray sources;
  // Loops follow the order of the ids passed in, so index 1 is the circle's loop and its only
  // source is A1.
  hatch->getAssocObjIdsAt(1, sources);
  EXPECT_EQ(sources, AcDbObjectIdArray{id("A1")});
  hatch.close();
  for (const char* b : {"C0", "A1"}) {
    AcDbObjectPointer<AcDbEntity> e(id(b), AcDb::kForRead);
    // An assertion and not an expectation, because the next line reads element 0. Exactly one
    // reactor, the hatch, must be attached to each boundary.
    ASSERT_EQ(e->reactorHandles().size(), 1u) << b;
    EXPECT_EQ(e->reactorHandles()[0], h.handle().value()) << b;
  }
}

TEST_F(BuildHatch, TheHatchLiesInTheCurrentUcsPlane) {
  load(drawing(kBoundaries));
  // Seen from below: the UCS turned half a turn about its X axis.
  ASSERT_EQ(acedSetCurrentUCS(AcGeMatrix3d::rotation(M_PI, AcGeVector3d::kXAxis)), Acad::eOk);
  const AcDbObjectId h = buildHatch({id("A1")}, L"ANSI31", 0, 1, 1, false, nullptr, L"*Model_Space", true);
  ASSERT_FALSE(h.isNull());
  AcDbObjectPointer<AcDbHatch> hatch(h, AcDb::kForRead);
  // Half a turn about X takes the Z axis to -Z, and the hatch takes its normal from there,
  // although the circle was drawn facing +Z.
  EXPECT_TRUE(hatch->normal().isEqualTo(AcGeVector3d(0, 0, -1)));
  AcDbExtents ext;
  ASSERT_EQ(hatch->getGeomExtents(ext), Acad::eOk);
  // Extents are in world coordinates, so the circle about (5,5) with radius 2 must still span 3 to
  // 7 on both axes. Coordinates left in the turned plane would show up here with a flipped sign.
  EXPECT_LT(ext.minPoint().distanceTo(AcGePoint3d(3, 3, 0)), 1e-12);
  EXPECT_LT(ext.maxPoint().distanceTo(AcGePoint3d(7, 7, 0)), 1e-12);
}

}  // namespace
