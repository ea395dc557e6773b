// Every curve kind re-run under rotations, a mirror, a translation and a
// uniform scale: its stretch points, ends and length must follow the matrix.
#include <functional>
#include <memory>

#include "curve_testkit.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyfacemesh.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"

using namespace curvetest;

namespace {

// One row of the table of curves under test. The name becomes part of the test name, and the
// factory hands back a fresh heap entity that the caller owns.
struct Kind {
  const char* name;
  std::function<AcDbEntity*()> make;
};

// Shared by the parameter table and the non-uniform scale test. The tilted plane, the elevation,
// the tapered first segment and bulges of both signs give a transform much to carry over. The last
// vertex has no bulge, so the closing segment is straight.
AcDbEntity* tiltedPolyline() {
  auto* pl = new AcDbPolyline();
  pl->setNormal(AcGeVector3d(1, 2, 3));
  pl->setElevation(1.5);
  pl->addVertexAt(0, AcGePoint2d(0, 0), 0.0, 0.5, 1.0);
  // A bulge is the tangent of a quarter of the arc's angle, positive when it turns
  // counter-clockwise. So 0.7 spans about 140 degrees, and -0.3 on the next vertex spans about 67
  // degrees clockwise.
  pl->addVertexAt(1, AcGePoint2d(4, 0), 0.7);
  pl->addVertexAt(2, AcGePoint2d(4, 3), -0.3);
  pl->addVertexAt(3, AcGePoint2d(1, 5));
  pl->setClosed(true);
  return pl;
}

const Kind kKinds[] = {
    {"line", [] { return new AcDbLine(AcGePoint3d(1, 2, 3), AcGePoint3d(4, -1, 2)); }},
    {"arc", [] { return new AcDbArc(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 1, 1), 2.0, 0.3, 2.5); }},
    {"circle", [] { return new AcDbCircle(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 0, 1), 2.0); }},
    {"ellipse arc",
     [] {
       return new AcDbEllipse(AcGePoint3d(1, 2, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(3, 1, 0), 0.4, 0.5, 4.0);
     }},
    {"lwpolyline", tiltedPolyline},
    {"spline",
     [] {
       // Five control points of degree 3 need 5 + 3 + 1 = 9 knots. The end knots are repeated four
       // times, so the curve starts and ends on its outer control points, and the uneven weights
       // make it truly rational.
       return new AcDbSpline(3, true, false, false, AcGePoint3dArray{{0, 0, 0}, {1, 2, 1}, {3, 2, 0}, {4, 0, 2}, {6, 1, 1}},
                             AcGeDoubleArray{0, 0, 0, 0, 0.5, 1, 1, 1, 1}, AcGeDoubleArray{1, 2, 0.5, 1, 1});
     }},
    {"fit spline", [] { return new AcDbSpline(AcGePoint3dArray{{0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {4, 0, 0}}); }},
    {"2d polyline",
     [] {
       // One bulge for each vertex. The -1.0 on the last one belongs to the closing segment, which
       // becomes a clockwise half circle.
       AcGeDoubleArray b{0.4, 0.0, -1.0};
       auto* p = new AcDb2dPolyline(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, 2.0, true,
                                    0, 0, &b);
       p->setNormal(AcGeVector3d(0, -1, 1));
       return p;
     }},
    {"3d polyline",
     [] { return new AcDb3dPolyline(AcDb::k3dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {1, 2, 3}, {4, 0, 1}}); }},
    {"leader",
     [] {
       auto* l = new AcDbLeader();
       l->appendVertex(AcGePoint3d(0, 0, 0));
       l->appendVertex(AcGePoint3d(2, 2, 0));
       l->appendVertex(AcGePoint3d(4, 2, 0));
       return l;
     }},
    {"ray",
     [] {
       auto* r = new AcDbRay();
       r->setBasePoint(AcGePoint3d(1, 2, 3));
       // The direction is given with length √2, not as a unit vector.
       r->setUnitDir(AcGeVector3d(1, 1, 0));
       return r;
     }},
    {"polyface mesh",
     [] {
       // The one entry that is not a curve. It takes part in the stretch point check, and the test
       // then stops at the failed cast to AcDbCurve.
       auto* m = new AcDbPolyFaceMesh();
       for (const auto& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 1)})
         m->appendVertex(new AcDbPolyFaceMeshVertex(p));
       // Face records count vertices from 1, in the order they were appended, so the vertices must
       // go in first.
       m->appendVertex(new AcDbFaceRecord(1, 2, 3));
       return m;
     }},
};

struct Xform {
  const char* name;
  AcGeMatrix3d m;
};

// These matrices stretch every direction by the same factor, which is what lets one number,
// xf.m.scale(), predict the new length. Add no uneven scale here, because the arc, circle and
// lwpolyline refuse it.
const Xform kXforms[] = {
    {"rotate", AcGeMatrix3d::rotation(0.7, AcGeVector3d(0, 0, 1), AcGePoint3d(1, 2, 0))},
    {"rotate skew", AcGeMatrix3d::rotation(2.1, AcGeVector3d(1, 1, 1), AcGePoint3d(-1, 0, 2))},
    {"mirror", AcGeMatrix3d::mirroring(AcGePoint3d(2, 0, 0), AcGeVector3d(1, 0.5, 0))},
    {"mirror z", AcGeMatrix3d::mirroring(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 0, 1))},
    {"translate", AcGeMatrix3d::translation(AcGeVector3d(3, -4, 5))},
    {"scale", AcGeMatrix3d::scaling(2.5, AcGePoint3d(1, 1, 0))},
};

