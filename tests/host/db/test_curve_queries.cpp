// The curve queries of each curve kind against values worked out by hand:
// parameters, distances, points, derivatives, and the failures the host gives.
#include <memory>

#include "curve_testkit.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbseqend.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/db/database.h"
#include "host/db/symtab.h"

using namespace curvetest;

namespace {

// One row: a parameter, the distance there and the point there.
struct Row {
  // The three values must name the same place on the curve, and the curve must pass that place
  // once. The end of a closed curve cannot be a row, because its point is also the start.
  double param, dist;
  AcGePoint3d point;
};

// Checks each row with six queries, going from parameter, distance and point to one another, so
// that each conversion is tested in both directions. A failed ASSERT leaves only this helper; the
// calling test carries on.
void checkRows(const AcDbCurve& c, const std::vector<Row>& rows, double tol = 1e-12) {
  for (const Row& r : rows) {
    // The rows share these lines, so a failure is labelled with the curve's class and the
    // parameter.
    SCOPED_TRACE(::testing::Message() << c.isA()->name() << " param " << r.param);
    AcGePoint3d p;
    double d, t;
    ASSERT_EQ(c.getPointAtParam(r.param, p), Acad::eOk);
    expectNear(p, r.point, tol);
    ASSERT_EQ(c.getDistAtParam(r.param, d), Acad::eOk);
    EXPECT_NEAR(d, r.dist, tol);
    ASSERT_EQ(c.getParamAtDist(r.dist, t), Acad::eOk);
    EXPECT_NEAR(t, r.param, tol);
    ASSERT_EQ(c.getParamAtPoint(r.point, t), Acad::eOk);
    EXPECT_NEAR(t, r.param, tol);
    ASSERT_EQ(c.getPointAtDist(r.dist, p), Acad::eOk);
    expectNear(p, r.point, tol);
    ASSERT_EQ(c.getDistAtPoint(r.point, d), Acad::eOk);
    EXPECT_NEAR(d, r.dist, tol);
  }
}

TEST(CurveQueries, LineParameterIsDistance) {
  // The sides 3 and 4 give the length 5, so the end parameter is a whole number.
  AcDbLine line(AcGePoint3d(1, 1, 0), AcGePoint3d(4, 5, 0));
  double s, e;
  line.getStartParam(s);
  line.getEndParam(e);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(e, 5.0);
  checkRows(line, {{0, 0, {1, 1, 0}}, {2.5, 2.5, {2.5, 3, 0}}, {5, 5, {4, 5, 0}}});
  AcGeVector3d d1;
  line.getFirstDeriv(1.0, d1);
  // Since the parameter is the distance, the derivative is the unit direction (3/5, 4/5), not the
  // difference of the ends.
  EXPECT_EQ(d1, AcGeVector3d(0.6, 0.8, 0));
  double t;
  // The line is at y = 3 for x = 2.5, so this point is 0.1 off and must be refused, not projected.
  EXPECT_EQ(line.getParamAtPoint(AcGePoint3d(2.5, 3.1, 0), t), Acad::eInvalidInput);
  AcGePoint3d p;
  EXPECT_EQ(line.getPointAtParam(5.1, p), Acad::eInvalidInput);
  EXPECT_EQ(line.getParamAtDist(-0.1, t), Acad::eInvalidInput);
  // Along the line the point lies 9 * 0.6 + 4 * 0.8 = 8.6 from the start, past the end at 5, so
  // the nearest point is the end itself.
  line.getClosestPointTo(AcGePoint3d(10, 5, 0), p);
  expectNear(p, AcGePoint3d(4, 5, 0));
  // With the last argument true the line is extended, and the foot at 8.6 is accepted.
  line.getClosestPointTo(AcGePoint3d(10, 5, 0), p, true);
  expectNear(p, AcGePoint3d(1 + 0.6 * 8.6, 1 + 0.8 * 8.6, 0));
}

TEST(CurveQueries, ArcStartMidEnd) {
  AcDbArc arc(AcGePoint3d(1, 2, 0), 2.0, 0.0, M_PI / 2);
  double s, e;
  arc.getStartParam(s);
  arc.getEndParam(e);
  EXPECT_EQ(s, 0.0);
  EXPECT_DOUBLE_EQ(e, M_PI / 2);
  const double r2 = std::sqrt(2.0);
  // The parameter of an arc is its angle and the distance is angle times radius: pi/4 * 2 = pi/2
  // in the middle.
  checkRows(arc, {{0, 0, {3, 2, 0}}, {M_PI / 4, M_PI / 2, {1 + r2, 2 + r2, 0}}, {M_PI / 2, M_PI, {1, 4, 0}}});
  AcGeVector3d d1;
  arc.getFirstDeriv(0.0, d1);
  // The derivative is taken by angle, so its length is the radius, 2.
  EXPECT_EQ(d1, AcGeVector3d(0, 2, 0));
  double t;
  // On the circle but not on the arc.
  EXPECT_EQ(arc.getParamAtPoint(AcGePoint3d(-1, 2, 0), t), Acad::eInvalidInput);
  AcGePoint3dArray sp;
  // The three stretch points are start, middle and end; index 1 is the middle, at 45 degrees.
  arc.getStretchPoints(sp);
  ASSERT_EQ(sp.length(), 3);
  expectNear(sp[1], AcGePoint3d(1 + r2, 2 + r2, 0));

  // End angle below the start angle: the parameter runs past 2 pi.
  AcDbArc wrap(AcGePoint3d(0, 0, 0), 1.0, 3 * M_PI / 2, M_PI / 2);
  wrap.getStartParam(s);
  wrap.getEndParam(e);
  EXPECT_DOUBLE_EQ(s, 3 * M_PI / 2);
  EXPECT_DOUBLE_EQ(e, 5 * M_PI / 2);
  // The point (1, 0, 0) has the angle 0, but inside this arc it must be reported as 2 pi, a
  // quarter turn after the start at 3 pi/2.
  checkRows(wrap, {{2 * M_PI, M_PI / 2, {1, 0, 0}}});
}

TEST(CurveQueries, CircleRunsAroundFromTheOcsXAxis) {
  AcDbCircle c(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2.0);
  double e;
  c.getEndParam(e);
  EXPECT_DOUBLE_EQ(e, 2 * M_PI);
  EXPECT_TRUE(c.isClosed());
  // The rows stop at pi. At 2 pi the point is the start again, and the query by point could not
  // give 2 pi back.
  checkRows(c, {{0, 0, {2, 0, 0}}, {M_PI / 2, M_PI, {0, 2, 0}}, {M_PI, 2 * M_PI, {-2, 0, 0}}});
  // Under the normal -Z the plane's x axis is -X.
  AcDbCircle flip(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, -1), 2.0);
  AcGePoint3d p;
  flip.getPointAtParam(0.0, p);
  expectNear(p, AcGePoint3d(-2, 0, 0));
}

