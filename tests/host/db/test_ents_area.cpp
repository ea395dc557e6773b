// Hatches, regions, 2D solids, traces and 3D faces: drawing-file round trips,
// absurd counts, loops from entities, area, pattern drawing, transformation.
#include <gtest/gtest.h>

#include <cmath>

#include "ents_area_testkit.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/ents/ents_area.h"

using namespace areakit;

namespace {

// Edge loop: line, arc, line, ellipse, spline (closed chain around a 10 x 10
// square with a half disc on the right, half ellipse on the left and an
// S-shaped spline of zero net area); island: polyline loop with a bulge.
const char* kHatchBody = R"(
100 AcDbHatch
10 0
20 0
30 2.5
210 0
220 0
230 1
2 ANSI31
70 0
71 1
91 2
92 1
93 5
72 1
10 0
20 0
11 10
21 0
72 2
10 10
20 5
40 5
50 270
51 450
73 1
72 1
10 10
20 10
11 0
21 10
72 3
10 0
20 7.5
11 0
21 2.5
40 0.4
50 0
51 180
73 1
72 4
94 3
73 0
74 0
95 8
96 4
40 0
40 0
40 0
40 0
40 1
40 1
40 1
40 1
10 0
20 5
10 1
20 3.5
10 -1
20 1.5
10 0
20 0
97 0
97 2
330 1A
330 1B
92 18
72 1
73 1
93 4
10 2
20 2
42 1
10 4
20 2
42 0
10 4
20 4
42 0
10 2
20 4
42 0
97 0
75 0
76 1
52 0
41 1
77 0
78 1
53 45
43 0
44 0
45 -0.0883883476483184
46 0.0883883476483184
79 0
98 1
10 5
20 5
)";

// Puts the common entity tags before a hatch body. The handle 2A is the one readHatch looks up, so
// the two must change together.
std::string hatchEntity(const std::string& body) {
  return "0 HATCH\n5 2A\n100 AcDbEntity\n8 0\n" + body;
}

// A solid hatch with one triangular polyline loop and a gradient of two colours. Group 421 holds
// the true colour as one number: 255 is 0x0000FF, blue, and 16776960 is 0xFFFF00, yellow.
const char* kGradientBody = R"(
100 AcDbHatch
10 0
20 0
30 0
210 0
220 0
230 1
2 SOLID
70 1
71 0
91 1
92 7
72 0
73 1
93 3
10 0
20 0
10 4
20 0
10 0
20 3
97 0
75 1
76 1
98 0
450 1
451 0
460 0.5
461 0
452 0
462 1
453 2
463 0
63 5
421 255
463 1
63 2
421 16776960
470 LINEAR
)";

// Replaces d with a drawing read from the body and returns its hatch. The hatch belongs to d's
// database, so the pointer is good only as long as d lives unchanged. A failed read gives null
// after reporting the reader's message.
AcDbHatch* readHatch(Drawing& d, const std::string& ver, const std::string& body) {
  d = readDrawing(ver, hatchEntity(body));
  EXPECT_TRUE(d.ok) << d.error;
  return d.ok ? objectByHandle<AcDbHatch>(d.db.get(), 0x2A) : nullptr;
}

}  // namespace