// Compares two point lists without regard to order. Each point of b can be matched once, so
// repeats count: {A, A, B} against {A, B, B} fails because the second A finds no free partner.
bool sameSet(const AcGePoint3dArray& a, const AcGePoint3dArray& b, double tol) {
  if (a.length() != b.length()) return false;
  std::vector<bool> used(static_cast<size_t>(b.length()), false);
  for (const auto& p : a) {
    bool found = false;
    // The chained assignment marks the partner as taken and also ends the inner loop through
    // !found.
    for (int j = 0; j < b.length() && !found; ++j)
      if (!used[static_cast<size_t>(j)] && p.distanceTo(b[j]) <= tol) used[static_cast<size_t>(j)] = found = true;
    if (!found) return false;
  }
  return true;
}

// Fixture for the kind and matrix pairs. The plain TESTs further down share its name but do not
// derive from it.
class CurveTransform : public ::testing::TestWithParam<std::tuple<Kind, Xform>> {};

TEST_P(CurveTransform, FollowsTheMatrix) {
  const auto& [kind, xf] = GetParam();
  std::unique_ptr<AcDbEntity> src(kind.make());
  // The copy arrives through a raw pointer, and dst takes ownership as soon as the status has been
  // checked.
  AcDbEntity* raw = nullptr;
  ASSERT_EQ(src->getTransformedCopy(xf.m, raw), Acad::eOk);
  std::unique_ptr<AcDbEntity> dst(raw);
  const double tol = 1e-9;

  AcGePoint3dArray before, after, expected;
  ASSERT_EQ(src->getStretchPoints(before), Acad::eOk);
  ASSERT_EQ(dst->getStretchPoints(after), Acad::eOk);
  for (const auto& p : before) expected.append(p.transformedBy(xf.m));
  EXPECT_TRUE(sameSet(after, expected, tol));
  // The source is untouched.
  AcGePoint3dArray again;
  // Zero tolerance: making the copy must not disturb a single bit of the source's points.
  src->getStretchPoints(again);
  EXPECT_TRUE(sameSet(again, before, 0.0));

  auto* c0 = AcDbCurve::cast(src.get());
  auto* c1 = AcDbCurve::cast(dst.get());
  if (!c0) return;
  if (AcDbCircle::cast(c0)) {
    // A circle starts on its plane's x axis, which the new normal decides.
    double l0, l1;
    // Parameter 2π is a full turn, so this distance is the circumference. Radius 2 gives 4π, and
    // under the 2.5 scale the copy must give 10π.
    c0->getDistAtParam(2 * M_PI, l0);
    c1->getDistAtParam(2 * M_PI, l1);
    EXPECT_NEAR(l1, l0 * xf.m.scale(), 1e-9 * l1);
    return;
  }
  AcGePoint3d s0, s1, e0, e1;
  // Requires the same status from both curves and, in passing, fills the start points that both
  // branches below use.
  ASSERT_EQ(c0->getStartPoint(s0), c1->getStartPoint(s1));
  if (c0->getEndPoint(e0) == Acad::eOk) {
    ASSERT_EQ(c1->getEndPoint(e1), Acad::eOk);
    // A mirror may swap the ends of an arc (it runs counter-clockwise about its normal).
    EXPECT_TRUE(sameSet(AcGePoint3dArray{s1, e1}, AcGePoint3dArray{s0.transformedBy(xf.m), e0.transformedBy(xf.m)}, tol));
    // The distance at the end parameter is the whole length. The arc of radius 2 from 0.3 to 2.5
    // measures 4.4, and 11 after the 2.5 scale.
    double p0, p1, len0, len1;
    c0->getEndParam(p0);
    c1->getEndParam(p1);
    ASSERT_EQ(c0->getDistAtParam(p0, len0), Acad::eOk);
    ASSERT_EQ(c1->getDistAtParam(p1, len1), Acad::eOk);
    EXPECT_NEAR(len1, len0 * xf.m.scale(), 1e-9 * len1);
    // The middle of the curve by length maps to the middle.
    AcGePoint3d m0, m1;
    // Half the length is the same point from either end, so this check holds even where a mirror
    // swapped the ends.
    ASSERT_EQ(c0->getPointAtDist(len0 / 2, m0), Acad::eOk);
    ASSERT_EQ(c1->getPointAtDist(len1 / 2, m1), Acad::eOk);
    expectNear(m1, m0.transformedBy(xf.m), 1e-7);
  } else {
    // A curve without an end point, such as the ray, has only its start to compare.
    expectNear(s1, s0.transformedBy(xf.m));
  }
}

