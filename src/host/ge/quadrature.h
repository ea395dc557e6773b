// Numerical tools shared by the curve evaluators: adaptive Gauss-Kronrod
// integration (arc lengths) and a safeguarded Newton solver (parameter at a
// distance).
#pragma once
#include <functional>

#include "host/ge/tolerance.h"

namespace AcGe {

// Integral of f over [a, b] by adaptive 7/15-point Gauss-Kronrod. Intervals are
// halved until the Kronrod/Gauss difference of each is below its share
// (proportional to its width) of relTol * |integral| (or absTol, whichever is
// larger). The Kronrod value is kept, whose true error is far below that
// estimate for smooth integrands. a > b gives the negated integral.
double integrate(const std::function<double(double)>& f, double a, double b,
                 double relTol = kSolverRelTol, double absTol = 0.0);

// Solves g(t) = 0 on [lo, hi] where g is increasing, g(lo) <= 0 <= g(hi) and
// dg is its derivative. Newton steps that leave the shrinking bracket, or do
// not shrink |g| enough, are replaced by bisection. Stops when the step falls
// below xTol.
double solveMonotone(const std::function<double(double)>& g, const std::function<double(double)>& dg,
                     double lo, double hi, double start, double xTol);

}  // namespace AcGe