TEST(EntsAreaHatch, RoundTripsEdgeAndPolylineLoopsAndPatternLines) {
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", kHatchBody);
  ASSERT_NE(h, nullptr);
  // Compares the tags from the AcDbHatch marker on, since those before it come from hatchEntity
  // and not from the body.
  EXPECT_TRUE(sameTags(parse(kHatchBody), fromSubclass(written(h, AcDb::kDHL_1032), "AcDbHatch")));
  ASSERT_EQ(h->numLoops(), 2);
  EXPECT_FALSE(h->isSolidFill());
  EXPECT_TRUE(h->associative());
  EXPECT_DOUBLE_EQ(h->elevation(), 2.5);
  EXPECT_EQ(h->patternNameUtf8(), "ANSI31");
  // The two 330 handles name no object in this drawing, but they must be kept for writing.
  EXPECT_EQ(h->loop(0).sources.size(), 2u);

  int32_t type = 0;
  AcGeVoidPointerArray edges;
  AcGeIntArray kinds;
  ASSERT_EQ(h->getLoopAt(0, type, edges, kinds), Acad::eOk);
  // Kinds are 1 line, 2 circular arc, 3 elliptical arc and 4 spline. The edges come as void
  // pointers, so this check has to pass before the casts below can rely on the kinds.
  ASSERT_EQ(kinds, (AcGeIntArray{1, 2, 1, 3, 4}));
  auto* arc = static_cast<AcGeCircArc2d*>(edges[1]);
  // Centre (10, 5), radius 5 and start angle 270 degrees give (10, 0), where the first line ends.
  EXPECT_TRUE(arc->startPoint().isEqualTo(AcGePoint2d(10, 0), AcGeTol()));
  auto* el = static_cast<AcGeEllipArc3d*>(edges[3]);
  // The major axis runs 2.5 down from the centre (0, 7.5) in the file's terms of 11 and 21 as an
  // offset, so angle 0 is at (0, 10) and angle 180 at (0, 5).
  expectNear(el->startPoint(), AcGePoint3d(0, 10, 0));
  expectNear(el->endPoint(), AcGePoint3d(0, 5, 0));
  auto* sp = static_cast<AcGeNurbCurve3d*>(edges[4]);
  // The fourfold end knot puts the end on the last control point, which closes the loop at the
  // origin.
  expectNear(sp->endPoint(), AcGePoint3d(0, 0, 0));

  AcGePoint2dArray verts;
  AcGeDoubleArray bulges;
  // A polyline loop has its own overload, which gives vertices and bulges in place of edges.
  ASSERT_EQ(h->getLoopAt(1, type, verts, bulges), Acad::eOk);
  EXPECT_EQ(verts.length(), 4);
  EXPECT_EQ(bulges, (AcGeDoubleArray{1, 0, 0, 0}));
}

TEST(EntsAreaHatch, ArcEdgeAnglesAreWrittenAsTheFileSpeltThem) {
  // -90..90 is the arc 270..450 of the body: the same arc, spelt otherwise.
  std::string body = kHatchBody;
  const std::string usual = "50 270\n51 450\n";
  // Guards the replacement: if the body is ever edited, the test fails here and not in a confusing
  // way later.
  ASSERT_NE(body.find(usual), std::string::npos);
  body.replace(body.find(usual), usual.size(), "50 -90\n51 90\n");
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", body);
  ASSERT_NE(h, nullptr);
  // The written angles must be -90 and 90 again. Bringing them into the range 0 to 360 would draw
  // the same arc but change the file.
  EXPECT_TRUE(sameTags(parse(body), fromSubclass(written(h, AcDb::kDHL_1032), "AcDbHatch")));
}

TEST(EntsAreaHatch, R2000DropsSplineFitDataAndGradientOnlyWhereUnknown) {
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", kGradientBody);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->isGradient());
  EXPECT_TRUE(sameTags(parse(kGradientBody), fromSubclass(written(h, AcDb::kDHL_1032), "AcDbHatch")));
  Tags r2000 = fromSubclass(written(h, AcDb::kDHL_1015), "AcDbHatch");
  // Group 450 opens the gradient data, which the R2000 format does not know.
  for (const auto& t : r2000) EXPECT_NE(t.first, 450);

  // An R2000 file has no fit data in spline edges: the 97 after the control
  // points is the loop's source count, and the writer leaves fit data out.
  std::string body2000 = kHatchBody;
  // The ten characters are both 97 lines. Putting back only the second removes the fit point count
  // and leaves the source count.
  body2000.replace(body2000.find("97 0\n97 2\n"), 10, "97 2\n");
  Drawing d2;
  AcDbHatch* h2 = readHatch(d2, "AC1015", body2000);
  ASSERT_NE(h2, nullptr);
  // Had the reader taken this 97 for a fit count, the two sources would be lost.
  EXPECT_EQ(h2->loop(0).sources.size(), 2u);
  EXPECT_EQ(h2->numLoops(), 2);
  EXPECT_TRUE(sameTags(parse(body2000), fromSubclass(written(h2, AcDb::kDHL_1015), "AcDbHatch")));
}

