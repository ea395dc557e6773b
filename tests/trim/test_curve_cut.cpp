// Curves cut at the square contour (0,0)-(10,10): which pieces are kept, their
// kind and ends, the properties they carry, the degenerate meetings (tangency,
// a contour vertex on the curve, a curve along an edge, a curve end on the
// contour), curves the host cannot split, and the draw order of the pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbspline.h"
#include "trim/curve_cut.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;
using trimkit::line;

struct Piece {
  std::string kind;
  AcGePoint3d start, end;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << p.kind << " (" << p.start.x << "," << p.start.y << "," << p.start.z << ")-(" << p.end.x << ","
            << p.end.y << "," << p.end.z << ")";
}

class CurveCut : public trimkit::EngineTest {
 protected:
  std::vector<Piece> pieces(const AcDbObjectIdArray& ids) const {
    std::vector<Piece> out;
    for (const AcDbObjectId& i : ids) {
      AcDbObjectPointer<AcDbCurve> c(i, AcDb::kForRead);
      Piece p{dxfName(i), {}, {}};
      if (c) {
        c->getStartPoint(p.start);
        c->getEndPoint(p.end);
      }
      out.push_back(p);
    }
    return out;
  }
};

void expectPieces(const std::vector<Piece>& got, const std::vector<Piece>& want) {
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_LT(got[i].start.distanceTo(want[i].start), 1e-9) << got[i];
    EXPECT_LT(got[i].end.distanceTo(want[i].end), 1e-9) << got[i];
  }
}

AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }

