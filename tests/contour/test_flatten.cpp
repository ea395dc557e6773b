// Flattening of curves into contour point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contour/flatten.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db2dvertex.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/db/symtab.h"
#include "host/ed/aced.h"
#include "host/ed/editor.h"
#include "host/ed/progress.h"

namespace {

class Flatten : public ::testing::Test {
 protected:
  void SetUp() override {
    vqed::resetEditor();
    acdbHostApplicationServices()->setWorkingDatabase(&db);
  }
  void TearDown() override {
    EXPECT_TRUE(db.openObjects().isEmpty());
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  AcDbObjectId add(AcDbEntity* e) {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    return id;
  }
  int flatten(AcDbEntity* e, double step = kContourAngleStep) {
    return flattenCurve(add(e), points, nonZeroZ, step);
  }
  AcDbPolyline* lw(std::initializer_list<std::array<double, 3>> verts, bool closed, double elevation = 0.0) {
    auto* pl = new AcDbPolyline();
    unsigned i = 0;
    for (const auto& v : verts) pl->addVertexAt(i++, AcGePoint2d(v[0], v[1]), v[2]);
    pl->setClosed(closed);
    pl->setElevation(elevation);
    return pl;
  }
  AcDbDatabase db;
  ContourPolygon points;
  bool nonZeroZ = true;
};

TEST_F(Flatten, CircleAndArcCountsFollowTheStep) {
  struct Case {
    const char* what;
    double sweepDeg;  // 360: a full circle
    double step;
    int expected;
  } cases[] = {
      {"circle at one degree", 360, kContourAngleStep, 181},
      {"circle at five degrees", 360, kReplacementAngleStep, 37},
      {"quarter arc at one degree", 90, kContourAngleStep, 46},
      {"quarter arc at five degrees", 90, kReplacementAngleStep, 10},
  };
  for (const Case& c : cases) {
    AcDbEntity* e = c.sweepDeg == 360
                        ? static_cast<AcDbEntity*>(new AcDbCircle(AcGePoint3d(3, 4, 0), AcGeVector3d::kZAxis, 10))
                        : new AcDbArc(AcGePoint3d(3, 4, 0), 10, 0.3, 0.3 + c.sweepDeg * M_PI / 180.0);
    ASSERT_EQ(flatten(e, c.step), kFlattenOk) << c.what;
    EXPECT_EQ(points.length(), c.expected) << c.what;
    for (const AcGePoint3d& p : points) EXPECT_NEAR(p.distanceTo(AcGePoint3d(3, 4, 0)), 10.0, 1e-9) << c.what;
    if (c.sweepDeg == 360) {
      EXPECT_TRUE(points.first().isEqualTo(points.last())) << c.what;
    }
  }
}

TEST_F(Flatten, ClosedSquareGivesFivePointsLastCopyOfFirst) {
  ASSERT_EQ(flatten(lw({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true)), kFlattenOk);
  ASSERT_EQ(points.length(), 5);
  EXPECT_EQ(points.first().x, points.last().x);
  EXPECT_EQ(points.first().y, points.last().y);
  EXPECT_FALSE(nonZeroZ);
}

TEST_F(Flatten, BulgeToleranceAndHalfCircleSegment) {
  // |bulge| at or below the tolerance 1e-4 is a straight segment.
  ASSERT_EQ(flatten(lw({{0, 0, 1e-4}, {10, 0, 0}}, false)), kFlattenOk);
  EXPECT_EQ(points.length(), 2);
  ASSERT_EQ(flatten(lw({{0, 0, -1e-4}, {10, 0, 0}}, false)), kFlattenOk);
  EXPECT_EQ(points.length(), 2);
  // A shallow arc above the tolerance gets its chords: 4 atan(0.05) is about 11.45
  // degrees, N = 5.72 chords of two degrees, rounded to six: five points inside.
  ASSERT_EQ(flatten(lw({{0, 0, 0.05}, {10, 0, 0}}, false)), kFlattenOk);
  EXPECT_EQ(points.length(), 2 + 5);
  // A half circle (bulge 1) gets 89 intermediate points at one degree.
  ASSERT_EQ(flatten(lw({{0, 0, 1.0}, {10, 0, 0}}, false)), kFlattenOk);
  ASSERT_EQ(points.length(), 91);
  for (const AcGePoint3d& p : points) EXPECT_NEAR(p.distanceTo(AcGePoint3d(5, 0, 0)), 5.0, 1e-9);
}

TEST_F(Flatten, ClosingArcSegmentOfAClosedPolyline) {
  // A slot: two half circles joined by straight sides; the second arc closes it.
  ASSERT_EQ(flatten(lw({{0, 0, 0}, {10, 0, 1}, {10, 4, 0}, {0, 4, 1}}, true)), kFlattenOk);
  EXPECT_EQ(points.length(), 4 + 1 + 2 * 89);
  EXPECT_TRUE(points.first().isEqualTo(points.last()));
}

TEST_F(Flatten, RefusedKindsAndShortPolylines) {
  EXPECT_EQ(flatten(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0))), kFlattenFailed);
  EXPECT_TRUE(points.isEmpty());
  EXPECT_EQ(flatten(new AcDbXline()), kFlattenFailed);
  EXPECT_TRUE(points.isEmpty());
  EXPECT_EQ(flatten(new AcDbRay()), kFlattenFailed);
  EXPECT_TRUE(points.isEmpty());
  AcGePoint3dArray v3{AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 1)};
  EXPECT_EQ(flatten(new AcDb3dPolyline(AcDb::k3dSimplePoly, v3)), kFlattenFailed);
  EXPECT_TRUE(points.isEmpty());
  EXPECT_EQ(flatten(lw({{1, 1, 0}}, false)), kFlattenFailed);
  EXPECT_EQ(points.length(), 1);
  EXPECT_EQ(flatten(lw({{1, 1, 0}, {2, 2, 0}}, false)), kFlattenOk);
  EXPECT_EQ(points.length(), 2);
}