TEST(CurveQueries, LwPolylineWithBulge) {
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(0, 0));
  // A bulge is the tangent of a quarter of the arc's angle: tan(180 / 4 degrees) = 1. It belongs
  // to the segment that starts at its vertex, here (10,0) to (10,10), which swings out to (15,5).
  pl.addVertexAt(1, AcGePoint2d(10, 0), 1.0);  // half circle, radius 5, counter-clockwise
  pl.addVertexAt(2, AcGePoint2d(10, 10));
  double e;
  // Whole parameters are vertex indices and the fraction is the share of the segment, so three
  // vertices of an open polyline end at 2.
  pl.getEndParam(e);
  EXPECT_EQ(e, 2.0);
  const double half = 5 * M_PI;
  // Distance at each vertex is the sum of the exact segment lengths.
  checkRows(pl, {{0, 0, {0, 0, 0}},
                 {1, 10, {10, 0, 0}},
                 {1.5, 10 + half / 2, {15, 5, 0}},
                 {2, 10 + half, {10, 10, 0}},
                 {0.25, 2.5, {2.5, 0, 0}}});
  EXPECT_EQ(pl.segType(0), AcDbPolyline::kLine);
  EXPECT_EQ(pl.segType(1), AcDbPolyline::kArc);
  // The last vertex of an open polyline starts no segment and is a point; an index past the
  // vertices is empty.
  EXPECT_EQ(pl.segType(2), AcDbPolyline::kPoint);
  EXPECT_EQ(pl.segType(3), AcDbPolyline::kEmpty);
  AcGeCircArc3d a3;
  ASSERT_EQ(pl.getArcSegAt(1, a3), Acad::eOk);
  expectNear(a3.center(), AcGePoint3d(10, 5, 0));
  // Half a circle, whichever angle the arc is taken to start from.
  EXPECT_NEAR(a3.endAng() - a3.startAng(), M_PI, 1e-15);
  AcGeCircArc2d a2;
  ASSERT_EQ(pl.getArcSegAt(1, a2), Acad::eOk);
  EXPECT_NEAR(a2.radius(), 5.0, 1e-15);
  AcGeLineSeg2d l2;
  AcGeLineSeg3d l3;
  // Asking for the wrong kind of segment is an error, not a conversion: segment 1 is an arc, and
  // vertex 2 starts nothing while the polyline is open.
  EXPECT_EQ(pl.getLineSegAt(1, l2), Acad::eInvalidIndex);
  EXPECT_EQ(pl.getLineSegAt(2, l3), Acad::eInvalidIndex);
  EXPECT_EQ(pl.getLineSegAt(7, l3), 24);
  EXPECT_EQ(pl.getArcSegAt(0, a3), Acad::eInvalidIndex);
  ASSERT_EQ(pl.getLineSegAt(0, l3), Acad::eOk);
  expectNear(l3.endPoint(), AcGePoint3d(10, 0, 0));
  AcGeVector3d d1;
  // The derivative is taken by the polyline's parameter. One unit covers the whole half circle, so
  // its length is the angle pi times the radius 5.
  pl.getFirstDeriv(1.5, d1);  // at the arc's top: length pi * 5 along +Y
  EXPECT_NEAR(d1.y, half, 1e-12);
  EXPECT_NEAR(d1.x, 0.0, 1e-12);

  // Closed: the end parameter is the vertex count, the closing segment counts.
  pl.setClosed(true);
  pl.getEndParam(e);
  EXPECT_EQ(e, 3.0);
  const double diag = 10 * std::sqrt(2.0);  // the closing segment (10,10) -> (0,0)
  // Halfway along the closing segment. The open length of 10 + 5 pi comes first, then half the
  // diagonal.
  checkRows(pl, {{2.5, 10 + half + diag / 2, {5, 5, 0}}});
  // The end is the start again: its point gives parameter 0, so only forwards.
  AcGePoint3d endPt;
  double endDist;
  ASSERT_EQ(pl.getDistAtParam(3.0, endDist), Acad::eOk);
  EXPECT_NEAR(endDist, 10 + half + diag, 1e-12);
  ASSERT_EQ(pl.getPointAtParam(3.0, endPt), Acad::eOk);
  expectNear(endPt, AcGePoint3d(0, 0, 0));
  // Closing turns the last vertex from a point into the start of a segment.
  EXPECT_EQ(pl.segType(2), AcDbPolyline::kLine);
  double t;
  // The closing segment runs along x = y, so (5, 6) is near it but not on it.
  EXPECT_EQ(pl.getParamAtPoint(AcGePoint3d(5, 6, 0), t), Acad::eInvalidInput);

  // A clockwise bulge: from (0,0) clockwise round (5,0) passes over the top.
  AcDbPolyline cw;
  cw.addVertexAt(0, AcGePoint2d(0, 0), -1.0);
  cw.addVertexAt(1, AcGePoint2d(10, 0));
  AcGePoint3d mid;
  cw.getPointAtParam(0.5, mid);
  expectNear(mid, AcGePoint3d(5, 5, 0));
}

