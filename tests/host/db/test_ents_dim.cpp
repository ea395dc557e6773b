// Dimensions: every subtype read and written with its subclasses, the arc
// length dimension, R12 files, and the graphics block (explode, extents,
// drawing) following transformations.
#include <cmath>

#include "ents_text_testkit.h"
#include "host/db/ents/ents_dim.h"
#include "host/db/ents/ents_dim_arc.h"
#include "host/db/ents/ents_point.h"
#include "host/db/ents/ents_text.h"
#include "host/db/symtab.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"

using namespace entskit;

namespace {

Tags dimHead(int type, const char* block) {
  return {{100, "AcDbEntity"}, {8, "DIM"},
          {100, "AcDbDimension"}, {280, "0"}, {2, block}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"},
          {11, "3.0"}, {21, "4.0"}, {31, "0.0"}, {70, std::to_string(type)}, {71, "5"}, {42, "1504.68"},
          {73, "0"}, {74, "0"}, {75, "0"}, {3, "ISO-25"}};
}

Tags plus(Tags a, const Tags& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EntsDim, EverySubtypeRoundTripsWithItsSubclasses) {
  struct Case {
    int type;
    Tags tail;
    std::vector<int> points;
  };
  const Case cases[] = {
      {32, {{100, "AcDbAlignedDimension"}, {13, "-4.5"}, {23, "10.5"}, {33, "1.0"}, {14, "-0.5"}, {24, "11.0"},
            {34, "0.0"}, {50, "30.0"}, {100, "AcDbRotatedDimension"}}, {13, 14}},
      {33, {{100, "AcDbAlignedDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"}, {14, "5.0"}, {24, "5.0"},
            {34, "0.0"}}, {13, 14}},
      {34, {{100, "AcDb2LineAngularDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"}, {14, "1.0"}, {24, "0.0"},
            {34, "0.0"}, {15, "0.0"}, {25, "1.0"}, {35, "0.0"}, {16, "2.0"}, {26, "2.0"}, {36, "0.0"}}, {13, 14, 15, 16}},
      {163, {{100, "AcDbDiametricDimension"}, {15, "-1.0"}, {25, "2.0"}, {35, "0.0"}, {40, "0.0"}}, {15}},
      {36, {{100, "AcDbRadialDimension"}, {15, "5.0"}, {25, "2.0"}, {35, "0.0"}, {40, "1.5"}}, {15}},
      {37, {{100, "AcDb3PointAngularDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"}, {14, "1.0"}, {24, "0.0"},
            {34, "0.0"}, {15, "0.0"}, {25, "1.0"}, {35, "0.0"}, {16, "2.0"}, {26, "2.0"}, {36, "0.0"}}, {13, 14, 15, 16}},
      {102, {{100, "AcDbOrdinateDimension"}, {13, "4630.5"}, {23, "4515.6"}, {33, "0.0"}, {14, "4820.7"},
             {24, "4198.7"}, {34, "0.0"}}, {13, 14}},
  };
  for (const Case& c : cases) {
    const Tags tags = plus(dimHead(c.type, "*D4"), c.tail);
    AcDbDimension d;
    ASSERT_EQ(readInto(&d, tags, nullptr, AcDb::kDHL_1032), "");
    SCOPED_TRACE(c.type);
    EXPECT_EQ(d.dimType(), c.type & 7);
    EXPECT_EQ(d.dimBlockName(), "*D4");
    EXPECT_EQ(d.dimensionStyleName(), "ISO-25");
    EXPECT_DOUBLE_EQ(d.measurement(), 1504.68);
    for (int p : c.points) EXPECT_TRUE(d.hasDefinitionPoint(p)) << p;
    EXPECT_TRUE(d.keptTags().empty());
    EXPECT_EQ(written(&d, AcDb::kDHL_1032), normalized(tags));
  }
}

TEST(EntsDim, ArcLengthDimensionIsItsOwnClass) {
  const Tags tags = plus(dimHead(37, "*D5"),
                         {{100, "AcDbArcDimension"}, {13, "5486.6"}, {23, "2529.6"}, {33, "0.0"}, {14, "6247.6"},
                          {24, "3944.9"}, {34, "0.0"}, {15, "5929.4"}, {25, "3203.8"}, {35, "0.0"}, {70, "0"},
                          {40, "4.13"}, {41, "1.16"}, {71, "0"}, {16, "5486.6"}, {26, "2529.6"}, {36, "0.0"},
                          {17, "6247.6"}, {27, "3944.9"}, {37, "0.0"}});
  EXPECT_EQ(AcRxClass::byDxfName("ARC_DIMENSION"), AcDbArcDimension::desc());
  AcDbArcDimension d;
  ASSERT_EQ(readInto(&d, tags, nullptr, AcDb::kDHL_1032), "");
  EXPECT_TRUE(d.isKindOf(AcDbDimension::desc()));
  // Group 70 of the arc subclass is not the dimension's type.
  EXPECT_EQ(d.dimFlags(), 37);
  expectNear(d.centerPoint(), {5929.4, 3203.8, 0});
  EXPECT_EQ(written(&d, AcDb::kDHL_1032), normalized(tags));
}

TEST(EntsDim, R12WithoutMarkersAndUnknownGroupsKept) {
  AcDbDimension d;
  ASSERT_EQ(readInto(&d, {{8, "0"}, {2, "*D1"}, {10, "5"}, {20, "1"}, {30, "0"}, {11, "2"}, {21, "3"}, {31, "0"},
                         {70, "0"}, {1, "<> mm"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "5"}, {24, "0"}, {34, "0"},
                         {50, "90"}},
                     nullptr, AcDb::kDHL_1009), "");
  EXPECT_EQ(d.dimensionTextUtf8(), "<> mm");
  EXPECT_NEAR(d.rotation(), M_PI / 2, 1e-12);
  expectNear(d.xLine2Point(), {5, 0, 0});
  Tags out = written(&d, AcDb::kDHL_1015);
  EXPECT_EQ(markers(out), (std::vector<std::string>{"AcDbEntity", "AcDbDimension", "AcDbAlignedDimension",
                                                    "AcDbRotatedDimension"}));
  // A group the class does not model stays under its subclass.
  AcDbDimension e;
  Tags tags = plus(dimHead(33, "*D2"), {{100, "AcDbAlignedDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"},
                                        {14, "5.0"}, {24, "5.0"}, {34, "0.0"}, {1071, "7"}});
  ASSERT_EQ(readInto(&e, tags, nullptr, AcDb::kDHL_1032), "");
  EXPECT_EQ(written(&e, AcDb::kDHL_1032), normalized(tags));
}

// Some writers put a linear dimension's clone point (12) among the common
// groups, others in its own subclass; a file without a style name (3) has none.
TEST(EntsDim, ClonePointAndStyleStayAsTheFileGaveThem) {
  Tags common = {{100, "AcDbEntity"}, {8, "DIM"}, {100, "AcDbDimension"}, {2, "*D4"}, {10, "1.0"}, {20, "2.0"},
                 {30, "0.0"}, {11, "3.0"}, {21, "4.0"}, {31, "0.0"}, {12, "-701.0"}, {22, "-2073.2"}, {32, "0.0"},
                 {70, "32"}, {3, "Standard"}, {100, "AcDbAlignedDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"},
                 {14, "5.0"}, {24, "0.0"}, {34, "0.0"}, {50, "0.0"}, {100, "AcDbRotatedDimension"}};
  Tags own = {{100, "AcDbEntity"}, {8, "DIM"}, {100, "AcDbDimension"}, {2, "*D4"}, {10, "1.0"}, {20, "2.0"},
              {30, "0.0"}, {11, "3.0"}, {21, "4.0"}, {31, "0.0"}, {70, "33"}, {100, "AcDbAlignedDimension"},
              {12, "7.0"}, {22, "8.0"}, {32, "0.0"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"}, {14, "5.0"},
              {24, "5.0"}, {34, "0.0"}};
  for (const Tags& tags : {common, own}) {
    AcDbDimension d;
    ASSERT_EQ(readInto(&d, tags, nullptr, AcDb::kDHL_1015), "");
    EXPECT_EQ(written(&d, AcDb::kDHL_1015), normalized(tags));
    // The block of a linear dimension is not placed at its clone point.
    EXPECT_TRUE(d.dimBlockTransform().isEqualTo(AcGeMatrix3d()));
  }
  // R12 has no subclasses: the point goes among the common groups, where the
  // readers of later versions look for it.
  AcDbDimension r12;
  ASSERT_EQ(readInto(&r12, {{8, "0"}, {2, "*D1"}, {10, "5"}, {20, "1"}, {30, "0"}, {11, "2"}, {21, "3"}, {31, "0"},
                            {12, "9"}, {22, "9"}, {32, "0"}, {70, "1"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "5"},
                            {24, "0"}, {34, "0"}},
                     nullptr, AcDb::kDHL_1009), "");
  Tags out = written(&r12, AcDb::kDHL_1015);
  Tags head = section(out, "AcDbDimension");
  EXPECT_NE(std::find(head.begin(), head.end(), Tag{12, "9"}), head.end());
  for (const Tag& t : out) EXPECT_NE(t.first, 3) << "no style name was given";
}

struct DimDrawing {
  AcDbDatabase db;
  AcDbObjectId block, dim;
  // *D1: a point on layer 0 with by-block colour, a text on its own layer.
  DimDrawing() {
    auto* p = new AcDbPoint(AcGePoint3d(2, 0, 0));
    AcCmColor byBlock;
    byBlock.setColorIndex(0);
    p->setColor(byBlock);
    auto* t = new AcDbText(AcGePoint3d(0, 1, 0), L"10", AcDbObjectId::kNull, 1.0);
    t->setLayerName("TEXTS");
    block = makeBlock(&db, "*D1", AcGePoint3d(), {p, t});
    auto* d = new AcDbDimension();
    readInto(d, plus(dimHead(32, "*D1"), {{100, "AcDbAlignedDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"},
                                          {14, "2.0"}, {24, "0.0"}, {34, "0.0"}, {50, "0.0"}}),
             &db);
    d->setColorIndex(1);
    dim = addToModel(&db, d);
  }
  AcDbDimension* get() { return at<AcDbDimension>(&db, dim); }
};

TEST(EntsDim, ExplodeGivesTheBlocksEntitiesWithTheDimensionsProperties) {
  DimDrawing dd;
  EXPECT_EQ(dd.get()->dimBlockId(), dd.block);
  Pieces p;
  ASSERT_EQ(dd.get()->explode(p.items), Acad::eOk);
  ASSERT_EQ(p.size(), 2);
  auto* pt = AcDbPoint::cast(p[0]);
  ASSERT_NE(pt, nullptr);
  expectNear(pt->position(), {2, 0, 0});
  EXPECT_EQ(pt->layerName(), "DIM");
  EXPECT_EQ(pt->colorIndex(), 1);
  EXPECT_EQ(p[1]->layerName(), "TEXTS");
  EXPECT_FALSE(p[0]->isDatabaseResident());
}

TEST(EntsDim, TransformMovesPointsAndTheBlockFollows) {
  DimDrawing dd;
  AcDbDimension* d = dd.get();
  const AcGeMatrix3d m = AcGeMatrix3d::translation({10, 0, 0}) * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis) *
                         AcGeMatrix3d::scaling(2.0);
  ASSERT_EQ(d->transformBy(m), Acad::eOk);
  EXPECT_TRUE(d->isBlockStale());
  expectNear(d->xLine2Point(), {10, 4, 0});
  expectNear(d->textPosition(), AcGePoint3d(3, 4, 0).transformBy(m));
  EXPECT_NEAR(d->rotation(), M_PI / 2, 1e-12);
  EXPECT_NEAR(d->measurement(), 2 * 1504.68, 1e-9);
  Pieces p;
  ASSERT_EQ(d->explode(p.items), Acad::eOk);
  expectNear(AcDbPoint::cast(p[0])->position(), {10, 4, 0});
  AcDbExtents e;
  ASSERT_EQ(d->getGeomExtents(e), Acad::eOk);
  EXPECT_NEAR(e.maxPoint().y, 4.0, 1e-9);
  RecordingDraw wd;
  d->worldDraw(&wd);
  ASSERT_EQ(wd.blocks.size(), 1u);
  EXPECT_EQ(wd.blocks[0].first, dd.block);
  expectMatrixNear(wd.blocks[0].second, m);
  // A stretch would change the measured geometry: refused.
  AcGeMatrix3d stretch;
  stretch.entry[0][0] = 3.0;
  EXPECT_EQ(d->transformBy(stretch), Acad::eNotApplicable);
}

// A drawing file holds only the block, so a moved dimension is written with a
// block of its own at the new place; the block it shared stays as it was.
TEST(EntsDim, WrittenAfterATransformationTheGraphicsAreWhereTheDimensionIs) {
  DimDrawing dd;
  const AcGeMatrix3d m = AcGeMatrix3d::translation({10, 0, 0}) * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  ASSERT_EQ(dd.get()->transformBy(m), Acad::eOk);
  DxfDocumentWriter writer(&dd.db);
  ASSERT_TRUE(writer.build()) << writer.error();
  EXPECT_FALSE(dd.get()->isBlockStale());
  EXPECT_NE(dd.get()->dimBlockName(), "*D1");

  AcDbDatabase back(false);
  DxfDocumentReader reader(&back);
  ASSERT_TRUE(reader.readBuffer(writer.data(), "written.dxf")) << reader.error();
  AcDbObjectPointer<AcDbBlockTableRecord> ms(back.modelSpaceId(), AcDb::kForRead);
  ASSERT_EQ(ms->entityIds().length(), 1);
  AcDbObjectPointer<AcDbDimension> dim(ms->entityIds()[0], AcDb::kForRead);
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim->dimBlockName(), dd.get()->dimBlockName());
  Pieces p;
  ASSERT_EQ(dim->explode(p.items), Acad::eOk);
  ASSERT_EQ(p.size(), 2);
  expectNear(AcDbPoint::cast(p[0])->position(), AcGePoint3d(2, 0, 0).transformBy(m));
  expectNear(AcDbText::cast(p[1])->position(), AcGePoint3d(0, 1, 0).transformBy(m));
  // The block read back draws the graphics without any further transformation.
  AcDbObjectPointer<AcDbBlockTableRecord> own(dim->dimBlockId(), AcDb::kForRead);
  AcDbObjectPointer<AcDbPoint> pt(own->entityIds()[0], AcDb::kForRead);
  expectNear(pt->position(), AcGePoint3d(2, 0, 0).transformBy(m));
  AcDbObjectPointer<AcDbBlockTableRecord> shared(dd.block, AcDb::kForRead);
  EXPECT_EQ(at<AcDbPoint>(&dd.db, shared->entityIds()[0])->position(), AcGePoint3d(2, 0, 0));
}

