// Multilines: round trip of a three-vertex fixture, absurd counts, the
// geometry appendSeg computes, drawing and transformation.
#include <gtest/gtest.h>

#include <cmath>

#include "ents_area_testkit.h"
#include "host/db/ents/ents_mline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/db/dictionary.h"
#include "host/db/mlinestyle.h"

using namespace areakit;

namespace {
// Group codes of one open multiline: vertex count in 72, element count in 73, then for each vertex
// its point (11), direction (12), miter (13) and one 74/75 list per element. Top justification
// puts the elements at 0 and -1. The first 74 value is the distance along the miter, so the corner
// at (20, 17.5) holds -1 / 0.3827 = -2.6131 while the two open ends hold plain -1. The last vertex
// repeats the direction of the segment that reaches it.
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

// The handle 2A here is the one the round trip looks up as 0x2A, so the two must change together.
std::string mlineEntity(const std::string& body) { return "0 MLINE\n5 2A\n100 AcDbEntity\n8 0\n" + body; }
}  // namespace

TEST(EntsMline, RoundTripsThreeVertices) {
  for (const char* ver : {"AC1015", "AC1032"}) {
    Drawing d = readDrawing(ver, mlineEntity(kMlineBody));
    ASSERT_TRUE(d.ok) << d.error;
    auto* m = objectByHandle<AcDbMline>(d.db.get(), 0x2A);
    ASSERT_NE(m, nullptr);
    // Both versions are written back in the 1015 form, so one expected tag list serves the two
    // passes.
    EXPECT_TRUE(sameTags(parse(kMlineBody), fromSubclass(written(m, AcDb::kDHL_1015), "AcDbMline")));
    EXPECT_EQ(m->numVertices(), 3);
    EXPECT_EQ(m->justification(), Mline::kTop);
    AcGePoint3dArray pts;
    m->getStretchPoints(pts);
    ASSERT_EQ(pts.length(), 3);
    // With three vertices the middle one has index 1 whichever way the list runs, so this check
    // does not depend on the order.
    expectNear(pts[1], AcGePoint3d(20, 17.5, 0));
  }
}

TEST(EntsMline, AbsurdCountsFail) {
  struct Case {
    std::string from, to, message;
  };
  // The first three cases claim far more items than the body holds; the last claims two vertices
  // while a third still follows.
  for (const Case& c : std::vector<Case>{{"72 3", "72 400000000", "vertex (72)"},
                                         {"73 2", "73 100000000", "elements"},
                                         {"74 2", "74 900000000", "element parameter (74)"},
                                         {"72 3", "72 2", "more vertices"}}) {
    std::string body = kMlineBody;
    // Only the first match is replaced, so the 74 case damages just the first element of the first
    // vertex.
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
  // The miter is stretched so that the line stays one unit from both segments: (0, 1), the normal
  // of the first segment, dotted with the miter gives 0.3827, and -1 / 0.3827 = -2.6131.
  EXPECT_NEAR(v1.params[1][0], -2.613125929752752, 1e-12);
  EXPECT_NEAR(m.vertexData(0).params[1][0], -1.0, 1e-12);

  // Zero justification at scale 2 puts the elements one unit either side.
  m.setJustification(Mline::kZero);
  // The vertices are already in place, so the points drawn below are right only if changing
  // justification or scale recomputes the stored offsets.
  m.setScale(2.0);
  RecordingDraw rd;
  m.worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 2u);
  expectNear(rd.calls[0].loops[0][0], AcGePoint3d(7.5, 18.5, 0));
  expectNear(rd.calls[1].loops[0][0], AcGePoint3d(7.5, 16.5, 0));

  // Closing makes the first vertex a corner too.
  m.setClosedMline(true);
  EXPECT_TRUE(m.closedMline());
  // While open, the first miter is square to the segment along x, so its x is 0. The closing
  // segment from (15, 12.5) tilts it to about (-0.96, 0.29).
  EXPECT_GT(std::fabs(m.vertexData(0).miter.x), 0.1);
}