TEST_F(CurveCut, PiecesInsideReplaceTheCurve) {
  const double r = 3.0;
  struct Case {
    const char* name;
    std::string entity;
    std::vector<Piece> want;
  } cases[] = {
      {"line out to in", line("A1", -5, 5, 5, 5), {{"LINE", P(0, 5), P(5, 5)}}},
      {"line in, out", line("A1", -5, 5, 15, 5), {{"LINE", P(0, 5), P(10, 5)}}},
      {"line drawn backwards", line("A1", 15, 5, -5, 5), {{"LINE", P(10, 5), P(0, 5)}}},
      {"line inside", line("A1", 2, 2, 8, 3), {{"LINE", P(2, 2), P(8, 3)}}},
      {"through two contour vertices", line("A1", -5, -5, 15, 15), {{"LINE", P(0, 0), P(10, 10)}}},
      {"starting on the contour", line("A1", 0, 5, 5, 5), {{"LINE", P(0, 5), P(5, 5)}}},
      {"ending on the contour", line("A1", 5, 5, 10, 5), {{"LINE", P(5, 5), P(10, 5)}}},
      {"from a vertex outwards", line("A1", 10, 10, 15, 15), {}},
      // Along an edge: the half-open rule keeps the left edge and drops the top.
      {"along the left edge", line("A1", 0, -5, 0, 15), {{"LINE", P(0, 0), P(0, 10)}}},
      {"along the top edge", line("A1", -5, 10, 15, 10), {}},
      {"touching a corner from outside", line("A1", -5, 5, 5, 15), {}},
      {"circle cut twice",
       "0\nCIRCLE\n5\nA1\n8\n0\n10\n0.0\n20\n5.0\n30\n0.0\n40\n3.0\n",
       {{"ARC", P(0, 5 - r), P(0, 5 + r)}}},
      {"circle tangent from outside", "0\nCIRCLE\n5\nA1\n8\n0\n10\n5.0\n20\n13.0\n30\n0.0\n40\n3.0\n", {}},
      {"arc crossing the bottom",
       "0\nARC\n5\nA1\n8\n0\n10\n5.0\n20\n0.0\n30\n0.0\n40\n3.0\n50\n0.0\n51\n270.0\n",
       {{"ARC", P(8, 0), P(2, 0)}}},
      {"ellipse across the right edge",
       "0\nELLIPSE\n5\nA1\n8\n0\n10\n10.0\n20\n5.0\n30\n0.0\n11\n4.0\n21\n0.0\n31\n0.0\n40\n0.5\n41\n0.0\n42\n6."
       "283185307179586\n",
       {{"ELLIPSE", P(10, 7), P(10, 3)}}},
      {"3D polyline leaving through the top",
       "0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n70\n8\n"
       "0\nVERTEX\n5\nA2\n8\n0\n10\n5.0\n20\n5.0\n30\n1.0\n70\n32\n"
       "0\nVERTEX\n5\nA3\n8\n0\n10\n5.0\n20\n15.0\n30\n11.0\n70\n32\n0\nSEQEND\n5\nA4\n8\n0\n",
       {{"POLYLINE", P(5, 5, 1), P(5, 10, 6)}}},
      {"construction line", "0\nXLINE\n5\nA1\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n",
       {{"LINE", P(0, 5), P(10, 5)}}},
      {"ray", "0\nRAY\n5\nA1\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n11\n0.0\n21\n1.0\n31\n0.0\n",
       {{"LINE", P(5, 5), P(5, 10)}}},
      // Slanted, with the base point far off: the crossings must still lie on
      // the line within the tolerance, or the split refuses them.
      {"slanted construction line",
       "0\nXLINE\n5\nA1\n8\n0\n10\n-595.0\n20\n-795.0\n30\n0.0\n11\n0.6\n21\n0.8\n31\n0.0\n",
       {{"LINE", P(1.25, 0), P(8.75, 10)}}},
      {"slanted ray", "0\nRAY\n5\nA1\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n11\n-0.6\n21\n0.8\n31\n0.0\n",
       {{"LINE", P(5, 5), P(1.25, 10)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(c.entity));
    AcDbObjectIdArray result = run({"A1"});
    expectPieces(pieces(result), c.want);
    EXPECT_TRUE(leftovers(result).isEmpty());
  }
}

TEST_F(CurveCut, SplinePiecesAreSplinesOnTheSameCurve) {
  // A cubic through (−5,2) (5,12) ... crossing the left and top edges.
  load(drawing("0\nSPLINE\n5\nA1\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n"
               "40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n1.0\n40\n1.0\n40\n1.0\n"
               "10\n-5.0\n20\n2.0\n30\n0.0\n10\n5.0\n20\n2.0\n30\n0.0\n"
               "10\n5.0\n20\n8.0\n30\n0.0\n10\n5.0\n20\n18.0\n30\n0.0\n"));
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(kinds(result), (std::vector<std::string>{"SPLINE"}));
  Piece p = pieces(result)[0];
  EXPECT_NEAR(p.start.x, 0.0, 1e-9);
  EXPECT_NEAR(p.end.y, 10.0, 1e-9);
  // Every point of the piece lies on the source curve.
  AcDbObjectPointer<AcDbCurve> piece(result[0], AcDb::kForRead), source(id("A1"), AcDb::kForRead);
  double t0, t1;
  ASSERT_EQ(piece->getStartParam(t0), Acad::eOk);
  ASSERT_EQ(piece->getEndParam(t1), Acad::eOk);
  for (int i = 0; i <= 20; ++i) {
    AcGePoint3d q, onSource;
    ASSERT_EQ(piece->getPointAtParam(t0 + (t1 - t0) * i / 20, q), Acad::eOk);
    ASSERT_EQ(source->getClosestPointTo(q, onSource), Acad::eOk);
    EXPECT_LT(q.distanceTo(onSource), 1e-9);
    EXPECT_LE(q.x, 10.0 + 1e-9);
    EXPECT_GE(q.x, -1e-9);
  }
}

TEST_F(CurveCut, ClosedPolylineGivesOpenPolylinesKeepingWidthsBulgesAndElevation) {
  // A closed polyline (-5,2) (5,2) (5,8) (-5,8), widths 0 to 1 on the bottom
  // edge, the right side a half circle, at elevation 2: cut at x = 0 twice.
  load(drawing("0\nLWPOLYLINE\n5\nA1\n8\n0\n90\n4\n70\n1\n38\n2.0\n"
               "10\n-5.0\n20\n2.0\n40\n0.0\n41\n1.0\n10\n5.0\n20\n2.0\n42\n1.0\n"
               "10\n5.0\n20\n8.0\n10\n-5.0\n20\n8.0\n"));
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(kinds(result), (std::vector<std::string>{"LWPOLYLINE"}));
  AcDbObjectPointer<AcDbPolyline> pl(result[0], AcDb::kForRead);
  ASSERT_EQ(pl->numVerts(), 4u);
  EXPECT_FALSE(pl->isClosed());
  EXPECT_EQ(pl->elevation(), 2.0);
  AcGePoint2d v;
  double sw, ew, bulge;
  pl->getPointAt(0, v);
  EXPECT_TRUE(v.isEqualTo(AcGePoint2d(0, 2)));
  pl->getWidthsAt(0, sw, ew);
  EXPECT_NEAR(sw, 0.5, 1e-12);  // interpolated at the cut
  EXPECT_NEAR(ew, 1.0, 1e-12);
  pl->getBulgeAt(1, bulge);
  EXPECT_NEAR(bulge, 1.0, 1e-12);
  pl->getPointAt(3, v);
  EXPECT_TRUE(v.isEqualTo(AcGePoint2d(0, 8)));
}

TEST_F(CurveCut, PolylineCutInsideAnArcSegmentGetsThePartialBulge) {
  // One half-circle bulge segment from (5,-1) to (5,11) bulging right,
  // centre (5,5), radius 6: in through the bottom, out and in again through
  // the right edge, out through the top.
  load(drawing("0\nLWPOLYLINE\n5\nA1\n8\n0\n90\n2\n70\n0\n10\n5.0\n20\n-1.0\n42\n1.0\n10\n5.0\n20\n11.0\n"));
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(kinds(result), (std::vector<std::string>{"LWPOLYLINE", "LWPOLYLINE"}));
  for (const AcDbObjectId& i : result) {
    AcDbObjectPointer<AcDbPolyline> pl(i, AcDb::kForRead);
    ASSERT_EQ(pl->numVerts(), 2u);
    double bulge;
    pl->getBulgeAt(0, bulge);
    AcGePoint2d a, b;
    pl->getPointAt(0, a);
    pl->getPointAt(1, b);
    // The piece's bulge puts its middle on the circle of radius 8 about (5,5).
    AcGePoint3d mid;
    double t0, t1;
    pl->getStartParam(t0);
    pl->getEndParam(t1);
    pl->getPointAtParam((t0 + t1) / 2, mid);
    EXPECT_NEAR(mid.distanceTo(P(5, 5)), 6.0, 1e-9);
    EXPECT_LT(mid.x, 10.0);
    EXPECT_NEAR(a.distanceTo(AcGePoint2d(5, 5)), 6.0, 1e-9);
    EXPECT_NEAR(b.distanceTo(AcGePoint2d(5, 5)), 6.0, 1e-9);
    EXPECT_GT(bulge, 0.0);
  }
}

TEST_F(CurveCut, TwoDimensionalPolylinesBecomeLightweightBeforeTheCut) {
  const std::string splineFit =
      "0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n70\n4\n75\n6\n"
      "0\nVERTEX\n5\nA2\n8\n0\n10\n-5.0\n20\n5.0\n30\n0.0\n70\n8\n"
      "0\nVERTEX\n5\nA3\n8\n0\n10\n0.0\n20\n5.5\n30\n0.0\n70\n8\n"
      "0\nVERTEX\n5\nA4\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n70\n8\n"
      "0\nVERTEX\n5\nA5\n8\n0\n10\n-5.0\n20\n5.0\n30\n0.0\n70\n16\n"
      "0\nVERTEX\n5\nA7\n8\n0\n10\n0.0\n20\n6.0\n30\n0.0\n70\n16\n"
      "0\nVERTEX\n5\nA8\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n70\n16\n"
      "0\nSEQEND\n5\nA6\n8\n0\n";
  const std::string singleVertex =
      "0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n70\n0\n"
      "0\nVERTEX\n5\nA2\n8\n0\n10\n5.0\n20\n5.0\n30\n0.0\n0\nSEQEND\n5\nA6\n8\n0\n";
  struct Case {
    const char* name;
    std::string entity;
    unsigned char trim;
    std::vector<Piece> want;
  } cases[] = {
      // Cut through its frame (-5,5) (0,6) (5,5), whose middle vertex lies on
      // the contour: the fit vertices are dropped.
      {"spline-fit, cut", splineFit, 1, {{"LWPOLYLINE", P(0, 6), P(5, 5)}}},
      {"spline-fit, whole", splineFit, 0, {{"POLYLINE", P(-5, 5), P(5, 5)}}},
      {"single vertex", singleVertex, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(c.entity));
    TrimCopySettings settings;
    settings.linesegTrim = c.trim;
    AcDbObjectIdArray result = run({"A1"}, settings);
    expectPieces(pieces(result), c.want);
    EXPECT_TRUE(leftovers(result).isEmpty());
  }
}

TEST_F(CurveCut, LeadersAreReplacedByPolylinesAndThoseCut) {
  load(drawing("0\nLEADER\n5\nA1\n8\nNOTES\n62\n3\n6\nDASHED\n48\n2.5\n3\nStandard\n71\n1\n72\n0\n76\n3\n"
               "10\n-5.0\n20\n5.0\n30\n0.0\n10\n5.0\n20\n5.0\n30\n0.0\n10\n5.0\n20\n15.0\n30\n0.0\n",
               "", trimkit::kNotesTables));
  AcDbObjectIdArray result = run({"A1"});
  expectPieces(pieces(result), {{"LWPOLYLINE", P(0, 5), P(5, 10)}});
  EXPECT_TRUE(leftovers(result).isEmpty()) << "the replacement polyline is a temporary";
  AcDbObjectPointer<AcDbPolyline> pl(result[0], AcDb::kForRead);
  ASSERT_TRUE(pl);
  EXPECT_EQ(pl->numVerts(), 3u);
  EXPECT_EQ(pl->layerName(), "NOTES");
  EXPECT_EQ(pl->colorIndex(), 3);
  EXPECT_EQ(pl->linetypeName(), "DASHED");
  EXPECT_EQ(pl->linetypeScale(), 2.5);
}

TEST_F(CurveCut, PiecesKeepTheCurvesProperties) {
  load(drawing("0\nLINE\n5\nA1\n8\nWALLS\n62\n5\n6\nDASHED\n48\n0.5\n370\n35\n"
               "10\n-5.0\n20\n5.0\n30\n0.0\n11\n15.0\n21\n5.0\n31\n0.0\n"));
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(result.length(), 1);
  AcDbObjectPointer<AcDbEntity> piece(result[0], AcDb::kForRead);
  EXPECT_EQ(piece->layerName(), "WALLS");
  EXPECT_EQ(piece->colorIndex(), 5);
  EXPECT_EQ(piece->linetypeName(), "DASHED");
  EXPECT_EQ(piece->linetypeScale(), 0.5);
  EXPECT_EQ(piece->lineWeight(), 35);
}

TEST_F(CurveCut, EachPieceSitsDirectlyBelowItsSource) {
  load(drawing(line("A1", -5, 5, 15, 5) + "0\nCIRCLE\n5\nA2\n8\n0\n10\n0.0\n20\n5.0\n30\n0.0\n40\n3.0\n" +
               line("A3", 1, 1, 2, 2)));
  AcDbObjectIdArray result = run({"A1", "A2", "A3"});
  ASSERT_EQ(result.length(), 3);
  std::vector<uint64_t> order = drawOrder();
  auto at = [&](AcDbObjectId i) {
    return std::find(order.begin(), order.end(), i.handle().value()) - order.begin();
  };
  for (int i = 0; i < 3; ++i) {
    const char* source[] = {"A1", "A2", "A3"};
    EXPECT_EQ(at(result[i]) + 1, at(id(source[i]))) << source[i];
  }
}

}  // namespace

TEST(SortAlongCurve, FollowsTheDistanceFromTheStart) {
  // Points placed along each curve in a scrambled order, at its ends, at
  // knots and vertices, across the seam of a closed one, and one point off
  // the curve: the order must be that of the distance along the curve the
  // host measures (getDistAtPoint), the point off the curve left out, and the
  // parameters handed back those of the points in that order.
  AcGePoint3dArray zig, loop;
  AcGeDoubleArray zigKnots{0, 0, 0, 0}, loopKnots;
  for (int i = 0; i < 24; ++i) zig.append(P(i, i % 2 ? 6.0 : -6.0));
  for (int i = 1; i < 21; ++i) zigKnots.append(i * 0.5);
  for (int i = 0; i < 4; ++i) zigKnots.append(10.5);
  for (int i = 0; i < 9; ++i) loop.append(P(5 * std::cos(i * M_PI / 3), 3 * std::sin(i * M_PI / 3)));
  for (int i = 0; i < 13; ++i) loopKnots.append(i);
  auto bulged = std::make_unique<AcDbPolyline>();
  bulged->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
  bulged->addVertexAt(1, AcGePoint2d(4, 0), -1.0);
  bulged->addVertexAt(2, AcGePoint2d(8, 0), 0.0);
  bulged->addVertexAt(3, AcGePoint2d(8, 5), 0.2);
  bulged->setClosed(true);
  struct Case {
    const char* name;
    std::unique_ptr<AcDbCurve> curve;
  };
  Case cases[] = {
      {"zigzag spline", std::make_unique<AcDbSpline>(3, false, false, false, zig, zigKnots, AcGeDoubleArray())},
      {"periodic spline", std::make_unique<AcDbSpline>(3, false, true, true, loop, loopKnots, AcGeDoubleArray())},
      {"bulged closed polyline", std::move(bulged)},
      {"ellipse arc", std::make_unique<AcDbEllipse>(P(1, 2), AcGeVector3d::kZAxis, AcGeVector3d(4, 3, 0), 0.4, 0.5, 5.9)},
      {"circle", std::make_unique<AcDbCircle>(P(3, 3), AcGeVector3d::kZAxis, 2.0)},
      {"arc", std::make_unique<AcDbArc>(P(0, 0), 5.0, 2.0, 1.0)},
      {"line", std::make_unique<AcDbLine>(P(1, 1, 1), P(-4, 7, 2))},
  };
  for (const Case& c : cases) {
    double t0 = 0, t1 = 0;
    ASSERT_EQ(c.curve->getStartParam(t0), Acad::eOk) << c.name;
    ASSERT_EQ(c.curve->getEndParam(t1), Acad::eOk) << c.name;
    AcGePoint3dArray points;
    // Ends, every quarter of the range (knots, vertices, a circle's start) and
    // scattered places, in no particular order.
    for (double f : {0.61, 1.0, 0.25, 0.0371, 0.5, 0.999999, 0.0, 0.75, 0.3333, 0.9, 0.1234567}) {
      AcGePoint3d q;
      ASSERT_EQ(c.curve->getPointAtParam(t0 + (t1 - t0) * f, q), Acad::eOk) << c.name << " " << f;
      points.append(q);
    }
    std::vector<std::pair<double, AcGePoint3d>> byDistance;
    for (const AcGePoint3d& q : points) {
      double d = 0.0;
      ASSERT_EQ(c.curve->getDistAtPoint(q, d), Acad::eOk) << c.name;
      byDistance.emplace_back(d, q);
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    points.insertAt(3, P(100, -100, 0));
    AcGeDoubleArray params;
    sortAlongCurve(c.curve.get(), points, &params);
    ASSERT_EQ(points.length(), static_cast<int>(byDistance.size())) << c.name;
    ASSERT_EQ(params.length(), points.length()) << c.name;
    for (int i = 0; i < points.length(); ++i) {
      EXPECT_TRUE(points[i] == byDistance[static_cast<size_t>(i)].second)
          << c.name << " " << i << " at distance " << byDistance[static_cast<size_t>(i)].first;
      // Each point's own parameter, the one a split at the point would use.
      double t = 0.0;
      ASSERT_EQ(c.curve->getParamAtPoint(points[i], t), Acad::eOk) << c.name;
      EXPECT_EQ(params[i], t) << c.name << " " << i;
    }
  }
}
