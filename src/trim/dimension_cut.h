// Cutting dimensions: a crossed dimension is taken apart into its graphics.
#pragma once
#include "trim/engine_context.h"

// A dimension that does not meet the contour is taken whole. A crossed one is
// exploded one level; the pieces touching the inside are queued and treated
// later by their own kind, and the copy is erased.
void cutDimension(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
