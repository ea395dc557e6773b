// Cutting curves at the contour.
#pragma once
#include <string>

#include "trim/engine_context.h"

class AcDbCurve;

// Crossings of the curve with the contour, in the order the host gives them;
// false when either does not open.
bool crossings(AcDbObjectId curveId, AcDbObjectId contourId, AcGePoint3dArray& points);
// Orders the points along the curve from its start (by their parameter, which
// grows with the distance along it); points at one place keep their order. A
// point the host cannot place on the curve is dropped. When asked, params gets
// the points' parameters in the same order.
void sortAlongCurve(const AcDbCurve* curve, AcGePoint3dArray& points, AcGeDoubleArray* params = nullptr);
// The point in the middle of a piece's parameter range; false when the host
// cannot give it.
bool middleOfPiece(const AcDbCurve* curve, AcGePoint3d& middle);
// The text of a buffer the host handed out, which it releases.
std::wstring takeText(ACHAR* buffer);

// Cuts the copy of a curve: the pieces whose middle lies inside the contour
// join the fragment, the copy is erased. A curve the host cannot split is
// replaced by a polyline through its flattened points, queued for later.
void cutCurve(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
