// Raster images, wipeouts and image definitions: round trips, pixel
// coordinates, visible outlines, drawing; spatial filters on block references.
#include <gtest/gtest.h>

#include "ents_area_testkit.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_filter.h"
#include "host/db/ents/ents_image.h"

using namespace areakit;

namespace {
const char* kImageBody = R"(
100 AcDbRasterImage
90 0
10 10
20 20
30 0
11 0.5
21 0
31 0
12 0
22 0.5
32 0
13 100
23 50
340 2B
70 7
280 1
281 50
282 50
283 0
360 2C
71 2
91 4
14 -0.5
24 -0.5
14 99.5
24 -0.5
14 -0.5
24 49.5
14 -0.5
24 -0.5
)";

const char* kImageDef = R"(
0 IMAGEDEF
5 2B
330 0
100 AcDbRasterImageDef
90 0
1 ./pictures/photo.png
10 100
20 50
11 1
21 1
280 1
281 0
)";

std::string imageEntity(const std::string& body) { return "0 IMAGE\n5 2A\n100 AcDbEntity\n8 0\n" + body; }
}  // namespace

TEST(EntsImage, RoundTripsAPolygonClipAndItsDefinition) {
  Drawing d = readDrawing("AC1027", imageEntity(kImageBody), kImageDef);
  ASSERT_TRUE(d.ok) << d.error;
  auto* img = objectByHandle<AcDbRasterImage>(d.db.get(), 0x2A);
  auto* def = objectByHandle<AcDbRasterImageDef>(d.db.get(), 0x2B);
  ASSERT_TRUE(img && def);
  EXPECT_TRUE(sameTags(parse(kImageBody), fromSubclass(written(img, AcDb::kDHL_1027), "AcDbRasterImage")));
  Tags defTags = parse(kImageDef);
  EXPECT_TRUE(sameTags(Tags(defTags.begin() + 3, defTags.end()),
                       fromSubclass(written(def, AcDb::kDHL_1027), "AcDbRasterImageDef")));
  EXPECT_EQ(std::wstring(def->sourceFileName()), L"./pictures/photo.png");
  EXPECT_EQ(img->imageDefId(), d.db->idFromHandle(0x2B));
  EXPECT_TRUE(img->isClipped());
  EXPECT_EQ(img->clipBoundaryType(), AcDbRasterImage::kPoly);
}

TEST(EntsImage, PixelCoordinatesRunFromTheUpperLeftCorner) {
  Drawing d = readDrawing("AC1027", imageEntity(kImageBody), kImageDef);
  ASSERT_TRUE(d.ok) << d.error;
  auto* img = objectByHandle<AcDbRasterImage>(d.db.get(), 0x2A);
  AcGeMatrix3d p2m;
  ASSERT_EQ(img->getPixelToModelTransform(p2m), Acad::eOk);
  // Image 100 x 50 pixels of 0.5 units at (10, 20): 50 x 25 units.
  expectNear(AcGePoint3d(-0.5, -0.5, 0).transformBy(p2m), AcGePoint3d(10, 45, 0));
  expectNear(AcGePoint3d(99.5, 49.5, 0).transformBy(p2m), AcGePoint3d(60, 20, 0));
  expectNear(AcGePoint3d(0, 0, 0).transformBy(p2m), AcGePoint3d(10.25, 44.75, 0));

  // The visible outline is the clip (a triangle), closed by its first point.
  AcGePoint3dArray v;
  ASSERT_EQ(img->getVertices(v), Acad::eOk);
  ASSERT_EQ(v.length(), 4);
  expectNear(v[0], AcGePoint3d(10, 45, 0));
  expectNear(v[1], AcGePoint3d(60, 45, 0));
  expectNear(v[2], AcGePoint3d(10, 20, 0));
  expectNear(v[3], v[0]);

  // Unclipped: the image's corners; a rectangle clip: its four corners.
  img->setClipped(false);
  img->getVertices(v);
  ASSERT_EQ(v.length(), 5);
  expectNear(v[2], AcGePoint3d(60, 45, 0));
  ASSERT_EQ(img->setClipBoundary(AcDbRasterImage::kRect, AcGePoint2dArray{{-0.5, -0.5}, {49.5, 24.5}}), Acad::eOk);
  EXPECT_TRUE(img->isClipped());
  img->getVertices(v);
  ASSERT_EQ(v.length(), 5);
  expectNear(v[2], AcGePoint3d(35, 32.5, 0));
  EXPECT_EQ(img->setClipBoundary(AcDbRasterImage::kPoly, AcGePoint2dArray{{0, 0}, {1, 1}}), Acad::eInvalidInput);
}

