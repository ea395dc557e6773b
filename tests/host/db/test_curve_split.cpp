// Splitting curves at parameters: pieces of the curve's kind, in curve order,
// meeting at the cut points and keeping the curve's properties.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/ge/matrix3d.h"

namespace {

using curvetest::expectNear;

// Takes over the raw pointers a split hands back, so every piece is deleted when this goes out of
// scope, even if an ASSERT leaves the test early. The array passed in still holds the same
// addresses, so nothing else may delete them or use them after that.
struct Pieces {
  std::vector<std::unique_ptr<AcDbCurve>> items;
  explicit Pieces(AcDbVoidPtrArray& raw) {
    for (void* p : raw) items.emplace_back(static_cast<AcDbCurve*>(p));
  }
  AcDbCurve* operator[](size_t i) const { return items[i].get(); }
  size_t size() const { return items.size(); }
};

// Maps a fraction of the parameter range to a parameter, so that one table of cuts serves curves
// with different ranges. An open polyline of 4 vertices runs from 0 to 3, so 1/3 gives 1, exactly
// on a vertex.
double paramAt(const AcDbCurve& c, double f) {
  double t0 = 0, t1 = 0;
  c.getStartParam(t0);
  c.getEndParam(t1);
  return t0 + f * (t1 - t0);
}

// The distance at the end parameter is measured from the start, which makes it the whole length.
double curveLength(const AcDbCurve& c) {
  double t1 = 0, d = 0;
  c.getEndParam(t1);
  c.getDistAtParam(t1, d);
  return d;
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion can't be used in a function that
// returns a value; a failure is recorded and the point is still returned.
AcGePoint3d pointAt(const AcDbCurve& c, double t) {
  AcGePoint3d p;
  EXPECT_EQ(c.getPointAtParam(t, p), Acad::eOk);
  return p;
}

// The values must stay in step with expectProperties, which checks the same ones on each piece.
void giveProperties(AcDbEntity& e) {
  e.setLayerName("Cut");
  e.setColorIndex(3);
  e.setLinetypeName("DASHED");
  e.setLinetypeScale(2.5);
  e.setLineWeight(AcDb::kLnWt050);
  e.editXdataTags().push_back({1001, "VQAPP"});
}

void expectProperties(const AcDbEntity& e) {
  EXPECT_EQ(e.layerName(), "Cut");
  EXPECT_EQ(e.colorIndex(), 3);
  EXPECT_EQ(e.linetypeName(), "DASHED");
  EXPECT_DOUBLE_EQ(e.linetypeScale(), 2.5);
  EXPECT_EQ(e.lineWeight(), AcDb::kLnWt050);
  // Fatal, because the next line reads element 0. It leaves only this helper; the calling test
  // goes on.
  ASSERT_EQ(e.xdataTags().size(), 1u);
  EXPECT_EQ(e.xdataTags()[0].code, 1001);
  EXPECT_FALSE(e.isDatabaseResident());
}

// Builds a polyline that the caller must own. Bulge i shapes the segment leaving vertex i;
// vertices beyond the end of the bulge list get 0, a straight segment, so an empty list gives
// straight sides throughout.
AcDbPolyline* lwpoly(std::vector<AcGePoint2d> pts, std::vector<double> bulges, bool closed) {
  auto* p = new AcDbPolyline();
  for (size_t i = 0; i < pts.size(); ++i)
    p->addVertexAt(static_cast<unsigned>(i), pts[i], i < bulges.size() ? bulges[i] : 0.0, 1.0, 1.0);
  p->setClosed(closed);
  return p;
}

// One row of the table. The count of pieces is what remains after repeated cuts and cuts at the
// ends of an open curve drop out: the line row lists 0.7, 0.2, 0.2 and 1.0, which leaves two real
// cuts and three pieces.
struct SplitCase {
  std::string name;
  std::function<AcDbCurve*()> make;
  std::vector<double> fractions;  // of the parameter range, in any order
  int pieces;
  bool wraps;              // closed: the last piece runs across the start
  const AcRxClass* kind;   // class of every piece (null: the curve's own)
};

// On a closed curve n inner cuts give n pieces, not n + 1, because the last piece runs through the
// start; one cut on a circle gives one full-turn arc. If the start itself is a cut, no piece
// crosses it, so those rows have wraps set to false.
std::vector<SplitCase> cases() {
  const double kPi = M_PI;
  return {
      {"line", [] { return new AcDbLine({0, 0, 0}, {10, 5, 0}); }, {0.7, 0.2, 0.2, 1.0}, 3, false, nullptr},
      {"arc", [] { return new AcDbArc({1, 2, 0}, 3.0, 0.3, 4.0); }, {0.5, 0.0}, 2, false, nullptr},
      {"arc across zero", [] { return new AcDbArc({1, 2, 0}, 3.0, 5.5, 1.0); }, {0.25, 0.75}, 3, false, nullptr},
      {"circle two cuts", [] { return new AcDbCircle({1, 1, 0}, AcGeVector3d::kZAxis, 2.0); }, {0.75, 0.25}, 2, true,
       AcDbArc::desc()},
      {"circle one cut", [] { return new AcDbCircle({1, 1, 0}, AcGeVector3d::kZAxis, 2.0); }, {0.3}, 1, true,
       AcDbArc::desc()},
      {"circle cut at its start", [] { return new AcDbCircle({1, 1, 0}, AcGeVector3d::kZAxis, 2.0); }, {0.0, 0.5},
       2, false, AcDbArc::desc()},
      {"ellipse", [] { return new AcDbEllipse({0, 0, 0}, AcGeVector3d::kZAxis, {4, 1, 0}, 0.5); }, {0.1, 0.6}, 2,
       true, nullptr},
      // start + 2 pi rounds to a hair less than a whole turn here.
      {"ellipse whole from parameter 4.19",
       [=] {
         auto* e = new AcDbEllipse({0, 0, 0}, AcGeVector3d::kZAxis, {4, 1, 0}, 0.5);
         e->setStartParam(4.1918207216525873);
         e->setEndParam(4.1918207216525873 + 2 * kPi);
         return e;
       },
       {0.1, 0.6}, 2, true, nullptr},
      {"elliptical arc",
       [=] { return new AcDbEllipse({0, 0, 0}, AcGeVector3d::kZAxis, {4, 1, 0}, 0.5, 0.2, 1.5 * kPi); },
       {0.5, 0.3}, 3, false, nullptr},
      {"spline",
       [] {
         return new AcDbSpline(3, false, false, false, {{0, 0, 0}, {2, 4, 0}, {5, -1, 0}, {8, 3, 0}, {10, 0, 0}},
                               {0, 0, 0, 0, 1, 2, 2, 2, 2}, {});
       },
       {0.25, 0.5, 0.8}, 4, false, nullptr},
      {"rational spline",
       [] {
         // The middle control point is a right-angled corner and its weight is cos 45 degrees, so
         // this is an exact quarter circle. A split that ignored the weights would leave it.
         return new AcDbSpline(2, true, false, false, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1},
                               {1.0, 0.7071067811865476, 1.0});
       },
       {0.4}, 2, false, nullptr},
      {"closed spline",
       [] {
         return new AcDbSpline(AcGePoint3dArray{{0, 0, 0}, {4, 1, 0}, {5, 5, 0}, {1, 4, 0}, {0, 0, 0}});
       },
       {0.3, 0.7}, 2, true, nullptr},
      {"open lwpolyline", [] { return lwpoly({{0, 0}, {4, 0}, {4, 3}, {8, 3}}, {0.0, 0.5, -0.3}, false); },
       {0.5, 1.0 / 3.0, 0.9}, 4, false, nullptr},
      {"closed lwpolyline", [] { return lwpoly({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {0.4, 0, 0, 0}, true); },
       {0.1, 0.5, 0.8}, 3, true, nullptr},
      {"closed lwpolyline cut at its start", [] { return lwpoly({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {}, true); },
       {0.0}, 1, false, nullptr},
      {"2d polyline",
       [] {
         // The bulge of 1.0 turns the second edge into a half circle, so the row covers straight
         // and curved edges together.
         AcGeDoubleArray b{0.0, 1.0, 0.0};
         return new AcDb2dPolyline(AcDb::k2dSimplePoly, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, 0.0, true, 0.5, 0.5, &b);
       },
       {0.2, 0.5}, 2, true, nullptr},
      {"3d polyline",
       [] { return new AcDb3dPolyline(AcDb::k3dSimplePoly, {{0, 0, 0}, {3, 0, 1}, {3, 4, 2}, {0, 4, 0}}); },
       {0.5, 0.1}, 3, false, nullptr},
  };
}

// All of these keep shapes similar, the scaling being uniform, so a circle stays a circle and the
// class check on the pieces still holds. A non-uniform scale added here would break that.
std::vector<std::pair<std::string, AcGeMatrix3d>> transforms() {
  return {{"identity", AcGeMatrix3d::kIdentity},
          {"turned and moved", AcGeMatrix3d::translation({7, -3, 2}) * AcGeMatrix3d::rotation(0.7, {0, 0, 1})},
          {"tilted plane", AcGeMatrix3d::rotation(1.1, AcGeVector3d(1, 2, 0.5).normal(), {1, 1, 1})},
          {"scaled", AcGeMatrix3d::scaling(2.5, {3, 3, 0})}};
}

// Runs every case under every transform. An ASSERT that fails ends the whole test, so later
// combinations are not tried; the trace names the one that failed.
TEST(CurveSplit, PiecesMeetAtTheCutsAndKeepKindAndProperties) {
  for (const SplitCase& sc : cases()) {
    for (const auto& [tname, m] : transforms()) {
      SCOPED_TRACE(sc.name + " / " + tname);
      std::unique_ptr<AcDbCurve> c(sc.make());
      giveProperties(*c);
      ASSERT_EQ(c->transformBy(m), Acad::eOk);
      AcGeDoubleArray params;
      std::vector<double> sorted;
      // Parameters are taken after transformBy because a transform may change the range, as
      // scaling does to a length. They are passed in table order, duplicates included, so the
      // split has to sort them itself.
      for (double f : sc.fractions) params.append(paramAt(*c, f));
      // Only inner cuts are kept here, since a cut at either end adds no new meeting point.
      // Sorting must come before unique, which removes only neighbouring equals.
      for (double f : sc.fractions)
        if (f > 0.0 && f < 1.0) sorted.push_back(paramAt(*c, f));
      std::sort(sorted.begin(), sorted.end());
      sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

      AcDbVoidPtrArray raw;
      ASSERT_EQ(c->getSplitCurves(params, raw), Acad::eOk);
      Pieces pieces(raw);
      ASSERT_EQ(pieces.size(), static_cast<size_t>(sc.pieces));

      // Where the pieces must start and end, in curve order.
      std::vector<AcGePoint3d> bounds;
      AcGePoint3d s, e;
      c->getStartPoint(s);
      c->getEndPoint(e);
      // Builds one more bound than there are pieces, so piece i runs from bounds[i] to bounds[i +
      // 1]. The open line gives start, 0.2, 0.7, end for three pieces; the circle cut at 0.25 and
      // 0.75 gives 0.25, 0.75, 0.25 for two. A wrapping case needs at least one inner cut, or
      // front() has nothing to read.
      if (!sc.wraps) bounds.push_back(s);
      for (double t : sorted) bounds.push_back(pointAt(*c, t));
      bounds.push_back(sc.wraps ? pointAt(*c, sorted.front()) : e);

      double sum = 0.0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        AcDbCurve* p = pieces[i];
        EXPECT_EQ(p->isA(), sc.kind ? sc.kind : c->isA());
        expectProperties(*p);
        AcGePoint3d ps, pe;
        ASSERT_EQ(p->getStartPoint(ps), Acad::eOk);
        ASSERT_EQ(p->getEndPoint(pe), Acad::eOk);
        expectNear(ps, bounds[i], 1e-9);
        expectNear(pe, bounds[i + 1], 1e-9);
        sum += curveLength(*p);
        // The middle of the piece lies on the curve.
        double t0, t1;
        p->getStartParam(t0);
        p->getEndParam(t1);
        AcGePoint3d mid = pointAt(*p, 0.5 * (t0 + t1)), onCurve;
        c->getClosestPointTo(mid, onCurve);
        expectNear(mid, onCurve, 1e-8);
      }
      // Matching end points alone would accept an arc running the other way round; the total
      // length would not. The 1.0 keeps the tolerance from vanishing on short curves, while on
      // long ones it grows with the length.
      EXPECT_NEAR(sum, curveLength(*c), 1e-9 * (1.0 + curveLength(*c)));
    }
  }
}

// The points are given in reverse, yet the pieces must come out as 0 to 3, 3 to 8 and 8 to 10.
TEST(CurveSplit, SplitByPointsSortsThemAlongTheCurve) {
  AcDbLine line({0, 0, 0}, {10, 0, 0});
  AcDbVoidPtrArray raw;
  ASSERT_EQ(line.getSplitCurves(AcGePoint3dArray{{8, 0, 0}, {3, 0, 0}}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 3u);
  expectNear(static_cast<AcDbLine*>(p[0])->endPoint(), {3, 0, 0});
  expectNear(static_cast<AcDbLine*>(p[1])->endPoint(), {8, 0, 0});
}

TEST(CurveSplit, ParametersOutsideTheCurveAreRefused) {
  std::vector<std::pair<std::unique_ptr<AcDbCurve>, double>> bad;
  bad.emplace_back(new AcDbLine({0, 0, 0}, {10, 0, 0}), 10.5);
  bad.emplace_back(new AcDbLine({0, 0, 0}, {10, 0, 0}), -0.1);
  bad.emplace_back(new AcDbArc({0, 0, 0}, 1.0, 0.0, 1.0), 1.5);
  // Just past 2 pi, about 6.28: a closed curve does not wrap a parameter back into its range.
  bad.emplace_back(new AcDbCircle({0, 0, 0}, AcGeVector3d::kZAxis, 1.0), 7.0);
  // Three vertices of an open polyline make two segments, so the range ends at 2.
  bad.emplace_back(lwpoly({{0, 0}, {1, 0}, {1, 1}}, {}, false), 2.5);
  bad.emplace_back(new AcDbRay(), -1.0);
  // NaN compares false with everything, so a check that only asks whether t is below the start or
  // above the end would let it through.
  bad.emplace_back(new AcDbLine({0, 0, 0}, {10, 0, 0}), std::nan(""));
  for (auto& [c, t] : bad) {
    SCOPED_TRACE(c->isA()->name());
    AcDbVoidPtrArray raw;
    EXPECT_EQ(c->getSplitCurves(AcGeDoubleArray{t}, raw), Acad::eInvalidInput);
    EXPECT_TRUE(raw.isEmpty());
  }
}

// The cuts would be plausible ones, the point (2, 2, 0) lying on the leader, so the refusal comes
// from the kind of curve and not from bad input. Both overloads must leave the array empty.
TEST(CurveSplit, LeadersAreNotSplit) {
  AcDbLeader leader;
  leader.appendVertex({0, 0, 0});
  leader.appendVertex({5, 5, 0});
  AcDbVoidPtrArray raw;
  EXPECT_EQ(leader.getSplitCurves(AcGeDoubleArray{0.5}, raw), Acad::eNotApplicable);
  EXPECT_EQ(leader.getSplitCurves(AcGePoint3dArray{{2, 2, 0}}, raw), Acad::eNotApplicable);
  EXPECT_TRUE(raw.isEmpty());
}

// A bulge is the tangent of a quarter of the arc's angle. The half circle has tan 45 degrees = 1;
// each half of it spans 90 degrees and so has tan(pi / 8), about 0.414, with the same sign.
TEST(CurveSplit, HalfCircleBulgeSplitInTheMiddle) {
  std::unique_ptr<AcDbPolyline> pl(lwpoly({{0, 0}, {2, 0}}, {1.0}, false));
  for (double sign : {1.0, -1.0}) {
    pl->setBulgeAt(0, sign);
    AcDbVoidPtrArray raw;
    ASSERT_EQ(pl->getSplitCurves(AcGeDoubleArray{0.5}, raw), Acad::eOk);
    Pieces p(raw);
    ASSERT_EQ(p.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      auto* q = static_cast<AcDbPolyline*>(p[i]);
      ASSERT_EQ(q->numVerts(), 2u);
      double b;
      q->getBulgeAt(0, b);
      EXPECT_NEAR(b, sign * std::tan(M_PI / 8), 1e-12);
    }
    AcGePoint3d mid;
    p[0]->getEndPoint(mid);
    // A positive bulge runs counterclockwise from (0, 0) to (2, 0), which passes below the chord
    // through (1, -1); a negative one passes above.
    expectNear(mid, {1, -sign, 0}, 1e-12);
  }
}

// The first segment widens from 2 to 4, so it is 3 wide at the middle, and both pieces must agree
// on that. The 7s belong to the last vertex, where no segment starts, and must not show up in the
// second piece's end width.
TEST(CurveSplit, WidthsAreInterpolatedAtTheCut) {
  AcDbPolyline pl;
  pl.addVertexAt(0, {0, 0}, 0.0, 2.0, 4.0);
  pl.addVertexAt(1, {10, 0}, 0.0, 7.0, 7.0);
  pl.setElevation(1.5);
  pl.setThickness(0.25);
  AcDbVoidPtrArray raw;
  ASSERT_EQ(pl.getSplitCurves(AcGeDoubleArray{0.5}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 2u);
  double sw, ew;
  auto* a = static_cast<AcDbPolyline*>(p[0]);
  auto* b = static_cast<AcDbPolyline*>(p[1]);
  a->getWidthsAt(0, sw, ew);
  EXPECT_DOUBLE_EQ(sw, 2.0);
  EXPECT_DOUBLE_EQ(ew, 3.0);
  b->getWidthsAt(0, sw, ew);
  EXPECT_DOUBLE_EQ(sw, 3.0);
  EXPECT_DOUBLE_EQ(ew, 4.0);
  for (auto* q : {a, b}) {
    EXPECT_DOUBLE_EQ(q->elevation(), 1.5);
    EXPECT_DOUBLE_EQ(q->thickness(), 0.25);
  }
}

TEST(CurveSplit, ClosedLwPolylinePieceAcrossTheStartJoinsItsEnds) {
  // Square 0..4; cuts on the bottom edge (0.5) and the left edge (3.5).
  std::unique_ptr<AcDbPolyline> pl(lwpoly({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}, true));
  AcDbVoidPtrArray raw;
  ASSERT_EQ(pl->getSplitCurves(AcGeDoubleArray{3.5, 0.5}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 2u);
  // Starts at (0, 2) on the left edge, passes the original first vertex and ends at (2, 0). That
  // corner must appear once, although it is both the end and the start of the square.
  auto* across = static_cast<AcDbPolyline*>(p[1]);
  EXPECT_FALSE(across->isClosed());
  ASSERT_EQ(across->numVerts(), 3u);
  AcGePoint2d v;
  across->getPointAt(0, v);
  EXPECT_TRUE(v.isEqualTo({0, 2}));
  across->getPointAt(1, v);
  EXPECT_TRUE(v.isEqualTo({0, 0}));
  across->getPointAt(2, v);
  EXPECT_TRUE(v.isEqualTo({2, 0}));
  // The other piece is (2, 0), (4, 0), (4, 4), (0, 4), (0, 2).
  EXPECT_EQ(static_cast<AcDbPolyline*>(p[0])->numVerts(), 5u);
}

// Each piece must keep the parent's parameters as well as its shape, since both are evaluated at
// the same t. The cut at 0.5 falls on an existing knot, the other two between knots.
TEST(CurveSplit, SplinePiecesAreTheCurveItself) {
  AcDbSpline sp(3, true, false, false, {{0, 0, 0}, {2, 4, 1}, {5, -1, 0}, {8, 3, 2}, {10, 0, 0}, {12, 2, 0}},
                {0, 0, 0, 0, 0.5, 1.5, 3, 3, 3, 3}, {1, 2, 0.5, 1, 3, 1});
  AcDbVoidPtrArray raw;
  ASSERT_EQ(sp.getSplitCurves(AcGeDoubleArray{0.5, 2.2, 1.0}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 4u);
  for (size_t i = 0; i < p.size(); ++i) {
    auto* q = static_cast<AcDbSpline*>(p[i]);
    EXPECT_EQ(q->degree(), 3);
    EXPECT_TRUE(q->isRational());
    double t0, t1;
    q->getStartParam(t0);
    q->getEndParam(t1);
    for (int k = 0; k <= 10; ++k) {
      double t = t0 + (t1 - t0) * k / 10.0;
      expectNear(pointAt(*q, t), pointAt(sp, t), 1e-12);
    }
  }
}

// The parameter is the distance from the base point, so 2 and 5 land at x = 3 and x = 6. What lies
// beyond the last cut has no end and must stay a ray.
TEST(CurveSplit, RayGivesSegmentsThenARay) {
  AcDbRay ray;
  ray.setBasePoint({1, 1, 0});
  ray.setUnitDir({1, 0, 0});
  giveProperties(ray);
  AcDbVoidPtrArray raw;
  ASSERT_EQ(ray.getSplitCurves(AcGeDoubleArray{5.0, 2.0}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]->isA(), AcDbLine::desc());
  EXPECT_EQ(p[1]->isA(), AcDbLine::desc());
  ASSERT_EQ(p[2]->isA(), AcDbRay::desc());
  expectNear(static_cast<AcDbLine*>(p[0])->startPoint(), {1, 1, 0});
  expectNear(static_cast<AcDbLine*>(p[0])->endPoint(), {3, 1, 0});
  expectNear(static_cast<AcDbLine*>(p[1])->endPoint(), {6, 1, 0});
  expectNear(static_cast<AcDbRay*>(p[2])->basePoint(), {6, 1, 0});
  for (size_t i = 0; i < 3; ++i) expectProperties(*p[i]);
}

// The repeated 3.0 counts once, leaving cuts at y = 1 and y = 5.
TEST(CurveSplit, XlineGivesARaySegmentsAndARay) {
  AcDbXline xl;
  xl.setBasePoint({0, 2, 0});
  xl.setUnitDir({0, 1, 0});
  giveProperties(xl);
  AcDbVoidPtrArray raw;
  ASSERT_EQ(xl.getSplitCurves(AcGeDoubleArray{3.0, -1.0, 3.0}, raw), Acad::eOk);
  Pieces p(raw);
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(p[0]->isA(), AcDbRay::desc());
  ASSERT_EQ(p[1]->isA(), AcDbLine::desc());
  ASSERT_EQ(p[2]->isA(), AcDbRay::desc());
  // A ray can only run away from its base point, so the piece before the first cut starts at that
  // cut and points against the line's direction.
  auto* back = static_cast<AcDbRay*>(p[0]);
  expectNear(back->basePoint(), {0, 1, 0});
  EXPECT_TRUE(back->unitDir().isEqualTo({0, -1, 0}));
  expectNear(static_cast<AcDbLine*>(p[1])->endPoint(), {0, 5, 0});
  expectNear(static_cast<AcDbRay*>(p[2])->basePoint(), {0, 5, 0});
  EXPECT_TRUE(static_cast<AcDbRay*>(p[2])->unitDir().isEqualTo({0, 1, 0}));
  for (size_t i = 0; i < 3; ++i) expectProperties(*p[i]);
}

}  // namespace
