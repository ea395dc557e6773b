// Turns one curve of the drawing into the ordered point list that follows it.
#pragma once
#include "contour/contour_polygon.h"
#include "host/db/objectid.h"

// Angle steps the callers use: one degree for the contour, five for the
// replacement of a curve the host cannot split.
constexpr double kContourAngleStep = 0.01745329252;
constexpr double kReplacementAngleStep = 0.0872664626;
// Result codes: 0 when the list holds two or more points.
constexpr int kFlattenOk = 0;
constexpr int kFlattenFailed = 4;

// Fills polygon (emptied first) with points in world coordinates from the curve's
// start to its end; hasNonZeroZ tells whether a point leaves the XY plane.
// The global tolerance and PLINECONVERTMODE are changed only for the call.
int flattenCurve(AcDbObjectId curveId, ContourPolygon& polygon, bool& hasNonZeroZ, double angleStep);

// The thinning pass of sampled curves: drops a middle point whose triangle with
// its neighbours has nearly equal base angles; the last two points stay.
void thinSamples(ContourPolygon& points, double angleStep);
