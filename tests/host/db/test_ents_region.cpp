// Regions of the host: made from curves, cut by booleans in place, exploded,
// transformed, drawn and queried; areas against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curve_testkit.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbspline.h"
#include "host/db/ents/ents_region.h"

namespace {

using curvetest::expectNear;
using RegionPtr = std::unique_ptr<AcDbRegion>;

// Regions made from the curves; the curves are deleted.
Acad::ErrorStatus make(std::vector<AcDbEntity*> curves, std::vector<RegionPtr>& out) {
  AcDbVoidPtrArray in, regions;
  for (AcDbEntity* c : curves) in.append(c);
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(in, regions);
  for (AcDbEntity* c : curves) delete c;
  out.clear();
  for (void* r : regions) out.emplace_back(static_cast<AcDbRegion*>(r));
  return es;
}

RegionPtr makeOne(std::vector<AcDbEntity*> curves) {
  std::vector<RegionPtr> rs;
  EXPECT_EQ(make(std::move(curves), rs), Acad::eOk);
  EXPECT_EQ(rs.size(), 1u);
  return rs.empty() ? nullptr : std::move(rs[0]);
}

AcDbPolyline* lwpoly(std::initializer_list<std::pair<AcGePoint2d, double>> verts, bool closed = true) {
  auto* p = new AcDbPolyline();
  unsigned i = 0;
  for (const auto& [pt, bulge] : verts) p->addVertexAt(i++, pt, bulge);
  p->setClosed(closed);
  return p;
}

AcDbPolyline* square(double x0, double y0, double x1, double y1) {
  return lwpoly({{{x0, y0}, 0}, {{x1, y0}, 0}, {{x1, y1}, 0}, {{x0, y1}, 0}});
}

double area(const AcDbRegion& r) {
  double a = -1.0;
  EXPECT_EQ(r.getArea(a), Acad::eOk);
  return a;
}

struct Exploded {
  int lines = 0, arcs = 0, circles = 0, ellipses = 0, splines = 0, regions = 0;
  std::vector<std::unique_ptr<AcDbEntity>> items;
};

Exploded explode(const AcDbRegion& r) {
  AcDbVoidPtrArray parts;
  EXPECT_EQ(r.explode(parts), Acad::eOk);
  Exploded e;
  for (void* p : parts) {
    auto* ent = static_cast<AcDbEntity*>(p);
    if (AcDbLine::cast(ent)) ++e.lines;
    else if (AcDbArc::cast(ent)) ++e.arcs;
    else if (AcDbCircle::cast(ent)) ++e.circles;
    else if (AcDbEllipse::cast(ent)) ++e.ellipses;
    else if (AcDbSpline::cast(ent)) ++e.splines;
    else if (AcDbRegion::cast(ent)) ++e.regions;
    e.items.emplace_back(ent);
  }
  return e;
}

TEST(EntsRegion, ClosedCurvesMakeOneRegionEach) {
  // A circle, a slot (a closed polyline with two half-circle bulges), an
  // ellipse and a closed 3D polyline in a tilted plane.
  std::vector<RegionPtr> rs;
  AcGeVector3d tilt = AcGeVector3d(0, 1, 1).normal();
  AcGePoint3dArray tri{{0, 0, 0}, {4, 0, 0}, {0, 3, 3}};
  ASSERT_EQ(make({new AcDbCircle({1, 2, 0}, AcGeVector3d::kZAxis, 2.0),
                  lwpoly({{{0, 0}, 0}, {{4, 0}, 1.0}, {{4, 2}, 0}, {{0, 2}, 1.0}}),
                  new AcDbEllipse({0, 0, 5}, tilt, AcGeVector3d(3, 0, 0), 0.5),
                  new AcDb3dPolyline(AcDb::k3dSimplePoly, tri, true)},
                 rs),
            Acad::eOk);
  ASSERT_EQ(rs.size(), 4u);
  EXPECT_NEAR(area(*rs[0]), 4 * M_PI, 1e-12);
  EXPECT_NEAR(area(*rs[1]), 8 + M_PI, 1e-12);
  EXPECT_NEAR(area(*rs[2]), M_PI * 3 * 1.5, 1e-12);
  EXPECT_NEAR(area(*rs[3]), 0.5 * 4 * std::sqrt(18.0), 1e-12);
  AcGeVector3d n;
  ASSERT_EQ(rs[2]->getNormal(n), Acad::eOk);
  expectNear(AcGePoint3d::kOrigin + n, AcGePoint3d::kOrigin + tilt, 1e-12);
  ASSERT_EQ(rs[3]->getNormal(n), Acad::eOk);
  expectNear(AcGePoint3d::kOrigin + n, AcGePoint3d(0, -std::sqrt(0.5), std::sqrt(0.5)), 1e-12);
  // The slot's boundary keeps its two arcs.
  Exploded e = explode(*rs[1]);
  EXPECT_EQ(e.lines, 2);
  EXPECT_EQ(e.arcs, 2);
}

TEST(EntsRegion, OpenCurvesChainEndToEndEitherWay) {
  // A D shape from an arc and a line, and a square from four lines given out of
  // order and two of them backwards.
  std::vector<RegionPtr> rs;
  ASSERT_EQ(make({new AcDbLine({0, 0, 0}, {2, 0, 0}), new AcDbLine({2, 2, 0}, {2, 0, 0}),
                  new AcDbArc({10, 0, 0}, 1.0, 0.0, M_PI), new AcDbLine({0, 2, 0}, {0, 0, 0}),
                  new AcDbLine({2, 2, 0}, {0, 2, 0}), new AcDbLine({9, 0, 0}, {11, 0, 0})},
                 rs),
            Acad::eOk);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_NEAR(area(*rs[0]) + area(*rs[1]), 4.0 + M_PI / 2, 1e-12);
  AcGePoint3dArray pts;
  ASSERT_EQ(rs[0]->getStretchPoints(pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 5);  // four corners, the first repeated
  expectNear(pts[0], pts[4], 0.0);
}

TEST(EntsRegion, RefusedInput) {
  std::vector<RegionPtr> rs;
  EXPECT_EQ(make({}, rs), Acad::eInvalidInput);
  // Open: a chain that does not close.
  EXPECT_EQ(make({new AcDbLine({0, 0, 0}, {1, 0, 0}), new AcDbLine({1, 0, 0}, {1, 1, 0})}, rs), Acad::eInvalidInput);
  EXPECT_TRUE(rs.empty());
  EXPECT_EQ(make({lwpoly({{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}}, false)}, rs), Acad::eInvalidInput);
  // Not in one plane.
  AcGePoint3dArray skew{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  EXPECT_EQ(make({new AcDb3dPolyline(AcDb::k3dSimplePoly, skew, true)}, rs), Acad::eInvalidInput);
  // Crossing itself: a bow tie.
  EXPECT_EQ(make({lwpoly({{{0, 0}, 0}, {{2, 2}, 0}, {{2, 0}, 0}, {{0, 2}, 0}})}, rs), Acad::eInvalidInput);
  // A good curve beside a bad one makes nothing.
  EXPECT_EQ(make({new AcDbCircle({0, 0, 0}, AcGeVector3d::kZAxis, 1.0), new AcDbLine({5, 0, 0}, {6, 0, 0})}, rs),
            Acad::eInvalidInput);
  EXPECT_TRUE(rs.empty());
}

TEST(EntsRegion, ClosedSplineAreaMatchesItsFlattening) {
  AcGePoint3dArray fit{{0, 0, 0}, {3, -1, 0}, {5, 1, 0}, {4, 4, 0}, {1, 3, 0}, {0, 0, 0}};
  RegionPtr r = makeOne({new AcDbSpline(fit)});
  ASSERT_TRUE(r);
  // Shoelace over a fine flattening of the same spline.
  AcDbSpline s(fit);
  double t0, t1, a = 0.0;
  s.getStartParam(t0);
  s.getEndParam(t1);
  const int n = 200000;
  AcGePoint3d prev;
  s.getPointAtParam(t0, prev);
  for (int i = 1; i <= n; ++i) {
    AcGePoint3d p;
    s.getPointAtParam(t0 + (t1 - t0) * i / n, p);
    a += 0.5 * (prev.x * p.y - p.x * prev.y);
    prev = p;
  }
  EXPECT_NEAR(area(*r), std::fabs(a), 1e-8);
  EXPECT_EQ(explode(*r).splines, 1);
}

TEST(EntsRegion, BooleansInPlaceEmptyTheOther) {
  RegionPtr a = makeOne({square(0, 0, 2, 2)});
  RegionPtr b = makeOne({new AcDbCircle({2, 2, 0}, AcGeVector3d::kZAxis, 1.0)});
  ASSERT_EQ(a->booleanOper(AcDb::kBoolIntersect, b.get()), Acad::eOk);
  EXPECT_NEAR(area(*a), M_PI / 4, 1e-12);
  EXPECT_TRUE(b->isNull());
  EXPECT_FALSE(a->isNull());
  Exploded e = explode(*a);
  EXPECT_EQ(e.lines, 2);
  EXPECT_EQ(e.arcs, 1);

  RegionPtr c = makeOne({square(0, 0, 2, 2)});
  RegionPtr d = makeOne({new AcDbCircle({2, 2, 0}, AcGeVector3d::kZAxis, 1.0)});
  ASSERT_EQ(c->booleanOper(AcDb::kBoolSubtract, d.get()), Acad::eOk);
  EXPECT_NEAR(area(*c), 4 - M_PI / 4, 1e-12);

  RegionPtr f = makeOne({square(0, 0, 1, 1)});
  RegionPtr g = makeOne({square(3, 0, 4, 1)});
  ASSERT_EQ(f->booleanOper(AcDb::kBoolUnite, g.get()), Acad::eOk);
  EXPECT_NEAR(area(*f), 2.0, 1e-12);
  // Two faces explode into two regions first, as the host does.
  Exploded parts = explode(*f);
  EXPECT_EQ(parts.regions, 2);
  for (auto& p : parts.items) EXPECT_EQ(explode(*AcDbRegion::cast(p.get())).lines, 4);

  // Touching only: an empty region, still valid.
  RegionPtr h = makeOne({square(0, 0, 1, 1)});
  RegionPtr k = makeOne({square(1, 1, 2, 2)});
  ASSERT_EQ(h->booleanOper(AcDb::kBoolIntersect, k.get()), Acad::eOk);
  EXPECT_TRUE(h->isNull());
  EXPECT_NEAR(area(*h), 0.0, 0.0);
  AcDbVoidPtrArray none;
  EXPECT_EQ(h->explode(none), Acad::eOk);
  EXPECT_TRUE(none.isEmpty());
}

TEST(EntsRegion, BooleanOfRegionsInOtherPlanesIsRefused) {
  RegionPtr a = makeOne({square(0, 0, 2, 2)});
  RegionPtr b = makeOne({new AcDbCircle({1, 1, 1}, AcGeVector3d::kZAxis, 1.0)});
  EXPECT_EQ(a->booleanOper(AcDb::kBoolIntersect, b.get()), Acad::eNotApplicable);
  EXPECT_NEAR(area(*a), 4.0, 1e-12);
  EXPECT_NEAR(area(*b), M_PI, 1e-12);
  // In one tilted plane, with opposite normals (a mirror through its own plane
  // turns a region's normal over): they meet.
  AcGeMatrix3d tilt = AcGeMatrix3d::rotation(0.7, AcGeVector3d(1, 2, 0).normal(), {3, 1, 2});
  RegionPtr c = makeOne({square(0, 0, 2, 2)});
  RegionPtr d = makeOne({new AcDbCircle({2, 0, 0}, AcGeVector3d::kZAxis, 1.0)});
  ASSERT_EQ(d->transformBy(AcGeMatrix3d::mirroring({0, 0, 0}, AcGeVector3d::kZAxis)), Acad::eOk);
  AcGeVector3d n;
  d->getNormal(n);
  expectNear(AcGePoint3d::kOrigin + n, {0, 0, -1}, 1e-12);
  c->transformBy(tilt);
  d->transformBy(tilt);
  ASSERT_EQ(c->booleanOper(AcDb::kBoolIntersect, d.get()), Acad::eOk);
  EXPECT_NEAR(area(*c), M_PI / 4, 1e-12);
}

TEST(EntsRegion, TransformsKeepCurvesExact) {
  RegionPtr r = makeOne({lwpoly({{{0, 0}, 0}, {{4, 0}, 1.0}, {{4, 2}, 0}, {{0, 2}, 1.0}})});
  double a0 = area(*r);
  // Non-uniform scale: arcs become elliptical arcs, the area scales by 3 * 0.5.
  AcGeMatrix3d s;
  s(0, 0) = 3.0;
  s(1, 1) = 0.5;
  ASSERT_EQ(r->transformBy(s), Acad::eOk);
  EXPECT_NEAR(area(*r), a0 * 1.5, 1e-12);
  Exploded e = explode(*r);
  EXPECT_EQ(e.ellipses, 2);
  EXPECT_EQ(e.lines, 2);
  // The exploded pieces run end to end: every piece's ends meet other ends.
  std::vector<AcGePoint3d> ends;
  for (auto& p : e.items) {
    AcGePoint3d a, b;
    AcDbCurve::cast(p.get())->getStartPoint(a);
    AcDbCurve::cast(p.get())->getEndPoint(b);
    ends.push_back(a);
    ends.push_back(b);
  }
  for (const AcGePoint3d& p : ends) {
    int same = 0;
    for (const AcGePoint3d& q : ends) same += p.distanceTo(q) <= 1e-9;
    EXPECT_EQ(same, 2);
  }
  // Back again: arcs again.
  ASSERT_EQ(r->transformBy(s.inverse()), Acad::eOk);
  EXPECT_EQ(explode(*r).arcs, 2);
  EXPECT_NEAR(area(*r), a0, 1e-12);
  // A mirror keeps the normal and the area; a rotation out of the plane turns the normal.
  ASSERT_EQ(r->transformBy(AcGeMatrix3d::mirroring({1, 0, 0}, {1, 0, 0})), Acad::eOk);
  AcGeVector3d n;
  r->getNormal(n);
  expectNear(AcGePoint3d::kOrigin + n, {0, 0, 1}, 1e-12);
  EXPECT_NEAR(area(*r), a0, 1e-12);
  ASSERT_EQ(r->transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kXAxis)), Acad::eOk);
  r->getNormal(n);
  expectNear(AcGePoint3d::kOrigin + n, {0, -1, 0}, 1e-12);
  EXPECT_NEAR(area(*r), a0, 1e-12);
  EXPECT_EQ(r->transformBy(AcGeMatrix3d::scaling(0.0)), Acad::eNotApplicable);
}

TEST(EntsRegion, ExtentsIntersectionsDrawingAndCopies) {
  RegionPtr r = makeOne({new AcDbCircle({1, 2, 0}, AcGeVector3d::kZAxis, 2.0)});
  AcDbExtents ext;
  ASSERT_EQ(r->getGeomExtents(ext), Acad::eOk);
  expectNear(ext.minPoint(), {-1, 0, 0}, 1e-12);
  expectNear(ext.maxPoint(), {3, 4, 0}, 1e-12);

  AcDbLine cross({-5, 2, 0}, {5, 2, 0});
  AcGePoint3dArray pts;
  ASSERT_EQ(r->intersectWith(&cross, AcDb::kOnBothOperands, pts), Acad::eOk);
  ASSERT_EQ(pts.length(), 2);
  std::unique_ptr<AcDbPolyline> pl(square(0, 0, 5, 5));
  pts.removeAll();
  ASSERT_EQ(pl->intersectWith(r.get(), AcDb::kOnBothOperands, pts), Acad::eOk);
  EXPECT_EQ(pts.length(), 3);  // (0, 2 +- sqrt 3) and the touch at (1, 0)

  curvetest::RecordingDraw wd;
  r->worldDraw(&wd);
  ASSERT_EQ(wd.polylines.size(), 1u);
  for (const AcGePoint3d& p : wd.polylines[0]) EXPECT_NEAR(p.distanceTo({1, 2, 0}), 2.0, 1e-9);

  std::unique_ptr<AcDbRegion> copy(static_cast<AcDbRegion*>(r->cloneObject()));
  EXPECT_NEAR(area(*copy), 4 * M_PI, 1e-12);
  copy->transformBy(AcGeMatrix3d::translation({10, 0, 0}));
  EXPECT_NEAR(area(*r), 4 * M_PI, 1e-12);
  r->getGeomExtents(ext);
  expectNear(ext.minPoint(), {-1, 0, 0}, 1e-12);
}

TEST(EntsRegion, ModelerDataStaysCurrentUntilTheGeometryChanges) {
  AcDbRegion r;
  EXPECT_TRUE(r.isNull());
  r.setModelerData({{1, "opaque data"}});
  EXPECT_FALSE(r.hasModel());
  EXPECT_FALSE(r.isNull());
  double a;
  EXPECT_EQ(r.getArea(a), Acad::eNotApplicable);
  EXPECT_EQ(r.transformBy(AcGeMatrix3d::translation({1, 0, 0})), Acad::eNotApplicable);
  EXPECT_EQ(r.transformBy(AcGeMatrix3d::kIdentity), Acad::eOk);
  EXPECT_TRUE(r.isModelerDataCurrent());

  // The reader hands over what it understood: still current.
  RegionPtr made = makeOne({square(0, 0, 1, 1)});
  r.setModelAsRead(made->planeToWorld(), made->model());
  EXPECT_TRUE(r.hasModel());
  EXPECT_TRUE(r.isModelerDataCurrent());
  EXPECT_NEAR(area(r), 1.0, 1e-12);
  ASSERT_EQ(r.transformBy(AcGeMatrix3d::translation({1, 0, 0})), Acad::eOk);
  EXPECT_FALSE(r.isModelerDataCurrent());
  EXPECT_FALSE(made->isModelerDataCurrent());  // built, no data of its own
}

}  // namespace
