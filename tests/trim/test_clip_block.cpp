// Block references clipped at the contour: the boundary is the contour in the
// block's coordinates whatever the placement, an old clip is replaced, every
// kind of reference (multiple inserts, tables) is clipped, and the source and
// the block definition stay as they were.
#include <gtest/gtest.h>

#include <cmath>

#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_minsert.h"
#include "host/db/ents/ents_block_table.h"
#include "host/db/ents/ents_filter.h"
#include "host/ed/ucs.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;
using trimkit::line;

// Block B holds a line from its origin to (5,5) and a nested reference of
// block N (a short line); *T1 is a table's block.
const std::string kBlocks =
    "0\nBLOCK\n8\n0\n2\nN\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nN\n" + line("", 0, 0, 1, 0) + "0\nENDBLK\n8\n0\n" +
    "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nB\n" + line("", 0, 0, 5, 5) +
    "0\nINSERT\n8\n0\n2\nN\n10\n1.0\n20\n2.0\n30\n0.0\n0\nENDBLK\n8\n0\n" +
    "0\nBLOCK\n8\n0\n2\n*T1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*T1\n" + line("", 0, 0, 6, 0) +
    "0\nENDBLK\n8\n0\n";

std::string insert(const char* handle, double x, double y, const std::string& extra = "") {
  return "0\nINSERT\n5\n" + std::string(handle) + "\n8\n0\n2\nB\n10\n" + std::to_string(x) + "\n20\n" +
         std::to_string(y) + "\n30\n0.0\n" + extra;
}

// Crossing the right edge; inside; rotated 30 degrees and scaled 2 x 0.5;
// a multiple insert of 2 x 2 cells; a table.
const std::string kReferences =
    insert("A1", 8, 2) + insert("A2", 2, 2) + insert("A3", 3, 4, "41\n2.0\n42\n0.5\n50\n30.0\n") +
    "0\nINSERT\n5\nA4\n8\n0\n100\nAcDbEntity\n100\nAcDbMInsertBlock\n2\nB\n10\n6.0\n20\n6.0\n30\n0.0\n"
    "70\n2\n71\n2\n44\n3.0\n45\n3.0\n" +
    "0\nACAD_TABLE\n5\nA5\n8\n0\n100\nAcDbEntity\n100\nAcDbBlockReference\n2\n*T1\n10\n7.0\n20\n1.0\n30\n0.0\n"
    "100\nAcDbTable\n90\n22\n91\n1\n92\n1\n93\n0\n";

class ClipBlock : public trimkit::EngineTest {
 protected:
  // The spatial filter of a reference, closed again at once; null when it has none.
  struct Clip {
    bool found = false;
    AcGePoint2dArray boundary;
    AcGeVector3d normal;
    double elevation = 0, front = 0, back = 0;
    bool enabled = false;
    AcGeMatrix3d inverseBlock, clipXform;
    int filterEntries = 0;
  };
  Clip clipOf(AcDbObjectId refId) {
    Clip c;
    AcDbObjectId xdict;
    {
      AcDbObjectPointer<AcDbBlockReference> ref(refId, AcDb::kForRead);
      EXPECT_TRUE(ref);
      if (!ref) return c;
      xdict = ref->extensionDictionary();
    }
    AcDbObjectId filters = dictionaryLookup(xdict, "ACAD_FILTER");
    AcDbObjectId sf = dictionaryLookup(filters, "SPATIAL");
    if (sf.isNull()) return c;
    {
      AcDbObjectPointer<AcDbDictionary> d(filters, AcDb::kForRead);
      c.filterEntries = d->numEntries();
    }
    AcDbObjectPointer<AcDbSpatialFilter> f(sf, AcDb::kForRead);
    EXPECT_TRUE(f);
    if (!f) return c;
    c.found = true;
    f->getDefinition(c.boundary, c.normal, c.elevation, c.front, c.back, c.enabled);
    c.inverseBlock = f->inverseBlockTransform();
    c.clipXform = f->clipTransform();
    return c;
  }

  // The contour's corners, each mapped from the block's coordinates by the
  // reference's block transform, must come back.
  void expectBoundaryIsTheContour(AcDbObjectId refId, const Clip& c) {
    AcGeMatrix3d xf;
    {
      AcDbObjectPointer<AcDbBlockReference> ref(refId, AcDb::kForRead);
      xf = ref->blockTransform();
    }
    const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ASSERT_EQ(c.boundary.length(), 4);
    for (int i = 0; i < 4; ++i) {
      AcGePoint3d w = AcGePoint3d(c.boundary[i].x, c.boundary[i].y, 0).transformBy(xf);
      EXPECT_NEAR(w.x, corners[i][0], 1e-9) << "corner " << i;
      EXPECT_NEAR(w.y, corners[i][1], 1e-9) << "corner " << i;
      EXPECT_NEAR(w.z, 0.0, 1e-9) << "corner " << i;
    }
    EXPECT_TRUE(c.normal.isEqualTo(AcGeVector3d::kZAxis));
    EXPECT_EQ(c.elevation, 0.0);
    EXPECT_EQ(c.front, ACDB_INFINITE_XCLIP_DEPTH);
    EXPECT_EQ(c.back, -ACDB_INFINITE_XCLIP_DEPTH);
    EXPECT_TRUE(c.enabled);
    // Given in block coordinates: no placement to undo when it is drawn.
    EXPECT_TRUE(c.inverseBlock.isIdentity());
    EXPECT_TRUE(c.clipXform.isIdentity());
    EXPECT_EQ(c.filterEntries, 1);
  }

