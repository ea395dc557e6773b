// Angle normalisation shared by the arc and ellipse evaluators.
#pragma once

namespace AcGe {
// a brought into [0, 2 pi).
double normalizeAngle(double a);
// end brought into (start, start + 2 pi]; equal angles make a full turn, and so
// do angles a whole turn apart give or take rounding.
double normalizeEndAngle(double start, double end);
// Whether the stretch from start to end (end >= start) is a whole turn, give or
// take the rounding of start + 2 pi.
bool isWholeTurn(double start, double end);
}  // namespace AcGe
