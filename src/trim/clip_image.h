// Clipping raster images and wipeouts at the contour.
#pragma once
#include "trim/engine_context.h"

// Clips the copy of a raster image (or wipeout) to the part of its visible
// outline inside the contour. Each separate part gets a copy of its own; an
// image with nothing inside, or one that cannot be opened or clipped, is
// erased.
void clipImage(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
