// The engine's walk: which kinds are taken, cut or left out by the settings,
// the progress meter's steps, the other-objects message, cancelling, and the
// dimension cut that queues a dimension's pieces for later in the walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/db/curves/dbline.h"
#include "host/ed/editor.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;
using trimkit::line;

// Crossing or inside the square: a point, a text, a multiline text, an
// attribute definition, a line from outside to inside, a 3D face, a 2D solid
// (cut, it comes back as a solid-filled hatch) and a block reference.
const std::string kKinds =
    "0\nPOINT\n5\nA1\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n"
    "0\nTEXT\n5\nA2\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n40\n2.5\n1\nHELLO\n"
    "0\nMTEXT\n5\nA3\n8\n0\n10\n-3.0\n20\n5.0\n30\n0.0\n40\n2.5\n1\nLONG TEXT\n"
    "0\nATTDEF\n5\nA4\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n40\n2.5\n1\nV\n3\nPROMPT\n2\nTAG\n70\n0\n" +
    line("A5", -5, 5, 5, 5) +
    "0\n3DFACE\n5\nA6\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n11\n2.0\n21\n1.0\n31\n0.0\n"
    "12\n2.0\n22\n2.0\n32\n0.0\n13\n1.0\n23\n2.0\n33\n0.0\n"
    "0\nSOLID\n5\nA7\n8\n0\n10\n-2.0\n20\n2.0\n30\n0.0\n11\n4.0\n21\n2.0\n31\n0.0\n"
    "12\n-2.0\n22\n4.0\n32\n0.0\n13\n4.0\n23\n4.0\n33\n0.0\n"
    "0\nINSERT\n5\nA8\n8\n0\n2\nBX\n10\n8.0\n20\n8.0\n30\n0.0\n";
const std::string kBlockBX =
    "0\nBLOCK\n8\n0\n2\nBX\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nBX\n" + line("", 0, 0, 5, 5) + "0\nENDBLK\n8\n0\n";

class TrimEngine : public trimkit::EngineTest {};

TEST_F(TrimEngine, EachKindFollowsItsIncludeFlag) {
  struct Case {
    const char* handle;
    unsigned char TrimCopySettings::*include;
    const char* kindTaken;
  } cases[] = {
      {"A1", &TrimCopySettings::pointInclude, "POINT"},   {"A2", &TrimCopySettings::textInclude, "TEXT"},
      {"A3", &TrimCopySettings::mtextInclude, "MTEXT"},   {"A4", &TrimCopySettings::textInclude, "ATTDEF"},
      {"A5", &TrimCopySettings::linesegInclude, "LINE"},  {"A6", &TrimCopySettings::eeInclude, "3DFACE"},
      {"A7", &TrimCopySettings::solidInclude, "HATCH"},   {"A8", &TrimCopySettings::blockInclude, "INSERT"},
  };
  for (const Case& c : cases) {
    for (unsigned char on : {0, 1}) {
      SCOPED_TRACE(std::string(c.handle) + (on ? " included" : " left out"));
      load(drawing(kKinds, kBlockBX));
      TrimCopySettings settings;
      settings.*c.include = on;
      AcDbObjectIdArray result = run({c.handle}, settings);
      if (on) {
        ASSERT_EQ(result.length(), 1);
        EXPECT_EQ(dxfName(result[0]), c.kindTaken);
        EXPECT_NE(result[0], id(c.handle)) << "the fragment holds a copy, never the source";
      } else {
        EXPECT_TRUE(result.isEmpty());
      }
      EXPECT_TRUE(leftovers(result).isEmpty());
      EXPECT_FALSE(id(c.handle).isErased()) << "the selected object is never changed";
    }
  }
}

TEST_F(TrimEngine, PointsAndTextsCrossingTheContourAreTakenWhole) {
  load(drawing(kKinds, kBlockBX));
  AcDbObjectIdArray result = run({"A3"});
  ASSERT_EQ(result.length(), 1);
  AcDbExtents before, after;
  {
    AcDbObjectPointer<AcDbEntity> src(id("A3"), AcDb::kForRead), copy(result[0], AcDb::kForRead);
    ASSERT_EQ(src->getGeomExtents(before), Acad::eOk);
    ASSERT_EQ(copy->getGeomExtents(after), Acad::eOk);
  }
  EXPECT_TRUE(before.minPoint().isEqualTo(after.minPoint()));
  EXPECT_TRUE(before.maxPoint().isEqualTo(after.maxPoint()));
}

TEST_F(TrimEngine, OtherObjectsMessageIsPrintedOnceInTheRunsLanguage) {
  const std::string faces =
      "0\n3DFACE\n5\nB1\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n11\n2.0\n21\n1.0\n31\n0.0\n12\n2.0\n22\n2.0\n32\n0.0\n"
      "0\n3DFACE\n5\nB2\n8\n0\n10\n3.0\n20\n1.0\n30\n0.0\n11\n4.0\n21\n1.0\n31\n0.0\n12\n4.0\n22\n2.0\n32\n0.0\n";
  struct Case {
    unsigned char eeInclude;
    std::wstring locale;
    int taken;
    std::string printed;
  } cases[] = {
      {1, L"en-US", 2, "\n*** \"Other objects\", were just copied without trimming."},
      {1, L"RU-ru", 2, "\n*** Объекты, не предусмотренные програмой, были взяты полностью."},
      {0, L"en-US", 0, ""},
  };
  for (const Case& c : cases) {
    load(drawing(faces));
    printed.clear();
    TrimCopySettings settings;
    settings.eeInclude = c.eeInclude;
    EXPECT_EQ(run({"B1", "B2"}, settings, c.locale).length(), c.taken);
    EXPECT_EQ(printed, c.printed);
  }
}

