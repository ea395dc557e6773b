// A planar rational Bezier piece in homogeneous control points, and its
// halving: the subdivision step of the spline solvers.
#pragma once
#include <cstddef>
#include <vector>

// Homogeneous 2D control point: (w x, w y, w).
struct AcGeH2 {
  double x, y, w;
};

namespace AcGe {
// de Casteljau at the middle parameter: h's two halves, each of h's degree.
inline void halve(const std::vector<AcGeH2>& h, std::vector<AcGeH2>& left, std::vector<AcGeH2>& right) {
  const size_t p = h.size() - 1;
  std::vector<AcGeH2> tmp = h;
  left.assign(p + 1, {});
  right.assign(p + 1, {});
  left[0] = tmp[0];
  right[p] = tmp[p];
  for (size_t r = 1; r <= p; ++r) {
    for (size_t i = 0; i + r <= p; ++i)
      tmp[i] = {0.5 * (tmp[i].x + tmp[i + 1].x), 0.5 * (tmp[i].y + tmp[i + 1].y), 0.5 * (tmp[i].w + tmp[i + 1].w)};
    left[r] = tmp[0];
    right[p - r] = tmp[p - r];
  }
}
}  // namespace AcGe
