#include "host/ge/curve_meet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/ge/bezier2d.h"

namespace {

double tolPt() { return AcGeContext::gTol.equalPoint(); }
AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }

using Edge = AcGeRegionEdge;

// ---------------------------------------------------------------- results

// Snaps a point's parameters to the ends of the edges it lies on, so that a
// touch at an end point names that end exactly.
struct Snapper {
  const Edge& a;
  const Edge& b;
  AcGePoint2d as, ae, bs, be;
  Snapper(const Edge& ea, const Edge& eb) : a(ea), b(eb) {
    as = a.startPoint();
    ae = a.endPoint();
    bs = b.startPoint();
    be = b.endPoint();
  }
  void snap(AcGeIntersectPoint& ip) const {
    const double tol = tolPt();
    // An end of a closed edge is both its start and its end: keep the one the
    // parameter is nearer to.
    auto one = [&](const AcGePoint2d& s, const AcGePoint2d& e, double t0, double t1, double& t, bool& hit) {
      bool nearS = ip.point.distanceTo(s) <= tol, nearE = ip.point.distanceTo(e) <= tol;
      if (nearS && nearE) t = (t - t0 <= t1 - t) ? t0 : t1;
      else if (nearS) t = t0;
      else if (nearE) t = t1;
      hit = nearS || nearE;
    };
    bool hitA, hitB;
    one(as, ae, a.startParam(), a.endParam(), ip.paramA, hitA);
    one(bs, be, b.startParam(), b.endParam(), ip.paramB, hitB);
    if (hitA) ip.point = a.evalPoint(ip.paramA);
    else if (hitB) ip.point = b.evalPoint(ip.paramB);
  }
};

// Merges points closer than the tolerance (a merged pair is a tangency unless
// one of them is an end point) and drops those inside a shared stretch.
AcGeCurveMeet finish(std::vector<AcGeIntersectPoint> pts, AcArray<AcGeCurveMeet::Stretch> overlaps, const Edge& a,
                     const Edge& b) {
  const double tol = tolPt();
  Snapper sn(a, b);
  for (AcGeIntersectPoint& p : pts) sn.snap(p);
  std::sort(pts.begin(), pts.end(), [](const auto& x, const auto& y) { return x.paramA < y.paramA; });
  AcGeCurveMeet out;
  out.overlaps = overlaps;
  auto inStretch = [&](const AcGeIntersectPoint& p) {
    for (const auto& s : overlaps) {
      if (p.paramA >= s.from.paramA && p.paramA <= s.to.paramA) return true;
      if (p.point.distanceTo(s.from.point) <= tol || p.point.distanceTo(s.to.point) <= tol) return true;
    }
    return false;
  };
  auto isEnd = [&](const AcGeIntersectPoint& p) {
    return p.paramA == a.startParam() || p.paramA == a.endParam() || p.paramB == b.startParam() ||
           p.paramB == b.endParam();
  };
  for (const AcGeIntersectPoint& p : pts) {
    if (inStretch(p)) continue;
    bool merged = false;
    for (AcGeIntersectPoint& q : out.points) {
      if (q.point.distanceTo(p.point) > tol) continue;
      // Two distinct roots within the tolerance: the curves touch there.
      if (!isEnd(p) && !isEnd(q) && (p.paramA != q.paramA || p.paramB != q.paramB)) q.tangent = true;
      if (isEnd(p) && !isEnd(q)) {
        bool t = q.tangent;
        q = p;
        q.tangent = q.tangent || t;
      }
      q.tangent = q.tangent || p.tangent;
      merged = true;
      break;
    }
    if (!merged) out.points.append(p);
  }
  std::sort(out.points.begin(), out.points.end(), [](const auto& x, const auto& y) { return x.paramA < y.paramA; });
  return out;
}

// ---------------------------------------------------------------- segments