TEST(EntsAreaHatch, GradientDrawsAFillInItsFirstColour) {
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", kGradientBody);
  ASSERT_NE(h, nullptr);
  RecordingDraw rd;
  h->worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 1u);
  EXPECT_EQ(rd.calls[0].kind, DrawCall::kFill);
  // The first colour stop is 255, which is 0x0000FF.
  EXPECT_EQ(rd.calls[0].color.rgb(), 0x0000FFu);
  EXPECT_EQ(rd.calls[0].loops[0].length(), 3);
}

TEST(EntsAreaHatch, AbsurdCountsFailWithAClearMessage) {
  struct Case {
    // Each row swaps one line of the good body for a bad one and names the words the error must
    // contain.
    const char* name;
    std::string from, to, message;
  };
  const std::vector<Case> cases = {
      {"loops", "91 2", "91 1000000000", "boundary loop (91)"},
      {"edges", "93 5", "93 2000000000", "boundary edge (93)"},
      {"vertices", "93 4", "93 123456789", "polyline loop vertex (93)"},
      {"knots", "95 8", "95 99999999", "knot"},
      {"pattern", "78 1", "78 500000000", "pattern definition line (78)"},
      {"seeds", "98 1", "98 70000000", "seed point (98)"},
      {"sources", "97 2", "97 90000000", "source boundary object (97)"},
      {"edge type", "72 3", "72 9", "edge type 9"},
  };
  for (const Case& c : cases) {
    std::string body = kHatchBody;
    // The newlines on both sides make sure that a whole tag line is matched and not the start of a
    // longer one. The first such line is taken, and at + 1 steps over the leading newline.
    size_t at = body.find("\n" + c.from + "\n");
    ASSERT_NE(at, std::string::npos) << c.name;
    body.replace(at + 1, c.from.size(), c.to);
    Drawing d = readDrawing("AC1032", hatchEntity(body));
    // The body holds far fewer items than the count claims, so the read must end in an error. The
    // last row tests an unknown edge type instead of a count.
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_NE(d.error.find(c.message), std::string::npos) << c.name << ": " << d.error;
    // The message must also say where in the input the trouble is, starting with the name of the
    // drawing.
    EXPECT_NE(d.error.find("fixture.dxf:"), std::string::npos) << c.name << ": " << d.error;
  }
}

TEST(EntsAreaHatch, AreaIsExactForArcsEllipsesAndBulgesWithIslands) {
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", kHatchBody);
  ASSERT_NE(h, nullptr);
  double area = 0.0;
  ASSERT_EQ(h->getArea(area), Acad::eOk);
  // The square gives 100, the right half disc 12.5π and the left half ellipse 2.5 · 1 · π / 2 =
  // 1.25π, while the spline adds nothing. The island takes away its 2 x 2 square and a half disc
  // of radius 1, so 4 + 0.5π.
  EXPECT_NEAR(area, 96.0 + 13.25 * M_PI, 1e-6);
  // The same after a rotation with scale 2 and after a mirror.
  AcGeMatrix3d rs = AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, AcGePoint3d(3, -1, 0)) *
                    AcGeMatrix3d::scaling(2.0, AcGePoint3d(1, 1, 0));
  // Works on a copy so that h stays as read. The clone belongs to no database, so the test deletes
  // it.
  AcDbHatch* c = static_cast<AcDbHatch*>(h->cloneObject());
  ASSERT_EQ(c->transformBy(rs), Acad::eOk);
  ASSERT_EQ(c->getArea(area), Acad::eOk);
  // Lengths double, so the area grows fourfold, while the rotation changes nothing.
  EXPECT_NEAR(area, 4.0 * (96.0 + 13.25 * M_PI), 1e-5);
  ASSERT_EQ(c->transformBy(AcGeMatrix3d::mirroring(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 1, 0).normal())),
            Acad::eOk);
  ASSERT_EQ(c->getArea(area), Acad::eOk);
  // A mirror reverses the direction of the loops, and the area must come out positive all the
  // same.
  EXPECT_NEAR(area, 4.0 * (96.0 + 13.25 * M_PI), 1e-5);
  delete c;
}

