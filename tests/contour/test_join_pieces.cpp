// Chaining boundary pieces into polylines: which pieces join, in which
// direction, what the polyline's vertices are, and what stays in the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "contour/join_pieces.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/ents/ents_area.h"
#include "host/db/symtab.h"
#include "host/ed/editor.h"
#include "host/ed/ucs.h"

namespace {

class JoinPieces : public ::testing::Test {
 protected:
  std::unique_ptr<AcDbDatabase> db;
  void SetUp() override {
    vqed::resetEditor();
    db = std::make_unique<AcDbDatabase>(true);
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
  }
  void TearDown() override {
    EXPECT_TRUE(acdbOpenObjectsReport().empty());
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }

  AcDbObjectId add(AcDbEntity* e) {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    return id;
  }
  AcDbObjectId addLine(double x1, double y1, double x2, double y2) {
    return add(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
  }

  std::vector<AcGePoint3d> vertices(AcDbObjectId id) {
    AcDbObjectPointer<AcDbEntity> e(id, AcDb::kForRead);
    AcGePoint3dArray pts;
    e->getStretchPoints(pts);
    return {pts.begin(), pts.end()};
  }
  std::string kind(AcDbObjectId id) {
    AcDbObjectPointer<AcDbEntity> e(id, AcDb::kForRead);
    return e->isA()->dxfName();
  }
  bool closed(AcDbObjectId id) {
    AcDbObjectPointer<AcDbCurve> c(id, AcDb::kForRead);
    return c->isClosed();
  }
};

void expectVertices(const std::vector<AcGePoint3d>& got, const std::vector<AcGePoint3d>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_LT(got[i].distanceTo(want[i]), 1e-12) << i;
}

AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }

TEST_F(JoinPieces, TrianglesJoinIntoOneClosedPolyline) {
  struct Case {
    const char* name;
    bool secondBackwards;
    std::vector<AcGePoint3d> want;
  } cases[] = {
      // Taken in its own direction, a piece repeats the junction point.
      {"in order", false, {P(0, 0), P(10, 0), P(10, 0), P(10, 10), P(10, 10), P(0, 0)}},
      // A reversed piece drops its end, which equals the chain's end.
      {"second backwards", true, {P(0, 0), P(10, 0), P(10, 10), P(10, 10), P(0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AcDbObjectIdArray ids{addLine(0, 0, 10, 0), c.secondBackwards ? addLine(10, 10, 10, 0) : addLine(10, 0, 10, 10),
                          addLine(10, 10, 0, 0)};
    const AcDbObjectIdArray lines = ids;
    joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
    ASSERT_EQ(ids.length(), 1);
    EXPECT_EQ(kind(ids[0]), "LWPOLYLINE");
    EXPECT_TRUE(closed(ids[0]));
    expectVertices(vertices(ids[0]), c.want);
    for (const AcDbObjectId& l : lines) EXPECT_TRUE(l.isErased());
  }
}

TEST_F(JoinPieces, GapsJoinOnlyWithinTheTolerance) {
  struct Case {
    double gap;
    int polylines;
  } cases[] = {{0.0005, 1}, {0.002, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    SetUp();
    AcDbObjectIdArray ids{addLine(0, 0, 5, 0), addLine(5 + c.gap, 0, 9, 3)};
    joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
    ASSERT_EQ(ids.length(), c.polylines);
    if (c.polylines == 1) expectVertices(vertices(ids[0]), {P(0, 0), P(5, 0), P(5 + c.gap, 0), P(9, 3)});
  }
}

TEST_F(JoinPieces, ClosedPiecesComeFirstAndStay) {
  auto* square = new AcDbPolyline();
  for (unsigned i = 0; i < 4; ++i) square->addVertexAt(i, AcGePoint2d(20 + (i == 1 || i == 2), (i >= 2)));
  square->setClosed(true);
  const AcDbObjectId a = addLine(0, 0, 1, 0), sq = add(square), b = addLine(1, 0, 1, 1);
  const AcDbObjectId circle = add(new AcDbCircle(P(50, 50), AcGeVector3d::kZAxis, 2));
  AcDbObjectIdArray ids{a, sq, b, circle};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 3);
  EXPECT_EQ(ids[0], sq);
  EXPECT_EQ(ids[1], circle);
  EXPECT_FALSE(sq.isErased());
  expectVertices(vertices(ids[2]), {P(0, 0), P(1, 0), P(1, 0), P(1, 1)});
}

// A piece that will not open stops the join; every other piece it was given
// but does not give back is erased, so none is left in the drawing unlisted.
TEST_F(JoinPieces, APieceThatWillNotOpenStopsTheJoinAndLeavesNoPieceBehind) {
  auto* square = new AcDbPolyline();
  for (unsigned i = 0; i < 4; ++i) square->addVertexAt(i, AcGePoint2d(20 + (i == 1 || i == 2), (i >= 2)));
  square->setClosed(true);
  const AcDbObjectId a = addLine(0, 0, 1, 0), sq = add(square), held = addLine(1, 0, 1, 1), b = addLine(1, 1, 0, 0);
  AcDbObjectIdArray ids{a, sq, held, b};
  {
    AcDbObjectPointer<AcDbLine> busy(held, AcDb::kForWrite);  // open elsewhere: the join cannot read it
    ASSERT_TRUE(busy);
    joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  }
  EXPECT_EQ(ids, AcDbObjectIdArray{sq});
  EXPECT_FALSE(sq.isErased());
  EXPECT_TRUE(a.isErased());
  EXPECT_TRUE(b.isErased());
}

TEST_F(JoinPieces, ChainsGrowAtTheirEndOnly) {
  // The third line fits only the chain's start: it starts a chain of its own.
  AcDbObjectIdArray ids{addLine(0, 0, 5, 0), addLine(5, 0, 5, 5), addLine(-5, 0, 0, 0)};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 2);
  expectVertices(vertices(ids[0]), {P(0, 0), P(5, 0), P(5, 0), P(5, 5)});
  expectVertices(vertices(ids[1]), {P(-5, 0), P(0, 0)});
}

TEST_F(JoinPieces, ArcsKeepTheirExactBulge) {
  // A slot: a line, a half circle, a line drawn backwards, and a polyline half
  // circle drawn backwards and clockwise. Seen from a UCS turned upside down
  // the bulges count the other way; the polyline is the same slot in the world.
  struct Case {
    const char* name;
    AcGeMatrix3d ucs;
  } cases[] = {{"world", AcGeMatrix3d()}, {"upside down", AcGeMatrix3d::rotation(M_PI, AcGeVector3d::kXAxis)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(acedSetCurrentUCS(c.ucs), Acad::eOk);
    auto* half = new AcDbPolyline();
    half->addVertexAt(0, AcGePoint2d(0, 0), -1.0);
    half->addVertexAt(1, AcGePoint2d(0, 4));
    AcDbObjectIdArray ids{addLine(0, 0, 10, 0), add(new AcDbArc(P(10, 2), 2, -M_PI / 2, M_PI / 2)),
                          addLine(0, 4, 10, 4), add(half)};
    joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
    ASSERT_EQ(ids.length(), 1);
    ASSERT_EQ(kind(ids[0]), "LWPOLYLINE");
    EXPECT_TRUE(closed(ids[0]));
    expectVertices(vertices(ids[0]), {P(0, 0), P(10, 0), P(10, 0), P(10, 4), P(0, 4), P(0, 0)});
    AcDbObjectPointer<AcDbPolyline> pl(ids[0], AcDb::kForRead);
    const double sign = c.ucs(2, 2) > 0 ? 1.0 : -1.0;
    const double want[] = {0, 0, 1, 0, 1, 0};
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      double b = 0.0;
      pl->getBulgeAt(i, b);
      EXPECT_NEAR(b, sign * want[i], 1e-15) << i;
    }
    // The arcs bulge outwards, exactly.
    AcGePoint3d right, left;
    pl->getPointAtParam(2.5, right);
    pl->getPointAtParam(4.5, left);
    EXPECT_LT(right.distanceTo(P(12, 2)), 1e-12);
    EXPECT_LT(left.distanceTo(P(-2, 2)), 1e-12);
    pl.close();
    acedSetCurrentUCS(AcGeMatrix3d());
  }
}

TEST_F(JoinPieces, ArcOutOfThePlaneGivesItsStretchPoints) {
  // A quarter circle standing upright cannot be a bulge of a flat polyline.
  const AcDbObjectId arc = add(new AcDbArc(P(0, 0), AcGeVector3d::kYAxis, 5, 0, M_PI / 2));
  AcGePoint3d s, e;
  {
    AcDbObjectPointer<AcDbCurve> c(arc, AcDb::kForRead);
    c->getStartPoint(s);
    c->getEndPoint(e);
  }
  AcDbObjectIdArray ids{arc, add(new AcDbLine(e, e + AcGeVector3d(3, 0, 0)))};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 1);
  std::vector<AcGePoint3d> v = vertices(ids[0]);
  ASSERT_EQ(v.size(), 5u);  // start, middle, end of the arc, then the line
  AcDbObjectPointer<AcDbPolyline> pl(ids[0], AcDb::kForRead);
  for (unsigned i = 0; i < pl->numVerts(); ++i) {
    double b = 1.0;
    pl->getBulgeAt(i, b);
    EXPECT_EQ(b, 0.0);
  }
}

TEST_F(JoinPieces, AClosedChainWithAnEllipticalArcBecomesARegion) {
  // A half circle from (10,0) over the top to (0,0), then half an ellipse from
  // (0,0) below back to (10,0): both stay exact as the region's boundary.
  const AcDbObjectId arc = add(new AcDbArc(P(5, 0), 5, 0, M_PI));
  const AcDbObjectId ell = add(new AcDbEllipse(P(5, 0), AcGeVector3d::kZAxis, AcGeVector3d(5, 0, 0), 0.5, M_PI, 2 * M_PI));
  AcDbObjectIdArray ids{arc, ell};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 1);
  ASSERT_EQ(kind(ids[0]), "REGION");
  EXPECT_TRUE(arc.isErased());
  EXPECT_TRUE(ell.isErased());
  AcDbObjectPointer<AcDbRegion> region(ids[0], AcDb::kForRead);
  double area = 0.0;
  ASSERT_EQ(region->getArea(area), Acad::eOk);
  EXPECT_NEAR(area, M_PI * 25 / 2 + M_PI * 5 * 2.5 / 2, 1e-12);
  ASSERT_EQ(region->model().numFaces(), 1);
  std::vector<int> kinds;
  for (const AcGeRegionEdge& e : region->model().faces[0].outer.edges) kinds.push_back(e.kind);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{AcGeRegionEdge::kArc, AcGeRegionEdge::kEllipse}));
}

