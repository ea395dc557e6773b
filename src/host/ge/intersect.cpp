#include "host/ge/intersect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/ge/bezier2d.h"

#include "host/ge/predicates.h"
#include "host/ge/quadrature.h"

namespace {

double tolPt() { return AcGeContext::gTol.equalPoint(); }

struct Cand {
  AcGeIntersectPoint ip;
  bool exactA = false, exactB = false;
};

// Gathers candidate points, merging those closer than the tolerance. A merged
// point keeps exact end parameters (and the end point's coordinates) when any
// of its sources had them.
class Collector {
 public:
  void add(const AcGePoint2d& p, double pa, double pb, bool exactA, bool exactB, bool tangent = false) {
    for (Cand& e : mC) {
      if (e.ip.point.distanceTo(p) > tolPt()) continue;
      if (exactA && !e.exactA) {
        e.ip.paramA = pa;
        e.ip.point = p;
        e.exactA = true;
      }
      if (exactB && !e.exactB) {
        e.ip.paramB = pb;
        if (!e.exactA) e.ip.point = p;
        e.exactB = true;
      }
      e.ip.tangent = e.ip.tangent || tangent;
      return;
    }
    Cand c;
    c.ip.point = p;
    c.ip.paramA = pa;
    c.ip.paramB = pb;
    c.ip.tangent = tangent;
    c.exactA = exactA;
    c.exactB = exactB;
    mC.push_back(c);
  }
  bool empty() const { return mC.empty(); }
  AcGeIntersection result(bool overlap) {
    std::sort(mC.begin(), mC.end(), [](const Cand& a, const Cand& b) { return a.ip.paramA < b.ip.paramA; });
    AcGeIntersection r;
    if (mC.empty()) return r;
    if (overlap && mC.size() >= 2) {
      r.kind = AcGeIntersectKind::kOverlap;
      r.points.append(mC.front().ip);
      r.points.append(mC.back().ip);
      return r;
    }
    r.kind = AcGeIntersectKind::kPoints;
    for (const Cand& c : mC) r.points.append(c.ip);
    return r;
  }

 private:
  std::vector<Cand> mC;
};

// Parameter of p on the segment, clamped, and exactly 0 or 1 when p is within
// the tolerance of an end point.
double segParam(const AcGeLineSeg2d& s, const AcGePoint2d& p, bool& exact) {
  exact = true;
  if (p.distanceTo(s.startPoint()) <= tolPt()) return 0.0;
  if (p.distanceTo(s.endPoint()) <= tolPt()) return 1.0;
  exact = false;
  return std::clamp(s.paramOf(p), 0.0, 1.0);
}

// The segment's end points that lie on a curve, and the curve's end points that
// lie on the segment. onCurve(p, t) tells whether p lies within the tolerance
// of the curve and gives the parameter of the curve point nearest to it.
template <typename OnCurve>
void endTouches(const AcGeLineSeg2d& seg, double c0, double c1, const AcGePoint2d& cs, const AcGePoint2d& ce,
                OnCurve onCurve, Collector& col) {
  const double tol = tolPt();
  for (int i = 0; i < 2; ++i) {
    AcGePoint2d p = i == 0 ? seg.startPoint() : seg.endPoint();
    double t = c0;
    if (!onCurve(p, t)) continue;
    bool exB = true;
    if (p.distanceTo(cs) <= tol) t = c0;
    else if (p.distanceTo(ce) <= tol) t = c1;
    else exB = false;
    col.add(p, i == 0 ? 0.0 : 1.0, t, true, exB);
  }
  for (int i = 0; i < 2; ++i) {
    AcGePoint2d p = i == 0 ? cs : ce;
    if (seg.distanceTo(p) > tol) continue;
    bool exA;
    double s = segParam(seg, p, exA);
    col.add(p, s, i == 0 ? c0 : c1, exA, true);
  }
}

// Adds the crossing p (at curve parameter t) when it lies on the segment.
void addCrossingAt(const AcGeLineSeg2d& seg, AcGePoint2d p, double t, double c0, double c1, const AcGePoint2d& cs,
                   const AcGePoint2d& ce, bool tangent, Collector& col) {
  const double tol = tolPt();
  double s = seg.paramOf(p);
  double len = seg.length();
  if (s * len < -tol || (s - 1.0) * len > tol) return;
  bool exA;
  s = segParam(seg, p, exA);
  if (exA) p = s == 0.0 ? seg.startPoint() : seg.endPoint();
  bool exB = true;
  if (p.distanceTo(cs) <= tol) t = c0;
  else if (p.distanceTo(ce) <= tol) t = c1;
  else exB = false;
  col.add(p, s, t, exA, exB, tangent);
}

// Adds a crossing at curve parameter t when its point lies on the segment.
template <typename Eval>
void addCrossing(const AcGeLineSeg2d& seg, double t, double c0, double c1, Eval eval, bool tangent,
                 Collector& col) {
  addCrossingAt(seg, eval(t), t, c0, c1, eval(c0), eval(c1), tangent, col);
}

// The segment's box meets the curve's, give or take the tolerance (twice: a
// touching point may lie the tolerance off the segment both along and across).
bool boxesMeet(const AcGeLineSeg2d& seg, const AcGeBox2d& box) {
  return AcGeBox2d::of(seg.startPoint(), seg.endPoint()).inflated(2.0 * tolPt()).overlaps(box);
}

AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }
AcGeVector3d flat(const AcGeVector3d& v) { return {v.x, v.y, 0.0}; }