TEST(EntsDim, StretchPointsAreTheDefinitionPoints) {
  DimDrawing dd;
  AcGePoint3dArray pts;
  ASSERT_EQ(dd.get()->getStretchPoints(pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 4);
  expectNear(pts[0], {0, 0, 0});
  expectNear(pts[1], {2, 0, 0});
  expectNear(pts[2], {1, 2, 0});
  expectNear(pts[3], {3, 4, 0});
}

TEST(EntsDim, WithoutItsBlockNothingToExplodeAndExtentsFromPoints) {
  AcDbDatabase db;
  auto* d = new AcDbDimension();
  readInto(d, plus(dimHead(1, "*D9"), {{100, "AcDbAlignedDimension"}, {13, "0.0"}, {23, "0.0"}, {33, "0.0"},
                                       {14, "5.0"}, {24, "0.0"}, {34, "0.0"}}), &db);
  AcDbObjectId id = addToModel(&db, d);
  Pieces p;
  EXPECT_EQ(at<AcDbDimension>(&db, id)->explode(p.items), Acad::eNotApplicable);
  AcDbExtents e;
  ASSERT_EQ(at<AcDbDimension>(&db, id)->getGeomExtents(e), Acad::eOk);
  expectNear(e.maxPoint(), {5, 4, 0});
}

}  // namespace