std::string manyPoints(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char h[16];
    std::snprintf(h, sizeof h, "%X", 0x100 + i);
    s += "0\nPOINT\n5\n" + std::string(h) + "\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n";
  }
  return s;
}

TEST_F(TrimEngine, ProgressMeterMovesEveryTwoPercentOfTheSelection) {
  struct Case {
    int count, every;
  } cases[] = {{0, 1}, {49, 1}, {50, 1}, {500, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    load(drawing(manyPoints(c.count)));
    meter.clear();
    std::vector<std::string> handles;
    for (int i = 0; i < c.count; ++i) {
      char h[16];
      std::snprintf(h, sizeof h, "%X", 0x100 + i);
      handles.push_back(h);
    }
    EXPECT_EQ(run(handles).length(), c.count);
    ASSERT_GE(meter.size(), 2u);
    EXPECT_EQ(meter.front().kind, vqed::ProgressEvent::kStart);
    EXPECT_EQ(meter.front().label, L"Press ESC to abort: ");
    EXPECT_EQ(meter.front().maxPos, c.count);
    EXPECT_EQ(meter.back().kind, vqed::ProgressEvent::kRestore);
    std::vector<int> positions, expected;
    for (const auto& e : meter)
      if (e.kind == vqed::ProgressEvent::kPos) positions.push_back(e.pos);
    for (int j = 0; j < c.count; j += c.every) expected.push_back(j);
    EXPECT_EQ(positions, expected);
  }
}

TEST_F(TrimEngine, EscBeforeTheFourthItemErasesEverythingMade) {
  load(drawing(line("D1", -5, 5, 5, 5) + line("D2", -5, 6, 5, 6) + line("D3", 2, 2, 3, 3) +
               line("D4", -5, 7, 5, 7) + line("D5", -5, 8, 5, 8)));
  vqed::setProgressObserver([](const vqed::ProgressEvent& e) {
    if (e.kind == vqed::ProgressEvent::kPos && e.pos == 3) vqed::setLineSource(vqed::stringLineSource("^C\n"));
  });
  AcDbObjectIdArray result = run({"D1", "D2", "D3", "D4", "D5"});
  EXPECT_TRUE(result.isEmpty());
  EXPECT_EQ(printed, "\nINFO: Canceled by user...");
  EXPECT_TRUE(leftovers(result).isEmpty());
  EXPECT_EQ(modelSpace(), initial);
}

TEST_F(TrimEngine, TheContourItselfIsPassedOver) {
  load(drawing(line("E1", 2, 2, 3, 3)));
  AcDbObjectIdArray result = run({"C0", "E1", "C0"});
  EXPECT_EQ(kinds(result), (std::vector<std::string>{"LINE"}));
}

TEST_F(TrimEngine, OpenOrMissingContourGivesNothing) {
  load(drawing(line("E1", 2, 2, 3, 3) +
               "0\nLWPOLYLINE\n5\nE2\n8\n0\n90\n3\n70\n0\n10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n"));
  contour = id("E2");
  EXPECT_TRUE(run({"E1"}).isEmpty());
  contour = id("E1");
  EXPECT_TRUE(run({"E1"}).isEmpty());
  EXPECT_EQ(printed, "");
  EXPECT_EQ(modelSpace(), initial);
}

// A linear dimension whose line y = 5 runs from x = -4 to 4 across the left
// edge; its left extension line and arrow lie outside, its right extension
// line crosses the bottom edge, its right arrow and text lie inside.
const std::string kDimBlocks =
    "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D1\n" + line("", -4, 5, 4, 5) +
    line("", -4, -3, -4, 5.5) + line("", 4, -3, 4, 5.5) +
    "0\nSOLID\n8\n0\n10\n-4.0\n20\n5.0\n30\n0.0\n11\n-3.0\n21\n5.3\n31\n0.0\n12\n-3.0\n22\n4.7\n32\n0.0\n"
    "13\n-3.0\n23\n4.7\n33\n0.0\n"
    "0\nSOLID\n8\n0\n10\n4.0\n20\n5.0\n30\n0.0\n11\n3.0\n21\n5.3\n31\n0.0\n12\n3.0\n22\n4.7\n32\n0.0\n"
    "13\n3.0\n23\n4.7\n33\n0.0\n"
    "0\nTEXT\n8\n0\n10\n0.5\n20\n5.5\n30\n0.0\n40\n1.0\n1\n8\n"
    "0\nPOINT\n8\n0\n10\n-4.0\n20\n-3.0\n30\n0.0\n"
    "0\nENDBLK\n8\n0\n"
    // Wholly inside.
    "0\nBLOCK\n8\n0\n2\n*D2\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D2\n" +
    line("", 2, 2, 8, 2) + "0\nENDBLK\n8\n0\n"
    // Crossing straight through, nothing of it defined inside.
    "0\nBLOCK\n8\n0\n2\n*D3\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D3\n" +
    line("", -2, 5, 12, 5) + "0\nPOINT\n8\n0\n10\n-2.0\n20\n5.0\n30\n0.0\n0\nENDBLK\n8\n0\n"
    // Wholly outside, left of the square, measuring along its left edge: the
    // extension lines stop short of the edge, where the definition points lie.
    "0\nBLOCK\n8\n0\n2\n*D4\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D4\n" +
    line("", -3, 2, -3, 8) + line("", -0.5, 2, -3.5, 2) + line("", -0.5, 8, -3.5, 8) +
    "0\nTEXT\n8\n0\n10\n-4.5\n20\n5.0\n30\n0.0\n40\n1.0\n1\n6\n0\nENDBLK\n8\n0\n";

std::string dimension(const char* handle, const char* block) {
  return "0\nDIMENSION\n5\n" + std::string(handle) + "\n8\n0\n2\n" + block +
         "\n10\n4.0\n20\n5.0\n30\n0.0\n11\n0.5\n21\n5.5\n31\n0.0\n70\n32\n13\n-4.0\n23\n-3.0\n33\n0.0\n"
         "14\n4.0\n24\n-3.0\n34\n0.0\n";
}

// Definition points on the left edge of the square, at (0, 2) and (0, 8).
std::string edgeDimension(const char* handle, const char* block) {
  return "0\nDIMENSION\n5\n" + std::string(handle) + "\n8\n0\n2\n" + block +
         "\n10\n-3.0\n20\n8.0\n30\n0.0\n11\n-4.5\n21\n5.0\n31\n0.0\n70\n32\n13\n0.0\n23\n2.0\n33\n0.0\n"
         "14\n0.0\n24\n8.0\n34\n0.0\n50\n90.0\n";
}

TEST_F(TrimEngine, CrossedDimensionsAreTakenApartAndEachPieceTreatedByItsKind) {
  struct Case {
    const char* name;
    const char* block;
    unsigned char TrimCopySettings::*flag;
    unsigned char value;
    std::vector<std::string> kinds;
  } cases[] = {
      {"crossed", "*D1", nullptr, 0, {"LINE", "LINE", "SOLID", "TEXT"}},
      {"arrows left out", "*D1", &TrimCopySettings::solidInclude, 0, {"LINE", "LINE", "TEXT"}},
      {"lines left out", "*D1", &TrimCopySettings::linesegInclude, 0, {"SOLID", "TEXT"}},
      {"not cut", "*D1", &TrimCopySettings::dimensionTrim, 0, {"DIMENSION"}},
      {"inside", "*D2", nullptr, 0, {"DIMENSION"}},
      {"nothing defined inside", "*D3", nullptr, 0, {}},
      {"outside, defined on the contour", "*D4", nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(std::string(c.block) == "*D4" ? edgeDimension("F1", c.block) : dimension("F1", c.block), kDimBlocks));
    TrimCopySettings settings;
    if (c.flag) settings.*c.flag = c.value;
    AcDbObjectIdArray result = run({"F1"}, settings);
    EXPECT_EQ(kinds(result), c.kinds);
    EXPECT_TRUE(leftovers(result).isEmpty()) << "exploded pieces are temporaries";
  }
}

TEST_F(TrimEngine, DimensionLineIsCutAtTheContour) {
  load(drawing(dimension("F1", "*D1"), kDimBlocks));
  AcDbObjectIdArray result = run({"F1"});
  ASSERT_EQ(kinds(result), (std::vector<std::string>{"LINE", "LINE", "SOLID", "TEXT"}));
  AcDbObjectPointer<AcDbLine> dimLine(result[0], AcDb::kForRead), extension(result[1], AcDb::kForRead);
  EXPECT_TRUE(dimLine->startPoint().isEqualTo(AcGePoint3d(0, 5, 0)));
  EXPECT_TRUE(dimLine->endPoint().isEqualTo(AcGePoint3d(4, 5, 0)));
  EXPECT_TRUE(extension->startPoint().isEqualTo(AcGePoint3d(4, 0, 0)));
  EXPECT_TRUE(extension->endPoint().isEqualTo(AcGePoint3d(4, 5.5, 0)));
}

TEST_F(TrimEngine, ResultFollowsTheWalkAndQueuedProductsComeLast) {
  load(drawing(dimension("F1", "*D1") + line("E7", 2, 2, 3, 3) + "0\nPOINT\n5\nE8\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n",
               kDimBlocks));
  AcDbObjectIdArray result = run({"E7", "F1", "E8"});
  EXPECT_EQ(kinds(result), (std::vector<std::string>{"LINE", "POINT", "LINE", "LINE", "SOLID", "TEXT"}));
}

}  // namespace