// Can p lie within tol of the Bezier piece? No when the box of its control
// points (which holds it, the weights being positive), widened by tol, misses
// p at some depth of halving; the answer "maybe" is left to the exact search.
bool mayTouch(const std::vector<AcGeH2>& h, const AcGePoint2d& p, double tol, int depth) {
  AcGeBox2d box;
  for (const AcGeH2& q : h) {
    if (!(q.w > 0.0)) return true;
    box.add(q.x / q.w, q.y / q.w);
  }
  if (!box.inflated(tol).contains(p)) return false;
  if (depth >= AcGe::kMaxSubdivDepth || (box.xmax - box.xmin) + (box.ymax - box.ymin) <= 4.0 * tol) return true;
  std::vector<AcGeH2> left, right;
  AcGe::halve(h, left, right);
  return mayTouch(left, p, tol, depth + 1) || mayTouch(right, p, tol, depth + 1);
}

struct NurbsSegSolver {
  NurbsSegSolver(const AcGeLineSeg2d& s, const AcGeNurbCurve3d& c, Collector& k) : seg(s), curve(c), col(k) {}
  const AcGeLineSeg2d& seg;
  const AcGeNurbCurve3d& curve;  // already flattened to z = 0
  Collector& col;
  AcGePoint2d a0;
  AcGeVector2d u, n;  // unit along and across the segment
  double len = 0.0;
  double c0 = 0.0, c1 = 0.0;
  bool overlap = false;
  static constexpr int kLeafDepth = 12;

  double F(double t) const { return n.dotProduct(xy(curve.evalPoint(t)) - a0); }
  double dF(double t) const { return n.dotProduct(curve.firstDerivative(t).convert2d()); }
  double ddF(double t) const { return n.dotProduct(curve.secondDerivative(t).convert2d()); }
  AcGePoint2d eval(double t) const { return xy(curve.evalPoint(t)); }

  // Root of F in [lo, hi]. The bracket comes from control-point signs; when the
  // evaluated ends disagree with it (values at round-off level), the root is the
  // end nearer zero.
  double root(double lo, double hi) const {
    double flo = F(lo), fhi = F(hi);
    if (flo == 0.0) return lo;
    if (fhi == 0.0) return hi;
    if (flo * fhi > 0.0) return std::fabs(flo) <= std::fabs(fhi) ? lo : hi;
    double sgn = fhi > 0.0 ? 1.0 : -1.0;
    return AcGe::solveMonotone([&](double t) { return sgn * F(t); }, [&](double t) { return sgn * dF(t); },
                               lo, hi, 0.5 * (lo + hi), 1e-15 * (1.0 + std::fabs(hi)));
  }

  struct Root {
    double t;
    bool tangent;
  };
  std::vector<Root> roots;

  void crossing(double t, bool tangent) { roots.push_back({t, tangent}); }