TEST_F(Flatten, ElevationSetsTheNonZeroFlag) {
  ASSERT_EQ(flatten(lw({{0, 0, 0}, {10, 0, 0}}, false, 5.0)), kFlattenOk);
  EXPECT_TRUE(nonZeroZ);
  ASSERT_EQ(flatten(lw({{0, 0, 0}, {10, 0, 0}}, false, 1e-5)), kFlattenOk);
  EXPECT_FALSE(nonZeroZ);
}

TEST_F(Flatten, ErasedVerticesOfA2dPolylineContributeNothing) {
  AcGePoint3dArray v{AcGePoint3d(0, 0, 0), AcGePoint3d(5, 7, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(15, 0, 0)};
  AcDbObjectId id = add(new AcDb2dPolyline(AcDb::k2dSimplePoly, v));
  {
    AcDbObjectPointer<AcDb2dPolyline> pl(id, AcDb::kForRead);
    AcDbObjectIdArray vids = pl->vertexIds();
    AcDbObjectPointer<AcDb2dVertex> second(vids[1], AcDb::kForWrite);
    ASSERT_TRUE(second);
    second->erase();
  }
  ASSERT_EQ(flattenCurve(id, points, nonZeroZ, kContourAngleStep), kFlattenOk);
  ASSERT_EQ(points.length(), 3);
  EXPECT_TRUE(points[1].isEqualTo(AcGePoint3d(10, 0, 0)));
}

TEST_F(Flatten, ThinningKeepsFirstAndLastTwoOfCollinearSamples) {
  ContourPolygon line;
  for (int i = 0; i < 20; ++i) line.append(AcGePoint3d(i * 2.5, i * 1.0, 0));
  thinSamples(line, kContourAngleStep);
  ASSERT_EQ(line.length(), 3);
  EXPECT_TRUE(line[0].isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(line[1].isEqualTo(AcGePoint3d(18 * 2.5, 18, 0)));
  EXPECT_TRUE(line[2].isEqualTo(AcGePoint3d(19 * 2.5, 19, 0)));
}

TEST_F(Flatten, EllipseIsSampledThinnedAndEndsAtItsEnd) {
  std::vector<vqed::ProgressEvent> meter;
  vqed::setProgressObserver([&](const vqed::ProgressEvent& ev) { meter.push_back(ev); });
  auto* e = new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(20, 0, 0), 0.5, 0.0, M_PI);
  ASSERT_EQ(flatten(e), kFlattenOk);
  vqed::setProgressObserver(nullptr);
  // The thinning pass shows its meter over the sampled list and removes it at
  // the end. The step is the parameter of 1/500 of the length at the start,
  // where this ellipse is slow, so fewer than 500 samples cover it.
  ASSERT_GE(meter.size(), 2u);
  EXPECT_EQ(meter.front().kind, vqed::ProgressEvent::kStart);
  EXPECT_EQ(meter.front().label, L"Convertation: ");
  EXPECT_GT(meter.front().maxPos, 300);
  EXPECT_LE(meter.front().maxPos, 501);
  EXPECT_EQ(meter.back().kind, vqed::ProgressEvent::kRestore);
  EXPECT_GT(points.length(), 20);
  EXPECT_LT(points.length(), 501);
  EXPECT_TRUE(points.first().isEqualTo(AcGePoint3d(20, 0, 0), AcGeTol()));
  EXPECT_NEAR(points.last().x, -20.0, 1e-9);
  EXPECT_NEAR(points.last().y, 0.0, 1e-9);
  for (const AcGePoint3d& p : points) EXPECT_NEAR((p.x / 20) * (p.x / 20) + (p.y / 10) * (p.y / 10), 1.0, 1e-9);
}

// A rational cubic; reference points computed independently (a NURBS evaluator
// of another library on the same control points, weights and knots).
TEST_F(Flatten, SplinePointsLieOnTheNurbsCurve) {
  AcGePoint3dArray ctrl{AcGePoint3d(0, 0, 0),  AcGePoint3d(10, 20, 0), AcGePoint3d(30, 25, 0),
                        AcGePoint3d(45, -5, 0), AcGePoint3d(60, 10, 0), AcGePoint3d(70, 0, 0)};
  AcGeDoubleArray knots{0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1};
  AcGeDoubleArray weights{1, 2, 0.5, 1, 3, 1};
  auto* s = new AcDbSpline(3, true, false, false, ctrl, knots, weights, 0.0, 0.0);
  const struct {
    double t, x, y;
  } ref[] = {{0.1, 8.923785698362767, 16.227305377356153},  {0.25, 15.878189427397736, 19.35305008582284},
             {0.3, 19.438528557599227, 18.242981606969995}, {0.5, 40.00000000000001, 7.057142857142857},
             {0.65, 51.19526853000096, 4.652294190594297},  {0.9, 60.53599175934493, 7.847914520662743}};
  for (const auto& r : ref) {
    AcGePoint3d p;
    ASSERT_EQ(s->getPointAtParam(r.t, p), Acad::eOk);
    EXPECT_NEAR(p.x, r.x, 1e-12);
    EXPECT_NEAR(p.y, r.y, 1e-12);
  }
  AcDbObjectId id = add(s);
  ASSERT_EQ(flattenCurve(id, points, nonZeroZ, kContourAngleStep), kFlattenOk);
  EXPECT_TRUE(points.first().isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(points.last().isEqualTo(AcGePoint3d(70, 0, 0)));
  AcDbObjectPointer<AcDbSpline> spline(id, AcDb::kForRead);
  for (const AcGePoint3d& p : points) {
    AcGePoint3d q;
    ASSERT_EQ(spline->getClosestPointTo(p, q), Acad::eOk);
    EXPECT_LT(p.distanceTo(q), 1e-9);
  }
}

TEST_F(Flatten, ToleranceAndVariableAreRestoredOnEveryPath) {
  const double before = AcGeContext::gTol.equalPoint();
  resbuf mode;
  mode.restype = RTSHORT;
  mode.rbnext = nullptr;
  mode.resval.rint = 0;
  acedSetVar(L"PLINECONVERTMODE", &mode);
  flatten(new AcDbXline());
  EXPECT_EQ(AcGeContext::gTol.equalPoint(), before);
  AcGePoint3dArray fit{AcGePoint3d(0, 0, 0), AcGePoint3d(5, 3, 0), AcGePoint3d(9, -1, 0), AcGePoint3d(14, 2, 0)};
  flatten(new AcDbSpline(fit));
  EXPECT_EQ(AcGeContext::gTol.equalPoint(), before);
  resbuf after;
  ASSERT_EQ(acedGetVar(L"PLINECONVERTMODE", &after), RTNORM);
  EXPECT_EQ(after.resval.rint, 0);
}

}  // namespace

// A curve with a point beyond the range the host computes finitely in (or
// not a number) gives no polygon: crossings and inside tests with it would be
// infinities, not answers.
TEST_F(Flatten, PointsOutOfRangeGiveNoPolygon) {
  const double nan = std::nan("");
  for (double bad : {1e100, -1e150, HUGE_VAL, nan}) {
    EXPECT_EQ(flatten(lw({{0, 0, 0}, {bad, 5, 0}, {5, 5, 0}}, true)), kFlattenFailed) << bad;
    EXPECT_TRUE(points.isEmpty()) << bad;
    EXPECT_EQ(flatten(lw({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, true, bad)), kFlattenFailed) << bad;
  }
  ASSERT_EQ(flatten(lw({{0, 0, 0}, {1e99, 0, 0}, {0, -1e99, 0}}, true)), kFlattenOk);
  EXPECT_EQ(points.length(), 4);
}
