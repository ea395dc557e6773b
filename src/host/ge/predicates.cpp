#include "host/ge/predicates.h"

#include <algorithm>

#include <cmath>
#include <vector>

namespace {

// Error-free transformations (Knuth/Dekker); they need round-to-nearest and no
// fused multiply-add, which the build guarantees.
inline void twoSum(double a, double b, double& x, double& y) {
  x = a + b;
  double bv = x - a;
  double av = x - bv;
  y = (a - av) + (b - bv);
}

inline void split(double a, double& hi, double& lo) {
  const double splitter = 134217729.0;  // 2^27 + 1
  double c = splitter * a;
  double abig = c - a;
  hi = c - abig;
  lo = a - hi;
}

inline void twoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double ahi, alo, bhi, blo;
  split(a, ahi, alo);
  split(b, bhi, blo);
  double err1 = x - ahi * bhi;
  double err2 = err1 - alo * bhi;
  double err3 = err2 - ahi * blo;
  y = alo * blo - err3;
}

// Adds h to the non-overlapping expansion e (ascending magnitude), dropping zeros.
void growExpansion(std::vector<double>& e, double h) {
  std::vector<double> out;
  out.reserve(e.size() + 1);
  double q = h;
  for (double ei : e) {
    double x, y;
    twoSum(q, ei, x, y);
    if (y != 0.0) out.push_back(y);
    q = x;
  }
  if (q != 0.0) out.push_back(q);
  e.swap(out);
}

int exactOrient(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
  // (ax-cx)(by-cy) - (ay-cy)(bx-cx) expanded into six exact products.
  const double terms[6][2] = {{a.x, b.y}, {-a.x, c.y}, {-c.x, b.y}, {-a.y, b.x}, {a.y, c.x}, {c.y, b.x}};
  std::vector<double> e;
  for (const auto& t : terms) {
    double x, y;
    twoProduct(t[0], t[1], x, y);
    growExpansion(e, y);
    growExpansion(e, x);
  }
  if (e.empty()) return 0;
  double top = e.back();
  return top > 0.0 ? 1 : (top < 0.0 ? -1 : 0);
}

}  // namespace

namespace AcGe {

double orient2dValue(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
  return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
}

int orient2d(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
  double detl = (a.x - c.x) * (b.y - c.y);
  double detr = (a.y - c.y) * (b.x - c.x);
  double det = detl - detr;
  double bound = kOrientErrBound * (std::fabs(detl) + std::fabs(detr));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return exactOrient(a, b, c);
}

bool onSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  // The box first: most candidates fail it, and the orientation of a point
  // near the segment's line may need exact arithmetic.
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y) && orient2d(a, b, p) == 0;
}

}  // namespace AcGe