  int blockEntityCount(const ACHAR* name) {
    AcDbObjectPointer<AcDbBlockTable> bt(db->blockTableId(), AcDb::kForRead);
    AcDbBlockTableRecord* rec = nullptr;
    EXPECT_EQ(bt->getAt(name, rec, AcDb::kForRead), Acad::eOk);
    if (!rec) return -1;
    int n = rec->entityIds().length();
    rec->close();
    return n;
  }
};

TEST_F(ClipBlock, EveryKindOfReferenceIsClippedToTheContourInItsOwnCoordinates) {
  struct Case {
    const char* handle;
    const char* kind;
  } cases[] = {{"A1", "AcDbBlockReference"}, {"A2", "AcDbBlockReference"}, {"A3", "AcDbBlockReference"},
               {"A4", "AcDbMInsertBlock"},   {"A5", "AcDbTable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    load(drawing(kReferences, kBlocks));
    const int blockSize = blockEntityCount(L"B");
    AcDbObjectIdArray result = run({c.handle});
    ASSERT_EQ(result.length(), 1);
    {
      AcDbObjectPointer<AcDbEntity> copy(result[0], AcDb::kForRead);
      EXPECT_STREQ(copy->isA()->name(), c.kind) << "the copy keeps its class";
    }
    expectBoundaryIsTheContour(result[0], clipOf(result[0]));
    EXPECT_FALSE(clipOf(id(c.handle)).found) << "the source stays unclipped";
    EXPECT_EQ(blockEntityCount(L"B"), blockSize) << "the block definition is unchanged";
    EXPECT_TRUE(leftovers(result).isEmpty());
  }
}

TEST_F(ClipBlock, RotatedNonUniformlyScaledBoundaryIsTheContourMappedBack) {
  load(drawing(kReferences, kBlocks));
  AcDbObjectIdArray result = run({"A3"});
  ASSERT_EQ(result.length(), 1);
  Clip c = clipOf(result[0]);
  // Worked out by hand: world (0,0) relative to (3,4), turned back 30 degrees,
  // divided by the scales 2 and 0.5.
  const double cs = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
  const double bx = (-3 * cs + -4 * sn) / 2.0, by = (3 * sn + -4 * cs) / 0.5;
  ASSERT_EQ(c.boundary.length(), 4);
  EXPECT_NEAR(c.boundary[0].x, bx, 1e-12);
  EXPECT_NEAR(c.boundary[0].y, by, 1e-12);
  expectBoundaryIsTheContour(result[0], c);
}

TEST_F(ClipBlock, AnOldClipIsReplaced) {
  load(drawing(kReferences, kBlocks));
  {
    AcDbObjectPointer<AcDbBlockReference> src(id("A1"), AcDb::kForWrite);
    auto* f = new AcDbSpatialFilter();
    ASSERT_EQ(f->setDefinition(AcGePoint2dArray{{0, 0}, {1, 0}, {0, 1}}, AcGeVector3d::kZAxis, 0,
                               ACDB_INFINITE_XCLIP_DEPTH, -ACDB_INFINITE_XCLIP_DEPTH, true),
              Acad::eOk);
    ASSERT_EQ(AcDbIndexFilterManager::addFilter(src.object(), f), Acad::eOk);
    f->close();
  }
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(result.length(), 1);
  expectBoundaryIsTheContour(result[0], clipOf(result[0]));
  Clip old = clipOf(id("A1"));
  ASSERT_TRUE(old.found);
  EXPECT_EQ(old.boundary.length(), 3) << "the source keeps its own clip";
}

TEST_F(ClipBlock, WithBlockTrimOffTheCopyKeepsItsClip) {
  load(drawing(kReferences, kBlocks));
  TrimCopySettings settings;
  settings.blockTrim = 0;
  AcDbObjectIdArray result = run({"A1"}, settings);
  ASSERT_EQ(result.length(), 1);
  EXPECT_FALSE(clipOf(result[0]).found);
}

TEST_F(ClipBlock, TheUserCoordinateSystemIsPutBack) {
  load(drawing(kReferences, kBlocks));
  AcGeMatrix3d ucs;
  ucs.setCoordSystem(AcGePoint3d(3, 4, 0), AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis, AcGeVector3d::kZAxis);
  ASSERT_EQ(acedSetCurrentUCS(ucs), Acad::eOk);
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(result.length(), 1);
  expectBoundaryIsTheContour(result[0], clipOf(result[0]));
  AcGeMatrix3d after;
  acedGetCurrentUCS(after);
  EXPECT_TRUE(after.isEqualTo(ucs));
}

}  // namespace