TEST(EntsAreaHatch, ExtentsFollowArcsAndEllipsesExactly) {
  Drawing d;
  AcDbHatch* h = readHatch(d, "AC1032", kHatchBody);
  ASSERT_NE(h, nullptr);
  AcDbExtents ext;
  ASSERT_EQ(h->getGeomExtents(ext), Acad::eOk);
  // Half disc reaches x = 15, ellipse x = -1, spline control hull x = -1.
  expectNear(ext.minPoint(), AcGePoint3d(-1, 0, 2.5));
  expectNear(ext.maxPoint(), AcGePoint3d(15, 10, 2.5));
  // A quarter turn about z moves the box with it.
  ASSERT_EQ(h->transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis)), Acad::eOk);
  ASSERT_EQ(h->getGeomExtents(ext), Acad::eOk);
  // A quarter turn takes (x, y) to (-y, x). The old range of y, 0 to 10, becomes -10 to 0 in x,
  // and the old range of x, -1 to 15, becomes the range of y.
  expectNear(ext.minPoint(), AcGePoint3d(-10, -1, 2.5), 1e-9);
  expectNear(ext.maxPoint(), AcGePoint3d(0, 15, 2.5), 1e-9);
  // The pattern has to turn with the boundary: its angle was 0 in the file.
  EXPECT_NEAR(h->patternAngle(), M_PI / 2, 1e-12);
}

TEST(EntsAreaHatch, PatternLinesAreClippedToTheLoopsEvenOdd) {
  // A 10 x 10 square with a 4 x 4 hole, ANSI31 at scale 8 (line spacing 1).
  AcDbHatch h;
  // The scale is set before the pattern, so that the pattern lines are built with it. ANSI31 has a
  // spacing of 0.125, and 0.125 · 8 = 1.
  h.setPatternScale(8.0);
  h.setPattern(AcDbHatch::kPreDefined, L"ANSI31");
  ASSERT_EQ(h.appendLoop(AcDbHatch::kExternal, AcGePoint2dArray{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}),
            Acad::eOk);
  // The second loop lies inside the first, and under the even-odd rule that makes it a hole.
  ASSERT_EQ(h.appendLoop(AcDbHatch::kDefault, AcGePoint2dArray{{3, 3}, {7, 3}, {7, 7}, {3, 7}}, {}), Acad::eOk);
  ASSERT_EQ(h.evaluateHatch(), Acad::eOk);
  ASSERT_EQ(h.numPatternDefinitions(), 1);
  EXPECT_NEAR(h.patternLines()[0].angle, M_PI / 4, 1e-12);
  RecordingDraw rd;
  h.worldDraw(&rd);
  ASSERT_FALSE(rd.calls.empty());
  double total = 0.0;
  for (const DrawCall& c : rd.calls) {
    ASSERT_EQ(c.kind, DrawCall::kPolyline);
    const AcGePoint3dArray& p = c.loops[0];
    ASSERT_EQ(p.length(), 2);
    // A piece cut correctly ends on a loop, so its middle tells which side it lies on. The end
    // points themselves would sit on the border and decide nothing.
    AcGePoint3d mid = p[0] + (p[1] - p[0]) * 0.5;
    EXPECT_TRUE(mid.x >= -1e-9 && mid.x <= 10 + 1e-9 && mid.y >= -1e-9 && mid.y <= 10 + 1e-9);
    EXPECT_FALSE(mid.x > 3 + 1e-9 && mid.x < 7 - 1e-9 && mid.y > 3 + 1e-9 && mid.y < 7 - 1e-9);
    total += p[0].distanceTo(p[1]);
  }
  // Lines one unit apart cover area / spacing in length.
  EXPECT_NEAR(total, 84.0, 1.0);
}

