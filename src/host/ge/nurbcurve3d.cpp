#include "host/ge/nurbcurve3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/ge/bezier2d.h"
#include "host/ge/quadrature.h"

namespace {

// Homogeneous control point: (w x, w y, w z, w).
struct HPoint {
  double x, y, z, w;
};
HPoint midpoint(const HPoint& a, const HPoint& b) {
  return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z), 0.5 * (a.w + b.w)};
}

// Values and derivatives up to order nd of the p + 1 basis functions that are
// non-zero on knot span k (knots[k] <= t < knots[k+1]); ders[r][j] is the r-th
// derivative of N_{k-p+j}. The standard triangular scheme (Cox-de Boor with
// derivative recurrences). The tables come zeroed: ndu (p + 1 rows), a (2
// rows) and ders (nd + 1 rows) of p + 1 entries, left and right of p + 1.
template <class Ders, class Ndu, class A, class Row>
void basisDersIn(const double* U, int p, int k, double t, int nd, Ders& ders, Ndu& ndu, A& a, Row& left, Row& right) {
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
  int n = std::min(nd, p);
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int kk = 1; kk <= n; ++kk) {
      double d = 0.0;
      int rk = r - kk, pk = p - kk;
      if (r >= kk) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      int j1 = rk >= -1 ? 1 : -rk;
      int j2 = (r - 1 <= pk) ? kk - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][kk] = -a[s1][kk - 1] / ndu[pk + 1][r];
        d += a[s2][kk] * ndu[r][pk];
      }
      ders[kk][r] = d;
      std::swap(s1, s2);
    }
  }
  double f = p;
  for (int kk = 1; kk <= n; ++kk) {
    for (int j = 0; j <= p; ++j) ders[kk][j] *= f;
    f *= (p - kk);
  }
}

// The same on vectors, for any degree; rows of ders beyond nd may be left
// from an earlier call.
void basisDers(const std::vector<double>& U, int p, int k, double t, int nd,
               std::vector<std::vector<double>>& ders) {
  const size_t n1 = static_cast<size_t>(p) + 1;
  std::vector<std::vector<double>> ndu(n1, std::vector<double>(n1, 0.0)), a(2, std::vector<double>(n1, 0.0));
  std::vector<double> left(n1, 0.0), right(n1, 0.0);
  if (ders.size() < static_cast<size_t>(nd) + 1) ders.resize(static_cast<size_t>(nd) + 1);
  for (int r = 0; r <= nd; ++r) ders[static_cast<size_t>(r)].assign(n1, 0.0);
  basisDersIn(U.data(), p, k, t, nd, ders, ndu, a, left, right);
}

// Evaluation is the inner loop of every spline query: for the degrees drawings
// use, the basis is worked out on the stack (allocating, or reaching storage
// kept per thread, cost more than the sums).
constexpr int kStackDegree = 15;
struct StackBasis {
  static constexpr int kN = kStackDegree + 1;
  double ders[3][kN], ndu[kN][kN], a[2][kN], left[kN], right[kN];
  // nd <= 2, p <= kStackDegree.
  void compute(const double* U, int p, int k, double t, int nd) {
    const int n1 = p + 1;
    for (int j = 0; j < n1; ++j) std::fill_n(ndu[j], n1, 0.0);
    for (int r = 0; r <= nd; ++r) std::fill_n(ders[r], n1, 0.0);
    std::fill_n(a[0], n1, 0.0);
    std::fill_n(a[1], n1, 0.0);
    std::fill_n(left, n1, 0.0);
    std::fill_n(right, n1, 0.0);
    basisDersIn(U, p, k, t, nd, ders, ndu, a, left, right);
  }
};