TEST(CurveQueries, LwPolylineInItsPlane) {
  // Elevation 3 under the normal +X: OCS (x, y, z) -> world (z, x, y).
  AcDbPolyline pl;
  pl.setNormal(AcGeVector3d(1, 0, 0));
  pl.setElevation(3.0);
  pl.addVertexAt(0, AcGePoint2d(0, 0));
  pl.addVertexAt(1, AcGePoint2d(4, 0), 1.0);
  pl.addVertexAt(2, AcGePoint2d(4, 4));
  // In the plane, vertex 1 is (4, 0) at elevation 3. Moving the elevation to the front gives (3,
  // 4, 0).
  AcGePoint3d p;
  pl.getPointAt(1, p);
  expectNear(p, AcGePoint3d(3, 4, 0));
  // The half circle from (4,0) to (4,4) has radius 2 and length 2 pi. Its middle is (6, 2) in the
  // plane, which is (3, 6, 2) in the world, at the distance 4 + pi.
  checkRows(pl, {{1.5, 4 + M_PI, {3, 6, 2}}});
}

TEST(CurveQueries, SplineAgainstClosedForms) {
  // Quadratic Bezier (0,0) (1,2) (2,0): P(t) = (2t, 4t(1-t)); length
  // (sqrt(20) + ln((4 + sqrt(20)) / 2)) / 2.
  AcDbSpline poly(2, false, false, false, AcGePoint3dArray{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}},
                  AcGeDoubleArray{0, 0, 0, 1, 1, 1}, AcGeDoubleArray{});
  // The value of the closed form above; the length has to be found numerically and is compared to
  // 1e-12.
  const double len = 2.957885715089195;
  double s, e, d, t;
  poly.getStartParam(s);
  poly.getEndParam(e);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(e, 1.0);
  ASSERT_EQ(poly.getDistAtParam(1.0, d), Acad::eOk);
  EXPECT_NEAR(d, len, 1e-12);
  // The curve is symmetric about t = 0.5, so half the length lies there. The wider tolerance
  // leaves room for the search from distance back to parameter.
  checkRows(poly, {{0.5, len / 2, {1, 1, 0}}}, 1e-10);
  AcGeVector3d d1;
  // The derivative of (2t, 4t(1-t)) is (2, 4 - 8t), which is (2, 2) at t = 0.25.
  poly.getFirstDeriv(0.25, d1);
  EXPECT_NEAR(d1.x, 2.0, 1e-12);
  EXPECT_NEAR(d1.y, 2.0, 1e-12);
  // At x = 1 the curve is at y = 1, so this point is 0.1 below it.
  EXPECT_EQ(poly.getParamAtPoint(AcGePoint3d(1, 0.9, 0), t), Acad::eInvalidInput);

  // Rational quadratic with the middle weight cos 45: a quarter of the unit circle.
  AcDbSpline quarter(2, true, false, false, AcGePoint3dArray{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                     AcGeDoubleArray{0, 0, 0, 1, 1, 1}, AcGeDoubleArray{1, std::sqrt(0.5), 1});
  EXPECT_TRUE(quarter.isRational());
  // On a unit circle the length equals the angle, which gives exact values for a curve whose speed
  // is not constant in its parameter.
  quarter.getDistAtParam(1.0, d);
  EXPECT_NEAR(d, M_PI / 2, 1e-12);
  checkRows(quarter, {{0.5, M_PI / 4, {std::sqrt(0.5), std::sqrt(0.5), 0}}}, 1e-10);
  AcGePoint3d p;
  quarter.getPointAtDist(M_PI / 6, p);  // 30 degrees round the circle
  expectNear(p, AcGePoint3d(std::cos(M_PI / 6), 0.5, 0), 1e-10);
}

