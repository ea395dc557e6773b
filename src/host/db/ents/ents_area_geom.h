// Geometry behind AcDbHatch: edge curves, loop polygons, areas, extents, the
// pattern table and pattern drawing, transformation. Internal to the host.
#pragma once
#include <vector>

#include "host/db/ents/ents_area.h"

namespace hatchkit {

using Edge = AcDbHatch::Edge;
using Loop = AcDbHatch::Loop;
using PatternLine = AcDbHatch::PatternLine;

// Most pattern lines a picture draws of one hatch; past it the pattern is cut
// short (pictures only: evaluateHatch follows maxHatchLines()).
constexpr long kMaxDrawnPatternLines = 100000;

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
// How many other loops hold each polygon (islands nest by geometry).
std::vector<int> loopDepths(const AcArray<AcGePoint2dArray>& polys);
// Which loops bound the filled area under the hatch style's island rules.
std::vector<bool> styledLoops(const AcDbHatch& h, const std::vector<int>& depth);
// The polygons of those loops (filled by the even-odd rule among themselves).
AcArray<AcGePoint2dArray> styledPolygons(const AcDbHatch& h, double deviation);
// Area filled under the island rules (exact for lines, arcs and ellipses).
double filledArea(const AcDbHatch& h);
void addLoopExtents(const Loop& l, const AcGeMatrix3d& toWorld, AcDbExtents& ext);

// Pattern lines of the hatch's predefined or user-defined pattern at its
// angle, scale and doubling; false for a name neither the predefined library
// nor the patterns read this session hold.
bool patternLinesFor(const AcDbHatch& h, std::vector<PatternLine>& out);
// A pattern read from a drawing (its definition lines in the hatch) becomes
// known by its name for the rest of the session, unless the library has it.
void rememberPattern(const AcDbHatch& h);
bool isKnownPattern(const std::string& name);
// The host environment value "MaxHatch": most pattern lines one hatch may
// have over its extents (100 to 10,000,000; 10,000 when unset).
long maxHatchLines();
// How many pattern lines cross the hatch's extents, counting no further than
// just past limit.
long countPatternLines(const AcDbHatch& h, long limit);
void drawPattern(const AcDbHatch& h, const AcArray<AcGePoint2dArray>& polys, const AcGeMatrix3d& toWorld,
                 AcGiWorldDraw* wd);
// Pieces of the line origin + s * dir (s in the returned pairs) inside the
// polygons by the even-odd rule.
std::vector<std::pair<double, double>> insideIntervals(const AcArray<AcGePoint2dArray>& polys,
                                                       const AcGePoint2d& origin, const AcGeVector2d& dir);

Acad::ErrorStatus transformHatch(AcDbHatch& h, const AcGeMatrix3d& m, AcGeVector3d& normal, double& elevation,
                                 std::vector<Loop>& loops, AcGePoint2dArray& seeds,
                                 std::vector<PatternLine>& lines, double& angle, double& scale);

// The loop as region edges running end to end: edges given against the
// loop's direction are turned, gaps that only rounding opened (within
// AcGe::kLoopGapRelTol of its size) are closed. False for a loop left open.
bool regionLoopOf(const Loop& l, AcGeRegionLoop& out);
// Whether the loops' boundary crosses or touches itself: a loop itself, or
// two loops each other.
bool boundaryCrosses(const std::vector<AcGeRegionLoop>& loops);
// The loops of a region lying parallel to the hatch's plane, as edge loops in
// that plane: each face's outer loop, then its holes.
Acad::ErrorStatus loopsFromRegion(const AcDbHatch& h, const AcDbRegion& r, std::vector<Loop>& out);

// A loop from boundary entities, in the hatch's plane.
Acad::ErrorStatus loopFromEntities(const AcDbHatch& h, const AcDbObjectIdArray& ids, Loop& out);

void ensureRegApp(AcDbDatabase* db, const char* name);

}  // namespace hatchkit
