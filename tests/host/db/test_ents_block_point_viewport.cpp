// Points and paper-space viewports: round trips and geometry.
#include <cmath>

#include "ents_text_testkit.h"
#include "host/db/ents/ents_point.h"
#include "host/db/ents/ents_viewport.h"

using namespace entskit;

namespace {

TEST(EntsBlockPoint, RoundTripAndTransform) {
  const Tags tags = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbPoint"}, {10, "1.0"}, {20, "2.0"}, {30, "3.0"},
                     {39, "2.0"}, {50, "45.0"}};
  AcDbPoint p;
  ASSERT_EQ(readInto(&p, tags), "");
  EXPECT_NEAR(p.ecsRotation(), M_PI / 4, 1e-12);
  EXPECT_EQ(written(&p), normalized(tags));
  // The right-hand matrix acts first: (1,2,3) doubles to (2,4,6), and the quarter turn takes it to
  // (-4,2,6). Thickness follows the scale, 2 to 4, and the angle follows the turn, 45 to 135
  // degrees.
  ASSERT_EQ(p.transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(2.0)),
            Acad::eOk);
  expectNear(p.position(), {-4, 2, 6});
  EXPECT_NEAR(p.thickness(), 4.0, 1e-12);
  EXPECT_NEAR(p.ecsRotation(), 3 * M_PI / 4, 1e-12);
  AcDbExtents e;
  p.getGeomExtents(e);
  // Thickness counts in the extents: the point at z 6 is drawn out by 4 along z, up to 10.
  expectNear(e.maxPoint(), {-4, 2, 10});
  AcDbPoint r12;
  // The older format has no subclass markers, so the version is passed for the reader to accept
  // bare groups.
  ASSERT_EQ(readInto(&r12, {{8, "0"}, {10, "5"}, {20, "6"}, {30, "0"}}, nullptr, AcDb::kDHL_1009), "");
  expectNear(r12.position(), {5, 6, 0});
}

// The viewport has many more groups than the class has accessors for here. They must all survive
// in their original order, including the repeated 331, while a changed field is rewritten at its
// own place instead of being moved or added again.
TEST(EntsBlockViewport, KeepsEveryFieldInOrderAndWritesModelledOnesInPlace) {
  const Tags tags = {
      {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
      {100, "AcDbViewport"}, {10, "133.3"}, {20, "101.6"}, {30, "0.0"}, {40, "428.2"}, {41, "228.4"}, {68, "2"},
      {69, "3"}, {12, "133.3"}, {22, "101.6"}, {13, "0.0"}, {23, "0.0"}, {14, "10.0"}, {24, "10.0"}, {15, "10.0"},
      {25, "10.0"}, {16, "0.0"}, {26, "0.0"}, {36, "1.0"}, {17, "0.0"}, {27, "0.0"}, {37, "0.0"}, {42, "50.0"},
      {43, "0.0"}, {44, "0.0"}, {45, "228.4"}, {50, "0.0"}, {51, "0.0"}, {72, "1000"}, {331, "2A"}, {331, "2B"},
      {90, "32800"}, {1, ""}, {281, "0"}, {71, "1"}, {74, "0"}, {110, "0.0"}, {120, "0.0"}, {130, "0.0"},
      {111, "1.0"}, {121, "0.0"}, {131, "0.0"}, {112, "0.0"}, {122, "1.0"}, {132, "0.0"}, {79, "0"}, {146, "0.0"},
      {170, "0"}, {61, "5"}, {348, "287"}, {292, "1"}, {282, "1"}, {141, "0.0"}, {142, "0.0"}, {63, "250"},
      {421, "3355443"}};
  AcDbViewport v;
  ASSERT_EQ(readInto(&v, tags), "");
  EXPECT_EQ(v.number(), 3);
  EXPECT_DOUBLE_EQ(v.width(), 428.2);
  EXPECT_DOUBLE_EQ(v.viewHeight(), 228.4);
  // 67 comes from the owner (a paper-space block), not from the entity.
  Tags expected = normalized(tags);
  // Index 1 is the 67 tag, right after the AcDbEntity marker; the indexes used below count without
  // it.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(normalized(written(&v)), expected);
  ASSERT_EQ(v.transformBy(AcGeMatrix3d::translation({10, 0, 0}) * AcGeMatrix3d::scaling(0.5)), Acad::eOk);
  Tags out = normalized(written(&v));
  // An equal count shows that the transformation replaced values and added no groups.
  ASSERT_EQ(out.size(), expected.size());
  // The scale comes first and the move second: 133.3 becomes 66.65 and then 76.65. The width, a
  // length, only scales, from 428.2 to 214.1.
  EXPECT_EQ(out[3], (Tag{10, realText(133.3 * 0.5 + 10)}));
  EXPECT_EQ(out[6], (Tag{40, realText(428.2 * 0.5)}));
  EXPECT_EQ(out[31], (Tag{331, "2A"}));
  // The frame is kept as a centre, a width and a height, which cannot express a turn on the sheet,
  // so a rotation is refused.
  EXPECT_EQ(v.transformBy(AcGeMatrix3d::rotation(0.3, AcGeVector3d::kZAxis)), Acad::eNotApplicable);
  RecordingDraw wd;
  v.worldDraw(&wd);
  ASSERT_EQ(wd.polylines.size(), 1u);
  // Four corners; the first is not repeated at the end.
  EXPECT_EQ(wd.polylines[0].length(), 4);
}

}  // namespace
