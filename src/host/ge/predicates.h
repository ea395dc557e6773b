// Exact orientation predicate: the sign of the 2x2 determinant that says on
// which side of the line a->b the point c lies. A floating filter answers most
// calls; near-degenerate ones are decided exactly with expansion arithmetic,
// so a vertex lying on a line is seen on it by every caller, consistently.
#pragma once
#include "host/ge/vector2d.h"

namespace AcGe {
// +1 when a, b, c turn counter-clockwise (c left of a->b), -1 clockwise, 0 collinear.
int orient2d(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c);
// The determinant itself (rounded), positive for counter-clockwise: twice the
// signed triangle area. Its sign may be wrong near zero; use orient2d for decisions.
double orient2dValue(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c);
// Does p lie on the closed segment ab (exactly)?
bool onSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b);
}  // namespace AcGe