// Span index for t on a knot vector with nCtrl control points (t clamped to the domain).
int spanOf(const std::vector<double>& U, int p, int nCtrl, double t) {
  if (t >= U[nCtrl]) {
    int k = nCtrl - 1;
    while (k > p && U[k] == U[k + 1]) --k;
    return k;
  }
  if (t <= U[p]) {
    int k = p;
    while (k < nCtrl - 1 && U[k] == U[k + 1]) ++k;
    return k;
  }
  int k = static_cast<int>(std::upper_bound(U.begin(), U.end(), t) - U.begin()) - 1;
  return std::clamp(k, p, nCtrl - 1);
}

// Dense solve with partial pivoting; a is n x n, b is n x 3. False when singular.
bool solveDense(std::vector<std::vector<double>>& a, std::vector<AcGeVector3d>& b) {
  int n = static_cast<int>(a.size());
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (std::fabs(a[piv][c]) < 1e-14) return false;
    std::swap(a[piv], a[c]);
    std::swap(b[piv], b[c]);
    for (int r = c + 1; r < n; ++r) {
      double f = a[r][c] / a[c][c];
      if (f == 0.0) continue;
      for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= b[c] * f;
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    AcGeVector3d s = b[r];
    for (int k = r + 1; k < n; ++k) s -= b[k] * a[r][k];
    b[r] = s / a[r][r];
  }
  return true;
}

}  // namespace

bool AcGeNurbCurve3d::set(int degree, const AcGeDoubleArray& knots, const AcGePoint3dArray& ctrlPts,
                          const AcGeDoubleArray& weights, bool isPeriodic) {
  *this = AcGeNurbCurve3d();
  int n = ctrlPts.length();
  if (degree < 1 || n < degree + 1 || knots.length() != n + degree + 1) return false;
  if (!weights.isEmpty() && weights.length() != n) return false;
  for (int i = 1; i < knots.length(); ++i)
    if (!(knots[i] >= knots[i - 1])) return false;
  for (double w : weights)
    if (!(w > 0.0)) return false;
  if (!(knots[n] > knots[degree])) return false;
  mDegree = degree;
  mKnots = knots;
  mCtrl = ctrlPts;
  mWeights = weights;
  mPeriodic = isPeriodic;
  return true;
}

double AcGeNurbCurve3d::wrap(double t) const {
  if (!mPeriodic) return t;
  double a = startParam(), b = endParam(), w = b - a;
  if (t >= a && t <= b) return t;
  double r = std::fmod(t - a, w);
  if (r < 0.0) r += w;
  return a + r;
}

int AcGeNurbCurve3d::findSpan(double t) const {
  return spanOf(mKnots.vec(), mDegree, mCtrl.length(), t);
}

void AcGeNurbCurve3d::evaluate(double tIn, AcGePoint3d& p, AcGeVector3d* d1, AcGeVector3d* d2) const {
  if (!isValid()) {
    p = AcGePoint3d::kOrigin;
    if (d1) *d1 = AcGeVector3d();
    if (d2) *d2 = AcGeVector3d();
    return;
  }
  double t = std::clamp(wrap(tIn), startParam(), endParam());
  int k = findSpan(t);
  int nd = d2 ? 2 : (d1 ? 1 : 0);
  // Derivatives of the homogeneous curve: A (weighted point) and w.
  AcGeVector3d A[3];
  double W[3] = {0.0, 0.0, 0.0};
  auto sum = [&](const auto& N) {
    for (int r = 0; r <= nd; ++r)
      for (int j = 0; j <= mDegree; ++j) {
        int i = k - mDegree + j;
        double wi = weightAt(i);
        A[r] += mCtrl[i].asVector() * (N[r][j] * wi);
        W[r] += N[r][j] * wi;
      }
  };
  if (mDegree <= kStackDegree) {
    StackBasis b;
    b.compute(mKnots.vec().data(), mDegree, k, t, nd);
    sum(b.ders);
  } else {
    std::vector<std::vector<double>> N;
    basisDers(mKnots.vec(), mDegree, k, t, nd, N);
    sum(N);
  }
  AcGeVector3d C0 = A[0] / W[0];
  p = AcGePoint3d::kOrigin + C0;
  if (nd >= 1) {
    AcGeVector3d C1 = (A[1] - C0 * W[1]) / W[0];
    if (d1) *d1 = C1;
    if (nd >= 2) *d2 = (A[2] - C1 * (2.0 * W[1]) - C0 * W[2]) / W[0];
  }
}