  // Two roots with the curve between them never farther than the tolerance from
  // the line are one touching point (a tangency seen through round-off).
  void finish() {
    std::sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) { return a.t < b.t; });
    std::vector<Root> merged;
    for (const Root& r : roots) {
      if (!merged.empty()) {
        Root& last = merged.back();
        if (r.t == last.t) { last.tangent = last.tangent || r.tangent; continue; }
        const int k = 16;
        double worst = 0.0, tw = last.t;
        for (int j = 1; j < k; ++j) {
          double t = last.t + (r.t - last.t) * j / k;
          double f = std::fabs(F(t));
          if (f > worst) { worst = f; tw = t; }
        }
        if (worst <= tolPt()) {
          if (!(eval(last.t).distanceTo(eval(r.t)) <= tolPt())) last.t = extremum(tw, last.t, r.t);
          last.tangent = true;
          continue;
        }
      }
      merged.push_back(r);
    }
    for (const Root& r : merged) addCrossing(seg, r.t, c0, c1, [&](double x) { return eval(x); }, r.tangent, col);
  }

  // Where F' = 0 near t, kept inside [lo, hi]: the touching point of a tangency.
  double extremum(double t, double lo, double hi) const {
    for (int it = 0; it < AcGe::kMaxNewtonIter; ++it) {
      double d2 = ddF(t);
      if (d2 == 0.0) break;
      double next = std::clamp(t - dF(t) / d2, lo, hi);
      if (std::fabs(next - t) <= 1e-15 * (1.0 + std::fabs(t))) return next;
      t = next;
    }
    return t;
  }

  // Dense look at a small interval: bracketed sign changes, and minima of |F|
  // within the tolerance (tangencies).
  void leaf(double lo, double hi) {
    const int k = 8;
    double ts[k + 1], fs[k + 1];
    for (int j = 0; j <= k; ++j) {
      ts[j] = j == k ? hi : lo + (hi - lo) * j / k;
      fs[j] = F(ts[j]);
    }
    for (int j = 0; j < k; ++j) {
      if (fs[j] == 0.0) crossing(ts[j], false);
      else if (fs[j] * fs[j + 1] < 0.0) crossing(root(ts[j], ts[j + 1]), false);
    }
    if (fs[k] == 0.0) crossing(ts[k], false);
    for (int j = 1; j < k; ++j) {
      if (!(std::fabs(fs[j]) <= std::fabs(fs[j - 1]) && std::fabs(fs[j]) <= std::fabs(fs[j + 1]))) continue;
      if (fs[j - 1] * fs[j] <= 0.0 || fs[j] * fs[j + 1] <= 0.0) continue;
      double t = extremum(ts[j], ts[j - 1], ts[j + 1]);
      if (std::fabs(F(t)) > std::fabs(fs[j])) t = ts[j];
      if (std::fabs(F(t)) <= tolPt()) crossing(t, true);
    }
  }

  void piece(const std::vector<AcGeH2>& h, double lo, double hi, int depth) {
    const double tol = tolPt();
    const int p = static_cast<int>(h.size()) - 1;
    double fmin = 1e300, fmax = -1e300, smin = 1e300, smax = -1e300;
    int changes = 0, lastSign = 0;
    for (const AcGeH2& q : h) {
      AcGePoint2d P(q.x / q.w, q.y / q.w);
      double f = n.dotProduct(P - a0), s = u.dotProduct(P - a0);
      fmin = std::min(fmin, f);
      fmax = std::max(fmax, f);
      smin = std::min(smin, s);
      smax = std::max(smax, s);
      int sg = f > 0.0 ? 1 : (f < 0.0 ? -1 : 0);
      if (sg != 0) {
        if (lastSign != 0 && sg != lastSign) ++changes;
        lastSign = sg;
      }
    }
    // Convex hull outside the tolerance band of the line, or beyond the segment's ends.
    if (fmin > tol || fmax < -tol || smax < -tol || smin > len + tol) return;
    if (fmax - fmin <= 2.0 * tol && fmax <= tol && fmin >= -tol) {
      // The piece lies along the segment's line: a shared stretch.
      overlap = true;
      for (double t : {lo, hi}) addCrossing(seg, t, c0, c1, [&](double x) { return eval(x); }, false, col);
      return;
    }
    double f0 = n.dotProduct(AcGePoint2d(h[0].x / h[0].w, h[0].y / h[0].w) - a0);
    double fp = n.dotProduct(AcGePoint2d(h[p].x / h[p].w, h[p].y / h[p].w) - a0);
    if (changes == 1 && f0 * fp < 0.0) {
      // One sign change of the coefficients: exactly one root (variation diminishing).
      crossing(root(lo, hi), false);
      return;
    }
    if (depth >= kLeafDepth || depth >= AcGe::kMaxSubdivDepth) {
      leaf(lo, hi);
      return;
    }
    std::vector<AcGeH2> left, right;
    AcGe::halve(h, left, right);
    double mid = 0.5 * (lo + hi);
    piece(left, lo, mid, depth + 1);
    piece(right, mid, hi, depth + 1);
  }
};

}  // namespace