TEST(CurveQueries, SplineThroughFitPointsPassesThemInOrder) {
  AcGePoint3dArray fit{{0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {4, 0, 0}};
  AcDbSpline sp(fit);
  EXPECT_TRUE(sp.hasFitData());
  // Below the first parameter, so that the first fit point passes the comparison too. Strictly
  // rising parameters prove the order, not only that each point is on the curve.
  double last = -1.0;
  for (const auto& f : fit) {
    double t;
    ASSERT_EQ(sp.getParamAtPoint(f, t), Acad::eOk);
    EXPECT_GT(t, last);
    last = t;
  }
  AcGePoint3dArray pts;
  // A spline with fit data is stretched by its fit points, not by its control points.
  sp.getStretchPoints(pts);
  EXPECT_EQ(pts, fit);
}

TEST(CurveQueries, EllipseByQuadrature) {
  // Full ellipse with radii 2 and 1: quarter length is the complete elliptic
  // integral 2 E(k^2 = 3/4) = 2.42211205513...
  AcDbEllipse el(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(2, 0, 0), 0.5);
  // The reference value that the numerical length is compared with. By symmetry the length up to
  // pi is exactly twice this.
  const double quarter = 2.422112055136908;
  double e, d, t;
  el.getEndParam(e);
  EXPECT_DOUBLE_EQ(e, 2 * M_PI);
  EXPECT_TRUE(el.isClosed());
  el.getDistAtParam(M_PI / 2, d);
  EXPECT_NEAR(d, quarter, 1e-10);
  checkRows(el, {{M_PI / 2, quarter, {0, 1, 0}}, {M_PI, 2 * quarter, {-2, 0, 0}}}, 1e-9);
  // No closed form gives this parameter, so the point found is checked against the ellipse's
  // equation x^2/4 + y^2 = 1.
  el.getParamAtDist(quarter / 2, t);
  AcGePoint3d p;
  el.getPointAtParam(t, p);
  EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1.0, 1e-12);
  // Elliptical arc from the geometric angles 0 .. 90 degrees.
  AcDbEllipse arc(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(2, 0, 0), 0.5, 0.0, M_PI / 2);
  arc.getEndParam(e);
  EXPECT_DOUBLE_EQ(e, M_PI / 2);
  // A partial ellipse is limited to its own range: pi lies on the full ellipse but past the end at
  // pi/2.
  EXPECT_EQ(arc.getPointAtParam(M_PI, p), Acad::eInvalidInput);
}