AcGePoint3d AcGeNurbCurve3d::evalPoint(double t) const {
  AcGePoint3d p;
  evaluate(t, p, nullptr, nullptr);
  return p;
}

AcGeVector3d AcGeNurbCurve3d::firstDerivative(double t) const {
  AcGePoint3d p;
  AcGeVector3d d1;
  evaluate(t, p, &d1, nullptr);
  return d1;
}

AcGeVector3d AcGeNurbCurve3d::secondDerivative(double t) const {
  AcGePoint3d p;
  AcGeVector3d d1, d2;
  evaluate(t, p, &d1, &d2);
  return d2;
}

AcGeDoubleArray AcGeNurbCurve3d::spanBreaks() const {
  AcGeDoubleArray out;
  if (!isValid()) return out;
  for (int i = mDegree; i <= mCtrl.length(); ++i)
    if (out.isEmpty() || mKnots[i] > out.last()) out.append(mKnots[i]);
  return out;
}

double AcGeNurbCurve3d::length(double t0, double t1) const {
  if (!isValid() || t0 == t1) return 0.0;
  if (t1 < t0) return -length(t1, t0);
  t0 = std::max(t0, startParam());
  t1 = std::min(t1, endParam());
  auto speed = [this](double t) { return firstDerivative(t).length(); };
  // Span by span: the integrand is smooth (polynomial or rational) inside a span
  // and only as smooth as the knot multiplicity allows across one.
  double total = 0.0, a = t0;
  for (double b : spanBreaks()) {
    if (b <= a) continue;
    double e = std::min(b, t1);
    total += AcGe::integrate(speed, a, e);
    a = e;
    if (a >= t1) break;
  }
  return total;
}

double AcGeNurbCurve3d::paramAtLength(double fromParam, double s) const {
  if (!isValid()) return fromParam;
  double a = std::clamp(fromParam, startParam(), endParam()), b = endParam();
  if (s <= 0.0) return a;
  double total = length(a, b);
  if (s >= total) return b;
  auto g = [&](double t) { return length(a, t) - s; };
  auto dg = [&](double t) { return firstDerivative(t).length(); };
  return AcGe::solveMonotone(g, dg, a, b, a + (b - a) * s / total, 1e-15 * (1.0 + std::fabs(b)));
}

namespace {

// A Bezier stretch of a curve in homogeneous control points, over [a, b].
struct HBezier {
  std::vector<HPoint> h;
  double a, b;
  int depth;
};

// Distance from p to the box of the control points: no point of the stretch
// is nearer (positive weights keep a rational Bezier inside its hull).
double boxDistance(const std::vector<HPoint>& h, const AcGePoint3d& p) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const HPoint& q : h) {
    const double c[3] = {q.x / q.w, q.y / q.w, q.z / q.w};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], c[i]);
      hi[i] = std::max(hi[i], c[i]);
    }
  }
  const double pc[3] = {p.x, p.y, p.z};
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    double d = std::max({0.0, lo[i] - pc[i], pc[i] - hi[i]});
    sum += d * d;
  }
  return std::sqrt(sum);
}


