// Cutting curves at the contour.
#pragma once
#include "trim/engine_context.h"

// Cuts the copy of a curve: the pieces whose middle lies inside the contour
// join the fragment, the copy is erased. A curve the host cannot split is
// replaced by a polyline through its flattened points, queued for later.
void cutCurve(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
