// Geometry behind AcDbHatch: edge curves, loop polygons, areas, extents, the
// pattern table and pattern drawing, transformation. Internal to the host.
#pragma once
#include <vector>

#include "host/db/ents/ents_area.h"

namespace hatchkit {

using Edge = AcDbHatch::Edge;
using Loop = AcDbHatch::Loop;
using PatternLine = AcDbHatch::PatternLine;

// Most pattern lines one hatch may draw over its extents (the host's MaxHatch
// as the builders set it).
constexpr long kMaxPatternLines = 100000;

// Ellipse parameter of an angle measured in the ellipse's frame (same turn).
double ellipseParamOfAngle(double angle, double ratio);
double ellipseAngleOfParam(double param, double ratio);
// The edge's curves in plane coordinates (z = 0).
AcGeEllipArc3d ellipseOf(const Edge& e);
AcGeNurbCurve3d splineOf(const Edge& e);
bool edgeFromEllipse(const AcGeEllipArc3d& a, Edge& e);
bool edgeFromSpline(const AcGeNurbCurve3d& s, Edge& e);
AcGePoint2d edgeStart(const Edge& e);
AcGePoint2d edgeEnd(const Edge& e);

// Points along the edge from its start to its end (both included).
void tessellateEdge(const Edge& e, double deviation, AcGePoint2dArray& out);
// The loop as a closed polygon (no repeated last point).
AcGePoint2dArray loopPolygon(const Loop& l, double deviation);
// Signed area enclosed by the loop (exact for lines, arcs, bulges and
// ellipses; splines by quadrature of their tessellation at a fine deviation).
double loopSignedArea(const Loop& l);
double evenOddArea(const AcDbHatch& h);
void addLoopExtents(const Loop& l, const AcGeMatrix3d& toWorld, AcDbExtents& ext);

// Pattern lines of the hatch's predefined or user-defined pattern at its
// angle, scale and doubling; false for a predefined name the table lacks.
bool patternLinesFor(const AcDbHatch& h, std::vector<PatternLine>& out);
// How many pattern lines cross the hatch's extents.
long countPatternLines(const AcDbHatch& h);
void drawPattern(const AcDbHatch& h, const AcArray<AcGePoint2dArray>& polys, const AcGeMatrix3d& toWorld,
                 AcGiWorldDraw* wd);
// Pieces of the line origin + s * dir (s in the returned pairs) inside the
// polygons by the even-odd rule.
std::vector<std::pair<double, double>> insideIntervals(const AcArray<AcGePoint2dArray>& polys,
                                                       const AcGePoint2d& origin, const AcGeVector2d& dir);

Acad::ErrorStatus transformHatch(AcDbHatch& h, const AcGeMatrix3d& m, AcGeVector3d& normal, double& elevation,
                                 std::vector<Loop>& loops, AcGePoint2dArray& seeds,
                                 std::vector<PatternLine>& lines, double& angle, double& scale);

// A loop from boundary entities, in the hatch's plane.
Acad::ErrorStatus loopFromEntities(const AcDbHatch& h, const AcDbObjectIdArray& ids, Loop& out);

void ensureRegApp(AcDbDatabase* db, const char* name);

}  // namespace hatchkit