// The point of the blossom of span k (knots[k] < knots[k+1]) at x[0..p-1]
// (de Boor's scheme with one argument per level), in homogeneous coordinates.
HPoint blossom(const AcGeNurbCurve3d& c, int k, const double* x, std::vector<HPoint>& d) {
  const int p = c.degree();
  const AcGeDoubleArray& U = c.knots();
  d.resize(static_cast<size_t>(p) + 1);
  for (int i = 0; i <= p; ++i) {
    const double w = c.weightAt(k - p + i);
    const AcGePoint3d& q = c.controlPoints()[k - p + i];
    d[i] = {q.x * w, q.y * w, q.z * w, w};
  }
  for (int r = 1; r <= p; ++r)
    for (int i = p; i >= r; --i) {
      const int g = k - p + i;
      const double al = (x[r - 1] - U[g]) / (U[g + p + 1 - r] - U[g]);
      d[i] = {(1 - al) * d[i - 1].x + al * d[i].x, (1 - al) * d[i - 1].y + al * d[i].y,
              (1 - al) * d[i - 1].z + al * d[i].z, (1 - al) * d[i - 1].w + al * d[i].w};
    }
  return d[p];
}

// The runs of sample indices (8 (degree + 1) per span, 0 the start) that the
// nearest-point search must work out for p: a sample is left out only when
// the curve over its neighbourhood (the samples either side, between which
// Newton from it stays), widened by a block of degree + 1 samples each side
// for a sample whose parameter rounds across a block's end, is farther from p
// than a sample already measured. Bounds come
// from the control boxes of each span and then of its eight blocks (the
// span's Bezier form halved three times), each lowered by AcGe::kHullRoundRel
// of the size of what it was worked out from.
template <typename SampleAt>
std::vector<std::pair<int, int>> nearSamples(const AcGeNurbCurve3d& c, const AcGeDoubleArray& br,
                                             const AcGePoint3d& p, SampleAt sampleAt) {
  const int deg = c.degree(), g = deg + 1, spans = br.length() - 1, blocks = 8 * spans;
  const AcGeDoubleArray& U = c.knots();
  const AcGePoint3dArray& P = c.controlPoints();
  const double pSize = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  // Per span: its knot index, its control box's distance from p, the margin,
  // and where its blocks' own bounds are kept once worked out (the blocks of
  // the spans never refined keep the span's bound: nothing per block is kept
  // for them, so that a long curve costs one pass over its spans).
  struct Span {
    int k = 0, refined = -1;
    double low = 0.0, margin = 0.0;
  };
  std::vector<Span> span(static_cast<size_t>(spans));
  std::vector<std::array<double, 8>> blockLow;
  for (int k = deg, s = 0; k < c.numControlPoints() && s < spans; ++k) {
    if (!(U[k] < U[k + 1])) continue;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double wMin = HUGE_VAL, wMax = 0.0, size = pSize;
    for (int i = k - deg; i <= k; ++i) {
      const double v[3] = {P[i].x, P[i].y, P[i].z};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
        size = std::max(size, std::fabs(v[a]));
      }
      wMin = std::min(wMin, c.weightAt(i));
      wMax = std::max(wMax, c.weightAt(i));
    }
    const double pc[3] = {p.x, p.y, p.z};
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double d = std::max({0.0, lo[a] - pc[a], pc[a] - hi[a]});
      sum += d * d;
    }
    span[s].k = k;
    span[s].margin = AcGe::kHullRoundRel * (1.0 + size) * (wMax / wMin);
    span[s].low = std::sqrt(sum) - span[s].margin;
    ++s;
  }
  // Per block: a lower bound, its span's until its own is worked out.
  auto low = [&](int b) {
    const Span& sp = span[static_cast<size_t>(b / 8)];
    return sp.refined < 0 ? sp.low : blockLow[static_cast<size_t>(sp.refined)][static_cast<size_t>(b % 8)];
  };
  std::vector<HPoint> work;
  auto refine = [&](int s, double bound) {
    Span& sp = span[static_cast<size_t>(s)];
    if (sp.refined >= 0) return;
    sp.refined = static_cast<int>(blockLow.size());
    blockLow.emplace_back();
    blockLow.back().fill(sp.low);
    std::array<double, 8>& own = blockLow.back();
    const int k = sp.k;
    std::vector<double> x(static_cast<size_t>(deg));
    std::vector<HPoint> bez(static_cast<size_t>(g));
    for (int m = 0; m <= deg; ++m) {
      for (int r = 0; r < deg; ++r) x[r] = r < deg - m ? br[s] : br[s + 1];
      bez[m] = blossom(c, k, x.data(), work);
    }
    // Halving to the eight blocks, leaving out halves already too far.
    struct Part {
      std::vector<HPoint> h;
      int first, count;
    };
    std::vector<Part> stack;
    stack.push_back({std::move(bez), 0, 8});
    while (!stack.empty()) {
      Part part = std::move(stack.back());
      stack.pop_back();
      const double d = boxDistance(part.h, p) - sp.margin;
      for (int b = part.first; b < part.first + part.count; ++b) own[b] = std::max(own[b], d);
      if (d > bound || part.count == 1) continue;
      Part left{{}, part.first, part.count / 2}, right{{}, part.first + part.count / 2, part.count / 2};
      AcGe::halve(part.h, left.h, right.h);
      stack.push_back(std::move(right));
      stack.push_back(std::move(left));
    }
  };
  auto samplesOf = [&](int b, int& first, int& last) {
    first = b == 0 ? 0 : 1 + b * g;
    last = (b + 1) * g;
  };
  // A bound the answer cannot exceed: the nearest sample of the block that
  // looks nearest, in the span whose box is nearest.
  const int s0 = static_cast<int>(
      std::min_element(span.begin(), span.end(), [](const Span& a, const Span& b) { return a.low < b.low; }) -
      span.begin());
  refine(s0, HUGE_VAL);
  const std::array<double, 8>& own0 = blockLow[static_cast<size_t>(span[static_cast<size_t>(s0)].refined)];
  const int b0 = 8 * s0 + static_cast<int>(std::min_element(own0.begin(), own0.end()) - own0.begin());
  int first, last;
  samplesOf(b0, first, last);
  double bound = HUGE_VAL;
  for (int j = first; j <= last; ++j) bound = std::min(bound, p.distanceTo(c.evalPoint(sampleAt(j))));
  for (int s = 0; s < spans; ++s)
    if (span[static_cast<size_t>(s)].low <= bound) refine(s, bound);
  // Sample j's neighbourhood, widened by a block each side, runs over blocks
  // blk(j - 1) - 1 .. blk(j + 1) + 1 (blk(j) = (j - 1) / g, blk(0) = 0): it
  // meets block b for j from the last sample of block b - 2 to the first of
  // block b + 2.
  const int n = blocks * g;  // the last sample
  std::vector<std::pair<int, int>> runs;
  for (int b = 0; b < blocks; ++b) {
    if (span[static_cast<size_t>(b / 8)].refined < 0) {
      b += 7;  // a span left whole lies beyond the bound
      continue;
    }
    if (low(b) > bound) continue;
    const int f = std::max((b - 1) * g, 0), l = std::min(1 + (b + 2) * g, n);
    if (!runs.empty() && f <= runs.back().second + 1) runs.back().second = std::max(runs.back().second, l);
    else runs.emplace_back(f, l);
  }
  return runs;
}

}  // namespace