TEST(CurveQueries, XlineAndRayAreUnbounded) {
  AcDbXline x;
  x.setBasePoint(AcGePoint3d(1, 1, 0));
  // The direction is stored with unit length, so the parameter is the distance from the base
  // point: -3 gives y = 1 - 3 = -2, and y = 5 gives 4.
  x.setUnitDir(AcGeVector3d(0, 2, 0));
  double t;
  EXPECT_NE(x.getStartParam(t), Acad::eOk);
  EXPECT_NE(x.getEndParam(t), Acad::eOk);
  AcGePoint3d p;
  EXPECT_EQ(x.getPointAtParam(-3.0, p), Acad::eOk);
  expectNear(p, AcGePoint3d(1, -2, 0));
  EXPECT_EQ(x.getParamAtPoint(AcGePoint3d(1, 5, 0), t), Acad::eOk);
  EXPECT_EQ(t, 4.0);
  AcDbRay r;
  r.setBasePoint(AcGePoint3d(1, 1, 0));
  r.setUnitDir(AcGeVector3d(3, 4, 0));
  EXPECT_EQ(r.getStartParam(t), Acad::eOk);
  EXPECT_EQ(t, 0.0);
  EXPECT_NE(r.getEndParam(t), Acad::eOk);
  // This point is on the ray's line but 5 units behind the base point, where an xline would answer
  // and a ray does not.
  EXPECT_EQ(r.getParamAtPoint(AcGePoint3d(-2, -3, 0), t), Acad::eInvalidInput);
  checkRows(r, {{5, 5, {4, 5, 0}}});
  AcDbExtents ext;
  // A curve without an end has no box, so the query reports a failure.
  EXPECT_NE(r.getGeomExtents(ext), Acad::eOk);
}

TEST(CurveQueries, TwoDPolylineByVertexIndex) {
  // One bulge for each vertex. The second makes the segment from (10,0) to (10,10) a half circle
  // of radius 5, whose middle is 2.5 pi further on.
  AcGeDoubleArray bulges{0.0, 1.0, 0.0};
  AcDb2dPolyline pl(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0.0, false, 0, 0,
                    &bulges);
  double e;
  pl.getEndParam(e);
  EXPECT_EQ(e, 2.0);
  checkRows(pl, {{1, 10, {10, 0, 0}}, {1.5, 10 + 2.5 * M_PI, {15, 5, 0}}});
  pl.makeClosed();
  pl.getEndParam(e);
  EXPECT_EQ(e, 3.0);
  AcGePoint3dArray sp;
  pl.getStretchPoints(sp);
  EXPECT_EQ(sp.length(), 3);  // the first vertex is not repeated when closed

  // Spline frame vertices are not on the curve; fit vertices are.
  AcDb2dPolyline spl(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {15, 5, 0}});
  // Fitting keeps the four original vertices as the frame and adds new ones for the curve, so one
  // list holds both kinds.
  ASSERT_EQ(spl.convertToPolyType(AcDb::k2dCubicSplinePoly), Acad::eOk);
  EXPECT_EQ(spl.polyType(), AcDb::k2dCubicSplinePoly);
  int frame = 0, fitted = 0;
  for (AcDb2dVertex* v : spl.vertices())
    (v->vertexType() == AcDb::k2dSplineCtlVertex ? frame : fitted) += 1;
  EXPECT_EQ(frame, 4);
  // Eight steps along the curve need nine vertices, as both ends count.
  EXPECT_EQ(fitted, 8 + 1);
  AcGePoint3d p;
  // The ends of the fitted curve coincide with the ends of the frame.
  spl.getStartPoint(p);
  expectNear(p, AcGePoint3d(0, 0, 0));
  spl.getEndPoint(p);
  expectNear(p, AcGePoint3d(15, 5, 0));
  // Going back to the simple kind removes the fitted vertices and leaves the original four.
  ASSERT_EQ(spl.convertToPolyType(AcDb::k2dSimplePoly), Acad::eOk);
  EXPECT_EQ(spl.vertices().size(), 4u);
}

