// Chains curve pieces that meet end to end into polylines.
#pragma once
#include <cstdint>

#include "host/db/database.h"

// Rewrites pieces: first the pieces that were closed curves (kept, in input
// order), then the new polylines in the order they were built. Pieces chained
// into a polyline are erased. Ends closer than tolerance meet; a chain grows at
// its end only. colorIndex 0 and null texts leave the builders' defaults.
void joinCurvePieces(AcDbObjectIdArray& pieces, double tolerance, uint16_t colorIndex, const ACHAR* layer,
                     const ACHAR* linetype, const ACHAR* spaceName);