TEST(EntsMline, TransformMovesVerticesAndScalesOffsets) {
  AcDbMline m;
  m.setJustification(Mline::kZero);
  m.appendSeg(AcGePoint3d(0, 0, 0));
  m.appendSeg(AcGePoint3d(4, 0, 0));
  m.appendSeg(AcGePoint3d(4, 3, 0));
  // The scaling acts first, about the origin, then the rotation about (1, 2).
  AcGeMatrix3d x = AcGeMatrix3d::rotation(0.4, AcGeVector3d::kZAxis, AcGePoint3d(1, 2, 0)) *
                   AcGeMatrix3d::scaling(3.0);
  // Taken before the transform, so that moving these points by x gives the expected result,
  // offsets included.
  AcGePoint3dArray e0 = m.elementPoints(0);
  ASSERT_EQ(m.transformBy(x), Acad::eOk);
  EXPECT_DOUBLE_EQ(m.scale(), 3.0);
  AcGePoint3dArray e1 = m.elementPoints(0);
  for (int i = 0; i < 3; ++i) expectNear(e1[i], e0[i].transformedBy(x), 1e-9);
  AcGeMatrix3d skew;
  // Adds half of y to x. Such a shear has no single factor that could go into the scale, so it is
  // refused.
  skew(0, 1) = 0.5;
  EXPECT_EQ(m.transformBy(skew), Acad::eNotApplicable);
}