AcGeCurveMeet meetSegment(const Edge& a, const Edge& b) {
  bool lineIsA = a.kind == Edge::kLine;
  const Edge& L = lineIsA ? a : b;
  const Edge& C = lineIsA ? b : a;
  AcGeIntersection r = C.intersectSegment(L.line);
  std::vector<AcGeIntersectPoint> pts;
  AcArray<AcGeCurveMeet::Stretch> ov;
  auto toAB = [&](AcGeIntersectPoint ip) {
    if (!lineIsA) std::swap(ip.paramA, ip.paramB);
    return ip;
  };
  if (r.kind == AcGeIntersectKind::kOverlap && r.points.length() == 2) {
    AcGeCurveMeet::Stretch s;
    s.from = toAB(r.points[0]);
    s.to = toAB(r.points[1]);
    if (s.from.paramA > s.to.paramA) std::swap(s.from, s.to);
    s.sameDirection = s.to.paramB > s.from.paramB;
    s.from.tangent = s.to.tangent = false;
    ov.append(s);
  } else {
    for (const AcGeIntersectPoint& ip : r.points) pts.push_back(toAB(ip));
  }
  return finish(std::move(pts), ov, a, b);
}

// ---------------------------------------------------------------- shared stretches

// Parameters on a where a's ends and b's ends touch the other curve, and the
// stretches of a between two of them that run along b.
struct Touch {
  double ta, tb;
  AcGePoint2d p;
};

std::vector<Touch> endTouches(const Edge& a, const Edge& b) {
  const double tol = tolPt();
  std::vector<Touch> out;
  AcGeBox2d bb = b.box(), ab = a.box();
  bb = bb.inflated(tol);
  ab = ab.inflated(tol);
  for (double ta : {a.startParam(), a.endParam()}) {
    AcGePoint2d p = a.evalPoint(ta);
    if (!bb.contains(p)) continue;
    double tb = b.closestParam(p);
    if (b.evalPoint(tb).distanceTo(p) <= tol) out.push_back({ta, tb, p});
  }
  for (double tb : {b.startParam(), b.endParam()}) {
    AcGePoint2d p = b.evalPoint(tb);
    if (!ab.contains(p)) continue;
    double ta = a.closestParam(p);
    if (a.evalPoint(ta).distanceTo(p) <= tol) out.push_back({ta, tb, p});
  }
  std::sort(out.begin(), out.end(), [](const Touch& x, const Touch& y) { return x.ta < y.ta; });
  return out;
}

void addTouches(const std::vector<Touch>& touches, std::vector<AcGeIntersectPoint>& pts) {
  for (const Touch& t : touches) {
    AcGeIntersectPoint ip;
    ip.point = t.p;
    ip.paramA = t.ta;
    ip.paramB = t.tb;
    pts.push_back(ip);
  }
}

bool runsAlong(const Edge& a, double t0, double t1, const Edge& b) {
  const double tol = tolPt();
  for (double f : {0.125, 0.375, 0.5, 0.625, 0.875}) {
    AcGePoint2d p = a.evalPoint(t0 + (t1 - t0) * f);
    if (b.evalPoint(b.closestParam(p)).distanceTo(p) > tol) return false;
  }
  return true;
}

AcArray<AcGeCurveMeet::Stretch> sharedStretches(const Edge& a, const Edge& b, const std::vector<Touch>& touches) {
  AcArray<AcGeCurveMeet::Stretch> out;
  for (size_t i = 0; i + 1 < touches.size(); ++i) {
    const Touch& u = touches[i];
    const Touch& v = touches[i + 1];
    if (u.p.distanceTo(v.p) <= tolPt() && v.ta - u.ta < 0.5 * (a.endParam() - a.startParam())) continue;
    if (!runsAlong(a, u.ta, v.ta, b)) continue;
    AcGeCurveMeet::Stretch s;
    s.from.point = u.p;
    s.from.paramA = u.ta;
    s.from.paramB = u.tb;
    s.to.point = v.p;
    s.to.paramA = v.ta;
    s.to.paramB = v.tb;
    AcGeVector2d da = a.derivative(0.5 * (u.ta + v.ta));
    AcGePoint2d mid = a.evalPoint(0.5 * (u.ta + v.ta));
    s.sameDirection = da.dotProduct(b.derivative(b.closestParam(mid))) > 0.0;
    if (!out.isEmpty() && out.last().to.paramA == s.from.paramA) out.last().to = s.to;
    else out.append(s);
  }
  return out;
}

// ---------------------------------------------------------------- two arcs

// Parameter of the point at absolute direction angle phi on an arc (its own
// running angle, not yet brought into its range).
double arcParamAt(const AcGeCircArc2d& a, double phi) {
  double ref = std::atan2(a.refVec().y, a.refVec().x);
  return a.isClockWise() ? ref - phi : phi - ref;
}

// The parameter brought into [start, start + 2 pi).
double inSweep(double start, double t) { return start + AcGe::normalizeAngle(t - start); }

}  // namespace