TEST(EntsAreaHatch, EvaluateRefusesUnknownPatternsAndEmptyHatches) {
  AcDbHatch h;
  h.setPattern(AcDbHatch::kPreDefined, L"ANSI31");
  EXPECT_EQ(h.evaluateHatch(), Acad::eInvalidInput);  // no loops
  h.appendLoop(AcDbHatch::kExternal, AcGePoint2dArray{{0, 0}, {1, 0}, {1, 1}}, {});
  EXPECT_EQ(h.evaluateHatch(), Acad::eOk);
  h.setPattern(AcDbHatch::kPreDefined, L"NO-SUCH-PATTERN");
  EXPECT_EQ(h.evaluateHatch(), Acad::eInvalidInput);
  // The name is in lower case on purpose: pattern names are found in any case.
  h.setPattern(AcDbHatch::kPreDefined, L"solid");
  EXPECT_TRUE(h.isSolidFill());
  EXPECT_EQ(h.evaluateHatch(), Acad::eOk);
  // Far too dense for its extents.
  h.setPattern(AcDbHatch::kPreDefined, L"LINE");
  h.setPatternScale(1e-9);
  // The pattern is set again so that its lines take up the new scale. The spacing is then so small
  // that the unit triangle would need a huge number of lines, and the hatch must refuse.
  h.setPattern(AcDbHatch::kPreDefined, L"LINE");
  EXPECT_EQ(h.evaluateHatch(), Acad::eInvalidInput);
}

TEST(EntsAreaHatch, SolidFillDrawsTessellatedLoops) {
  AcDbHatch h;
  h.setPattern(AcDbHatch::kPreDefined, L"SOLID");
  h.setElevation(1.0);
  // Two vertices with bulge 1 are two half circles, which together make the circle of radius 1
  // about (1, 0).
  h.appendLoop(AcDbHatch::kExternal, AcGePoint2dArray{{0, 0}, {2, 0}}, AcGeDoubleArray{1, 1});  // a circle
  RecordingDraw rd;
  rd.dev = 1e-4;
  h.worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 1u);
  ASSERT_EQ(rd.calls[0].kind, DrawCall::kFill);
  const AcGePoint3dArray& loop = rd.calls[0].loops[0];
  EXPECT_GT(loop.length(), 50);
  for (const AcGePoint3d& p : loop) {
    // The centre has z = 1, so this also checks that the elevation reached the drawn points.
    EXPECT_NEAR(p.distanceTo(AcGePoint3d(1, 0, 1)), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.z, 1.0);
  }
  double a = 0.0;
  h.getArea(a);
  // The tolerance is far tighter than a polygon of drawn points could meet, so the area has to
  // come from the arcs themselves.
  EXPECT_NEAR(a, M_PI, 1e-12);
}