// Twelve kinds times six matrices give 72 tests.
INSTANTIATE_TEST_SUITE_P(Curves, CurveTransform, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kXforms)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, Xform>>& i) {
                           // Test names may hold only letters, digits and underscores, so "ellipse
                           // arc" with "rotate skew" becomes "ellipse_arc_rotate_skew". Two rows
                           // whose names differ only in punctuation would collide.
                           std::string n = std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                           for (auto& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(CurveTransform, NonUniformScale) {
  AcGeMatrix3d squash;
  // The matrix starts as the identity, so x doubles, y halves and z stays.
  squash(0, 0) = 2.0;
  squash(1, 1) = 0.5;
  // Circular kinds refuse; the ellipse and the spline take it.
  AcDbArc arc(AcGePoint3d(0, 0, 0), 1.0, 0.0, 1.0);
  AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1.0);
  std::unique_ptr<AcDbEntity> pl(tiltedPolyline());
  // A unit circle would turn into an ellipse of half axes 2 and 0.5, which these classes cannot
  // hold, so they must report it.
  EXPECT_EQ(arc.transformBy(squash), Acad::eNotApplicable);
  EXPECT_EQ(circle.transformBy(squash), Acad::eNotApplicable);
  EXPECT_EQ(pl->transformBy(squash), Acad::eNotApplicable);

  AcDbEllipse el(AcGePoint3d(1, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 1, 0), 0.5, 0.2, 2.0);
  // transformBy works in place, so the copy keeps the curve to compare against.
  AcDbEllipse orig(el);
  ASSERT_EQ(el.transformBy(squash), Acad::eOk);
  // The images of the old axes are no longer perpendicular: (1, 1) goes to (2, 0.5) and (-0.5,
  // 0.5) goes to (-1, 0.25), with dot product -1.875. The axes must be found anew, with the longer
  // one as the major axis.
  EXPECT_LE(el.radiusRatio(), 1.0);
  double ts, te;
  orig.getStartParam(ts);
  orig.getEndParam(te);
  // Parameters shift along with the axes, so each mapped point is looked up on the new ellipse and
  // evaluated back. Comparing equal parameters would fail.
  for (double t = ts; t <= te; t += (te - ts) / 7) {
    AcGePoint3d p, q;
    orig.getPointAtParam(t, p);
    double u;
    ASSERT_EQ(el.getParamAtPoint(p.transformedBy(squash), u), Acad::eOk) << t;
    el.getPointAtParam(u, q);
    expectNear(q, p.transformedBy(squash), 1e-9);
  }
  AcGePoint3d s0, s1;
  // The matrix has determinant 1 and mirrors nothing, so the start must still map to the start.
  orig.getStartPoint(s0);
  el.getStartPoint(s1);
  expectNear(s1, s0.transformedBy(squash), 1e-9);
}

TEST(CurveTransform, MirroredBulgesTurnTheOtherWay) {
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(0, 0), 0.5);
  pl.addVertexAt(1, AcGePoint2d(4, 0));
  // The mirror normal lies in the drawing plane, so the entity's own normal can stay and the sign
  // of the bulge carries the change.
  ASSERT_EQ(pl.transformBy(AcGeMatrix3d::mirroring(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0))), Acad::eOk);
  double b;
  pl.getBulgeAt(0, b);
  EXPECT_EQ(b, -0.5);
  EXPECT_EQ(pl.normal(), AcGeVector3d(0, 0, 1));
  // Mirrored through the drawing plane: the normal turns over and so does the bulge.
  AcDbPolyline p2;
  p2.addVertexAt(0, AcGePoint2d(0, 0), 0.5);
  p2.addVertexAt(1, AcGePoint2d(4, 0));
  // Parameter 0.5 is the middle of the first segment. With chord 4 and bulge 0.5 the arc is 1 high
  // and lies below the chord, so the point is (2, -1, 0).
  AcGePoint3d mid0;
  p2.getPointAtParam(0.5, mid0);
  ASSERT_EQ(p2.transformBy(AcGeMatrix3d::mirroring(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 0, 1))), Acad::eOk);
  EXPECT_EQ(p2.normal(), AcGeVector3d(0, 0, -1));
  AcGePoint3d mid1;
  p2.getPointAtParam(0.5, mid1);
  // The mirror plane is z = 1, so height 0 goes to 2 while x and y hold. Checking a point on the
  // arc proves that normal and bulge together still describe the same shape.
  expectNear(mid1, AcGePoint3d(mid0.x, mid0.y, 2));
}

TEST(CurveTransform, ADrawnArcStaysOnTheCircle) {
  AcDbArc arc(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, 1), 2.0, 0.5, 2.0);
  RecordingDraw wd;
  arc.worldDraw(&wd);
  ASSERT_EQ(wd.polylines.size(), 1u);
  // At least eight points are demanded, since a bare chord between the two ends would also pass
  // the distance check below.
  ASSERT_GE(wd.polylines[0].length(), 8);
  for (const auto& p : wd.polylines[0]) EXPECT_NEAR(p.distanceTo(AcGePoint3d(1, 1, 0)), 2.0, 1e-12);
  AcGePoint3d s;
  arc.getStartPoint(s);
  expectNear(wd.polylines[0].first(), s);
}

}  // namespace