namespace AcGe {

AcGeCurveMeet meetArcs(const AcGeCircArc2d& a, const AcGeCircArc2d& b) {
  const double tol = tolPt();
  Edge ea = Edge::makeArc(a), eb = Edge::makeArc(b);
  std::vector<AcGeIntersectPoint> pts;
  AcArray<AcGeCurveMeet::Stretch> ov;
  AcGeVector2d cc = b.center() - a.center();
  double d = cc.length(), r1 = a.radius(), r2 = b.radius();
  if (!a.isValid() || !b.isValid() || d > r1 + r2 + tol || d < std::fabs(r1 - r2) - tol) return {};

  if (d <= tol && std::fabs(r1 - r2) <= tol) {
    // One circle: the shared stretches come from the two sweeps' overlap.
    std::vector<Touch> touches = endTouches(ea, eb);
    ov = sharedStretches(ea, eb, touches);
    addTouches(touches, pts);
    return finish(std::move(pts), ov, ea, eb);
  }

  AcGeVector2d u = cc / d;
  auto addAt = [&](const AcGePoint2d& p, bool tangent) {
    double phi = std::atan2(p.y - a.center().y, p.x - a.center().x);
    double psi = std::atan2(p.y - b.center().y, p.x - b.center().x);
    double ta = inSweep(a.startAng(), arcParamAt(a, phi));
    double tb = inSweep(b.startAng(), arcParamAt(b, psi));
    // A point just outside a sweep but within the tolerance of its end is that end.
    auto within = [&](const AcGeCircArc2d& c, double& t) {
      if (t <= c.endAng()) return true;
      if (p.distanceTo(c.endPoint()) <= tol) { t = c.endAng(); return true; }
      if (p.distanceTo(c.startPoint()) <= tol) { t = c.startAng(); return true; }
      return false;
    };
    if (!within(a, ta) || !within(b, tb)) return;
    AcGeIntersectPoint ip;
    ip.point = p;
    ip.paramA = ta;
    ip.paramB = tb;
    ip.tangent = tangent;
    pts.push_back(ip);
  };
  double outer = r1 + r2, inner = std::fabs(r1 - r2);
  if (std::fabs(d - outer) <= tol || std::fabs(d - inner) <= tol) {
    // Tangent circles: one touching point on the line of the centres.
    bool external = std::fabs(d - outer) <= std::fabs(d - inner);
    double s = external || r1 >= r2 ? 1.0 : -1.0;
    addAt(a.center() + u * (r1 * s), true);
  } else {
    double x = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    double h = std::sqrt(std::max(0.0, r1 * r1 - x * x));
    AcGePoint2d m = a.center() + u * x;
    addAt(m + u.perpVector() * h, false);
    addAt(m - u.perpVector() * h, false);
  }
  // End points lying on the other arc, which rounding may have put past a sweep.
  addTouches(endTouches(ea, eb), pts);
  return finish(std::move(pts), ov, ea, eb);
}

}  // namespace AcGe

// ---------------------------------------------------------------- general curves