TEST(CurveQueries, ThreeDPolylineAndLeader) {
  // Closed, with sides of 5, 4 and 3. Parameter 2.5 is therefore halfway along the closing side,
  // at 5 + 4 + 1.5.
  AcDb3dPolyline p3(AcDb::k3dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {0, 3, 4}, {0, 3, 0}}, true);
  double e;
  p3.getEndParam(e);
  EXPECT_EQ(e, 3.0);
  checkRows(p3, {{0.5, 2.5, {0, 1.5, 2}}, {2.5, 9 + 1.5, {0, 1.5, 0}}});
  AcDbLeader ld;
  ld.appendVertex(AcGePoint3d(0, 0, 0));
  ld.appendVertex(AcGePoint3d(3, 4, 0));
  ld.appendVertex(AcGePoint3d(6, 4, 0));
  ld.getEndParam(e);
  EXPECT_EQ(e, 2.0);
  // The first segment has length 5 and the second 3, so parameter 1.5 is at 5 + 1.5 = 6.5.
  checkRows(ld, {{1.5, 6.5, {4.5, 4, 0}}});
}

TEST(CurveQueries, ExplodeGivesLinesAndArcsWithTheProperties) {
  AcDbPolyline pl;
  pl.setLayerName("Walls");
  pl.addVertexAt(0, AcGePoint2d(0, 0));
  pl.addVertexAt(1, AcGePoint2d(10, 0), -1.0);  // clockwise half circle
  pl.addVertexAt(2, AcGePoint2d(10, 10));
  pl.addVertexAt(3, AcGePoint2d(10, 10));  // zero-length segment: nothing
  AcDbVoidPtrArray pieces;
  ASSERT_EQ(pl.explode(pieces), Acad::eOk);
  // Three segments give two pieces, because the one between the two equal vertices is left out.
  ASSERT_EQ(pieces.length(), 2);
  // The caller owns the pieces of an explode; the unique_ptrs take them over here, before the
  // checks that could end the test.
  std::unique_ptr<AcDbLine> line(AcDbLine::cast(static_cast<AcDbEntity*>(pieces[0])));
  std::unique_ptr<AcDbArc> arc(AcDbArc::cast(static_cast<AcDbEntity*>(pieces[1])));
  ASSERT_TRUE(line && arc);
  EXPECT_EQ(line->layerName(), "Walls");
  EXPECT_EQ(arc->layerName(), "Walls");
  // A clockwise segment becomes the counter-clockwise arc from its end.
  AcGePoint3d s, e;
  arc->getStartPoint(s);
  arc->getEndPoint(e);
  expectNear(s, AcGePoint3d(10, 10, 0));
  expectNear(e, AcGePoint3d(10, 0, 0));
  double len;
  // An arc's parameter runs past 2 pi when its end angle is below its start angle, so the end
  // angle is raised by a full turn in that case.
  arc->getDistAtParam(arc->endAngle() < arc->startAngle() ? arc->endAngle() + 2 * M_PI : arc->endAngle(), len);
  EXPECT_NEAR(len, 5 * M_PI, 1e-12);
}