// ---------------------------------------------------------------- splines

AcGeNurbsXY::AcGeNurbsXY(const AcGeNurbCurve3d& in) {
  if (!in.isValid()) return;
  AcGePoint3dArray pts;
  for (const AcGePoint3d& p : in.controlPoints()) pts.append(AcGePoint3d(p.x, p.y, 0.0));
  if (!mCurve.set(in.degree(), in.knots(), pts, in.weights(), in.isPeriodic())) return;
  mStart = xy(mCurve.evalPoint(mCurve.startParam()));
  mEnd = xy(mCurve.evalPoint(mCurve.endParam()));
  // The box of the control points holds the curve (positive weights).
  for (const AcGePoint3d& p : pts) mBox.add(p.x, p.y);
  for (const AcGeNurbCurve3d& b : mCurve.bezierPieces()) {
    Piece piece;
    piece.t0 = b.startParam();
    piece.t1 = b.endParam();
    for (int i = 0; i < b.numControlPoints(); ++i) {
      double w = b.weightAt(i);
      const AcGePoint3d& q = b.controlPoints()[i];
      piece.h.insert(piece.h.end(), {q.x * w, q.y * w, w});
      piece.box.add(q.x, q.y);
    }
    piece.box = piece.box.inflated(AcGe::kIndexRelSlack * (std::fabs(piece.box.xmin) + std::fabs(piece.box.xmax) +
                                                           std::fabs(piece.box.ymin) + std::fabs(piece.box.ymax)));
    mPieces.push_back(std::move(piece));
  }
}

struct AcGeNurbsMeet {
  static void homogeneous(const AcGeNurbsXY::Piece& piece, std::vector<AcGeH2>& h) {
    h.clear();
    for (size_t i = 0; i + 2 < piece.h.size(); i += 3) h.push_back({piece.h[i], piece.h[i + 1], piece.h[i + 2]});
  }

  static AcGeIntersection meet(const AcGeLineSeg2d& seg, const AcGeNurbsXY& c) {
    const double tol = tolPt();
    const AcGeNurbCurve3d& curve = c.mCurve;
    Collector col;
    NurbsSegSolver sv(seg, curve, col);
    sv.a0 = seg.startPoint();
    sv.len = seg.length();
    sv.c0 = curve.startParam();
    sv.c1 = curve.endParam();
    // A segment end away from the curve cannot touch it: its foot point need
    // not be searched (the search costs far more than the halving).
    const AcGeBox2d near = c.mBox.inflated(tol);
    std::vector<AcGeH2> h;
    endTouches(
        seg, sv.c0, sv.c1, c.mStart, c.mEnd,
        [&](const AcGePoint2d& p, double& t) {
          if (!near.contains(p)) return false;
          bool may = false;
          for (const AcGeNurbsXY::Piece& piece : c.mPieces) {
            if (!piece.box.inflated(tol).contains(p)) continue;
            homogeneous(piece, h);
            if ((may = mayTouch(h, p, tol, 0))) break;
          }
          if (!may) return false;
          t = curve.paramOf(AcGePoint3d(p, 0.0));
          return p.distanceTo(sv.eval(t)) <= tol;
        },
        col);
    if (sv.len > tol) {
      sv.u = (seg.endPoint() - seg.startPoint()) / sv.len;
      sv.n = sv.u.perpVector();
      for (const AcGeNurbsXY::Piece& piece : c.mPieces) {
        homogeneous(piece, h);
        sv.piece(h, piece.t0, piece.t1, 0);
      }
      sv.finish();
    }
    return col.result(sv.overlap);
  }
};

// ---------------------------------------------------------------- conics

AcGePoint2d AcGeConicXY::evalPoint(double t) const {
  double c = std::cos(t), s = std::sin(t);
  return {mCenter.x + mX.x * c + mY.x * s, mCenter.y + mX.y * c + mY.y * s};
}