namespace {

// A rational Bezier piece of an edge with the stretch of the edge's parameter it
// spans (linear in the Bezier parameter for splines; close to it for conics,
// whose candidates Newton refines in the true parameter anyway).
struct BPiece {
  std::vector<AcGeH2> h;
  double t0, t1;
};

void conicPieces(const AcGePoint2d& c, const AcGeVector2d& u, const AcGeVector2d& v, double t0, double t1,
                 std::vector<BPiece>& out) {
  // Quarter turns at most: the middle weight cos(half sweep) stays >= 0.7.
  int n = std::max(1, static_cast<int>(std::ceil((t1 - t0) / (M_PI / 2.0) - AcGe::kAngleEps)));
  for (int i = 0; i < n; ++i) {
    double a = t0 + (t1 - t0) * i / n, b = t0 + (t1 - t0) * (i + 1) / n;
    double m = 0.5 * (a + b), hw = std::cos(0.5 * (b - a));
    AcGePoint2d p0 = c + u * std::cos(a) + v * std::sin(a);
    AcGePoint2d p2 = c + u * std::cos(b) + v * std::sin(b);
    AcGePoint2d p1 = c + (u * std::cos(m) + v * std::sin(m)) / hw;
    out.push_back({{{p0.x, p0.y, 1.0}, {p1.x * hw, p1.y * hw, hw}, {p2.x, p2.y, 1.0}}, a, b});
  }
}

std::vector<BPiece> bezierPieces(const Edge& e) {
  std::vector<BPiece> out;
  switch (e.kind) {
    case Edge::kLine:
      out.push_back({{{e.line.startPoint().x, e.line.startPoint().y, 1.0}, {e.line.endPoint().x, e.line.endPoint().y, 1.0}},
                     0.0,
                     1.0});
      break;
    case Edge::kArc: {
      AcGeVector2d r = e.arc.refVec() * e.arc.radius();
      AcGeVector2d s = (e.arc.isClockWise() ? AcGeVector2d(r.y, -r.x) : r.perpVector());
      conicPieces(e.arc.center(), r, s, e.arc.startAng(), e.arc.endAng(), out);
      break;
    }
    case Edge::kEllipse:
      conicPieces(xy(e.ellipse.center()), {e.ellipse.majorAxis().x, e.ellipse.majorAxis().y},
                  {e.ellipse.minorAxis().x, e.ellipse.minorAxis().y}, e.ellipse.startParam(), e.ellipse.endParam(),
                  out);
      break;
    case Edge::kNurbs:
      for (const AcGeNurbCurve3d& b : e.nurbs.bezierPieces()) {
        BPiece p;
        p.t0 = b.startParam();
        p.t1 = b.endParam();
        for (int i = 0; i < b.numControlPoints(); ++i) {
          double w = b.weightAt(i);
          const AcGePoint3d& q = b.controlPoints()[i];
          p.h.push_back({q.x * w, q.y * w, w});
        }
        out.push_back(std::move(p));
      }
      break;
  }
  return out;
}

AcGeBox2d hullBox(const std::vector<AcGeH2>& h) {
  AcGeBox2d b;
  for (const AcGeH2& q : h) b.add(AcGePoint2d(q.x / q.w, q.y / q.w));
  return b;
}

// Largest distance of the control points from the chord of the end points.
double flatness(const std::vector<AcGeH2>& h) {
  AcGePoint2d p0(h.front().x / h.front().w, h.front().y / h.front().w);
  AcGePoint2d p1(h.back().x / h.back().w, h.back().y / h.back().w);
  AcGeVector2d d = p1 - p0;
  double len = d.length();
  double worst = 0.0;
  for (const AcGeH2& q : h) {
    AcGePoint2d p(q.x / q.w, q.y / q.w);
    worst = std::max(worst, len > 0.0 ? std::fabs(d.crossProduct(p - p0)) / len : p.distanceTo(p0));
  }
  return worst;
}

struct GeneralSolver {
  const Edge& a;
  const Edge& b;
  const AcArray<AcGeCurveMeet::Stretch>& overlaps;
  std::vector<AcGeIntersectPoint> roots;
  double flatTol = 0.0;
  int leafBudget = 4096;  // pairs examined at the leaves; tangencies need few dozen

  GeneralSolver(const Edge& ea, const Edge& eb, const AcArray<AcGeCurveMeet::Stretch>& ov)
      : a(ea), b(eb), overlaps(ov) {}

  bool insideStretch(double t0, double t1) const {
    for (const auto& s : overlaps)
      if (t0 >= s.from.paramA && t1 <= s.to.paramA) return true;
    return false;
  }

  // Newton on a(s) - b(t) = 0 from (s, t), kept inside the edges' ranges.
  void newton(double s, double t) {
    const double tol = tolPt();
    double s0 = a.startParam(), s1 = a.endParam(), u0 = b.startParam(), u1 = b.endParam();
    bool singular = false;
    for (int it = 0; it < AcGe::kMaxNewtonIter; ++it) {
      AcGeVector2d f = a.evalPoint(s) - b.evalPoint(t);
      AcGeVector2d da = a.derivative(s), db = b.derivative(t);
      double det = -da.crossProduct(db);
      double scale = da.length() * db.length();
      if (scale == 0.0 || std::fabs(det) <= AcGe::kSingularRel * scale) {
        singular = true;
        break;
      }
      // [da, -db] [ds dt]^T = -f
      double ds = -(f.x * -db.y - f.y * -db.x) / det;
      double dt = -(da.x * f.y - da.y * f.x) / det;
      double ns = std::clamp(s + ds, s0, s1), nt = std::clamp(t + dt, u0, u1);
      bool done = std::fabs(ns - s) <= AcGe::kSolverRelTol * (1.0 + std::fabs(s)) &&
                  std::fabs(nt - t) <= AcGe::kSolverRelTol * (1.0 + std::fabs(t));
      s = ns;
      t = nt;
      if (done) break;
    }
    AcGePoint2d pa = a.evalPoint(s), pb = b.evalPoint(t);
    if (pa.distanceTo(pb) > tol) {
      if (!singular) return;
      // A tangency: Newton stalls; the closest approach decides.
      t = b.closestParam(pa);
      pb = b.evalPoint(t);
      if (pa.distanceTo(pb) > tol) return;
    }
    AcGeIntersectPoint ip;
    ip.point = pa;
    ip.paramA = s;
    ip.paramB = t;
    AcGeVector2d da = a.derivative(s), db = b.derivative(t);
    ip.tangent = std::fabs(da.normal().crossProduct(db.normal())) <= AcGe::kTangentSine;
    roots.push_back(ip);
  }

