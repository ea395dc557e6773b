// Exact booleans of planar regions and the loop checks they rest on.
//
// Every edge of both operands is split at every point where the two boundaries
// meet (crossings, touches, ends of shared stretches), each piece is classified
// against the other operand by a point in its middle (inside, outside, or on
// the other boundary running the same or the opposite way), the wanted pieces
// are chained into loops at their shared end points, and the loops are nested
// into faces. Pieces keep their kind: arcs stay arcs, splines are cut by knot
// insertion. Candidate edge pairs come from an index over the edges' boxes.
#pragma once
#include "host/ge/region2d.h"

enum class AcGeBoolOp { kUnite, kIntersect, kSubtract };

namespace AcGe {
// out = a (op) b; both in the same plane coordinates, each with outer loops
// counter-clockwise and holes clockwise. An empty result is valid. False only
// when the operands are malformed (a loop not closed); out is then empty.
bool regionBoolean(const AcGeRegion2d& a, const AcGeRegion2d& b, AcGeBoolOp op, AcGeRegion2d& out);
// Whether a closed loop crosses or touches itself anywhere but at the shared
// ends of consecutive edges.
bool loopSelfIntersects(const AcGeRegionLoop& loop);
// Whether any two of the loops meet (cross, touch or share a stretch).
bool loopsMeet(const std::vector<AcGeRegionLoop>& loops);
}  // namespace AcGe