AcGeConicXY::AcGeConicXY(const AcGeCircArc2d& arc) {
  if (!arc.isValid()) return;
  AcGeVector2d ref = arc.refVec() * arc.radius();
  AcGeVector2d side = (arc.isClockWise() ? AcGeVector2d(ref.y, -ref.x) : ref.perpVector());
  mEllipse.setAxes(AcGePoint3d(arc.center(), 0.0), AcGeVector3d(ref.x, ref.y, 0.0), AcGeVector3d(side.x, side.y, 0.0),
                   arc.startAng(), arc.endAng());
  mCircle = true;
  mRadius = arc.radius();
  prepare();
}

AcGeConicXY::AcGeConicXY(const AcGeCircArc3d& arc) {
  if (!arc.isValid()) return;
  AcGePoint3d c = arc.center();
  mEllipse.setAxes(AcGePoint3d(c.x, c.y, 0.0), flat(arc.refVec() * arc.radius()), flat(arc.yVec() * arc.radius()),
                   arc.startAng(), arc.endAng());
  // Seen along z, an arc whose normal is z is a circle.
  const AcGeVector3d n = arc.normal();
  mCircle = std::hypot(n.x, n.y) <= AcGeContext::gTol.equalVector();
  mRadius = arc.radius();
  prepare();
}

AcGeConicXY::AcGeConicXY(const AcGeEllipArc3d& arc) {
  AcGePoint3d c = arc.center();
  mEllipse.setAxes(AcGePoint3d(c.x, c.y, 0.0), flat(arc.majorAxis()), flat(arc.minorAxis()), arc.startParam(),
                   arc.endParam());
  prepare();
}

void AcGeConicXY::prepare() {
  mValid = true;
  mCenter = xy(mEllipse.center());
  mX = mEllipse.majorAxis().convert2d();
  mY = mEllipse.minorAxis().convert2d();
  if (mCircle) {
    // The exact frame of a circle: unit axes a quarter turn apart, so that
    // the closed form needs no axis lengths.
    AcGeVector2d x = mX / mX.length();
    AcGeVector2d y = x.perpVector();
    if (y.dotProduct(mY) < 0.0) y = -y;
    mX = x * mRadius;
    mY = y * mRadius;
  }
  mT0 = mEllipse.startParam();
  mT1 = mEllipse.endParam();
  mStart = evalPoint(mT0);
  mEnd = evalPoint(mT1);
  double det = mX.x * mY.y - mY.x * mX.y;
  if (det != 0.0 && std::isfinite(det)) {
    mInv[0] = mY.y / det;
    mInv[1] = -mY.x / det;
    mInv[2] = -mX.y / det;
    mInv[3] = mX.x / det;
    // Smallest singular value of [X Y] from its Gram matrix.
    double a = mX.lengthSqrd(), b = mX.dotProduct(mY), d = mY.lengthSqrd();
    double half = 0.5 * (a + d), disc = std::sqrt(std::max(0.0, 0.25 * (a - d) * (a - d) + b * b));
    mSigmaMin = std::sqrt(std::max(0.0, half - disc));
  }
  mBox = box(mT0, mT1);
}

AcGeBox2d AcGeConicXY::box(double t0, double t1) const {
  AcGeBox2d b;
  b.add(evalPoint(t0));
  b.add(evalPoint(t1));
  // x(t) = cx + Xx cos t + Yx sin t is largest at atan2(Yx, Xx) and smallest
  // half a turn on; the same for y.
  auto inside = [&](double a) { return t0 + AcGe::normalizeAngle(a - t0) <= t1; };
  const double rx = std::hypot(mX.x, mY.x), ry = std::hypot(mX.y, mY.y);
  const double ax = std::atan2(mY.x, mX.x), ay = std::atan2(mY.y, mX.y);
  if (inside(ax)) b.add(mCenter.x + rx, b.ymin);
  if (inside(ax + M_PI)) b.add(mCenter.x - rx, b.ymin);
  if (inside(ay)) b.add(b.xmin, mCenter.y + ry);
  if (inside(ay + M_PI)) b.add(b.xmin, mCenter.y - ry);
  const double slack =
      AcGe::kIndexRelSlack * (std::fabs(mCenter.x) + std::fabs(mCenter.y) + rx + ry);
  return b.inflated(slack);
}

struct AcGeConicMeet {
  // Parameter of the direction v from the centre, in [t0, t0 + 2 pi).
  static double paramOfDir(const AcGeConicXY& c, const AcGeVector2d& v) {
    // Coordinates of v in the (unit, orthogonal) circle frame.
    double a = std::atan2(v.dotProduct(c.mY), v.dotProduct(c.mX));
    return c.mT0 + AcGe::normalizeAngle(a - c.mT0);
  }

