#include "host/ge/region2d.h"

#include <cmath>
#include <memory>

#include "host/ge/quadrature.h"

namespace {

double tolPt() { return AcGeContext::gTol.equalPoint(); }
AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }
AcGeVector2d xy(const AcGeVector3d& v) { return {v.x, v.y}; }
AcGeVector3d v3(const AcGeVector2d& v) { return {v.x, v.y, 0.0}; }
AcGePoint3d p3(const AcGePoint2d& p) { return {p.x, p.y, 0.0}; }

AcGePoint2d mapPoint(const AcGeMatrix3d& m, const AcGePoint2d& p) {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 3), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 3)};
}
AcGeVector2d mapVector(const AcGeMatrix3d& m, const AcGeVector2d& v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y, m(1, 0) * v.x + m(1, 1) * v.y};
}

// The two radius vectors of an arc: the point at angle a is c + cos a u + sin a v.
void arcAxes(const AcGeCircArc2d& a, AcGeVector2d& u, AcGeVector2d& v) {
  AcGeVector2d r = a.refVec();
  u = r * a.radius();
  v = (a.isClockWise() ? AcGeVector2d(r.y, -r.x) : r.perpVector()) * a.radius();
}

// Extremes of c + u cos t + v sin t over [t0, t1] added to a box: the ends and
// the parameters where x or y is stationary.
void addConicBox(const AcGePoint2d& c, const AcGeVector2d& u, const AcGeVector2d& v, double t0, double t1,
                 AcGeBox2d& b) {
  auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
  b.add(at(t0));
  b.add(at(t1));
  for (double base : {std::atan2(v.x, u.x), std::atan2(v.y, u.y)}) {
    for (int k = 0; k < 2; ++k) {
      double t = t0 + AcGe::normalizeAngle(base + k * M_PI - t0);
      if (t <= t1) b.add(at(t));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- edges

AcGeRegionEdge AcGeRegionEdge::makeLine(const AcGePoint2d& a, const AcGePoint2d& b) {
  AcGeRegionEdge e;
  e.kind = kLine;
  e.line.set(a, b);
  return e;
}

AcGeRegionEdge AcGeRegionEdge::makeArc(const AcGeCircArc2d& a) {
  AcGeRegionEdge e;
  e.kind = kArc;
  e.arc = a;
  return e;
}

AcGeRegionEdge AcGeRegionEdge::makeEllipse(const AcGeEllipArc3d& in) {
  double t0;
  AcGeVector3d major3, minor3;
  AcGe::principalAxes(AcGeVector3d(in.majorAxis().x, in.majorAxis().y, 0.0),
                      AcGeVector3d(in.minorAxis().x, in.minorAxis().y, 0.0), t0, major3, minor3);
  AcGeVector2d major = xy(major3), minor = xy(minor3);
  double s = in.startParam() - t0, t = in.endParam() - t0;
  bool full = in.isClosed();
  AcGePoint2d c = xy(in.center());
  AcGeRegionEdge e;
  // A circle seen as an ellipse goes back to being an arc (a scale and its inverse
  // give the arc back).
  if (std::fabs(major.length() - minor.length()) <= AcGe::kSolverRelTol * major.length()) {
    e.kind = kArc;
    e.arc.set(c, major.length(), s, full ? s + 2.0 * M_PI : t, major, major.crossProduct(minor) < 0.0);
    return e;
  }
  e.kind = kEllipse;
  e.ellipse.setAxes(p3(c), v3(major), v3(minor), s, full ? s + 2.0 * M_PI : t);
  return e;
}

AcGeRegionEdge AcGeRegionEdge::makeNurbs(const AcGeNurbCurve3d& c) {
  AcGeRegionEdge e;
  e.kind = kNurbs;
  AcGePoint3dArray pts;
  for (const AcGePoint3d& p : c.controlPoints()) pts.append(AcGePoint3d(p.x, p.y, 0.0));
  // Evaluation on the domain does not depend on the periodic flag; dropping it
  // makes the curve an ordinary open one from its start to its end.
  e.nurbs.set(c.degree(), c.knots(), pts, c.weights(), false);
  return e;
}

double AcGeRegionEdge::startParam() const {
  switch (kind) {
    case kLine: return 0.0;
    case kArc: return arc.startAng();
    case kEllipse: return ellipse.startParam();
    case kNurbs: return nurbs.startParam();
  }
  return 0.0;
}

double AcGeRegionEdge::endParam() const {
  switch (kind) {
    case kLine: return 1.0;
    case kArc: return arc.endAng();
    case kEllipse: return ellipse.endParam();
    case kNurbs: return nurbs.endParam();
  }
  return 1.0;
}

AcGePoint2d AcGeRegionEdge::evalPoint(double t) const {
  switch (kind) {
    case kLine: return line.evalPoint(t);
    case kArc: return arc.evalPoint(t);
    case kEllipse: return xy(ellipse.evalPoint(t));
    case kNurbs: return xy(nurbs.evalPoint(t));
  }
  return {};
}

AcGeVector2d AcGeRegionEdge::derivative(double t) const {
  switch (kind) {
    case kLine: return line.endPoint() - line.startPoint();
    case kArc: {
      AcGeVector2d u, v;
      arcAxes(arc, u, v);
      return u * -std::sin(t) + v * std::cos(t);
    }
    case kEllipse: return xy(ellipse.derivative(t));
    case kNurbs: return xy(nurbs.firstDerivative(t));
  }
  return {};
}

AcGeVector2d AcGeRegionEdge::secondDerivative(double t) const {
  switch (kind) {
    case kLine: return {};
    case kArc: {
      AcGeVector2d u, v;
      arcAxes(arc, u, v);
      return u * -std::cos(t) - v * std::sin(t);
    }
    case kEllipse: return xy(ellipse.secondDerivative(t));
    case kNurbs: return xy(nurbs.secondDerivative(t));
  }
  return {};
}

double AcGeRegionEdge::closestParam(const AcGePoint2d& p) const {
  switch (kind) {
    case kLine: return std::clamp(line.paramOf(p), 0.0, 1.0);
    case kArc: {
      double t = arc.paramOf(p);
      if (t <= arc.endAng()) return t;
      // Outside the sweep: the nearer end.
      return p.distanceTo(arc.startPoint()) <= p.distanceTo(arc.endPoint()) ? arc.startAng() : arc.endAng();
    }
    case kEllipse: return ellipse.closestParam(p3(p));
    case kNurbs: return std::clamp(nurbs.paramOf(p3(p)), nurbs.startParam(), nurbs.endParam());
  }
  return 0.0;
}

double AcGeRegionEdge::length() const {
  switch (kind) {
    case kLine: return line.length();
    case kArc: return arc.length();
    case kEllipse: return ellipse.length();
    case kNurbs: return nurbs.length();
  }
  return 0.0;
}

AcGeBox2d AcGeRegionEdge::box() const {
  AcGeBox2d b;
  switch (kind) {
    case kLine:
      b.add(line.startPoint());
      b.add(line.endPoint());
      break;
    case kArc: {
      AcGeVector2d u, v;
      arcAxes(arc, u, v);
      addConicBox(arc.center(), u, v, arc.startAng(), arc.endAng(), b);
      break;
    }
    case kEllipse:
      addConicBox(xy(ellipse.center()), xy(ellipse.majorAxis()), xy(ellipse.minorAxis()), ellipse.startParam(),
                  ellipse.endParam(), b);
      break;
    case kNurbs:
      for (const AcGePoint3d& p : nurbs.controlPoints()) b.add(xy(p));
      break;
  }
  return b;
}

AcGeRegionEdge AcGeRegionEdge::reversed() const {
  AcGeRegionEdge e;
  e.kind = kind;
  switch (kind) {
    case kLine: e.line.set(line.endPoint(), line.startPoint()); break;
    case kArc:
      // Angle a of the reversed arc names the point at -a of this one.
      e.arc.set(arc.center(), arc.radius(), -arc.endAng(), -arc.startAng(), arc.refVec(), !arc.isClockWise());
      break;
    case kEllipse:
      e.ellipse.setAxes(ellipse.center(), ellipse.majorAxis(), -ellipse.minorAxis(), -ellipse.endParam(),
                        -ellipse.startParam());
      break;
    case kNurbs: {
      const AcGeDoubleArray& k = nurbs.knots();
      double s = nurbs.startParam() + nurbs.endParam();
      AcGeDoubleArray kn;
      for (int i = k.length() - 1; i >= 0; --i) kn.append(s - k[i]);
      AcGePoint3dArray pts = nurbs.controlPoints();
      pts.reverse();
      AcGeDoubleArray w = nurbs.weights();
      w.reverse();
      e.nurbs.set(nurbs.degree(), kn, pts, w, false);
      break;
    }
  }
  return e;
}

AcGeRegionEdge AcGeRegionEdge::piece(double t0, double t1) const {
  AcGeRegionEdge e;
  e.kind = kind;
  switch (kind) {
    case kLine: e.line.set(line.evalPoint(t0), line.evalPoint(t1)); break;
    case kArc:
      e.arc.set(arc.center(), arc.radius(), t0, t1, arc.refVec(), arc.isClockWise());
      break;
    case kEllipse: e.ellipse.setAxes(ellipse.center(), ellipse.majorAxis(), ellipse.minorAxis(), t0, t1); break;
    case kNurbs: {
      AcGeNurbCurve3d cur = nurbs, a, b;
      if (t0 > cur.startParam() && cur.hardSplit(t0, a, b)) cur = b;
      if (t1 < cur.endParam() && cur.hardSplit(t1, a, b)) cur = a;
      e.nurbs = cur;
      break;
    }
  }
  return e;
}

double AcGeRegionEdge::areaTerm(const AcGePoint2d& o) const {
  switch (kind) {
    case kLine: {
      AcGeVector2d a = line.startPoint() - o, b = line.endPoint() - o;
      return 0.5 * (a.x * b.y - b.x * a.y);
    }
    case kArc:
    case kEllipse: {
      // P = c + w(t): x dy - y dx = c x w' + w x w', and w x w' is the constant u x v.
      AcGePoint2d c;
      AcGeVector2d u, v;
      double t0, t1;
      if (kind == kArc) {
        c = arc.center();
        arcAxes(arc, u, v);
        t0 = arc.startAng();
        t1 = arc.endAng();
      } else {
        c = xy(ellipse.center());
        u = xy(ellipse.majorAxis());
        v = xy(ellipse.minorAxis());
        t0 = ellipse.startParam();
        t1 = ellipse.endParam();
      }
      AcGeVector2d w0 = u * std::cos(t0) + v * std::sin(t0), w1 = u * std::cos(t1) + v * std::sin(t1);
      AcGeVector2d cv = c - o;
      return 0.5 * (cv.crossProduct(w1 - w0) + u.crossProduct(v) * (t1 - t0));
    }
    case kNurbs: {
      // The integrand carries the rounding of the coordinates themselves
      // (of their magnitude, times the curve's size): integrating beyond that
      // would only chase noise.
      AcGeBox2d b = box();
      double size = std::max(b.xmax - b.xmin, b.ymax - b.ymin);
      double mag = std::max({std::fabs(b.xmin), std::fabs(b.xmax), std::fabs(b.ymin), std::fabs(b.ymax)});
      double noise = AcGe::kRoundoffRel * (mag + size) * size;
      auto f = [&](double t) {
        AcGePoint3d p;
        AcGeVector3d d;
        nurbs.evaluate(t, p, &d, nullptr);
        return 0.5 * ((p.x - o.x) * d.y - (p.y - o.y) * d.x);
      };
      double sum = 0.0;
      AcGeDoubleArray br = nurbs.spanBreaks();
      for (int i = 0; i + 1 < br.length(); ++i)
        sum += AcGe::integrate(f, br[i], br[i + 1], AcGe::kSolverRelTol, noise);
      return sum;
    }
  }
  return 0.0;
}

AcGeRegionEdge AcGeRegionEdge::transformedBy(const AcGeMatrix3d& m) const {
  switch (kind) {
    case kLine: return makeLine(mapPoint(m, line.startPoint()), mapPoint(m, line.endPoint()));
    case kArc: {
      AcGeVector2d u, v;
      arcAxes(arc, u, v);
      AcGeEllipArc3d e;
      e.setAxes(p3(mapPoint(m, arc.center())), v3(mapVector(m, u)), v3(mapVector(m, v)), arc.startAng(),
                arc.endAng());
      return makeEllipse(e);
    }
    case kEllipse: {
      AcGeEllipArc3d e;
      e.setAxes(p3(mapPoint(m, xy(ellipse.center()))), v3(mapVector(m, xy(ellipse.majorAxis()))),
                v3(mapVector(m, xy(ellipse.minorAxis()))), ellipse.startParam(), ellipse.endParam());
      return makeEllipse(e);
    }
    case kNurbs: {
      AcGePoint3dArray pts;
      for (const AcGePoint3d& p : nurbs.controlPoints()) pts.append(p3(mapPoint(m, xy(p))));
      AcGeRegionEdge e;
      e.kind = kNurbs;
      e.nurbs.set(nurbs.degree(), nurbs.knots(), pts, nurbs.weights(), false);
      return e;
    }
  }
  return *this;
}

bool AcGeRegionEdge::isSameAs(const AcGeRegionEdge& o, double tol) const {
  if (kind != o.kind) return false;
  for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    AcGePoint2d a = evalPoint(startParam() + (endParam() - startParam()) * f);
    AcGePoint2d b = o.evalPoint(o.startParam() + (o.endParam() - o.startParam()) * f);
    if (kind != kLine && kind != kArc && f != 0.0 && f != 1.0) {
      // Spline and ellipse parameters need not run alike: compare by distance.
      b = o.evalPoint(o.closestParam(a));
    }
    if (a.distanceTo(b) > tol) return false;
  }
  return true;
}

namespace {
// Whether the first (or last) degree + 1 knots are equal: the curve starts (ends)
// at its first (last) control point.
bool clampedEnds(const AcGeNurbCurve3d& c) {
  const AcGeDoubleArray& k = c.knots();
  const int p = c.degree(), m = k.length();
  for (int i = 1; i <= p; ++i)
    if (k[i] != k[0] || k[m - 1 - i] != k[m - 1]) return false;
  return true;
}
}  // namespace

bool AcGeRegionEdge::joinWith(const AcGeRegionEdge& next) {
  const double tol = tolPt();
  if (next.kind != kind || endPoint().distanceTo(next.startPoint()) > tol) return false;
  switch (kind) {
    case kLine: {
      AcGeVector2d d = line.endPoint() - line.startPoint(), e = next.line.endPoint() - next.line.startPoint();
      // Same direction, and the joint within the tolerance of the joined segment.
      if (d.dotProduct(e) <= 0.0) return false;
      AcGeLineSeg2d j(line.startPoint(), next.line.endPoint());
      if (j.distanceTo(line.endPoint()) > tol) return false;
      line = j;
      return true;
    }
    case kArc: {
      if (arc.isClockWise() != next.arc.isClockWise() || arc.center().distanceTo(next.arc.center()) > tol ||
          std::fabs(arc.radius() - next.arc.radius()) > tol)
        return false;
      double sweep = arc.includedAngle() + next.arc.includedAngle();
      if (sweep > 2.0 * M_PI + AcGe::kAngleEps) return false;
      arc.set(arc.center(), arc.radius(), arc.startAng(), arc.startAng() + std::min(sweep, 2.0 * M_PI), arc.refVec(),
              arc.isClockWise());
      return true;
    }
    case kEllipse: {
      if (xy(ellipse.center()).distanceTo(xy(next.ellipse.center())) > tol ||
          (ellipse.majorAxis() - next.ellipse.majorAxis()).length() > tol ||
          (ellipse.minorAxis() - next.ellipse.minorAxis()).length() > tol)
        return false;
      double sweep = (ellipse.endParam() - ellipse.startParam()) + (next.ellipse.endParam() - next.ellipse.startParam());
      if (sweep > 2.0 * M_PI + AcGe::kAngleEps) return false;
      ellipse.setAxes(ellipse.center(), ellipse.majorAxis(), ellipse.minorAxis(), ellipse.startParam(),
                      ellipse.startParam() + std::min(sweep, 2.0 * M_PI));
      return true;
    }
    case kNurbs: {
      const AcGeNurbCurve3d& a = nurbs;
      const AcGeNurbCurve3d& b = next.nurbs;
      if (a.degree() != b.degree() || !clampedEnds(a) || !clampedEnds(b)) return false;
      const int p = a.degree();
      // b's parameters move on to follow a's; its weights scale so that the
      // joint's two weights agree (a rational curve does not change when all its
      // weights are scaled alike).
      double shift = a.endParam() - b.startParam();
      double ws = a.weightAt(a.numControlPoints() - 1) / b.weightAt(0);
      bool rational = a.isRational() || b.isRational();
      AcGeDoubleArray knots, weights;
      AcGePoint3dArray pts = a.controlPoints();
      for (int i = 0; i < a.numKnots() - 1; ++i) knots.append(a.knots()[i]);
      for (int i = p + 1; i < b.numKnots(); ++i) knots.append(b.knots()[i] + shift);
      if (rational)
        for (int i = 0; i < a.numControlPoints(); ++i) weights.append(a.weightAt(i));
      for (int i = 1; i < b.numControlPoints(); ++i) {
        pts.append(b.controlPoints()[i]);
        if (rational) weights.append(b.weightAt(i) * ws);
      }
      AcGeNurbCurve3d j;
      if (!j.set(p, knots, pts, weights, false)) return false;
      nurbs = j;
      return true;
    }
  }
  return false;
}

AcGeIntersection AcGeRegionEdge::intersectSegment(const AcGeLineSeg2d& s) const {
  switch (kind) {
    case kLine: return AcGe::intersect(s, line);
    case kArc: return AcGe::intersect(s, arc);
    case kEllipse: return AcGe::intersect(s, ellipse);
    case kNurbs: return AcGe::intersect(s, nurbs);
  }
  return {};
}

// ---------------------------------------------------------------- loops

double AcGeRegionLoop::signedArea() const {
  if (edges.empty()) return 0.0;
  AcGePoint2d o = edges.front().startPoint();
  double a = 0.0;
  for (const AcGeRegionEdge& e : edges) a += e.areaTerm(o);
  return a;
}

AcGeBox2d AcGeRegionLoop::box() const {
  AcGeBox2d b;
  for (const AcGeRegionEdge& e : edges) b.add(e.box());
  return b;
}

void AcGeRegionLoop::reverse() {
  std::vector<AcGeRegionEdge> r;
  r.reserve(edges.size());
  for (auto it = edges.rbegin(); it != edges.rend(); ++it) r.push_back(it->reversed());
  edges = std::move(r);
}

AcGePoint2dArray AcGeRegionLoop::vertices() const {
  AcGePoint2dArray v;
  for (const AcGeRegionEdge& e : edges) v.append(e.startPoint());
  return v;
}

bool AcGeRegionLoop::isClosed(double tol) const {
  if (edges.empty()) return false;
  for (size_t i = 0; i < edges.size(); ++i) {
    const AcGeRegionEdge& next = edges[(i + 1) % edges.size()];
    if (edges[i].endPoint().distanceTo(next.startPoint()) > tol) return false;
  }
  return true;
}

double AcGeRegionFace::area() const {
  double a = std::fabs(outer.signedArea());
  for (const AcGeRegionLoop& h : holes) a -= std::fabs(h.signedArea());
  return a;
}

// ---------------------------------------------------------------- point in loop

namespace AcGe {

AcGeRegionSide classifyAmong(const AcGePoint2d& p, const AcGeBox2d& extent,
                             const std::function<void(const AcGeBox2d&, const AcGeEdgeVisitor&)>& candidates) {
  const double tol = tolPt();
  AcGeBox2d near = extent;
  near = near.inflated(tol);
  if (!near.contains(p)) return AcGeRegionSide::kOutside;
  AcGeBox2d around;
  around.add(p);
  around = around.inflated(tol);
  bool on = false;
  candidates(around, [&](const AcGeRegionEdge& e) {
    if (!on && e.evalPoint(e.closestParam(p)).distanceTo(p) <= tol) on = true;
  });
  if (on) return AcGeRegionSide::kOnBoundary;
  // Parity of the crossings of a ray leaving the extent. A ray that passes near
  // a vertex, touches an edge or runs along one proves nothing: the next
  // direction is tried. The axis direction with the shortest way out goes first.
  double reach = 2.0 * (extent.xmax - extent.xmin + extent.ymax - extent.ymin) + 1.0;
  const double clearance = AcGe::kRayVertexClearance * (reach + std::fabs(p.x) + std::fabs(p.y));
  double gaps[4] = {extent.xmax - p.x, extent.ymax - p.y, p.x - extent.xmin, p.y - extent.ymin};
  int order[4] = {0, 1, 2, 3};
  std::sort(order, order + 4, [&](int i, int j) { return gaps[i] < gaps[j]; });
  for (int attempt = 0; attempt < AcGe::kMaxRayAttempts; ++attempt) {
    double ang = attempt < 4 ? order[attempt] * M_PI / 2.0 : 0.3 + attempt * 1.1;
    double len = attempt < 4 ? gaps[order[attempt]] + 1.0 + tol : reach;
    AcGePoint2d far(p.x + len * std::cos(ang), p.y + len * std::sin(ang));
    if (attempt < 4) {
      // Exactly along the axis: the ray's box stays one line thin.
      if (order[attempt] % 2 == 0) far.y = p.y;
      else far.x = p.x;
    }
    AcGeLineSeg2d ray(p, far);
    AcGeBox2d rb;
    rb.add(p);
    rb.add(far);
    int count = 0;
    bool clean = true;
    // Every vertex near the ray is looked at, not only those where a crossing
    // was found: an arc's crossing at its very end can be lost to rounding on
    // one side of the vertex and the other's on the other side, and an arc's
    // box that ends at the ray's line may end a rounding short of it. (A
    // vertex by p itself is near every ray; there the crossings found decide,
    // as below.)
    const AcGeBox2d around = rb.inflated(clearance);
    auto nearRay = [&](const AcGePoint2d& v) {
      return around.contains(v) && v.distanceTo(p) > clearance && ray.distanceTo(v) <= clearance;
    };
    candidates(around, [&](const AcGeRegionEdge& e) {
      if (!clean) return;
      if (nearRay(e.startPoint()) || nearRay(e.endPoint())) {
        clean = false;
        return;
      }
      if (!e.box().overlaps(rb)) return;
      AcGeIntersection r = e.intersectSegment(ray);
      if (r.kind == AcGeIntersectKind::kOverlap) {
        clean = false;
        return;
      }
      for (const AcGeIntersectPoint& ip : r.points) {
        if (ip.tangent || ip.point.distanceTo(e.startPoint()) <= clearance ||
            ip.point.distanceTo(e.endPoint()) <= clearance) {
          clean = false;
          return;
        }
        ++count;
      }
    });
    if (clean) return (count % 2) ? AcGeRegionSide::kInside : AcGeRegionSide::kOutside;
  }
  return AcGeRegionSide::kOutside;
}

AcGeRegionSide classify(const AcGeRegionLoop& loop, const AcGePoint2d& p) {
  return classifyAmong(p, loop.box(), [&](const AcGeBox2d& b, const AcGeEdgeVisitor& visit) {
    for (const AcGeRegionEdge& e : loop.edges)
      if (e.box().overlaps(b)) visit(e);
  });
}

}  // namespace AcGe

AcGeLoopLocator::AcGeLoopLocator(const AcGeRegionLoop& loop) : mLoop(&loop) {
  std::vector<AcGeBox2d> boxes;
  boxes.reserve(loop.edges.size());
  for (const AcGeRegionEdge& e : loop.edges) {
    boxes.push_back(e.box());
    mBox.add(boxes.back());
  }
  mIndex.build(boxes);
}

AcGeRegionSide AcGeLoopLocator::classify(const AcGePoint2d& p) const {
  return AcGe::classifyAmong(p, mBox, [&](const AcGeBox2d& b, const AcGeEdgeVisitor& visit) {
    mIndex.query(b, [&](int k) { visit(mLoop->edges[static_cast<size_t>(k)]); });
  });
}

namespace {

// The loops of a set, each prepared for point queries when first asked, with
// an index over their boxes: what nesting and hole finding need, at a cost
// that follows the loops that meet rather than every pair.
class LoopSet {
 public:
  explicit LoopSet(const std::vector<AcGeRegionLoop>& loops) : mLoops(loops), mLocators(loops.size()) {
    mBoxes.reserve(loops.size());
    mAreas.reserve(loops.size());
    for (const AcGeRegionLoop& l : loops) {
      mBoxes.push_back(l.box());
      mAreas.push_back(std::fabs(l.signedArea()));
    }
    mIndex.build(mBoxes);
  }

  const AcGeBox2d& box(size_t i) const { return mBoxes[i]; }
  double area(size_t i) const { return mAreas[i]; }
  // Every loop whose box meets b.
  template <typename F>
  void near(const AcGeBox2d& b, F&& f) const {
    mIndex.query(b, [&](int k) { f(static_cast<size_t>(k)); });
  }
  AcGeRegionSide classify(size_t j, const AcGePoint2d& p) {
    if (!mLocators[j]) mLocators[j] = std::make_unique<AcGeLoopLocator>(mLoops[j]);
    return mLocators[j]->classify(p);
  }

  // Containment depth of each loop among the others.
  std::vector<int> nesting() {
    const size_t n = mLoops.size();
    std::vector<int> depth(n, 0);
    for (size_t i = 0; i < n; ++i) {
      near(mBoxes[i], [&](size_t j) {
        if (i == j || mAreas[j] < mAreas[i]) return;
        if (mAreas[j] == mAreas[i] && j > i) return;  // equal loops: the first holds the second
        // A point of loop i that is not on loop j decides (loops do not cross).
        AcGeRegionSide side = AcGeRegionSide::kOnBoundary;
        for (const AcGeRegionEdge& e : mLoops[i].edges) {
          for (double f : {0.5, 0.25, 0.75}) {
            side = classify(j, e.evalPoint(e.startParam() + (e.endParam() - e.startParam()) * f));
            if (side != AcGeRegionSide::kOnBoundary) break;
          }
          if (side != AcGeRegionSide::kOnBoundary) break;
        }
        if (side == AcGeRegionSide::kInside) ++depth[i];
      });
    }
    return depth;
  }

 private:
  const std::vector<AcGeRegionLoop>& mLoops;
  std::vector<AcGeBox2d> mBoxes;
  std::vector<double> mAreas;
  AcGeBoxIndex mIndex;  // payload: the loop's position
  std::vector<std::unique_ptr<AcGeLoopLocator>> mLocators;
};

}  // namespace

namespace AcGe {

std::vector<int> loopNesting(const std::vector<AcGeRegionLoop>& loops) { return LoopSet(loops).nesting(); }

}  // namespace AcGe

// ---------------------------------------------------------------- regions

int AcGeRegion2d::numLoops() const {
  int n = 0;
  for (const AcGeRegionFace& f : faces) n += 1 + static_cast<int>(f.holes.size());
  return n;
}

double AcGeRegion2d::area() const {
  double a = 0.0;
  for (const AcGeRegionFace& f : faces) a += f.area();
  return a;
}

AcGeBox2d AcGeRegion2d::box() const {
  AcGeBox2d b;
  for (const AcGeRegionFace& f : faces) b.add(f.outer.box());
  return b;
}

void AcGeRegion2d::transformBy(const AcGeMatrix3d& m) {
  bool mirror = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0) < 0.0;
  auto apply = [&](AcGeRegionLoop& l) {
    for (AcGeRegionEdge& e : l.edges) e = e.transformedBy(m);
    // A mirror turns counter-clockwise loops clockwise: turn them back.
    if (mirror) l.reverse();
  };
  for (AcGeRegionFace& f : faces) {
    apply(f.outer);
    for (AcGeRegionLoop& h : f.holes) apply(h);
  }
}

bool AcGeRegion2d::setFromLoops(std::vector<AcGeRegionLoop> loops) {
  faces.clear();
  const double tol = tolPt();
  for (const AcGeRegionLoop& l : loops)
    if (!l.isClosed(tol)) return false;
  // A loop thinner than the tolerance encloses nothing.
  std::erase_if(loops, [&](const AcGeRegionLoop& l) {
    AcGeBox2d b = l.box();
    return std::fabs(l.signedArea()) <= tol * std::max(b.xmax - b.xmin, b.ymax - b.ymin);
  });
  LoopSet set(loops);
  std::vector<int> depth = set.nesting();
  std::vector<int> faceOf(loops.size(), -1);
  for (size_t i = 0; i < loops.size(); ++i) {
    if (depth[i] % 2) continue;
    faceOf[i] = static_cast<int>(faces.size());
    faces.push_back({loops[i], {}});
    if (faces.back().outer.signedArea() < 0.0) faces.back().outer.reverse();
  }
  for (size_t i = 0; i < loops.size(); ++i) {
    if (depth[i] % 2 == 0) continue;
    // The hole belongs to the smallest loop one level up that holds it.
    int best = -1;
    double bestArea = 0.0;
    AcGePoint2d probe = loops[i].edges.front().midPoint();
    set.near(set.box(i), [&](size_t j) {
      if (depth[j] != depth[i] - 1) return;
      double a = set.area(j);
      // Found in no set order: of equal ones the first in the list wins.
      if (best >= 0 && (a > bestArea || (a == bestArea && static_cast<int>(j) > best))) return;
      if (set.classify(j, probe) == AcGeRegionSide::kOutside) return;
      best = static_cast<int>(j);
      bestArea = a;
    });
    if (best < 0) continue;
    AcGeRegionLoop h = loops[i];
    if (h.signedArea() > 0.0) h.reverse();
    faces[static_cast<size_t>(faceOf[static_cast<size_t>(best)])].holes.push_back(std::move(h));
  }
  return true;
}

AcGeRegionSide AcGeRegion2d::classify(const AcGePoint2d& p) const {
  for (const AcGeRegionFace& f : faces) {
    AcGeRegionSide s = AcGe::classify(f.outer, p);
    if (s != AcGeRegionSide::kInside) {
      if (s == AcGeRegionSide::kOnBoundary) return s;
      continue;
    }
    bool inHole = false;
    for (const AcGeRegionLoop& h : f.holes) {
      AcGeRegionSide hs = AcGe::classify(h, p);
      if (hs == AcGeRegionSide::kOnBoundary) return hs;
      if (hs == AcGeRegionSide::kInside) {
        inHole = true;
        break;
      }
    }
    if (!inHole) return AcGeRegionSide::kInside;
  }
  return AcGeRegionSide::kOutside;
}
