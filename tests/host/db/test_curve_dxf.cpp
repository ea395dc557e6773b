// Drawing-file fields of the curve entities: what is read is written back in
// the reference order, values land in the host's units, R12 input without
// subclass markers is read, and inconsistent counts are refused.
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "curve_testkit.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbfacerecord.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyfacemesh.h"
#include "host/db/curves/dbpolygonmesh.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"

using namespace curvetest;

namespace {

// One case: the tags are both the input and the expected output, so they must be listed as the
// writer gives them. The version applies to reading and writing alike.
struct RoundTrip {
  // Also becomes the test's name, so it must stay unique after every character that is not a
  // letter or digit has turned into an underscore.
  const char* name;
  std::function<AcDbObject*()> make;
  Tags tags;
  AcDb::AcDbDwgVersion version = AcDb::kDHL_1015;
};

// Must stay above kRoundTrips: objects at namespace scope in one source file are initialized in
// order of definition, and ent() copies this list while the table is being built.
const Tags kEnt = {{100, "AcDbEntity"}, {8, "Walls"}};

// Puts the common entity groups in front of a case's own, so that each case also checks that the
// layer survives.
Tags ent(Tags rest) {
  Tags t = kEnt;
  t.insert(t.end(), rest.begin(), rest.end());
  return t;
}

// Each call makes a new object that the caller owns; the tests put it into a unique_ptr at once.
template <typename T>
std::function<AcDbObject*()> maker() {
  return [] { return new T(); };
}

// Other tests pick cases by position: ValuesLandInTheHostsUnits uses 1, 2, 3, 6, 13, 16 and 20,
// and VertexIdentifiersOnlyFromR2010 uses 8. Add new cases at the end, or those tests will read
// the wrong entity. Spline counts must agree: knots (72) = control points (73) + degree (71) + 1,
// so the first spline has 3 + 2 + 1 = 6.
const RoundTrip kRoundTrips[] = {
    {"LINE", maker<AcDbLine>(),
     ent({{100, "AcDbLine"}, {39, "2.5"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "6"}, {31, "3"},
          {210, "0"}, {220, "0"}, {230, "-1"}, {90, "7"}})},
    {"CIRCLE", maker<AcDbCircle>(),
     ent({{100, "AcDbCircle"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4.5"}, {210, "0"}, {220, "0"}, {230, "-1"}})},
    {"ARC", maker<AcDbArc>(),
     ent({{100, "AcDbCircle"}, {39, "1"}, {10, "5"}, {20, "6"}, {30, "0"}, {40, "2"}, {100, "AcDbArc"}, {50, "30"},
          {51, "300"}})},
    {"ELLIPSE", maker<AcDbEllipse>(),
     ent({{100, "AcDbEllipse"}, {10, "1"}, {20, "1"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"}, {210, "0"},
          {220, "0"}, {230, "1"}, {40, "0.5"}, {41, "0.25"}, {42, "3"}})},
    {"SPLINE", maker<AcDbSpline>(),
     ent({{100, "AcDbSpline"}, {210, "0"}, {220, "0"}, {230, "1"}, {70, "1032"}, {71, "2"}, {72, "6"}, {73, "3"},
          {74, "0"}, {42, "1e-09"}, {43, "1e-10"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
          {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {10, "2"}, {20, "0"},
          {30, "0"}})},
    {"SPLINE rational with fit data", maker<AcDbSpline>(),
     ent({{100, "AcDbSpline"}, {210, "0"}, {220, "0"}, {230, "1"}, {70, "12"}, {71, "2"}, {72, "6"}, {73, "3"},
          {74, "2"}, {42, "1e-10"}, {43, "1e-10"}, {44, "1e-10"}, {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"},
          {23, "1"}, {33, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "1"},
          {20, "0"}, {30, "0"}, {41, "1"}, {10, "1"}, {20, "1"}, {30, "0"}, {41, "0.7071067811865476"}, {10, "0"},
          {20, "1"}, {30, "0"}, {41, "1"}, {11, "1"}, {21, "0"}, {31, "0"}, {11, "0"}, {21, "1"}, {31, "0"}})},
    {"LWPOLYLINE constant width", maker<AcDbPolyline>(),
     ent({{100, "AcDbPolyline"}, {90, "3"}, {70, "129"}, {43, "0.5"}, {38, "2"}, {39, "1.5"}, {10, "0"}, {20, "0"},
          {10, "10"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "10"}, {210, "0"}, {220, "0"}, {230, "-1"}})},
    {"LWPOLYLINE widths per vertex", maker<AcDbPolyline>(),
     ent({{100, "AcDbPolyline"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {41, "2"}, {42, "-0.5"},
          {10, "5"}, {20, "0"}, {40, "0"}, {41, "0"}})},
    {"LWPOLYLINE vertex identifiers (R2010)", maker<AcDbPolyline>(),
     ent({{100, "AcDbPolyline"}, {90, "2"}, {70, "0"}, {43, "0"}, {10, "0"}, {20, "0"}, {91, "11"}, {10, "5"},
          {20, "0"}, {91, "12"}}),
     AcDb::kDHL_1024},
    {"XLINE", maker<AcDbXline>(),
     ent({{100, "AcDbXline"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "0.6"}, {21, "0.8"}, {31, "0"}})},
    {"RAY", maker<AcDbRay>(),
     ent({{100, "AcDbRay"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "0"}, {21, "0"}, {31, "1"}})},
    {"LEADER", maker<AcDbLeader>(),
     ent({{100, "AcDbLeader"}, {3, "ARCHARR"}, {71, "1"}, {72, "0"}, {73, "0"}, {74, "1"}, {75, "1"},
          {40, "0.18"}, {41, "0.83"}, {76, "3"}, {10, "9.5"}, {20, "10"}, {30, "0"}, {10, "12"}, {20, "12.5"},
          {30, "0"}, {10, "15"}, {20, "12.5"}, {30, "0"}, {77, "5"}, {340, "731"}, {210, "0"}, {220, "0"},
          {230, "-1"}, {211, "1"}, {221, "0"}, {231, "0"}, {212, "0"}, {222, "0"}, {232, "0"}, {213, "0"},
          {223, "-0.09"}, {233, "0"}})},
    {"LEADER with few groups", maker<AcDbLeader>(),
     ent({{100, "AcDbLeader"}, {3, "QCADDimStyle"}, {71, "0"}, {76, "2"}, {10, "10"}, {20, "70"}, {30, "0"},
          {10, "40"}, {20, "90"}, {30, "0"}})},
    {"POLYLINE 2D", maker<AcDb2dPolyline>(),
     ent({{100, "AcDb2dPolyline"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "2.5"}, {39, "1"}, {70, "133"},
          {40, "0.5"}, {41, "0.25"}, {75, "6"}, {210, "0"}, {220, "1"}, {230, "0"}})},
    {"POLYLINE 3D", maker<AcDb3dPolyline>(),
     ent({{100, "AcDb3dPolyline"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "9"}})},
    {"POLYLINE polygon mesh", maker<AcDbPolygonMesh>(),
     ent({{100, "AcDbPolygonMesh"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "48"}, {71, "3"}, {72, "4"},
          {73, "6"}, {74, "6"}, {75, "6"}})},
    {"VERTEX 2D", maker<AcDb2dVertex>(),
     ent({{100, "AcDbVertex"}, {100, "AcDb2dVertex"}, {10, "1"}, {20, "2"}, {30, "2.5"}, {40, "0.5"}, {41, "0.75"},
          {42, "0.25"}, {70, "3"}, {50, "45"}})},
    {"VERTEX 3D", maker<AcDb3dPolylineVertex>(),
     ent({{100, "AcDbVertex"}, {100, "AcDb3dPolylineVertex"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"}})},
    {"VERTEX polygon mesh", maker<AcDbPolygonMeshVertex>(),
     ent({{100, "AcDbVertex"}, {100, "AcDbPolygonMeshVertex"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "64"}})},
    {"VERTEX polyface", maker<AcDbPolyFaceMeshVertex>(),
     ent({{100, "AcDbVertex"}, {100, "AcDbPolyFaceMeshVertex"}, {10, "1"}, {20, "2"}, {30, "3"}, {70, "192"}})},
    {"VERTEX face record", maker<AcDbFaceRecord>(),
     ent({{100, "AcDbVertex"}, {100, "AcDbFaceRecord"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, "1"},
          {72, "2"}, {73, "-3"}, {74, "4"}})},
    // Writers may leave out flags the polyline implies, and unused face indices.
    {"VERTEX 3D without flags", maker<AcDb3dPolylineVertex>(),
     ent({{100, "AcDbVertex"}, {100, "AcDb3dPolylineVertex"}, {10, "1"}, {20, "2"}, {30, "3"}})},
    {"VERTEX face record of one index", maker<AcDbFaceRecord>(),
     ent({{100, "AcDbVertex"}, {100, "AcDbFaceRecord"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, "2"}})},
    // The default linetype in another spelling is the file's own.
    {"LINE linetype spelt ByLayer", maker<AcDbLine>(),
     {{100, "AcDbEntity"}, {8, "Walls"}, {6, "ByLayer"}, {100, "AcDbLine"}, {10, "1"}, {20, "2"}, {30, "3"},
      {11, "4"}, {21, "6"}, {31, "3"}}},
    // Ends that meet do not make the curve marked closed; a zero normal stays.
    {"SPLINE ends meet, not closed, zero normal", maker<AcDbSpline>(),
     ent({{100, "AcDbSpline"}, {210, "0"}, {220, "0"}, {230, "0"}, {70, "8"}, {71, "2"}, {72, "7"}, {73, "4"},
          {74, "0"}, {42, "1e-10"}, {43, "1e-10"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0.5"}, {40, "1"},
          {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {10, "2"},
          {20, "0"}, {30, "0"}, {10, "0"}, {20, "0"}, {30, "0"}})},
};

// Holds no state of its own; it only gives the parameterized test its case.
class CurveRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CurveRoundTrip, WritesBackWhatItRead) {
  const RoundTrip& rt = GetParam();
  std::unique_ptr<AcDbObject> obj(rt.make());
  // An empty string means that reading succeeded. The ASSERT ends the case here, since comparing
  // the output of a half-read object would only add noise.
  ASSERT_EQ(readTags(obj.get(), rt.tags, rt.version), "");
  EXPECT_TRUE(sameTags(writeTags(obj.get(), rt.version), rt.tags));
  // A copy carries every field.
  std::unique_ptr<AcDbObject> copy(obj->cloneObject());
  EXPECT_TRUE(sameTags(writeTags(copy.get(), rt.version), rt.tags));
}

// The last argument turns a case's name into a test name. GoogleTest takes only letters, digits
// and underscores there, so "POLYLINE 2D" becomes "POLYLINE_2D".
INSTANTIATE_TEST_SUITE_P(Curves, CurveRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) {
                           std::string n = i.param.name;
                           // The cast to unsigned char matters because isalnum is undefined for
                           // negative values, which a plain char may hold.
                           for (auto& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The round trip alone would pass even if a value were stored in the wrong unit and converted back
// on writing. This test asks the objects themselves, using cases from the table by index.
TEST(CurveDxf, ValuesLandInTheHostsUnits) {
  AcDbArc arc;
  ASSERT_EQ(readTags(&arc, kRoundTrips[2].tags), "");
  // The file gives 30 and 300 degrees; the object answers in radians, pi/6 and 5 pi/3.
  EXPECT_NEAR(arc.startAngle(), M_PI / 6, 1e-15);
  EXPECT_NEAR(arc.endAngle(), 5 * M_PI / 3, 1e-15);
  EXPECT_EQ(arc.layerName(), "Walls");

  // OCS centre: for the normal -Z the plane's x axis is -X.
  AcDbCircle circle;
  ASSERT_EQ(readTags(&circle, kRoundTrips[1].tags), "");
  // The file's (1, 2, 3) is in the circle's own system. With the normal -Z its axes are -X, +Y and
  // -Z, which gives (-1, 2, -3) in the world.
  expectNear(circle.center(), AcGePoint3d(-1, 2, -3), 1e-15);
  EXPECT_EQ(circle.normal(), AcGeVector3d(0, 0, -1));

  AcDbEllipse el;
  ASSERT_EQ(readTags(&el, kRoundTrips[3].tags), "");
  double s, e;
  el.getStartParam(s);
  el.getEndParam(e);
  // Unlike the arc's angles, groups 41 and 42 of an ellipse are parameters already in radians and
  // come through unchanged.
  EXPECT_DOUBLE_EQ(s, 0.25);
  EXPECT_DOUBLE_EQ(e, 3.0);
  EXPECT_EQ(el.majorAxis(), AcGeVector3d(3, 4, 0));

  AcDbPolyline pl;
  ASSERT_EQ(readTags(&pl, kRoundTrips[6].tags), "");
  EXPECT_EQ(pl.numVerts(), 3u);
  // The flags value 129 is 128 + 1: linetype generation and closed.
  EXPECT_TRUE(pl.isClosed());
  EXPECT_TRUE(pl.hasPlinegen());
  double sw, ew, b;
  // The constant width 0.5 in group 43 answers for both ends of the segment. The bulge follows the
  // second point in the tag list, so it belongs to vertex 1.
  pl.getWidthsAt(1, sw, ew);
  pl.getBulgeAt(1, b);
  EXPECT_EQ(sw, 0.5);
  EXPECT_EQ(ew, 0.5);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(pl.elevation(), 2.0);
  AcGePoint3d w;
  pl.getPointAt(1, w);  // (10, 0, 2) in the plane of -Z
  expectNear(w, AcGePoint3d(-10, 0, -2), 1e-15);

  AcDb2dPolyline p2;
  ASSERT_EQ(readTags(&p2, kRoundTrips[13].tags), "");
  // The flags value 133 is 128 + 4 + 1: linetype generation, spline fit and closed. Group 75 with
  // the value 6 then selects the cubic kind, and the elevation comes from the z of the point in
  // groups 10, 20 and 30.
  EXPECT_EQ(p2.polyType(), AcDb::k2dCubicSplinePoly);
  EXPECT_TRUE(p2.isClosed());
  EXPECT_TRUE(p2.isLinetypeGenerationOn());
  EXPECT_EQ(p2.elevation(), 2.5);
  EXPECT_EQ(p2.defaultStartWidth(), 0.5);

  AcDb2dVertex v;
  ASSERT_EQ(readTags(&v, kRoundTrips[16].tags), "");
  // The flags value 3 is 1 + 2: a vertex added by curve fitting, and a tangent in use. The tangent
  // is 45 degrees in the file and pi/4 here.
  EXPECT_EQ(v.vertexType(), AcDb::k2dCurveFitVertex);
  EXPECT_TRUE(v.isTangentUsed());
  EXPECT_NEAR(v.tangent(), M_PI / 4, 1e-15);
  EXPECT_EQ(v.bulge(), 0.25);

  AcDbFaceRecord f;
  ASSERT_EQ(readTags(&f, kRoundTrips[20].tags), "");
  int16_t idx;
  bool vis;
  // Index 2 is the third corner, stored in group 73 as -3. The sign marks the edge as invisible
  // and is taken off the vertex number, hence 3 and false.
  f.getVertexAt(2, idx);
  f.isEdgeVisibleAt(2, vis);
  EXPECT_EQ(idx, 3);
  EXPECT_FALSE(vis);
}

// Without 100 groups the objects must tell their fields by code alone, including codes that belong
// to a base class, such as the layer and the colour.
TEST(CurveDxf, R12InputWithoutMarkers) {
  AcDbLine line;
  ASSERT_EQ(readTags(&line, {{8, "0"}, {62, "1"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"},
                             {31, "0"}, {39, "2"}},
                     AcDb::kDHL_1009),
            "");
  expectNear(line.startPoint(), AcGePoint3d(1, 2, 0));
  expectNear(line.endPoint(), AcGePoint3d(3, 4, 0));
  EXPECT_EQ(line.thickness(), 2.0);
  EXPECT_EQ(line.colorIndex(), 1);
  // Written in the default version, the same line gains its subclass markers and takes the usual
  // order: the thickness, read last, comes out ahead of the points, and the colour goes into the
  // entity part.
  EXPECT_TRUE(sameTags(writeTags(&line), {{100, "AcDbEntity"}, {8, "0"}, {62, "1"}, {100, "AcDbLine"}, {39, "2"},
                                          {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"}}));

  AcDbArc arc;
  // Radius and angles belong to two different subclasses, circle and arc, yet arrive here in one
  // unmarked run. The angles are degrees in this form too.
  ASSERT_EQ(readTags(&arc, {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "90"}, {51, "180"}},
                     AcDb::kDHL_1009),
            "");
  EXPECT_NEAR(arc.startAngle(), M_PI / 2, 1e-15);
  EXPECT_EQ(arc.radius(), 1.0);

  AcDb3dPolyline p3;
  // The flags value 9 is 8 + 1: a 3D polyline that is closed.
  ASSERT_EQ(readTags(&p3, {{8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "9"}}, AcDb::kDHL_1009), "");
  EXPECT_TRUE(p3.isClosed());
  AcDb2dVertex v;
  ASSERT_EQ(readTags(&v, {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {42, "0.5"}, {70, "0"}}, AcDb::kDHL_1009), "");
  EXPECT_EQ(v.bulge(), 0.5);
  expectNear(v.position(), AcGePoint3d(1, 2, 0));
}

// Each entry breaks one rule: a vertex count of 1000000000 with one vertex given, 7 knots
// announced and 6 given, 5 knots where degree 3 with 3 points needs 7, knots falling from 2 to 1,
// a degree of 100000 with one control point, 4 leader vertices announced and 1 given, and a major
// axis of zero length.
TEST(CurveDxf, InconsistentCountsAreRefused) {
  struct Bad {
    std::function<AcDbObject*()> make;
    Tags tags;
  } cases[] = {
      {maker<AcDbPolyline>(), {{100, "AcDbPolyline"}, {90, "1000000000"}, {70, "0"}, {10, "0"}, {20, "0"}}},
      {maker<AcDbSpline>(),
       {{100, "AcDbSpline"}, {71, "2"}, {72, "7"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"},
        {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}}},
      // Counts that match but too few knots for the degree.
      {maker<AcDbSpline>(),
       {{100, "AcDbSpline"}, {71, "3"}, {72, "5"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"},
        {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}}},
      {maker<AcDbSpline>(),
       {{100, "AcDbSpline"}, {71, "2"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "2"}, {40, "1"}, {40, "1"},
        {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}}},
      {maker<AcDbSpline>(), {{100, "AcDbSpline"}, {71, "100000"}, {10, "0"}, {20, "0"}}},
      {maker<AcDbLeader>(), {{100, "AcDbLeader"}, {76, "4"}, {10, "0"}, {20, "0"}, {30, "0"}}},
      {maker<AcDbEllipse>(), {{100, "AcDbEllipse"}, {11, "0"}, {21, "0"}, {31, "0"}, {40, "0.5"}}},
  };
  // EXPECT lets the remaining cases run after one fails. Several cases share a class, so the class
  // name in the message narrows the search but does not always settle it.
  for (const auto& c : cases) {
    std::unique_ptr<AcDbObject> obj(c.make());
    EXPECT_NE(readTags(obj.get(), c.tags), "") << obj->isA()->name();
  }
}

// The file gives 0 knots and 0 control points but 4 fit points. That is valid input, unlike the
// mismatched counts above, and the curve has to be worked out from the fit points.
TEST(CurveDxf, SplineOfFitPointsOnlyGetsControlPoints) {
  AcDbSpline sp;
  ASSERT_EQ(readTags(&sp, {{100, "AcDbSpline"}, {70, "8"}, {71, "3"}, {72, "0"}, {73, "0"}, {74, "4"},
                           {11, "0"}, {21, "0"}, {31, "0"}, {11, "1"}, {21, "1"}, {31, "0"}, {11, "3"}, {21, "1"},
                           {31, "0"}, {11, "4"}, {21, "0"}, {31, "0"}}),
            "");
  // A cubic needs at least degree + 1 = 4 control points; the exact number is left open.
  EXPECT_GE(sp.numControlPoints(), 4);
  EXPECT_EQ(sp.numFitPoints(), 4);
  // The curve passes through every fit point.
  for (int i = 0; i < 4; ++i) {
    AcGePoint3d f;
    sp.getFitPointAt(i, f);
    // A query by point succeeds only when the point lies on the curve, so eOk is the check itself
    // and the parameter is not compared.
    double t;
    EXPECT_EQ(sp.getParamAtPoint(f, t), Acad::eOk) << i;
  }
}

TEST(CurveDxf, VertexIdentifiersOnlyFromR2010) {
  AcDbPolyline pl;
  // Read in the version that has identifiers, so they are present in the object and it is the
  // older output version that must leave out group 91.
  ASSERT_EQ(readTags(&pl, kRoundTrips[8].tags, AcDb::kDHL_1024), "");
  for (const auto& [code, v] : writeTags(&pl, AcDb::kDHL_1018)) EXPECT_NE(code, 91);
}

// Widths are held apart from the vertices: the constant width fills only the
// vertices that give neither width, a vertex giving one has 0 for the other,
// and the lists stay aligned with the vertices through edits.
TEST(CurveDxf, LwPolylineWidthsAndIdentifiersFollowTheirVertices) {
  // The expected pair for each vertex is its start width and end width.
  struct Case {
    const char* name;
    Tags vertices;  // after 90/70/43
    std::vector<std::pair<double, double>> widths;
  };
  // Every case has the constant width 0.5, so an expected 0.5 shows that the constant was used,
  // and a 0 that it was not.
  const Case cases[] = {
      {"constant fills all", {{10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}}, {{0.5, 0.5}, {0.5, 0.5}}},
      {"given widths win", {{10, "0"}, {20, "0"}, {40, "2"}, {41, "3"}, {10, "1"}, {20, "0"}}, {{2, 3}, {0.5, 0.5}}},
      {"one width given", {{10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {41, "4"}}, {{0.5, 0.5}, {0, 4}}},
  };
  for (const Case& c : cases) {
    Tags tags = ent({{100, "AcDbPolyline"}, {90, "2"}, {70, "0"}, {43, "0.5"}});
    // The vertex groups go after group 43, as in the written order, so the constant width has been
    // read before the first vertex arrives.
    tags.insert(tags.end(), c.vertices.begin(), c.vertices.end());
    AcDbPolyline pl;
    ASSERT_EQ(readTags(&pl, tags), "") << c.name;
    for (unsigned i = 0; i < 2; ++i) {
      // Starting from -1, which no case expects, shows up a query that returns eOk without setting
      // its outputs.
      double sw = -1, ew = -1;
      ASSERT_EQ(pl.getWidthsAt(i, sw, ew), Acad::eOk);
      EXPECT_EQ(sw, c.widths[i].first) << c.name << " vertex " << i;
      EXPECT_EQ(ew, c.widths[i].second) << c.name << " vertex " << i;
    }
  }

  // Each insertion shifts the ones behind it. The x values go from 0, 2 to 0, 1, 2 and then to -1,
  // 0, 1, 2, so the width set at index 3 lands on x = 2. The two vertices added before any width
  // or identifier was given must read as 0.
  AcDbPolyline pl;
  pl.addVertexAt(0, {0, 0});
  pl.addVertexAt(1, {2, 0});
  pl.addVertexAt(1, {1, 0}, 0.0, 1.5, 2.5, 7);  // the first with a width and an identifier
  pl.addVertexAt(0, {-1, 0});
  pl.setWidthsAt(3, 0.0, 0.25);
  // Each tuple is x, start width, end width, identifier.
  const std::vector<std::tuple<double, double, double, int>> expected = {
      {-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1.5, 2.5, 7}, {2, 0, 0.25, 0}};
  // The ASSERT in this lambda leaves only the lambda: a wrong vertex count skips the comparison,
  // which would index past the end, but the test goes on.
  auto check = [&](const char* when, const std::vector<std::tuple<double, double, double, int>>& want) {
    ASSERT_EQ(pl.numVerts(), want.size()) << when;
    for (unsigned i = 0; i < want.size(); ++i) {
      AcGePoint2d p;
      double sw, ew;
      int id;
      pl.getPointAt(i, p);
      pl.getWidthsAt(i, sw, ew);
      pl.getVertexIdentifierAt(i, id);
      EXPECT_EQ(p.x, std::get<0>(want[i])) << when << " vertex " << i;
      EXPECT_EQ(sw, std::get<1>(want[i])) << when << " vertex " << i;
      EXPECT_EQ(ew, std::get<2>(want[i])) << when << " vertex " << i;
      EXPECT_EQ(id, std::get<3>(want[i])) << when << " vertex " << i;
    }
  };
  check("after adding", expected);
  // Index 2 is the vertex at x = 1, the only one with an identifier. Its widths and identifier
  // must go with it, and 0.25 must move along with x = 2.
  pl.removeVertexAt(2);
  check("after removing", {{-1, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0.25, 0}});
  // The opposite order: the very first vertex brings widths and an identifier, and one without
  // either follows. The first must keep its values.
  AcDbPolyline first;
  first.addVertexAt(0, {0, 0}, 0.0, 2.0, 4.0, 5);
  first.addVertexAt(1, {1, 0});
  double sw0, ew0;
  int id0;
  first.getWidthsAt(0, sw0, ew0);
  first.getVertexIdentifierAt(0, id0);
  EXPECT_EQ(sw0, 2.0);
  EXPECT_EQ(ew0, 4.0);
  EXPECT_EQ(id0, 5);
  // The end width of 0.25 on the last vertex is the only one left, and it is enough for the
  // polyline to count as having width.
  EXPECT_TRUE(pl.hasWidth());
  // Setting the constant width also discards the widths given per vertex; otherwise 0.25 would
  // still be found.
  pl.setConstantWidth(0.0);
  EXPECT_FALSE(pl.hasWidth());
  double w = -1;
  EXPECT_EQ(pl.getConstantWidth(w), Acad::eOk);
  EXPECT_EQ(w, 0.0);
}

// The resolver picks the class from the flags in group 70 and, for a vertex, from the class of the
// polyline it belongs to.
TEST(CurveDxf, ResolversPickTheKind) {
  DxfClassResolver poly = dxfClassResolver("POLYLINE");
  DxfClassResolver vert = dxfClassResolver("VERTEX");
  ASSERT_TRUE(poly && vert);
  EXPECT_EQ(poly(0, nullptr), AcDb2dPolyline::desc());
  // Only the bits 8, 16 and 64 choose the kind of polyline. The others in use here, 1, 32 and 128,
  // describe it further and must not change the answer.
  EXPECT_EQ(poly(1 | 128, nullptr), AcDb2dPolyline::desc());
  EXPECT_EQ(poly(8 | 1, nullptr), AcDb3dPolyline::desc());
  EXPECT_EQ(poly(16 | 32, nullptr), AcDbPolygonMesh::desc());
  EXPECT_EQ(poly(64, nullptr), AcDbPolyFaceMesh::desc());
  EXPECT_EQ(vert(0, AcDb2dPolyline::desc()), AcDb2dVertex::desc());
  EXPECT_EQ(vert(32, AcDb3dPolyline::desc()), AcDb3dPolylineVertex::desc());
  EXPECT_EQ(vert(64, AcDbPolygonMesh::desc()), AcDbPolygonMeshVertex::desc());
  // Both kinds of polyface vertex carry 128. With 64 as well, 192 in all, it is a mesh corner; 128
  // alone is a face record.
  EXPECT_EQ(vert(192, AcDbPolyFaceMesh::desc()), AcDbPolyFaceMeshVertex::desc());
  EXPECT_EQ(vert(128, AcDbPolyFaceMesh::desc()), AcDbFaceRecord::desc());
  // With no polyline class known, the flags decide by themselves, and flags of 0 fall back to the
  // 2D vertex.
  EXPECT_EQ(vert(32, nullptr), AcDb3dPolylineVertex::desc());
  EXPECT_EQ(vert(128, nullptr), AcDbFaceRecord::desc());
  EXPECT_EQ(vert(0, nullptr), AcDb2dVertex::desc());
}

}  // namespace