  // A circle in XY: the line's crossings from the foot of the centre, no
  // iteration; trigonometry only for the parameters of points found.
  static AcGeIntersection circle(const AcGeLineSeg2d& seg, const AcGeConicXY& c) {
    const double tol = tolPt();
    const double t0 = c.mT0, t1 = c.mT1, r = c.mRadius;
    Collector col;
    // A point within the tolerance of the arc: near an end, or near the circle
    // in a direction the arc covers (its nearest arc point is then radial).
    auto onCurve = [&](const AcGePoint2d& p, double& t) {
      if (p.distanceTo(c.mStart) <= tol || p.distanceTo(c.mEnd) <= tol) return true;
      AcGeVector2d v = p - c.mCenter;
      if (std::fabs(v.length() - r) > tol) return false;
      t = paramOfDir(c, v);
      return t <= t1;
    };
    endTouches(seg, t0, t1, c.mStart, c.mEnd, onCurve, col);
    const double len = seg.length();
    if (len > tol && r > tol) {
      const AcGeVector2d u = (seg.endPoint() - seg.startPoint()) / len;
      const AcGeVector2d n = u.perpVector();
      // Signed distance of the centre from the segment's line.
      const double K = n.dotProduct(c.mCenter - seg.startPoint());
      if (std::fabs(std::fabs(K) - r) <= tol) {
        // The line touches the circle at the point nearest to it.
        AcGePoint2d p = K < 0.0 ? c.mCenter + n * r : c.mCenter - n * r;
        double t = paramOfDir(c, p - c.mCenter);
        if (t <= t1) addCrossingAt(seg, p, t, t0, t1, c.mStart, c.mEnd, true, col);
      } else if (std::fabs(K) < r) {
        const AcGePoint2d foot = c.mCenter - n * K;
        const double h = std::sqrt((r - std::fabs(K)) * (r + std::fabs(K)));
        for (const AcGePoint2d& p : {foot - u * h, foot + u * h}) {
          // Only a point on the segment needs its parameter.
          double s = (p - seg.startPoint()).dotProduct(u);
          if (s < -tol || s > len + tol) continue;
          double t = paramOfDir(c, p - c.mCenter);
          if (t <= t1) addCrossingAt(seg, p, t, t0, t1, c.mStart, c.mEnd, false, col);
        }
      }
    }
    return col.result(false);
  }

  // Any conic: f(t) = K + A cos t + B sin t is the signed distance of the
  // conic point from the segment's line; segment ends are placed on the arc by
  // the iterative foot point, only when they can be near it.
  static AcGeIntersection ellipse(const AcGeLineSeg2d& seg, const AcGeConicXY& c) {
    const double tol = tolPt();
    const double t0 = c.mT0, t1 = c.mT1;
    Collector col;
    auto eval = [&](double t) { return c.evalPoint(t); };
    const AcGeBox2d near = c.mBox.inflated(tol);
    auto onCurve = [&](const AcGePoint2d& p, double& t) {
      if (!near.contains(p)) return false;
      if (c.mSigmaMin > 0.0) {
        // p = centre + [X Y] w: its distance to the ellipse is at least
        // sigmaMin * | |w| - 1 |.
        AcGeVector2d d = p - c.mCenter;
        double wx = c.mInv[0] * d.x + c.mInv[1] * d.y, wy = c.mInv[2] * d.x + c.mInv[3] * d.y;
        if (c.mSigmaMin * std::fabs(std::hypot(wx, wy) - 1.0) > 2.0 * tol) return false;
      }
      t = c.mEllipse.closestParam(AcGePoint3d(p, 0.0));
      return p.distanceTo(eval(t)) <= tol;
    };
    endTouches(seg, t0, t1, c.mStart, c.mEnd, onCurve, col);
    double len = seg.length();
    if (len > tol) {
      AcGeVector2d n = (seg.endPoint() - seg.startPoint()).perpVector() / len;
      double K = n.dotProduct(c.mCenter - seg.startPoint());
      double A = n.dotProduct(c.mX), B = n.dotProduct(c.mY);
      double R = std::hypot(A, B);
      if (R > tol) {
        double phi = std::atan2(B, A);
        auto inRange = [&](double t) { return t0 + AcGe::normalizeAngle(t - t0); };
        if (std::fabs(std::fabs(K) - R) <= tol) {
          // The line touches the conic's extreme point in the normal direction.
          double t = inRange(K < 0.0 ? phi : phi + M_PI);
          if (t <= t1) addCrossing(seg, t, t0, t1, eval, true, col);
        } else if (std::fabs(K) < R) {
          double al = std::acos(std::clamp(-K / R, -1.0, 1.0));
          for (double t : {phi - al, phi + al}) {
            double tt = inRange(t);
            if (tt <= t1) addCrossing(seg, tt, t0, t1, eval, false, col);
          }
        }
      }
    }
    return col.result(false);
  }
};