TEST(EntsAreaHatch, AppendLoopFromEntitiesChainsLinesAndArcs) {
  AcDbDatabase db;
  // A slot: two lines joined by two half circles, one line drawn backwards.
  AcDbObjectIdArray ids;
  // The ids go in as line, line, arc, arc, which is not the order around the slot. The loop has to
  // sort the pieces by their ends and turn the upper line round, since it also runs from left to
  // right.
  ids.append(addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0))));
  ids.append(addToModel(&db, new AcDbLine(AcGePoint3d(0, 4, 0), AcGePoint3d(10, 4, 0))));
  ids.append(addToModel(&db, new AcDbArc(AcGePoint3d(10, 2, 0), 2.0, -M_PI / 2, M_PI / 2)));
  ids.append(addToModel(&db, new AcDbArc(AcGePoint3d(0, 2, 0), 2.0, M_PI / 2, 3 * M_PI / 2)));
  AcDbObjectId circle = addToModel(&db, new AcDbCircle(AcGePoint3d(5, 2, 0), AcGeVector3d::kZAxis, 1.0));

  AcDbHatch h;
  h.setPattern(AcDbHatch::kPreDefined, L"SOLID");
  h.setAssociative(true);
  ASSERT_EQ(h.appendLoop(AcDbHatch::kDefault, ids), Acad::eOk);
  ASSERT_EQ(h.appendLoop(AcDbHatch::kDefault, AcDbObjectIdArray{circle}), Acad::eOk);
  ASSERT_EQ(h.numLoops(), 2);
  // One edge for each entity, and, as the hatch is associative, each entity is also remembered as
  // a source.
  EXPECT_EQ(h.loop(0).edges.size(), 4u);
  EXPECT_EQ(h.loop(0).sources.size(), 4u);
  double area = 0.0;
  ASSERT_EQ(h.getArea(area), Acad::eOk);
  // The slot is 10 · 4 = 40 plus two half discs of radius 2, and the circle of radius 1 is a hole.
  EXPECT_NEAR(area, 40.0 + 4.0 * M_PI - M_PI, 1e-9);
  EXPECT_EQ(h.evaluateHatch(), Acad::eOk);

  // Pieces that do not close give no loop.
  AcDbObjectIdArray open{ids[0], ids[2]};
  EXPECT_EQ(h.appendLoop(AcDbHatch::kDefault, open), Acad::eInvalidInput);
  // A refused loop must leave the loops already there as they were.
  EXPECT_EQ(h.numLoops(), 2);
}

TEST(EntsAreaHatch, AppendLoopFromClosedPolylineAndEllipse) {
  AcDbDatabase db;
  auto* pl = new AcDbPolyline();
  pl->addVertexAt(0, AcGePoint2d(0, 0), 1.0);  // half disc below, radius 2
  pl->addVertexAt(1, AcGePoint2d(4, 0));
  pl->addVertexAt(2, AcGePoint2d(4, 3));
  pl->addVertexAt(3, AcGePoint2d(0, 3));
  pl->setClosed(true);
  AcDbObjectId plId = addToModel(&db, pl);
  AcDbObjectId elId = addToModel(
      &db, new AcDbEllipse(AcGePoint3d(2, 1.5, 0), AcGeVector3d::kZAxis, AcGeVector3d(1, 0, 0), 0.5));
  AcDbHatch h;
  ASSERT_EQ(h.appendLoop(AcDbHatch::kExternal, AcDbObjectIdArray{plId}), Acad::eOk);
  ASSERT_EQ(h.appendLoop(AcDbHatch::kDefault, AcDbObjectIdArray{elId}), Acad::eOk);
  // The polyline stays a loop of vertices and bulges, while the ellipse turns into a single edge.
  EXPECT_TRUE(h.loop(0).isPolyline());
  EXPECT_EQ(h.loop(1).edges.size(), 1u);
  double area = 0.0;
  ASSERT_EQ(h.getArea(area), Acad::eOk);
  // The rectangle is 4 · 3 = 12, the half disc of radius 2 adds 2π, and the ellipse with half axes
  // 1 and 0.5 takes 0.5π away.
  EXPECT_NEAR(area, 12.0 + 2.0 * M_PI - 0.5 * M_PI, 1e-9);
}

