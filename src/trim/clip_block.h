// Clipping block references and raster images at the contour.
#pragma once
#include "trim/engine_context.h"

// Gives the copy of a block reference (multiple inserts and tables among
// them) a spatial filter whose boundary is the contour in the block's own
// coordinates, replacing any clip it had, and takes it into the fragment. A
// copy that cannot be opened, or not for writing, is erased.
void clipBlockReference(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