namespace AcGe {

AcGeIntersection intersect(const AcGeLineSeg2d& A, const AcGeLineSeg2d& B) {
  const double tol = tolPt();
  if (!boxesMeet(A, AcGeBox2d::of(B.startPoint(), B.endPoint()))) return {};
  Collector col;
  // End points of either segment lying on the other.
  for (int i = 0; i < 2; ++i) {
    AcGePoint2d p = i == 0 ? A.startPoint() : A.endPoint();
    if (B.distanceTo(p) <= tol) {
      bool ex;
      double t = segParam(B, p, ex);
      col.add(p, i, t, true, ex);
    }
  }
  for (int i = 0; i < 2; ++i) {
    AcGePoint2d p = i == 0 ? B.startPoint() : B.endPoint();
    if (A.distanceTo(p) <= tol) {
      bool ex;
      double t = segParam(A, p, ex);
      col.add(p, t, i, ex, true);
    }
  }
  double la = A.length(), lb = B.length();
  if (la <= tol || lb <= tol) return col.result(false);
  // Collinear: both ends of the shorter within the tolerance of the longer's line.
  const AcGeLineSeg2d& L = la >= lb ? A : B;
  const AcGeLineSeg2d& S = la >= lb ? B : A;
  auto nearLine = [&](const AcGePoint2d& p) {
    return AcGe::orient2d(L.startPoint(), L.endPoint(), p) == 0 ||
           std::fabs(AcGe::orient2dValue(L.startPoint(), L.endPoint(), p)) / L.length() <= tol;
  };
  if (nearLine(S.startPoint()) && nearLine(S.endPoint())) return col.result(true);
  if (!col.empty()) return col.result(false);

  AcGePoint2d a0 = A.startPoint(), a1 = A.endPoint(), b0 = B.startPoint(), b1 = B.endPoint();
  int oa0 = AcGe::orient2d(b0, b1, a0), oa1 = AcGe::orient2d(b0, b1, a1);
  int ob0 = AcGe::orient2d(a0, a1, b0), ob1 = AcGe::orient2d(a0, a1, b1);
  if (oa0 * oa1 < 0 && ob0 * ob1 < 0) {
    double va0 = AcGe::orient2dValue(b0, b1, a0), va1 = AcGe::orient2dValue(b0, b1, a1);
    double vb0 = AcGe::orient2dValue(a0, a1, b0), vb1 = AcGe::orient2dValue(a0, a1, b1);
    double t = std::clamp(va0 / (va0 - va1), 0.0, 1.0);
    double s = std::clamp(vb0 / (vb0 - vb1), 0.0, 1.0);
    col.add(A.evalPoint(t), t, s, false, false);
  }
  return col.result(false);
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeConicXY& arc) {
  if (!arc.isValid() || !boxesMeet(seg, arc.box())) return {};
  return arc.isCircle() ? AcGeConicMeet::circle(seg, arc) : AcGeConicMeet::ellipse(seg, arc);
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc2d& arc) {
  return intersect(seg, AcGeConicXY(arc));
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeCircArc3d& arc) {
  return intersect(seg, AcGeConicXY(arc));
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeEllipArc3d& arc) {
  return intersect(seg, AcGeConicXY(arc));
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeNurbsXY& c) {
  if (!c.isValid() || !boxesMeet(seg, c.box())) return {};
  return AcGeNurbsMeet::meet(seg, c);
}

AcGeIntersection intersect(const AcGeLineSeg2d& seg, const AcGeNurbCurve3d& curve) {
  if (!curve.isValid()) return {};
  return intersect(seg, AcGeNurbsXY(curve));
}

}  // namespace AcGe
