/*
 * Integrates a function adaptively and finds the root of an increasing one. integrate makes a
 * first estimate over the whole interval, derives an error allowance per unit width from it, and
 * hands both to adapt, which halves intervals recursively and calls gk15 on each half. One
 * interval budget is shared by the whole recursion. solveMonotone is independent of this and keeps
 * a shrinking bracket around the root.
 */
#include "host/ge/quadrature.h"

#include <algorithm>
#include <cmath>

namespace {
// QUADPACK qk15 nodes and weights.
constexpr double kXgk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                            0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                            0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                            0.207784955007898467600689403773245, 0.0};
constexpr double kWgk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                            0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                            0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                            0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// Gauss weights for the nodes at odd indices of kXgk (1, 3, 5) and, last, the centre.
constexpr double kWg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                           0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Kronrod estimate and |Kronrod - Gauss| on [a, b].
void gk15(const std::function<double(double)>& f, double a, double b, double& k, double& err) {
  double c = 0.5 * (a + b), h = 0.5 * (b - a);
  double fc = f(c);
  double rk = fc * kWgk[7], rg = fc * kWg[3];
  for (int j = 0; j < 7; ++j) {
    double dx = h * kXgk[j];
    double s = f(c - dx) + f(c + dx);
    rk += kWgk[j] * s;
    // Both rules share these samples, so the error estimate costs no further calls of f: 15 in
    // all.
    if (j % 2 == 1) rg += kWg[j / 2] * s;
  }
  k = rk * h;
  err = std::fabs((rk - rg) * h);
}

double adapt(const std::function<double(double)>& f, double a, double b, double k, double err,
             double tolPerWidth, double absTol, int depth, int& budget) {
  double w = std::fabs(b - a);
  if (err <= std::max(tolPerWidth * w, absTol * w) || depth >= AcGe::kMaxSubdivDepth) return k;
  // No split makes a non-finite estimate finite.
  if (!std::isfinite(k) || !std::isfinite(err) || budget <= 0) return k;
  // Passed by reference, so the left half spends before the right; once it runs out, remaining
  // intervals return their current estimate with no sign of failure.
  budget -= 2;
  double m = 0.5 * (a + b);
  double k1, e1, k2, e2;
  gk15(f, a, m, k1, e1);
  gk15(f, m, b, k2, e2);
  // Converged when the two halves agree with their parent to round-off.
  if (std::fabs(k1 + k2 - k) <= 1e-15 * std::fabs(k) && e1 + e2 <= err * 1e-3) return k1 + k2;
  double left = adapt(f, a, m, k1, e1, tolPerWidth, absTol, depth + 1, budget);
  return left + adapt(f, m, b, k2, e2, tolPerWidth, absTol, depth + 1, budget);
}
}  // namespace

namespace AcGe {

double integrate(const std::function<double(double)>& f, double a, double b, double relTol, double absTol) {
  // Also keeps the width w below from being a zero divisor.
  if (a == b) return 0.0;
  if (a > b) return -integrate(f, b, a, relTol, absTol);
  double k, err;
  gk15(f, a, b, k, err);
  double w = b - a;
  // The first estimate's magnitude sets the error budget (shared per unit width).
  double tolPerWidth = relTol * std::fabs(k) / w;
  int budget = kMaxQuadratureIntervals;
  // absTol is for the whole interval, hence the division: with absTol 8 and w 4, a half of width 2
  // may err by 4.
  return adapt(f, a, b, k, err, tolPerWidth, absTol / w, 0, budget);
}

double solveMonotone(const std::function<double(double)>& g, const std::function<double(double)>& dg,
                     double lo, double hi, double start, double xTol) {
  double t = std::clamp(start, lo, hi);
  for (int i = 0; i < 4 * kMaxNewtonIter; ++i) {
    double v = g(t);
    if (v == 0.0) return t;
    if (v < 0.0) lo = t; else hi = t;
    double d = dg(t);
    // With bracket [0, 10], t = 2, v = -4 and d = 0.25, lo becomes 2 and Newton gives 18, so the
    // midpoint 6 is taken.
    double next = (d > 0.0) ? t - v / d : 0.5 * (lo + hi);
    // A Newton step must stay strictly inside the bracket; else bisect.
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= xTol || hi - lo <= xTol) return next;
    t = next;
  }
  return t;
}

}  // namespace AcGe