TEST(EntsAreaHatch, BackgroundColourLivesInExtendedData) {
  AcDbDatabase db;
  auto* h = new AcDbHatch();
  h->appendLoop(AcDbHatch::kExternal, AcGePoint2dArray{{0, 0}, {1, 0}, {1, 1}}, {});
  AcDbObjectId id = addToModel(&db, h);
  AcDbObjectPointer<AcDbHatch> p(id, AcDb::kForWrite);
  EXPECT_TRUE(p->backgroundColor().isNone()) << "no background until one is set";
  AcCmColor c;
  c.setColorIndex(5);
  ASSERT_EQ(p->setBackgroundColor(c), Acad::eOk);
  EXPECT_EQ(p->backgroundColor().colorIndex(), 5);
  c.setRGB(10, 20, 30);
  p->setBackgroundColor(c);
  // The parts 10, 20 and 30 are 0A, 14 and 1E in hexadecimal.
  EXPECT_EQ(p->backgroundColor().rgb(), 0x0A141Eu);
  int groups = 0;
  // Group 1001 starts the data of one application. A count of one after two calls shows that the
  // second colour replaced the first.
  for (const auto& t : p->xdataTags()) groups += t.code == 1001;
  EXPECT_EQ(groups, 1);
  // Extended data may only use a registered application name, so setting the colour must have
  // added it to the table.
  EXPECT_FALSE(db.recordId(db.regAppTableId(), "HATCHBACKGROUNDCOLOR").isNull());
  ASSERT_EQ(p->setBackgroundColor(AcCmColor::byLayer()), Acad::eOk);
  EXPECT_TRUE(p->backgroundColor().isByLayer()) << "by layer is a background colour of its own";
  ASSERT_EQ(p->setBackgroundColor(AcCmColor::none()), Acad::eOk);
  EXPECT_TRUE(p->backgroundColor().isNone());
  for (const auto& t : p->xdataTags()) EXPECT_NE(t.code, 1001) << "no background leaves no group";
}

// ---- region, solid, trace, face ----------------------------------------------------