TEST(EntsImage, ClipRoundTripsThroughTheInverseTransformAfterAMove) {
  Drawing d = readDrawing("AC1027", imageEntity(kImageBody), kImageDef);
  ASSERT_TRUE(d.ok) << d.error;
  auto* img = objectByHandle<AcDbRasterImage>(d.db.get(), 0x2A);
  AcGeMatrix3d m = AcGeMatrix3d::rotation(0.3, AcGeVector3d::kZAxis, AcGePoint3d(5, 5, 0)) *
                   AcGeMatrix3d::scaling(2.0);
  AcGePoint3dArray before, after;
  img->getVertices(before);
  ASSERT_EQ(img->transformBy(m), Acad::eOk);
  img->getVertices(after);
  for (int i = 0; i < before.length(); ++i) expectNear(after[i], before[i].transformedBy(m), 1e-9);
  // World outline -> pixels -> world is the identity.
  AcGeMatrix3d p2m;
  img->getPixelToModelTransform(p2m);
  AcGeMatrix3d m2p = p2m.inverse();
  AcGePoint2dArray pix;
  for (const AcGePoint3d& p : after) pix.append(p.transformedBy(m2p).convert2d());
  ASSERT_EQ(img->setClipBoundary(AcDbRasterImage::kPoly, pix), Acad::eOk);
  AcGePoint3dArray again;
  img->getVertices(again);
  ASSERT_EQ(again.length(), after.length());
  for (int i = 0; i < again.length(); ++i) expectNear(again[i], after[i], 1e-9);
}

TEST(EntsImage, DrawsTheFileWithItsClipAndWipeoutsFillWhite) {
  Drawing d = readDrawing("AC1027", imageEntity(kImageBody), kImageDef);
  ASSERT_TRUE(d.ok) << d.error;
  auto* img = objectByHandle<AcDbRasterImage>(d.db.get(), 0x2A);
  RecordingDraw rd;
  img->worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 1u);
  EXPECT_EQ(rd.calls[0].kind, DrawCall::kImage);
  EXPECT_EQ(rd.calls[0].path, "./pictures/photo.png");
  expectNear(AcGePoint3d() + rd.calls[0].u, AcGePoint3d(50, 0, 0));
  EXPECT_EQ(rd.calls[0].loops[0].length(), 3);

  std::string wipe = R"(0 WIPEOUT
5 2D
100 AcDbEntity
8 0
100 AcDbWipeout
90 0
10 0
20 0
30 0
11 4
21 0
31 0
12 0
22 4
32 0
13 1
23 1
340 0
70 7
280 1
281 50
282 50
283 0
290 0
360 0
71 2
91 4
14 -0.5
24 0.5
14 0.5
24 0.5
14 -0.5
24 -0.5
14 -0.5
24 0.5
)";
  Drawing w = readDrawing("AC1032", wipe);
  ASSERT_TRUE(w.ok) << w.error;
  auto* wo = objectByHandle<AcDbWipeout>(w.db.get(), 0x2D);
  ASSERT_NE(wo, nullptr);
  EXPECT_NE(AcDbRasterImage::cast(wo), nullptr);
  Tags body = parse(wipe);
  EXPECT_TRUE(sameTags(Tags(body.begin() + 4, body.end()), fromSubclass(written(wo, AcDb::kDHL_1032), "AcDbWipeout")));
  RecordingDraw wd;
  wo->worldDraw(&wd);
  ASSERT_EQ(wd.calls.size(), 1u);
  EXPECT_EQ(wd.calls[0].kind, DrawCall::kFill);
  EXPECT_EQ(wd.calls[0].color.rgb(), 0xFFFFFFu);
  ASSERT_EQ(wd.calls[0].loops[0].length(), 3);
  expectNear(wd.calls[0].loops[0][0], AcGePoint3d(0, 0, 0));
  expectNear(wd.calls[0].loops[0][1], AcGePoint3d(4, 0, 0));
  expectNear(wd.calls[0].loops[0][2], AcGePoint3d(0, 4, 0));
}

TEST(EntsImage, AbsurdClipCountFails) {
  std::string body = kImageBody;
  body.replace(body.find("91 4"), 4, "91 300000000");
  Drawing d = readDrawing("AC1027", imageEntity(body), kImageDef);
  EXPECT_FALSE(d.ok);
  EXPECT_NE(d.error.find("clip boundary vertex (91)"), std::string::npos) << d.error;
}

// ---- spatial filters ------------------------------------------------------------

