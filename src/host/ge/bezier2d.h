// A planar rational Bezier piece in homogeneous control points, and the
// halving of a Bezier piece in any homogeneous form: the subdivision step of
// the spline solvers.
#pragma once
#include <cstddef>
#include <vector>

// Homogeneous 2D control point: (w x, w y, w).
struct AcGeH2 {
  double x, y, w;
};
inline AcGeH2 midpoint(const AcGeH2& a, const AcGeH2& b) {
  return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.w + b.w)};
}

namespace AcGe {
// de Casteljau at the middle parameter: h's two halves, each of h's degree.
// H is a homogeneous point with a midpoint(H, H) found beside it.
template <typename H>
void halve(const std::vector<H>& h, std::vector<H>& left, std::vector<H>& right) {
  const size_t p = h.size() - 1;
  std::vector<H> tmp = h;
  left.assign(p + 1, {});
  right.assign(p + 1, {});
  left[0] = tmp[0];
  right[p] = tmp[p];
  for (size_t r = 1; r <= p; ++r) {
    for (size_t i = 0; i + r <= p; ++i)
      tmp[i] = midpoint(tmp[i], tmp[i + 1]);
    left[r] = tmp[0];
    right[p - r] = tmp[p - r];
  }
}
}  // namespace AcGe