double AcGeNurbCurve3d::footFrom(const AcGePoint3d& p, double t, double lo, double hi) const {
  for (int it = 0; it < AcGe::kMaxNewtonIter; ++it) {
    AcGePoint3d c;
    AcGeVector3d d1, d2;
    evaluate(t, c, &d1, &d2);
    AcGeVector3d r = c - p;
    double f = d1.dotProduct(r), df = d2.dotProduct(r) + d1.lengthSqrd();
    if (!(df > 0.0)) break;
    double next = std::clamp(t - f / df, lo, hi);
    if (std::fabs(next - t) <= 1e-15 * (1.0 + std::fabs(t))) return next;
    t = next;
  }
  return t;
}

double AcGeNurbCurve3d::paramOf(const AcGePoint3d& p) const {
  if (!isValid()) return 0.0;
  auto foot = [&](double t, double lo, double hi) { return footFrom(p, t, lo, hi); };
  double best = startParam(), bestD = p.distanceTo(startPoint());
  auto consider = [&](double t) {
    double d = p.distanceTo(evalPoint(t));
    if (d < bestD) {
      bestD = d;
      best = t;
    }
  };
  // A first answer from samples (8 (degree + 1) per span): Newton from every
  // sampled local minimum. Only the samples near p are worked out: a sample
  // whose neighbourhood lies in control boxes farther from p than a sample
  // already measured gives neither the nearest sample nor, by Newton inside
  // that neighbourhood, a nearer point. So the answer is the one every sample
  // would give, at a cost that follows the stretches of curve near p.
  AcGeDoubleArray br = spanBreaks();
  const int perSpan = 8 * (mDegree + 1);
  const int n = 1 + (br.length() - 1) * perSpan;
  auto sampleAt = [&](int j) {
    if (j == 0) return startParam();
    const int s = (j - 1) / perSpan, i = (j - 1) % perSpan + 1;
    const double h = (br[s + 1] - br[s]) / perSpan;
    return i == perSpan ? br[s + 1] : br[s] + h * i;
  };
  std::vector<double> ts, ds;
  for (const auto& [a, b] : nearSamples(*this, br, p, sampleAt)) {
    // Samples a..b, with their neighbours for the test of a local minimum.
    const int lo = std::max(a - 1, 0), hi = std::min(b + 1, n - 1);
    ts.clear();
    ds.clear();
    for (int j = lo; j <= hi; ++j) {
      ts.push_back(sampleAt(j));
      ds.push_back(p.distanceTo(evalPoint(ts.back())));
    }
    for (int j = a; j <= b; ++j) {
      const int q = j - lo;
      if (ds[q] < bestD) {  // as consider(ts[q]) would find
        bestD = ds[q];
        best = ts[q];
      }
      if ((j > 0 && ds[q] > ds[q - 1]) || (j + 1 < n && ds[q] > ds[q + 1])) continue;
      consider(foot(ts[q], ts[j > 0 ? q - 1 : q], ts[j + 1 < n ? q + 1 : q]));
    }
  }
  // A point found on the curve to rounding needs no further search.
  if (bestD <= 1e-14 * (1.0 + p.asVector().length())) return best;
  // Samples can miss the nearest stretch where the curve turns sharply or runs
  // close by itself: every Bezier stretch whose control box comes nearer than
  // the answer so far is halved down to small pieces, each refined by Newton.
  const int kDepth = 10;
  std::vector<HBezier> stack;
  for (const AcGeNurbCurve3d& b : bezierPieces()) {
    HBezier z{{}, b.startParam(), b.endParam(), 0};
    for (int i = 0; i < b.numControlPoints(); ++i) {
      double w = b.weightAt(i);
      const AcGePoint3d& q = b.controlPoints()[i];
      z.h.push_back({q.x * w, q.y * w, q.z * w, w});
    }
    stack.push_back(std::move(z));
  }
  while (!stack.empty()) {
    HBezier z = std::move(stack.back());
    stack.pop_back();
    if (boxDistance(z.h, p) >= bestD) continue;
    if (z.depth >= kDepth) {
      consider(foot(0.5 * (z.a + z.b), z.a, z.b));
      continue;
    }
    double mid = 0.5 * (z.a + z.b);
    HBezier left{{}, z.a, mid, z.depth + 1}, right{{}, mid, z.b, z.depth + 1};
    AcGe::halve(z.h, left.h, right.h);
    stack.push_back(std::move(right));
    stack.push_back(std::move(left));
  }
  return best;
}