TEST(EntsAreaRegion, ModelerDataRoundTripsUnchanged) {
  // The modeler text is treated as opaque data. A group 3 line continues the group 1 line before
  // it.
  const char* body = R"(
100 AcDbModelerGeometry
70 1
1 koo mi n o 
1 ni ^ *+0;:,4 ^ *+0\^ [ mo ^ LR mmlqoqnqnflo PLG o
3 continued text
1 =0;& {rn {n {rn {rn |
)";
  Drawing d = readDrawing("AC1015", std::string("0 REGION\n5 2A\n100 AcDbEntity\n8 0\n") + body);
  ASSERT_TRUE(d.ok) << d.error;
  auto* r = objectByHandle<AcDbRegion>(d.db.get(), 0x2A);
  ASSERT_NE(r, nullptr);
  Tags got = fromSubclass(written(r, AcDb::kDHL_1015), "AcDbModelerGeometry");
  Tags want = parse(body);
  ASSERT_EQ(want[2].second, "koo mi n o ");  // the trailing blank is data
  ASSERT_EQ(got.size(), want.size());
  // Tags are compared as exact text here, because a changed blank would damage the data.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]);
  // Four text tags make three lines, since the group 3 tag is joined to its predecessor.
  EXPECT_EQ(r->acisLines().size(), 3u);
  AcDbExtents ext;
  // No shape is worked out from the text, so the region has to report that it has no extents.
  EXPECT_EQ(r->getGeomExtents(ext), Acad::eInvalidExtents);
}

TEST(EntsAreaQuad, R12SolidTraceAndFaceReadAndWriteAsR2000) {
  const char* ents = R"(
0 SOLID
5 2A
8 0
10 0
20 0
30 1
11 4
21 0
31 1
12 0
22 3
32 1
13 4
23 3
33 1
0 TRACE
5 2B
8 0
10 0
20 0
30 0
11 1
21 0
31 0
12 0
22 1
32 0
13 1
23 1
33 0
39 2
0 3DFACE
5 2C
8 0
10 0
20 0
30 0
11 1
21 0
31 1
12 1
22 1
32 2
13 0
23 1
33 2
70 5
)";
  // This input has no subclass markers, so the reader must tell the fields apart by entity type
  // alone. The expected output below gains them.
  Drawing d = readDrawing("AC1009", ents);
  ASSERT_TRUE(d.ok) << d.error;
  auto* s = objectByHandle<AcDbSolid>(d.db.get(), 0x2A);
  auto* t = objectByHandle<AcDbTrace>(d.db.get(), 0x2B);
  auto* f = objectByHandle<AcDbFace>(d.db.get(), 0x2C);
  ASSERT_TRUE(s && t && f);
  EXPECT_EQ(AcDbSolid::cast(t), nullptr);  // a trace is no 2D solid
  // The 2D solid is also written under the AcDbTrace marker. Only the entity type in group 0 tells
  // the two apart.
  EXPECT_TRUE(sameTags(parse("100 AcDbTrace\n10 0\n20 0\n30 1\n11 4\n21 0\n31 1\n12 0\n22 3\n32 1\n13 4\n23 3\n33 1"),
                       fromSubclass(written(s, AcDb::kDHL_1015), "AcDbTrace")));
  EXPECT_TRUE(sameTags(parse("100 AcDbTrace\n39 2\n10 0\n20 0\n30 0\n11 1\n21 0\n31 0\n12 0\n22 1\n32 0\n13 1\n23 1\n33 0"),
                       fromSubclass(written(t, AcDb::kDHL_1015), "AcDbTrace")));
  EXPECT_TRUE(sameTags(parse("100 AcDbFace\n10 0\n20 0\n30 0\n11 1\n21 0\n31 1\n12 1\n22 1\n32 2\n13 0\n23 1\n33 2\n70 5"),
                       fromSubclass(written(f, AcDb::kDHL_1015), "AcDbFace")));

  AcGePoint3dArray pts;
  ASSERT_EQ(s->getStretchPoints(pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 4);
  // Stretch points come in stored order, unlike the drawn outline below.
  expectNear(pts[2], AcGePoint3d(0, 3, 1));
  RecordingDraw rd;
  s->worldDraw(&rd);
  ASSERT_EQ(rd.calls.size(), 1u);
  const AcGePoint3dArray& q = rd.calls[0].loops[0];
  ASSERT_EQ(q.length(), 4);
  expectNear(q[2], AcGePoint3d(4, 3, 1));  // the fourth corner comes third
  expectNear(q[3], AcGePoint3d(0, 3, 1));

  // Group 70 holds one bit for each hidden edge: 5 = 1 + 4 hides the edges with index 0 and 2.
  // Starting from true proves that the call wrote its answer.
  bool vis = true;
  f->isEdgeVisibleAt(0, vis);
  EXPECT_FALSE(vis);
  f->isEdgeVisibleAt(1, vis);
  EXPECT_TRUE(vis);
  // Drops the solid's drawing so that only the face's calls are counted.
  rd.calls.clear();
  f->worldDraw(&rd);
  EXPECT_EQ(rd.calls.size(), 2u);  // edges 1 and 3 are visible
}

TEST(EntsAreaQuad, SolidInATiltedPlaneTransformsAndBoxes) {
  AcGeVector3d n = AcGeVector3d(1, 1, 1).normal();
  AcDbSolid s;
  s.setNormal(n);
  // Turns coordinates on the tilted plane into world coordinates. The corners share height 2, so
  // they really lie in one plane with normal n, as a solid needs.
  AcGeMatrix3d o2w = AcGeMatrix3d::planeToWorld(n);
  AcGePoint3d c[4] = {AcGePoint3d(0, 0, 2), AcGePoint3d(3, 0, 2), AcGePoint3d(0, 1, 2), AcGePoint3d(3, 1, 2)};
  for (uint16_t i = 0; i < 4; ++i) s.setPointAt(i, c[i].transformedBy(o2w));
  // The product applies from the right: first the scale, then the rotation, then the translation.
  AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(1, 2, 3)) *
                   AcGeMatrix3d::rotation(1.1, AcGeVector3d(0, 1, 0)) * AcGeMatrix3d::scaling(1.5);
  AcGePoint3dArray before, after;
  s.getStretchPoints(before);
  ASSERT_EQ(s.transformBy(m), Acad::eOk);
  s.getStretchPoints(after);
  // Compared index by index, because the corners must keep their order as well as their places.
  for (int i = 0; i < 4; ++i) expectNear(after[i], before[i].transformedBy(m), 1e-9);
  AcDbExtents ext;
  ASSERT_EQ(s.getGeomExtents(ext), Acad::eOk);
  for (const AcGePoint3d& p : after) {
    EXPECT_GE(p.x, ext.minPoint().x - 1e-12);
    EXPECT_LE(p.y, ext.maxPoint().y + 1e-12);
  }
}
