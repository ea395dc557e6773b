// Single-line text, attribute definitions and attributes: drawing-file round
// trips (R12 without markers, R2000, R2018 data kept), geometry and drawing.
#include <cmath>

#include "ents_text_testkit.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attdef.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/ents/ents_text_util.h"

using namespace entskit;

namespace {

const Tags kText2000 = {
    {100, "AcDbEntity"}, {8, "NOTES"},
    {100, "AcDbText"}, {39, "0.5"}, {10, "1.5"}, {20, "2.5"}, {30, "0.0"}, {40, "2.5"}, {1, "Отметка %%d 12"},
    {50, "30.0"}, {41, "0.8"}, {51, "15.0"}, {7, "ROMANS"}, {71, "2"}, {72, "1"},
    {11, "4.0"}, {21, "5.0"}, {31, "0.0"},
    {100, "AcDbText"}, {73, "2"}};

TEST(EntsText, ReadsR2000FieldsInHostUnits) {
  AcDbText t;
  ASSERT_EQ(readInto(&t, kText2000), "");
  EXPECT_EQ(t.layerName(), "NOTES");
  EXPECT_EQ(t.textUtf8(), "Отметка %%d 12");
  EXPECT_NEAR(t.rotation(), M_PI / 6.0, 1e-12);
  EXPECT_NEAR(t.oblique(), M_PI / 12.0, 1e-12);
  EXPECT_DOUBLE_EQ(t.widthFactor(), 0.8);
  EXPECT_DOUBLE_EQ(t.height(), 2.5);
  EXPECT_DOUBLE_EQ(t.thickness(), 0.5);
  EXPECT_EQ(t.textStyleName(), "ROMANS");
  EXPECT_TRUE(t.isMirroredInX());
  EXPECT_EQ(t.horizontalMode(), AcDb::kTextCenter);
  EXPECT_EQ(t.verticalMode(), AcDb::kTextVertMid);
  expectNear(t.alignmentPoint(), {4, 5, 0});
  EXPECT_TRUE(t.keptTags().empty());
}

TEST(EntsText, WritesWhatItReadInTheFormatsOrder) {
  AcDbText t;
  ASSERT_EQ(readInto(&t, kText2000), "");
  EXPECT_EQ(written(&t), normalized(kText2000));
}

TEST(EntsText, PlanePointsAreWorldInMemoryAndPlaneInTheFile) {
  // Normal -z: the plane's x axis is the world's -x.
  Tags tags = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "5.0"}, {20, "1.0"}, {30, "2.0"},
               {40, "1.0"}, {1, "A"}, {210, "0.0"}, {220, "0.0"}, {230, "-1.0"}, {100, "AcDbText"}};
  AcDbText t;
  ASSERT_EQ(readInto(&t, tags), "");
  expectNear(t.position(), {-5, 1, -2});
  EXPECT_EQ(written(&t), normalized(tags));
}