  // Closest approach of two nearly straight pieces: Newton from their middles.
  void leaf(const BPiece& pa, const BPiece& pb) {
    if (--leafBudget < 0) return;
    newton(0.5 * (pa.t0 + pa.t1), 0.5 * (pb.t0 + pb.t1));
  }

  void pair(const BPiece& pa, const BPiece& pb, int depth) {
    const double tol = tolPt();
    if (insideStretch(pa.t0, pa.t1)) return;
    AcGeBox2d ba = hullBox(pa.h), bb = hullBox(pb.h);
    ba = ba.inflated(tol);
    if (!ba.overlaps(bb)) return;
    bool flatA = flatness(pa.h) <= flatTol, flatB = flatness(pb.h) <= flatTol;
    if ((flatA && flatB) || depth >= AcGe::kMaxSubdivDepth) {
      leaf(pa, pb);
      return;
    }
    // Halve the larger one (or both when alike).
    double sa = std::max(ba.xmax - ba.xmin, ba.ymax - ba.ymin), sb = std::max(bb.xmax - bb.xmin, bb.ymax - bb.ymin);
    auto split = [](const BPiece& p, BPiece& l, BPiece& r) {
      AcGe::halve(p.h, l.h, r.h);
      double m = 0.5 * (p.t0 + p.t1);
      l.t0 = p.t0;
      l.t1 = m;
      r.t0 = m;
      r.t1 = p.t1;
    };
    BPiece al, ar, bl, br;
    if (!flatA && (flatB || sa >= sb)) {
      split(pa, al, ar);
      pair(al, pb, depth + 1);
      pair(ar, pb, depth + 1);
    } else {
      split(pb, bl, br);
      pair(pa, bl, depth + 1);
      pair(pa, br, depth + 1);
    }
  }
};

AcGeCurveMeet meetGeneral(const Edge& a, const Edge& b) {
  std::vector<Touch> touches = endTouches(a, b);
  AcArray<AcGeCurveMeet::Stretch> ov = sharedStretches(a, b, touches);
  GeneralSolver sv(a, b, ov);
  AcGeBox2d ba = a.box(), bb = b.box();
  double size = std::max({ba.xmax - ba.xmin, ba.ymax - ba.ymin, bb.xmax - bb.xmin, bb.ymax - bb.ymin});
  sv.flatTol = std::max(tolPt(), AcGe::kFlatRel * size);
  std::vector<BPiece> pa = bezierPieces(a), pb = bezierPieces(b);
  for (const BPiece& p : pa)
    for (const BPiece& q : pb) sv.pair(p, q, 0);
  std::vector<AcGeIntersectPoint> pts = std::move(sv.roots);
  addTouches(touches, pts);
  return finish(std::move(pts), ov, a, b);
}

}  // namespace

namespace AcGe {

AcGeCurveMeet meetCurves(const AcGeRegionEdge& a, const AcGeRegionEdge& b) {
  AcGeBox2d ba = a.box(), bb = b.box();
  ba = ba.inflated(tolPt());
  if (!ba.overlaps(bb)) return {};
  if (a.kind == Edge::kLine || b.kind == Edge::kLine) return meetSegment(a, b);
  if (a.kind == Edge::kArc && b.kind == Edge::kArc) return meetArcs(a.arc, b.arc);
  return meetGeneral(a, b);
}

}  // namespace AcGe