int AcGeNurbCurve3d::insertKnot(double t, int times) {
  if (!isValid() || t < startParam() || t > endParam()) return 0;
  const int p = mDegree;
  auto mult = [&]() {
    int s = 0;
    for (double u : mKnots) s += (u == t);
    return s;
  };
  bool rational = isRational();
  for (int pass = 0; pass < times && mult() < p; ++pass) {
    const std::vector<double>& U = mKnots.vec();
    int n = mCtrl.length();
    int k = spanOf(U, p, n, t);
    std::vector<HPoint> P(n), Q(n + 1);
    for (int i = 0; i < n; ++i) {
      double w = weightAt(i);
      P[i] = {mCtrl[i].x * w, mCtrl[i].y * w, mCtrl[i].z * w, w};
    }
    for (int i = 0; i <= k - p; ++i) Q[i] = P[i];
    for (int i = k - p + 1; i <= k; ++i) {
      double den = U[i + p] - U[i];
      double al = den > 0.0 ? (t - U[i]) / den : 0.0;
      Q[i] = {al * P[i].x + (1 - al) * P[i - 1].x, al * P[i].y + (1 - al) * P[i - 1].y,
              al * P[i].z + (1 - al) * P[i - 1].z, al * P[i].w + (1 - al) * P[i - 1].w};
    }
    for (int i = k + 1; i <= n; ++i) Q[i] = P[i - 1];
    // The new knot goes after every existing knot equal to or below it in span k.
    int pos = static_cast<int>(std::upper_bound(U.begin(), U.end(), t) - U.begin());
    mKnots.insertAt(pos, t);
    mCtrl.setLogicalLength(n + 1);
    if (rational) mWeights.setLogicalLength(n + 1);
    for (int i = 0; i <= n; ++i) {
      mCtrl[i] = AcGePoint3d(Q[i].x / Q[i].w, Q[i].y / Q[i].w, Q[i].z / Q[i].w);
      if (rational) mWeights[i] = Q[i].w;
    }
  }
  return mult();
}

