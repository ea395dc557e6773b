// Bulge arithmetic of polyline arc segments. A segment from S to E with bulge b
// is the circular arc of included angle 4 atan(b), counter-clockwise for b > 0.
// Along such a segment the polyline parameter f runs from 0 at S to 1 at E in
// proportion to the angle (and so to the length).
#pragma once
#include "host/ge/circarc2d.h"
#include "host/ge/circarc3d.h"

namespace AcGe {

// True when the bulge makes a straight segment.
inline bool isStraightBulge(double bulge) { return std::fabs(bulge) <= kZeroBulge; }

// The arc of a bulge segment in the XY plane (invalid for a straight bulge or
// coincident ends).
AcGeCircArc2d arcFromBulge(const AcGePoint2d& s, const AcGePoint2d& e, double bulge);
// The same arc in the plane z = s.z. A counter-clockwise arc gets normal +Z; a
// clockwise one gets normal -Z, so that startPoint is s and endPoint is e in
// both cases (its angles are then measured about -Z from that normal's
// arbitrary x axis, as for an arc entity with that extrusion).
AcGeCircArc3d arcFromBulge(const AcGePoint3d& s, const AcGePoint3d& e, double bulge);

// Bulge of the piece of a bulge segment between polyline parameters f0 and f1
// (0 <= f0 < f1 <= 1); negative when f1 < f0 (the piece reversed).
double bulgeOfPiece(double bulge, double f0, double f1);
// Point of the bulge segment at parameter f in [0, 1].
AcGePoint2d pointOnBulgeSegment(const AcGePoint2d& s, const AcGePoint2d& e, double bulge, double f);
// Parameter f in [0, 1] of the segment point closest to p.
double paramOnBulgeSegment(const AcGePoint2d& s, const AcGePoint2d& e, double bulge, const AcGePoint2d& p);
// Bulge of an arc: tan(signed included angle / 4).
double bulgeOf(const AcGeCircArc2d& arc);

}  // namespace AcGe
