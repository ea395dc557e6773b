// Cutting multilines at the contour.
#pragma once
#include "trim/engine_context.h"

// Cuts the copy of a multiline along a guide polyline through its vertices:
// every stretch of the guide inside the contour becomes a new multiline with
// the copy's style, scale, justification, colour, layer and linetype, lying
// where that stretch of the copy lay. The guide and the copy are erased; a
// guide that cannot be split is reported and the copy erased with it.
void cutMline(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
