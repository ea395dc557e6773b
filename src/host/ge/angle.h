// Angle normalisation shared by the arc and ellipse evaluators.
#pragma once

namespace AcGe {
// a brought into [0, 2 pi).
double normalizeAngle(double a);
// end brought into (start, start + 2 pi]; equal angles make a full turn.
double normalizeEndAngle(double start, double end);
}  // namespace AcGe
