// Cutting areas at the contour: hatches are rebuilt on the part inside,
// regions are intersected in place, 2D solids come back as solid-filled
// hatches.
#pragma once
#include <memory>

#include "host/db/ents/ents_area.h"
#include "trim/engine_context.h"

// Every hatch is rebuilt, also one wholly inside: its area as a region cut by
// the contour, the region's boundary joined into loops, a new hatch on them
// with the old one's pattern, angle, scale, colour, layer and background.
void cutHatch(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
// A region the contour crosses is reduced to the part inside; one it does not
// cross is taken whole.
void cutRegion(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);
// A 2D solid the contour crosses becomes a "SOLID" hatch over the part
// inside, in the solid's colour and layer; one it does not cross is taken whole.
void cutSolid(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);

// The area intersected in place with the contour region, added to the space,
// exploded and joined into closed loops in the model space; the region itself
// is erased. kNotCut when the host refuses the intersection (the area would
// come back whole, as if it had been cut), kLost when the intersection cannot
// be added to the space; nothing is left in the drawing either way.
enum class AreaLoops { kMade, kNotCut, kLost };
AreaLoops joinedLoopsOfIntersection(TrimContext& ctx, std::unique_ptr<AcDbRegion> area, AcDbRegion& contour,
                                    AcDbObjectIdArray& loops);