TEST(EntsText, R12WithoutMarkers) {
  // Group 73 is the vertical mode of a text but the field length of an
  // attribute definition, whose vertical mode is 74.
  AcDbText t;
  ASSERT_EQ(readInto(&t, {{8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {1, "R12"}, {72, "2"}, {11, "9"}, {21, "2"},
                         {73, "3"}}, nullptr, AcDb::kDHL_1009), "");
  EXPECT_EQ(t.horizontalMode(), AcDb::kTextRight);
  EXPECT_EQ(t.verticalMode(), AcDb::kTextTop);
  AcDbAttributeDefinition d;
  ASSERT_EQ(readInto(&d, {{8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {1, "dflt"}, {3, "Prompt?"}, {2, "TAG"},
                         {70, "9"}, {73, "12"}, {74, "1"}}, nullptr, AcDb::kDHL_1009), "");
  EXPECT_EQ(d.tagUtf8(), "TAG");
  EXPECT_EQ(d.promptUtf8(), "Prompt?");
  EXPECT_TRUE(d.isInvisible());
  EXPECT_TRUE(d.isPreset());
  EXPECT_FALSE(d.isConstant());
  EXPECT_EQ(d.fieldLength(), 12);
  EXPECT_EQ(d.verticalMode(), AcDb::kTextBottom);
  Tags out = written(&d);
  EXPECT_EQ(markers(out), (std::vector<std::string>{"AcDbEntity", "AcDbText", "AcDbAttributeDefinition"}));
  EXPECT_EQ(section(out, "AcDbAttributeDefinition"),
            (Tags{{3, "Prompt?"}, {2, "TAG"}, {70, "9"}, {73, "12"}, {74, "1"}}));
}

TEST(EntsText, AttributeDefinitionR2018KeepsEmbeddedTextInOrder) {
  const Tags tags = {
      {100, "AcDbEntity"}, {8, "0"},
      {100, "AcDbText"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {40, "2.5"}, {1, "at"}, {11, "0.0"}, {21, "0.0"}, {31, "0.0"},
      {100, "AcDbAttributeDefinition"}, {280, "0"}, {3, "atrib"}, {2, "ATRIBUTO"}, {70, "0"}, {74, "2"}, {280, "1"},
      {101, "Embedded Object"}, {70, "1"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {40, "2.5"}, {1, "line\\Ptwo"}};
  AcDbAttributeDefinition d;
  ASSERT_EQ(readInto(&d, tags, nullptr, AcDb::kDHL_1032), "");
  EXPECT_EQ(d.tagUtf8(), "ATRIBUTO");
  EXPECT_TRUE(d.lockPositionInBlock());
  EXPECT_EQ(d.verticalMode(), AcDb::kTextVertMid);
  // The embedded text's 10 and 40 did not overwrite the definition's own.
  expectNear(d.position(), {0, 0, 0});
  EXPECT_EQ(d.multilineData().size(), 7u);
  EXPECT_EQ(normalized(written(&d, AcDb::kDHL_1032)), normalized(tags));
}

TEST(EntsText, AttributeRoundTripAndForeignSubclassKeepsItsMarker) {
  const Tags tags = {
      {100, "AcDbEntity"}, {8, "0"}, {62, "3"},
      {100, "AcDbText"}, {10, "0.6"}, {20, "-0.35"}, {30, "0.0"}, {40, "0.5"}, {1, "Flag"}, {50, "15.0"},
      {100, "AcDbAttribute"}, {280, "0"}, {2, "NAME"}, {70, "1"}, {280, "0"},
      {100, "AcDbXrecord"}, {280, "1"}, {70, "0"}};
  AcDbAttribute a;
  ASSERT_EQ(readInto(&a, tags, nullptr, AcDb::kDHL_1024), "");
  EXPECT_EQ(a.tagUtf8(), "NAME");
  EXPECT_TRUE(a.isInvisible());
  EXPECT_EQ(written(&a, AcDb::kDHL_1024), normalized(tags));
  // R2000 has neither the version nor the lock flag.
  EXPECT_EQ(section(written(&a, AcDb::kDHL_1015), "AcDbAttribute"), (Tags{{2, "NAME"}, {70, "1"}}));
}

TEST(EntsText, CyrillicTextIntactThroughRoundTrip) {
  AcDbText t(AcGePoint3d(0, 0, 0), L"Привет, мир — ёЁ", AcDbObjectId::kNull, 2.0);
  Tags out = written(&t);
  AcDbText back;
  ASSERT_EQ(readInto(&back, out), "");
  EXPECT_EQ(back.textUtf8(), "Привет, мир — ёЁ");
  ACHAR* w = back.textString();
  EXPECT_EQ(std::wstring(w), L"Привет, мир — ёЁ");
  acutDelBuffer(w);
}

// The four corners of the text's box as the layout gives them.
std::vector<AcGePoint3d> corners(const AcDbText& t) {
  AcDbText::Layout l = t.layout();
  const AcGeVector3d slant = l.direction * (l.height * std::tan(t.oblique()));
  return {l.origin, l.origin + l.direction * l.width, l.origin + l.up * l.height + slant,
          l.origin + l.direction * l.width + l.up * l.height + slant};
}

TEST(EntsText, ExtentsOfRotatedText) {
  struct Case {
    double rotationDeg, widthFactor;
    AcDb::TextHorzMode horz;
    AcGePoint3d min, max;
  };
  // "ABCD", height 2: estimated width 0.6 x 2 x 4 = 4.8 (times the width factor).
  const Case cases[] = {
      {0, 1.0, AcDb::kTextLeft, {10, 5, 0}, {14.8, 7, 0}},
      {90, 1.0, AcDb::kTextLeft, {8, 5, 0}, {10, 9.8, 0}},
      {180, 0.5, AcDb::kTextLeft, {7.6, 3, 0}, {10, 5, 0}},
      {0, 1.0, AcDb::kTextCenter, {7.6, 5, 0}, {12.4, 7, 0}},
      {90, 1.0, AcDb::kTextRight, {8, 0.2, 0}, {10, 5, 0}},
  };
  for (const Case& c : cases) {
    AcDbText t(AcGePoint3d(10, 5, 0), L"ABCD", AcDbObjectId::kNull, 2.0, c.rotationDeg * M_PI / 180.0);
    t.setWidthFactor(c.widthFactor);
    t.setHorizontalMode(c.horz);
    t.setAlignmentPoint(AcGePoint3d(10, 5, 0));
    AcDbExtents e;
    ASSERT_EQ(t.getGeomExtents(e), Acad::eOk);
    SCOPED_TRACE(c.rotationDeg);
    expectNear(e.minPoint(), c.min);
    expectNear(e.maxPoint(), c.max);
  }
  // At 30 degrees the box holds the rotated rectangle's corners.
  AcDbText t(AcGePoint3d(0, 0, 0), L"ABCD", AcDbObjectId::kNull, 2.0, M_PI / 6.0);
  AcDbExtents e;
  t.getGeomExtents(e);
  const double c30 = std::cos(M_PI / 6.0), s30 = std::sin(M_PI / 6.0);
  expectNear(e.minPoint(), {-2 * s30, 0, 0});
  expectNear(e.maxPoint(), {4.8 * c30, 4.8 * s30 + 2 * c30, 0});
}

TEST(EntsText, TransformedTextKeepsItsBoxTransformed) {
  const AcGeMatrix3d ms[] = {
      AcGeMatrix3d::translation({3, -4, 1}),
      AcGeMatrix3d::rotation(1.1, AcGeVector3d::kZAxis, {2, 3, 0}),
      AcGeMatrix3d::scaling(2.5, {1, 1, 0}),
      AcGeMatrix3d::mirroring({1, 0, 0}, {1, 0, 0}),               // about the line x = 1
      AcGeMatrix3d::mirroring({0, 2, 0}, AcGeVector3d(1, 1, 0).normal()),
      AcGeMatrix3d::rotation(0.4, AcGeVector3d::kZAxis) * AcGeMatrix3d::mirroring({0, 0, 0}, {0, 1, 0}),
  };
  for (int backward = 0; backward < 2; ++backward)
    for (const auto& m : ms) {
      AcDbText t(AcGePoint3d(1, 2, 0), L"Text", AcDbObjectId::kNull, 1.5, 0.3);
      t.setOblique(0.2);
      t.mirrorInX(backward != 0);
      std::vector<AcGePoint3d> expected = corners(t);
      for (auto& p : expected) p.transformBy(m);
      ASSERT_EQ(t.transformBy(m), Acad::eOk);
      std::vector<AcGePoint3d> got = corners(t);
      for (size_t i = 0; i < 4; ++i) expectNear(got[i], expected[i]);
      EXPECT_NEAR(t.normal().z, 1.0, 1e-12);  // stays in the drawing plane, read from the same side
    }
}

TEST(EntsText, MirrorDrawsBackwardsAndScaleGrowsHeight) {
  AcDbText t(AcGePoint3d(2, 0, 0), L"AB", AcDbObjectId::kNull, 1.0, 0.0);
  ASSERT_EQ(t.transformBy(AcGeMatrix3d::mirroring({0, 0, 0}, {1, 0, 0})), Acad::eOk);
  EXPECT_TRUE(t.isMirroredInX());
  EXPECT_NEAR(t.rotation(), 0.0, 1e-12);
  expectNear(t.position(), {-2, 0, 0});
  ASSERT_EQ(t.transformBy(AcGeMatrix3d::scaling(3.0)), Acad::eOk);
  EXPECT_NEAR(t.height(), 3.0, 1e-12);
  EXPECT_NEAR(t.widthFactor(), 1.0, 1e-12);
  // A non-uniform scale along the text widens it.
  AcGeMatrix3d stretch;
  stretch.entry[0][0] = 2.0;
  AcDbText u(AcGePoint3d(0, 0, 0), L"AB", AcDbObjectId::kNull, 1.0, 0.0);
  ASSERT_EQ(u.transformBy(stretch), Acad::eOk);
  EXPECT_NEAR(u.height(), 1.0, 1e-12);
  EXPECT_NEAR(u.widthFactor(), 2.0, 1e-12);
}

TEST(EntsText, StretchPointsFollowTheJustification) {
  AcDbText t(AcGePoint3d(1, 1, 0), L"X", AcDbObjectId::kNull, 1.0);
  AcGePoint3dArray pts;
  t.getStretchPoints(pts);
  ASSERT_EQ(pts.length(), 1);
  expectNear(pts[0], {1, 1, 0});
  t.setHorizontalMode(AcDb::kTextFit);
  t.setAlignmentPoint(AcGePoint3d(5, 1, 0));
  pts.removeAll();
  t.getStretchPoints(pts);
  ASSERT_EQ(pts.length(), 2);
  expectNear(pts[1], {5, 1, 0});
  t.setHorizontalMode(AcDb::kTextRight);
  pts.removeAll();
  t.getStretchPoints(pts);
  ASSERT_EQ(pts.length(), 1);
  expectNear(pts[0], {5, 1, 0});
}

TEST(EntsText, DrawsWithTheStylesFontAndPlainText) {
  AcDbDatabase db;
  AcDbTextStyleTable* styles = nullptr;
  ASSERT_EQ(acdbOpenObject(styles, db.textStyleTableId(), AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbTextStyleTableRecord();
  rec->setNameUtf8("ROMANS");
  rec->setFileName("romans.shx");
  ASSERT_EQ(styles->add(rec), Acad::eOk);
  rec->close();
  styles->close();
  auto* t = new AcDbText(AcGePoint3d(1, 2, 0), L"45%%d %%uA", AcDbObjectId::kNull, 2.0, M_PI / 2.0);
  t->setTextStyleName("ROMANS");
  t->setWidthFactor(0.7);
  AcDbObjectId id = addToModel(&db, t);
  RecordingDraw wd;
  at<AcDbText>(&db, id)->worldDraw(&wd);
  ASSERT_EQ(wd.texts.size(), 1u);
  EXPECT_EQ(wd.texts[0].text, "45° A");
  EXPECT_EQ(wd.texts[0].style.font, "romans.shx");
  EXPECT_DOUBLE_EQ(wd.texts[0].style.height, 2.0);
  EXPECT_DOUBLE_EQ(wd.texts[0].style.widthFactor, 0.7);
  expectNear(wd.texts[0].position, {1, 2, 0});
  expectNear(AcGePoint3d::kOrigin + wd.texts[0].direction, {0, 1, 0});
  expectNear(AcGePoint3d::kOrigin + wd.texts[0].up, {-1, 0, 0});
  EXPECT_EQ(at<AcDbText>(&db, id)->textStyle(), db.recordId(db.textStyleTableId(), "ROMANS"));
}

TEST(EntsText, AttributeFromDefinitionIsPlacedByTheBlockTransform) {
  AcDbAttributeDefinition def(AcGePoint3d(1, 0, 0), L"value", L"TAG", L"Enter:");
  def.setHeight(0.5);
  def.setInvisible(true);
  AcDbAttribute att;
  const AcGeMatrix3d xf = AcGeMatrix3d::translation({10, 10, 0}) * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  ASSERT_EQ(att.setAttributeFromBlock(&def, xf), Acad::eOk);
  EXPECT_EQ(att.tagUtf8(), "TAG");
  EXPECT_TRUE(att.isInvisible());
  EXPECT_EQ(att.textUtf8(), "value");
  expectNear(att.position(), {10, 11, 0});
  EXPECT_NEAR(att.rotation(), M_PI / 2, 1e-12);
}

TEST(EntsTextUtil, SplitNeverCutsACharacter) {
  std::string s;
  for (int i = 0; i < 7; ++i) s += "жё";
  auto pieces = vqents::splitUtf8(s, 5);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(vqents::utf8Length(pieces[0]), 5u);
  EXPECT_EQ(vqents::utf8Length(pieces[2]), 4u);
  EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], s);
  EXPECT_EQ(vqents::splitUtf8("", 250), std::vector<std::string>{""});
}

}  // namespace