TEST(EntsImageFilter, SpatialFilterRoundTripsWithClipDepthsAndMatrices) {
  const char* body = R"(
100 AcDbFilter
100 AcDbSpatialFilter
70 3
10 0
20 0
10 4
20 0
10 0
20 3
210 0
220 0
230 1
11 0
21 0
31 0
71 1
72 1
40 2.5
73 0
40 1
40 0
40 0
40 -5
40 0
40 1
40 0
40 -6
40 0
40 0
40 1
40 0
40 1
40 0
40 0
40 0
40 0
40 1
40 0
40 0
40 0
40 0
40 1
40 0
)";
  Drawing d = readDrawing("AC1027", "", std::string("0 SPATIAL_FILTER\n5 2A\n330 0\n") + body);
  ASSERT_TRUE(d.ok) << d.error;
  auto* f = objectByHandle<AcDbSpatialFilter>(d.db.get(), 0x2A);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(sameTags(parse(body), fromSubclass(written(f, AcDb::kDHL_1027), "AcDbFilter")));
  expectNear(AcGePoint3d(5, 6, 0).transformBy(f->inverseBlockTransform()), AcGePoint3d(0, 0, 0));
  AcGePoint2dArray pts;
  AcGeVector3d n;
  double elev, front, back;
  bool enabled;
  f->getDefinition(pts, n, elev, front, back, enabled);
  EXPECT_EQ(pts.length(), 3);
  EXPECT_DOUBLE_EQ(front, 2.5);
  EXPECT_DOUBLE_EQ(back, -ACDB_INFINITE_XCLIP_DEPTH);

  std::string bad = body;
  bad.replace(bad.find("70 3"), 4, "70 99999999");
  Drawing b = readDrawing("AC1027", "", std::string("0 SPATIAL_FILTER\n5 2A\n330 0\n") + bad);
  EXPECT_FALSE(b.ok);
  EXPECT_NE(b.error.find("boundary point (70)"), std::string::npos) << b.error;
}

TEST(EntsImageFilter, AddFilterStoresItUnderTheReferencesExtensionDictionary) {
  AcDbDatabase db;
  AcDbObjectId blk;
  {
    AcDbObjectPointer<AcDbBlockTable> bt(db.blockTableId(), AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord();
    rec->setName(L"B");
    ASSERT_EQ(bt->add(blk, rec), Acad::eOk);
    rec->close();
  }
  auto* ref = new AcDbBlockReference(AcGePoint3d(5, 6, 0), blk);
  AcDbObjectId refId = addToModel(&db, ref);

  for (int round = 0; round < 2; ++round) {
    AcDbObjectPointer<AcDbBlockReference> r(refId, AcDb::kForWrite);
    ASSERT_TRUE(r);
    auto* f = new AcDbSpatialFilter();
    EXPECT_EQ(f->setDefinition(AcGePoint2dArray{{0, 0}}, AcGeVector3d::kZAxis, 0, ACDB_INFINITE_XCLIP_DEPTH,
                               -ACDB_INFINITE_XCLIP_DEPTH, true),
              Acad::eInvalidInput);
    ASSERT_EQ(f->setDefinition(AcGePoint2dArray{{0, 0}, {round + 1.0, 0}, {0, 1}}, AcGeVector3d::kZAxis, 0,
                               ACDB_INFINITE_XCLIP_DEPTH, -ACDB_INFINITE_XCLIP_DEPTH, true),
              Acad::eOk);
    ASSERT_EQ(AcDbIndexFilterManager::addFilter(r.object(), f), Acad::eOk);
    f->close();
  }
  AcDbObjectId xd;
  {
    AcDbObjectPointer<AcDbBlockReference> r(refId, AcDb::kForRead);
    xd = r->extensionDictionary();
  }
  ASSERT_FALSE(xd.isNull());
  AcDbObjectId fd = dictionaryLookup(xd, "ACAD_FILTER");
  ASSERT_FALSE(fd.isNull());
  AcDbObjectId sf = dictionaryLookup(fd, "SPATIAL");
  ASSERT_FALSE(sf.isNull());
  AcDbObjectPointer<AcDbSpatialFilter> f(sf, AcDb::kForRead);
  ASSERT_TRUE(f);
  // The second filter replaced the first, stored as defined: its boundary is
  // in block coordinates, so there is no placement to undo.
  EXPECT_DOUBLE_EQ(f->boundary()[1].x, 2.0);
  EXPECT_TRUE(f->inverseBlockTransform().isIdentity());
  EXPECT_TRUE(f->clipTransform().isIdentity());
  {
    AcDbObjectPointer<AcDbDictionary> d(fd, AcDb::kForRead);
    EXPECT_EQ(d->numEntries(), 1);
  }
  f.close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}