namespace {
// Sub-curve from control points [c0, c1] of a refined curve with the given knot slice.
AcGeNurbCurve3d piece(const AcGeNurbCurve3d& c, int c0, int c1, const AcGeDoubleArray& knots) {
  AcGePoint3dArray pts;
  AcGeDoubleArray w;
  for (int i = c0; i <= c1; ++i) {
    pts.append(c.controlPoints()[i]);
    if (c.isRational()) w.append(c.weights()[i]);
  }
  AcGeNurbCurve3d out;
  out.set(c.degree(), knots, pts, w, false);
  return out;
}
}  // namespace

bool AcGeNurbCurve3d::hardSplit(double t, AcGeNurbCurve3d& before, AcGeNurbCurve3d& after) const {
  if (!isValid() || !(t > startParam() && t < endParam())) return false;
  const int p = mDegree;
  AcGeNurbCurve3d r(*this);
  r.mPeriodic = false;
  r.insertKnot(t, p);
  const AcGeDoubleArray& U = r.mKnots;
  int first = -1, last = -1;
  for (int i = 0; i < U.length(); ++i)
    if (U[i] == t) { if (first < 0) first = i; last = i; }
  AcGeDoubleArray kb, ka;
  for (int i = 0; i < first; ++i) kb.append(U[i]);
  for (int i = 0; i <= p; ++i) { kb.append(t); ka.append(t); }
  for (int i = last + 1; i < U.length(); ++i) ka.append(U[i]);
  before = piece(r, 0, first - 1, kb);
  after = piece(r, last - p, r.mCtrl.length() - 1, ka);
  return before.isValid() && after.isValid();
}

AcArray<AcGeNurbCurve3d> AcGeNurbCurve3d::splitAt(const AcGeDoubleArray& params) const {
  AcArray<AcGeNurbCurve3d> out;
  if (!isValid()) return out;
  std::vector<double> ts(params.begin(), params.end());
  std::sort(ts.begin(), ts.end());
  AcGeNurbCurve3d rest(*this);
  for (double t : ts) {
    AcGeNurbCurve3d a, b;
    if (!rest.hardSplit(t, a, b)) continue;
    out.append(a);
    rest = b;
  }
  out.append(rest);
  return out;
}