TEST(EntsMline, StretchPointsRunFromTheLastVertexAndAClosedOneRepeatsTheFirst) {
  AcDbMline m;
  for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(4, 3, 0)})
    ASSERT_EQ(m.appendSeg(p), Acad::eOk);
  AcGePoint3dArray pts;
  ASSERT_EQ(m.getStretchPoints(pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 3);
  expectNear(pts[0], AcGePoint3d(4, 3, 0));
  expectNear(pts[2], AcGePoint3d(0, 0, 0));
  m.setClosedMline(true);
  // The array still holds three points from the call above; a length of 4 shows that the call
  // replaces the contents and does not append.
  ASSERT_EQ(m.getStretchPoints(pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 4);
  expectNear(pts[0], AcGePoint3d(0, 0, 0));
  expectNear(pts[1], AcGePoint3d(4, 3, 0));
  expectNear(pts[3], AcGePoint3d(0, 0, 0));
}

TEST(EntsMline, RepeatedPointsMakeNoSegment) {
  AcDbMline m;
  ASSERT_EQ(m.appendSeg(AcGePoint3d(0, 0, 0)), Acad::eOk);
  EXPECT_EQ(m.appendSeg(AcGePoint3d(0, 0, 0)), Acad::eInvalidInput);
  ASSERT_EQ(m.appendSeg(AcGePoint3d(4, 0, 0)), Acad::eOk);
  ASSERT_EQ(m.appendSeg(AcGePoint3d(4, 3, 0)), Acad::eOk);
  // Only a point equal to the one before it is refused; coming back to the first vertex is allowed
  // while the chain is open.
  ASSERT_EQ(m.appendSeg(AcGePoint3d(0, 0, 0)), Acad::eOk);
  EXPECT_EQ(m.numVertices(), 4);
  // Closing a chain that came back to its start drops the repeated vertex.
  m.setClosedMline(true);
  EXPECT_EQ(m.numVertices(), 3);
  // The last vertex is now (4, 3), and its direction runs along the closing segment to the origin:
  // (-4, -3) / 5.
  expectNear(AcGePoint3d() + m.vertexData(2).direction, AcGePoint3d(-0.8, -0.6, 0));
}

// A style with end caps at 45 and 135 degrees, fill, round start and square
// end caps, elements red (+1) and by layer (-1).
AcDbObjectId capStyle(AcDbDatabase& db) {
  AcDbObjectPointer<AcDbDictionary> nod(db.namedObjectsDictionaryId(), AcDb::kForRead);
  AcDbDictionary* styles = nullptr;
  EXPECT_EQ(nod->getAt(L"ACAD_MLINESTYLE", styles, AcDb::kForWrite), Acad::eOk);
  auto* st = new AcDbMlineStyle();
  st->setName(L"CAPS");
  // A new style already has two elements, so they are edited in place. The second keeps its
  // default colour, which is the by-layer case the explode test relies on.
  st->elements()[0].offset = 1.0;
  st->elements()[0].color.setColorIndex(1);
  st->elements()[1].offset = -1.0;
  st->setStartAngle(M_PI / 4);
  st->setEndAngle(3 * M_PI / 4);
  st->setFlags(AcDbMlineStyle::kStartRoundCap | AcDbMlineStyle::kEndSquareCap);
  AcDbObjectId id;
  EXPECT_EQ(styles->setAt(L"CAPS", st, id), Acad::eOk);
  // The dictionary owns the style once setAt succeeds, so it is closed and not deleted.
  st->close();
  styles->close();
  return id;
}

TEST(EntsMline, CapAnglesTurnTheEndMiters) {
  AcDbDatabase db;
  AcDbMline m;
  ASSERT_EQ(m.setStyle(capStyle(db)), Acad::eOk);
  m.setJustification(Mline::kZero);
  m.appendSeg(AcGePoint3d(0, 0, 0));
  m.appendSeg(AcGePoint3d(10, 0, 0));
  // Start: 45 degrees from the segment, the offsets stretched by 1/sin 45.
  expectNear(AcGePoint3d() + m.vertexData(0).miter, AcGePoint3d(M_SQRT1_2, M_SQRT1_2, 0));
  EXPECT_NEAR(m.vertexData(0).params[0][0], M_SQRT2, 1e-12);
  expectNear(AcGePoint3d() + m.vertexData(1).miter, AcGePoint3d(-M_SQRT1_2, M_SQRT1_2, 0));
  AcGePoint3dArray top = m.elementPoints(0);
  expectNear(top[0], AcGePoint3d(1, 1, 0));
  // The end miter (-0.7071, 0.7071) times the offset 1.4142 is (-1, 1), which takes (10, 0) to (9,
  // 1).
  expectNear(top[1], AcGePoint3d(9, 1, 0));
}

TEST(EntsMline, ExplodeGivesElementLinesAndCapsInTheirColours) {
  AcDbDatabase db;
  auto* m = new AcDbMline();
  AcDbObjectId id = addToModel(&db, m);
  AcDbObjectPointer<AcDbMline> w(id, AcDb::kForWrite);
  ASSERT_EQ(w->setStyle(capStyle(db)), Acad::eOk);
  w->setJustification(Mline::kZero);
  // Differs from the first element's colour 1, so each piece shows which element it came from.
  w->setColorIndex(4);
  w->appendSeg(AcGePoint3d(0, 0, 0));
  w->appendSeg(AcGePoint3d(10, 0, 0));
  w->appendSeg(AcGePoint3d(10, 10, 0));
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(w->explode(pieces), Acad::eOk);
  std::vector<std::string> kinds;
  std::vector<uint16_t> colors;
  for (void* p : pieces) {
    auto* e = static_cast<AcDbEntity*>(p);
    kinds.push_back(e->isA()->name());
    colors.push_back(e->colorIndex());
  }
  // Two segments of each element; the round start cap as two quarter arcs
  // (the elements differ in colour); the square end cap as two halves. An
  // element by layer takes the multiline's own colour.
  EXPECT_EQ(kinds, (std::vector<std::string>{"AcDbLine", "AcDbLine", "AcDbLine", "AcDbLine", "AcDbArc", "AcDbArc",
                                             "AcDbLine", "AcDbLine"}));
  EXPECT_EQ(colors, (std::vector<uint16_t>{1, 1, 4, 4, 1, 4, 1, 4}));
  // Index 4 follows the four element lines, so this is the first half of the start cap.
  auto* arc = static_cast<AcDbArc*>(pieces[4]);
  EXPECT_NEAR(arc->radius(), std::sqrt(2.0), 1e-12) << "across the slanted start, 2 sqrt 2 wide";

  // Intersections come from the element lines and caps.
  AcDbLine probe(AcGePoint3d(5, -5, 0), AcGePoint3d(5, 5, 0));
  AcGePoint3dArray hits;
  ASSERT_EQ(w->intersectWith(&probe, AcDb::kOnBothOperands, hits), Acad::eOk);
  // The probe at x = 5 meets the first segment's lines at y = 1 and y = -1, and reaches neither
  // the caps nor the second segment.
  ASSERT_EQ(hits.length(), 2);
  AcDbExtents ext;
  ASSERT_EQ(w->getGeomExtents(ext), Acad::eOk);
  // The lower element line itself starts at x = -1, so only the cap, of radius 1.4142 about the
  // origin, can reach further.
  EXPECT_LT(ext.minPoint().x, -1.0) << "the round cap bulges back beyond the first vertex";
  // The exploded pieces belong to the caller and are not in the database; arc points into them, so
  // they go last.
  for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
}
