// Multiline text: long contents in 250-character pieces, direction from group
// 11 or 50, kept column data, lines as drawn, box and transformations.
#include <cmath>

#include "ents_text_testkit.h"
#include "host/db/ents/ents_text_mtext.h"
#include "host/db/ents/ents_text_util.h"

using namespace entskit;

namespace {

Tags mtextTags(const std::string& contents) {
  AcDbMText m;
  m.setContentsUtf8(contents);
  return written(&m);
}

TEST(EntsMText, LongTextSplitsIn250CharacterPiecesAndJoinsBack) {
  struct Case {
    size_t chars;
    size_t threes;
    size_t lastChars;
  };
  const Case cases[] = {{0, 0, 0}, {249, 0, 249}, {250, 1, 0}, {600, 2, 100}, {751, 3, 1}};
  for (const Case& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.chars; ++i) text += (i % 3 == 0) ? "Ж" : (i % 3 == 1 ? "a" : "ё");
    Tags out = mtextTags(text);
    Tags body = section(out, "AcDbMText");
    std::vector<std::string> threes;
    std::string one;
    int ones = 0;
    for (const auto& [code, value] : body) {
      if (code == 3) {
        EXPECT_EQ(ones, 0) << "a group 3 after the group 1";
        threes.push_back(value);
      }
      if (code == 1) {
        one = value;
        ++ones;
      }
    }
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(ones, 1);
    ASSERT_EQ(threes.size(), c.threes);
    for (const auto& t : threes) EXPECT_EQ(vqents::utf8Length(t), 250u);
    EXPECT_EQ(vqents::utf8Length(one), c.lastChars);
    AcDbMText back;
    ASSERT_EQ(readInto(&back, out), "");
    EXPECT_EQ(back.contentsUtf8(), text);
    EXPECT_EQ(written(&back), out);
  }
}

TEST(EntsMText, ReadsFieldsAndKeepsColumnsInOrder) {
  const Tags tags = {
      {100, "AcDbEntity"}, {8, "0"},
      {100, "AcDbMText"}, {10, "830.4"}, {20, "1074.3"}, {30, "0.0"}, {40, "2.5"}, {41, "30.0"}, {46, "0.0"},
      {71, "5"}, {72, "1"}, {1, "first part \\A1;second"}, {7, "ISO"}, {11, "0.0"}, {21, "1.0"}, {31, "0.0"},
      {73, "2"}, {44, "1.5"}, {90, "1"}, {63, "256"}, {45, "1.5"}, {441, "0"},
      {75, "2"}, {76, "2"}, {78, "0"}, {79, "1"}, {48, "10.0"}, {49, "1.0"}, {50, "2"}, {50, "3.0"}, {50, "4.0"}};
  AcDbMText m;
  ASSERT_EQ(readInto(&m, tags, nullptr, AcDb::kDHL_1027), "");
  EXPECT_EQ(m.contentsUtf8(), "first part \\A1;second");
  EXPECT_EQ(m.attachment(), AcDbMText::kMiddleCenter);
  EXPECT_EQ(m.textStyleName(), "ISO");
  EXPECT_NEAR(m.rotation(), M_PI / 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(m.lineSpacingFactor(), 1.5);
  EXPECT_TRUE(m.backgroundFillOn());
  // The column heights (50) did not turn into a rotation.
  EXPECT_EQ(m.columnData().size(), 9u);
  EXPECT_EQ(normalized(written(&m, AcDb::kDHL_1027)), normalized(tags));
}

TEST(EntsMText, RotationGroupInDegreesAndTheLastDirectionWins) {
  AcDbMText a;
  ASSERT_EQ(readInto(&a, {{100, "AcDbMText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "x"}, {50, "90"}}), "");
  EXPECT_NEAR(a.direction().y, 1.0, 1e-12);
  AcDbMText b;
  ASSERT_EQ(readInto(&b, {{100, "AcDbMText"}, {40, "1"}, {1, "x"}, {50, "90"}, {11, "1"}, {21, "0"}, {31, "0"}}), "");
  EXPECT_NEAR(b.direction().x, 1.0, 1e-12);
  // Written back as a direction only.
  Tags out = written(&a);
  for (const auto& t : section(out, "AcDbMText")) EXPECT_NE(t.first, 50);
}

TEST(EntsMText, PlainLinesDropFormatting) {
  struct Case {
    const char* in;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"One\\PTwo", {"One", "Two"}},
      {"{\\fArial|b1|i0;Bold} text", {"Bold text"}},
      {"\\A1;\\H2.5x;\\C1;Red\\~done", {"Red done"}},
      {"1\\S1/2;\" and \\S3^4;", {"1 1/2\" and 3/4"}},
      {"\\Lunder\\l \\Oover\\o 50%%d", {"under over 50°"}},
      {"a\\\\b \\{c\\}", {"a\\b {c}"}},
      {"Ширина\\PВысота", {"Ширина", "Высота"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vqents::plainMTextLines(c.in), c.lines) << c.in;
}

TEST(EntsMText, DrawsLinesDownFromTheAttachmentPoint) {
  AcDbMText m;
  m.setContentsUtf8("Line1\\PLine22");
  m.setTextHeight(1.0);
  m.setLocation(AcGePoint3d(0, 10, 0));
  RecordingDraw wd;
  m.worldDraw(&wd);
  ASSERT_EQ(wd.texts.size(), 2u);
  EXPECT_EQ(wd.texts[0].text, "Line1");
  EXPECT_EQ(wd.texts[1].text, "Line22");
  expectNear(wd.texts[0].position, {0, 9, 0});
  expectNear(wd.texts[1].position, {0, 9 - 5.0 / 3.0, 0});
  // Bottom right: the box stands left of and above the point.
  m.setAttachment(AcDbMText::kBottomRight);
  AcDbExtents e;
  m.getGeomExtents(e);
  expectNear(e.maxPoint(), {0, 10 + 1 + 5.0 / 3.0, 0});
  expectNear(e.minPoint(), {-0.6 * 6, 10, 0});
}

TEST(EntsMText, TransformMovesTheBoxAndMirrorKeepsItReadable) {
  const AcGeMatrix3d ms[] = {AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, {1, 2, 0}),
                             AcGeMatrix3d::scaling(2.0, {3, 0, 0}) * AcGeMatrix3d::translation({1, 1, 0})};
  for (const auto& m : ms) {
    AcDbMText t;
    t.setContentsUtf8("abc\\Pde");
    t.setLocation(AcGePoint3d(1, 1, 0));
    t.setAttachment(AcDbMText::kMiddleLeft);
    AcDbExtents before;
    t.getGeomExtents(before);
    ASSERT_EQ(t.transformBy(m), Acad::eOk);
    AcDbExtents after;
    t.getGeomExtents(after);
    // The box's center moves with the matrix.
    AcGePoint3d c0 = before.minPoint() + (before.maxPoint() - before.minPoint()) / 2.0;
    AcGePoint3d c1 = after.minPoint() + (after.maxPoint() - after.minPoint()) / 2.0;
    expectNear(c1, c0.transformedBy(m));
  }
  AcDbMText t;
  t.setContentsUtf8("abc");
  t.setLocation(AcGePoint3d(2, 0, 0));
  ASSERT_EQ(t.transformBy(AcGeMatrix3d::mirroring({0, 0, 0}, {1, 0, 0})), Acad::eOk);
  expectNear(t.location(), {-2, 0, 0});
  EXPECT_NEAR(t.direction().x, 1.0, 1e-12);
  EXPECT_EQ(t.attachment(), AcDbMText::kTopRight);
}

}  // namespace