AcArray<AcGeNurbCurve3d> AcGeNurbCurve3d::bezierPieces() const {
  AcArray<AcGeNurbCurve3d> out;
  if (!isValid()) return out;
  const int p = mDegree;
  AcGeNurbCurve3d r(*this);
  AcGeDoubleArray br = spanBreaks();
  for (double b : br) r.insertKnot(b, p);
  const AcGeDoubleArray& U = r.mKnots;
  for (int s = 0; s + 1 < br.length(); ++s) {
    // Span k: the last knot equal to br[s]; its p + 1 control points are the Bezier's.
    int k = -1;
    for (int i = p; i < r.mCtrl.length(); ++i)
      if (U[i] == br[s]) k = i;
    AcGeDoubleArray kn;
    for (int i = 0; i <= p; ++i) kn.append(br[s]);
    for (int i = 0; i <= p; ++i) kn.append(br[s + 1]);
    out.append(piece(r, k - p, k, kn));
  }
  return out;
}

bool AcGeNurbCurve3d::setFitData(const AcGePoint3dArray& fitIn, const AcGeVector3d& startTangent,
                                 const AcGeVector3d& endTangent) {
  *this = AcGeNurbCurve3d();
  AcGePoint3dArray fit;
  for (const AcGePoint3d& q : fitIn)
    if (fit.isEmpty() || !q.isEqualTo(fit.last())) fit.append(q);
  int m = fit.length();
  if (m < 2) return false;
  bool d0 = !startTangent.isZeroLength(), d1 = !endTangent.isZeroLength();
  int N = m + (d0 ? 1 : 0) + (d1 ? 1 : 0);
  int p = std::min(3, N - 1);
  // Chord-length parameters: the curve runs at roughly unit speed, so the end
  // derivatives are the unit tangents.
  std::vector<double> u(m, 0.0);
  for (int i = 1; i < m; ++i) u[i] = u[i - 1] + fit[i].distanceTo(fit[i - 1]);
  // Knots by averaging over the parameters, each end parameter repeated once
  // more per end derivative, which keeps every basis function's support holding
  // one condition (the system stays non-singular).
  std::vector<double> ext;
  for (int i = 0; i < (d0 ? 2 : 1); ++i) ext.push_back(u[0]);
  for (int i = 1; i + 1 < m; ++i) ext.push_back(u[i]);
  for (int i = 0; i < (d1 ? 2 : 1); ++i) ext.push_back(u[m - 1]);
  std::vector<double> U;
  for (int i = 0; i <= p; ++i) U.push_back(u[0]);
  for (int j = 1; j <= N - 1 - p; ++j) {
    double s = 0.0;
    for (int i = j; i < j + p; ++i) s += ext[i];
    U.push_back(s / p);
  }
  for (int i = 0; i <= p; ++i) U.push_back(u[m - 1]);

  std::vector<std::vector<double>> A;
  std::vector<AcGeVector3d> B;
  auto addRow = [&](double t, int order, const AcGeVector3d& rhs) {
    std::vector<double> row(N, 0.0);
    int k = spanOf(U, p, N, t);
    std::vector<std::vector<double>> ders;
    basisDers(U, p, k, t, order, ders);
    for (int j = 0; j <= p; ++j) row[k - p + j] = ders[order][j];
    A.push_back(row);
    B.push_back(rhs);
  };
  for (int i = 0; i < m; ++i) {
    addRow(u[i], 0, fit[i].asVector());
    if (i == 0 && d0) addRow(u[0], 1, startTangent.normal());
    if (i == m - 1 && d1) addRow(u[m - 1], 1, endTangent.normal());
  }
  if (!solveDense(A, B)) return false;
  AcGePoint3dArray ctrl;
  for (const AcGeVector3d& v : B) ctrl.append(AcGePoint3d::kOrigin + v);
  AcGeDoubleArray knots(U);
  return set(p, knots, ctrl);
}
