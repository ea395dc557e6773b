// Multilines: round trip of a three-vertex fixture, absurd counts, the
// geometry appendSeg computes, drawing and transformation.
#include <gtest/gtest.h>

#include <cmath>

#include "ents_area_testkit.h"
#include "host/db/ents/ents_mline.h"
#include "host/db/mlinestyle.h"

using namespace areakit;

namespace {
const char* kMlineBody = R"(
100 AcDbMline
2 STANDARD
340 0
40 1
70 0
71 1
72 3
73 2
10 7.5
20 17.5
30 0
210 0
220 0
230 1
11 7.5
21 17.5
31 0
12 1
22 0
32 0
13 0
23 1
33 0
74 2
41 0
41 0
75 0
74 2
41 -1
41 0
75 0
11 20
21 17.5
31 0
12 -0.7071067811865475
22 -0.7071067811865475
32 0
13 0.9238795325112867
23 0.3826834323650897
33 0
74 2
41 0
41 0
75 0
74 2
41 -2.613125929752752
41 0
75 0
11 15
21 12.5
31 0
12 -0.7071067811865475
22 -0.7071067811865475
32 0
13 0.7071067811865475
23 -0.7071067811865475
33 0
74 2
41 0
41 0
75 0
74 2
41 -1
41 0
75 0
)";

std::string mlineEntity(const std::string& body) { return "0 MLINE\n5 2A\n100 AcDbEntity\n8 0\n" + body; }
}  // namespace

TEST(EntsMline, RoundTripsThreeVertices) {
  for (const char* ver : {"AC1015", "AC1032"}) {
    Drawing d = readDrawing(ver, mlineEntity(kMlineBody));
    ASSERT_TRUE(d.ok) << d.error;
    auto* m = objectByHandle<AcDbMline>(d.db.get(), 0x2A);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(sameTags(parse(kMlineBody), fromSubclass(written(m, AcDb::kDHL_1015), "AcDbMline")));
    EXPECT_EQ(m->numVertices(), 3);
    EXPECT_EQ(m->justification(), Mline::kTop);
    AcGePoint3dArray pts;
    m->getStretchPoints(pts);
    ASSERT_EQ(pts.length(), 3);
    expectNear(pts[1], AcGePoint3d(20, 17.5, 0));
  }
}

TEST(EntsMline, AbsurdCountsFail) {
  struct Case {
    std::string from, to, message;
  };
  for (const Case& c : std::vector<Case>{{"72 3", "72 400000000", "vertex (72)"},
                                         {"73 2", "73 100000000", "elements"},
                                         {"74 2", "74 900000000", "element parameter (74)"},
                                         {"72 3", "72 2", "more vertices"}}) {
    std::string body = kMlineBody;
    body.replace(body.find(c.from), c.from.size(), c.to);
    Drawing d = readDrawing("AC1015", mlineEntity(body));
    EXPECT_FALSE(d.ok) << c.to;
    EXPECT_NE(d.error.find(c.message), std::string::npos) << d.error;
  }
}

TEST(EntsMline, AppendSegComputesWhatTheFileHolds) {
  // Rebuilding the fixture's first two vertices and the last one's turn with
  // the API gives the directions, miters and offsets the file stores.
  AcDbDatabase db;
  AcDbMline m;
  m.setNormal(AcGeVector3d::kZAxis);
  m.setJustification(Mline::kTop);
  m.setScale(1.0);
  m.appendSeg(AcGePoint3d(7.5, 17.5, 0));
  m.appendSeg(AcGePoint3d(20, 17.5, 0));
  m.appendSeg(AcGePoint3d(15, 12.5, 0));
  ASSERT_EQ(m.numElements(), 2);
  const auto& v1 = m.vertexData(1);
  expectNear(AcGePoint3d() + v1.direction, AcGePoint3d(-M_SQRT1_2, -M_SQRT1_2, 0));
  expectNear(AcGePoint3d() + v1.miter, AcGePoint3d(0.9238795325112867, 0.3826834323650897, 0));
  EXPECT_NEAR(v1.params[1][0], -2.613125929752752, 1e-12);
  EXPECT_NEAR(m.vertexData(0).params[1][0], -1.0, 1e-12);

  // Zero justification at scale 2 puts the elements one unit either side.
  m.setJustification(Mline::kZero);
  m.setScale(2.0);
  RecordingDraw rd;
  m.worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 2u);
  expectNear(rd.calls[0].loops[0][0], AcGePoint3d(7.5, 18.5, 0));
  expectNear(rd.calls[1].loops[0][0], AcGePoint3d(7.5, 16.5, 0));

  // Closing makes the first vertex a corner too.
  m.setClosedMline(true);
  EXPECT_TRUE(m.closedMline());
  EXPECT_GT(std::fabs(m.vertexData(0).miter.x), 0.1);
}

TEST(EntsMline, TransformMovesVerticesAndScalesOffsets) {
  AcDbMline m;
  m.setJustification(Mline::kZero);
  m.appendSeg(AcGePoint3d(0, 0, 0));
  m.appendSeg(AcGePoint3d(4, 0, 0));
  m.appendSeg(AcGePoint3d(4, 3, 0));
  AcGeMatrix3d x = AcGeMatrix3d::rotation(0.4, AcGeVector3d::kZAxis, AcGePoint3d(1, 2, 0)) *
                   AcGeMatrix3d::scaling(3.0);
  AcGePoint3dArray e0 = m.elementPoints(0);
  ASSERT_EQ(m.transformBy(x), Acad::eOk);
  EXPECT_DOUBLE_EQ(m.scale(), 3.0);
  AcGePoint3dArray e1 = m.elementPoints(0);
  for (int i = 0; i < 3; ++i) expectNear(e1[i], e0[i].transformedBy(x), 1e-9);
  AcGeMatrix3d skew;
  skew(0, 1) = 0.5;
  EXPECT_EQ(m.transformBy(skew), Acad::eNotApplicable);
}