TEST(CurveQueries, ExtentsOfAnArcAcrossAQuadrant) {
  // 30 .. 120 degrees: the top of the circle is inside, the left end is not.
  AcDbArc arc(AcGePoint3d(1, 1, 0), 2.0, M_PI / 6, 2 * M_PI / 3);
  AcDbExtents ext;
  ASSERT_EQ(arc.getGeomExtents(ext), Acad::eOk);
  // The least x comes from the end at 120 degrees, 1 - 1 = 0, and the least y from the start at 30
  // degrees, 1 + 1 = 2. Taking the whole circle would give -1 for both.
  expectNear(ext.minPoint(), AcGePoint3d(1 + 2 * std::cos(2 * M_PI / 3), 1 + 2 * std::sin(M_PI / 6), 0), 1e-15);
  expectNear(ext.maxPoint(), AcGePoint3d(1 + 2 * std::cos(M_PI / 6), 3, 0), 1e-15);
  // A bulge segment over the bottom of its circle.
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(-1, 0), 1.0);
  pl.addVertexAt(1, AcGePoint2d(1, 0));
  AcDbExtents pe;
  pl.getGeomExtents(pe);
  // Counter-clockwise from (-1,0) to (1,0) passes through (0,-1), which neither vertex shows. A
  // box made from the vertices alone would be flat.
  expectNear(pe.minPoint(), AcGePoint3d(-1, -1, 0), 1e-15);
  expectNear(pe.maxPoint(), AcGePoint3d(1, 0, 0), 1e-15);
  // Ellipse tilted by 90 degrees: the box follows the axes.
  AcDbEllipse el(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(0, 3, 0), 0.5);
  AcDbExtents ee;
  el.getGeomExtents(ee);
  // The major axis of 3 runs along Y, so the minor radius 3 * 0.5 = 1.5 is the one that limits x.
  expectNear(ee.minPoint(), AcGePoint3d(-1.5, -3, 0), 1e-15);
  expectNear(ee.maxPoint(), AcGePoint3d(1.5, 3, 0), 1e-15);
}