TEST_F(JoinPieces, AnOpenChainWithAnEllipticalArcStaysAPolyline) {
  // No region without a closed loop: the arc keeps its bulge, the elliptical
  // arc, taken in its own direction, gives its stretch points from its start.
  const AcDbObjectId arc = add(new AcDbArc(P(5, 0), 5, 0, M_PI));
  const AcDbObjectId ell =
      add(new AcDbEllipse(P(5, 0), AcGeVector3d::kZAxis, AcGeVector3d(5, 0, 0), 0.5, M_PI, 1.5 * M_PI));
  AcDbObjectIdArray ids{arc, ell};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 1);
  ASSERT_EQ(kind(ids[0]), "LWPOLYLINE");
  const AcGePoint3d q(5 - 5 * std::cos(M_PI / 4), -2.5 * std::sin(M_PI / 4), 0);
  expectVertices(vertices(ids[0]), {P(10, 0), P(0, 0), P(0, 0), q, P(5, -2.5)});
  AcDbObjectPointer<AcDbPolyline> pl(ids[0], AcDb::kForRead);
  double b = 0.0;
  pl->getBulgeAt(0, b);
  EXPECT_NEAR(b, 1.0, 1e-15);
}

TEST_F(JoinPieces, A3dPolylineMakesTheWholeChain3d) {
  AcGePoint3dArray pts{P(5, 0, 0), P(5, 5, 3)};
  const AcDbObjectId p3 = add(new AcDb3dPolyline(AcDb::k3dSimplePoly, pts));
  AcDbObjectIdArray ids{addLine(0, 0, 5, 0), p3};
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  ASSERT_EQ(ids.length(), 1);
  EXPECT_EQ(kind(ids[0]), "POLYLINE");
  expectVertices(vertices(ids[0]), {P(0, 0), P(5, 0), P(5, 0), P(5, 5, 3)});
}

TEST_F(JoinPieces, EmptyListStaysEmpty) {
  AcDbObjectIdArray ids;
  joinCurvePieces(ids, 0.001, 0, nullptr, nullptr, L"*Model_Space");
  EXPECT_TRUE(ids.isEmpty());
}

}  // namespace