TEST(CurveQueries, PolylineBuiltInMemoryJoinsTheDatabaseWithItsVertices) {
  AcDbDatabase db(true);
  // The vertices exist only inside the polyline at this point; appending it to model space must
  // give each of them an id and a handle.
  auto* pl = new AcDb2dPolyline(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  pl->setLayerName("0");
  AcDbObjectId id;
  {
    // Opened in a scope of its own, so that model space is closed before the polyline is opened
    // again.
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    ASSERT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
    pl->close();
  }
  AcDbObjectPointer<AcDb2dPolyline> p(id, AcDb::kForRead);
  ASSERT_EQ(p.openStatus(), Acad::eOk);
  AcDbObjectIdArray ids = p->vertexIds();
  ASSERT_EQ(ids.length(), 3);
  std::unique_ptr<AcDbObjectIterator> it(p->vertexIterator());
  int n = 0;
  for (it->start(); !it->done(); it->step(), ++n) {
    AcDbObjectPointer<AcDb2dVertex> v(it->objectId(), AcDb::kForRead);
    ASSERT_EQ(v.openStatus(), Acad::eOk);
    // A vertex belongs to its polyline and not to the block that holds the polyline.
    EXPECT_EQ(v->ownerHandle(), p->handle().value());
  }
  EXPECT_EQ(n, 3);
  std::vector<uint64_t> subs;
  p->subEntityHandles(subs);
  // Three vertices and the sequence end, which comes last.
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_TRUE(AcDbSequenceEnd::cast(db.objectAt(db.idFromHandle(subs.back()).slot())));
  double e;
  p->getEndParam(e);
  EXPECT_EQ(e, 2.0);
  // Closed by hand, as the next check wants no object left open while p is still in scope.
  p.close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}

// 2D and 3D polylines keep their chain between queries: every way a vertex
// or the polyline changes must show in the next answer.
TEST(CurveQueries, KeptChainsFollowEveryChange) {
  AcDbDatabase db(true);
  auto* p2 = new AcDb2dPolyline(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  auto* p3 = new AcDb3dPolyline(AcDb::k3dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  AcDbObjectId id2, id3;
  {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    ASSERT_EQ(ms->appendAcDbEntity(id2, p2), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(id3, p3), Acad::eOk);
    p2->close();
    p3->close();
  }
  // Opens the curve anew for each question and returns its end point with its whole length, the
  // distance at the end parameter.
  auto endOf = [&](AcDbObjectId id) {
    AcDbObjectPointer<AcDbCurve> c(id, AcDb::kForRead);
    AcGePoint3d e;
    double d = 0.0, t = 0.0;
    EXPECT_EQ(c->getEndPoint(e), Acad::eOk);
    EXPECT_EQ(c->getEndParam(t), Acad::eOk);
    EXPECT_EQ(c->getDistAtParam(t, d), Acad::eOk);
    return std::make_pair(e, d);
  };
  // Returns the id, not an object, so the polyline is closed again before the caller opens the
  // vertex for write.
  auto vertex = [&](AcDbObjectId id, int i) {
    AcDbObjectPointer<AcDbCurve> c(id, AcDb::kForRead);
    AcDbObjectIdArray ids = AcDb2dPolyline::cast(c.object()) ? AcDb2dPolyline::cast(c.object())->vertexIds()
                                                                : AcDb3dPolyline::cast(c.object())->vertexIds();
    return ids[i];
  };
  for (AcDbObjectId id : {id2, id3}) {
    // Sides of 4 and 3. This query also makes the polyline build its chain, so that the later
    // changes meet one that is already kept.
    EXPECT_EQ(endOf(id).second, 7.0);
    {  // a vertex moved through its own object
      // The polyline itself is not opened for write here, so the change has to reach its chain
      // from the vertex. Moving (4,3) to (4,8) makes the length 4 + 8 = 12.
      AcDbObjectPointer<AcDbVertex> v(vertex(id, 2), AcDb::kForWrite);
      if (auto* v2 = AcDb2dVertex::cast(v.object())) v2->setPosition({4, 8, 0});
      if (auto* v3 = AcDb3dPolylineVertex::cast(v.object())) v3->setPosition({4, 8, 0});
    }
    EXPECT_EQ(endOf(id).second, 12.0);
    {  // a vertex appended
      AcDbObjectPointer<AcDbCurve> c(id, AcDb::kForWrite);
      AcDbObjectId added;
      // The append leaves the new vertex open for write, as the host does.
      if (auto* c2 = AcDb2dPolyline::cast(c.object())) {
        auto* v = new AcDb2dVertex({1, 8, 0});
        ASSERT_EQ(c2->appendVertex(added, v), Acad::eOk);
        v->close();
      }
      if (auto* c3 = AcDb3dPolyline::cast(c.object())) {
        auto* v = new AcDb3dPolylineVertex({1, 8, 0});
        ASSERT_EQ(c3->appendVertex(added, v), Acad::eOk);
        v->close();
      }
    }
    EXPECT_EQ(endOf(id).first, AcGePoint3d(1, 8, 0));
    // The step from (4,8) to (1,8) adds 3.
    EXPECT_EQ(endOf(id).second, 15.0);
    {  // closed
      AcDbObjectPointer<AcDbCurve> c(id, AcDb::kForWrite);
      if (auto* c2 = AcDb2dPolyline::cast(c.object())) c2->makeClosed();
      if (auto* c3 = AcDb3dPolyline::cast(c.object())) c3->makeClosed();
    }
    // Closing adds the side from (1,8) back to the origin, sqrt(1 + 64).
    EXPECT_NEAR(endOf(id).second, 15.0 + std::hypot(1.0, 8.0), 1e-12);
  }
  {  // a 2D polyline's bulge and elevation
    // A bulge of 1 turns the first side, 4 long, into a half circle of radius 2, so 2 pi takes the
    // place of 4 in the sum below.
    AcDbObjectPointer<AcDbVertex> v(vertex(id2, 0), AcDb::kForWrite);
    AcDb2dVertex::cast(v.object())->setBulge(1.0);
  }
  EXPECT_NEAR(endOf(id2).second, 2.0 * M_PI + 8.0 + 3.0 + std::hypot(1.0, 8.0), 1e-9);
  {
    AcDbObjectPointer<AcDb2dPolyline> c(id2, AcDb::kForWrite);
    c->setElevation(5.0);
  }
  // The polyline is closed, so its end is its first vertex, now lifted to the new elevation.
  EXPECT_EQ(endOf(id2).first, AcGePoint3d(0, 0, 5));
  EXPECT_TRUE(db.openObjects().isEmpty());
}

}  // namespace
