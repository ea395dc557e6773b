#include "host/db/entity_intersect.h"

#include <algorithm>
#include <cmath>

#include "host/db/curves/curveutil.h"
#include "host/db/dbentity.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_mtext.h"
#include "host/ge/bulge.h"
#include "host/ge/intersect.h"

// ---------------------------------------------------------------- pieces

double AcGeCurvePiece::startParam() const {
  switch (kind) {
    case kLine: return 0.0;
    case kArc: return arc.startAng();
    case kEllipse: return ellipse.startParam();
    case kNurbs: return nurbs.startParam();
  }
  return 0.0;
}

double AcGeCurvePiece::endParam() const {
  switch (kind) {
    case kLine: return 1.0;
    case kArc: return arc.endAng();
    case kEllipse: return ellipse.endParam();
    case kNurbs: return nurbs.endParam();
  }
  return 1.0;
}

AcGePoint3d AcGeCurvePiece::evalPoint(double t) const {
  switch (kind) {
    case kLine: return line.evalPoint(t);
    case kArc: return arc.evalPoint(t);
    case kEllipse: return ellipse.evalPoint(t);
    case kNurbs: return nurbs.evalPoint(t);
  }
  return {};
}

AcGeVector3d AcGeCurvePiece::derivative(double t) const {
  switch (kind) {
    case kLine: return line.endPoint() - line.startPoint();
    case kArc: return arc.derivative(t);
    case kEllipse: return ellipse.derivative(t);
    case kNurbs: return nurbs.firstDerivative(t);
  }
  return {};
}

double AcGeCurvePiece::entParam(double t) const {
  double s0 = startParam(), s1 = endParam();
  if (s1 == s0) return entStart;
  return entStart + (entEnd - entStart) * (t - s0) / (s1 - s0);
}

void AcGeCurvePiece::transformBy(const AcGeMatrix3d& m) {
  switch (kind) {
    case kLine:
      line.set(line.startPoint().transformedBy(m), line.endPoint().transformedBy(m));
      break;
    case kArc: {
      AcGeVector3d x = curvekit::linearPart(m, arc.refVec() * arc.radius());
      AcGeVector3d y = curvekit::linearPart(m, arc.yVec() * arc.radius());
      AcGePoint3d c = arc.center().transformedBy(m);
      if (m.isUniScaledOrtho()) {
        AcGeVector3d n = x.crossProduct(y).normal();
        arc.set(c, n, x.normal(), x.length(), arc.startAng(), arc.endAng());
      } else {
        // The image of a circle under a general matrix is an ellipse with the
        // same angle parameter.
        ellipse.setAxes(c, x, y, arc.startAng(), arc.endAng());
        kind = kEllipse;
      }
      break;
    }
    case kEllipse:
      ellipse.setAxes(ellipse.center().transformedBy(m), curvekit::linearPart(m, ellipse.majorAxis()),
                      curvekit::linearPart(m, ellipse.minorAxis()), ellipse.startParam(), ellipse.endParam());
      break;
    case kNurbs: {
      AcGePoint3dArray ctrl = nurbs.controlPoints();
      for (AcGePoint3d& p : ctrl) p.transformBy(m);
      AcGeNurbCurve3d c;
      c.set(nurbs.degree(), nurbs.knots(), ctrl, nurbs.weights(), nurbs.isPeriodic());
      nurbs = c;
      break;
    }
  }
}

bool AcGeCurvePieces::onlyLines() const {
  return std::all_of(pieces.begin(), pieces.end(), [](const AcGeCurvePiece& p) { return p.kind == AcGeCurvePiece::kLine; });
}

AcGeCurvePiece& AcGeCurvePieces::addLine(const AcGePoint3d& a, const AcGePoint3d& b) {
  static AcGeCurvePiece dropped;
  if (a.isEqualTo(b)) {
    dropped = AcGeCurvePiece();
    return dropped;
  }
  AcGeCurvePiece p;
  p.kind = AcGeCurvePiece::kLine;
  p.line.set(a, b);
  pieces.push_back(p);
  return pieces.back();
}

AcGeCurvePiece& AcGeCurvePieces::addArc(const AcGeCircArc3d& arc) {
  AcGeCurvePiece p;
  p.kind = AcGeCurvePiece::kArc;
  p.arc = arc;
  pieces.push_back(p);
  return pieces.back();
}

AcGeCurvePiece& AcGeCurvePieces::addEllipse(const AcGeEllipArc3d& arc) {
  AcGeCurvePiece p;
  p.kind = AcGeCurvePiece::kEllipse;
  p.ellipse = arc;
  pieces.push_back(p);
  return pieces.back();
}

AcGeCurvePiece& AcGeCurvePieces::addNurbs(const AcGeNurbCurve3d& curve) {
  AcGeCurvePiece p;
  p.kind = AcGeCurvePiece::kNurbs;
  p.nurbs = curve;
  pieces.push_back(p);
  return pieces.back();
}

void AcGeCurvePieces::addPolyline(const AcGePoint3dArray& pts, bool closed) {
  int n = pts.length();
  for (int i = 0; i + 1 < n; ++i) addLine(pts[i], pts[i + 1]);
  if (closed && n > 2) addLine(pts[n - 1], pts[0]);
}

void AcGeCurvePieces::transformBy(const AcGeMatrix3d& m) {
  for (AcGeCurvePiece& p : pieces) p.transformBy(m);
}

// ------------------------------------------------ entities without a curve body

namespace {

constexpr int kMaxExplodeDepth = 16;

void hatchPieces(const AcDbHatch& h, AcGeCurvePieces& out) {
  AcGeCurvePieces plane;
  for (int i = 0; i < h.numLoops(); ++i) {
    const AcDbHatch::Loop& loop = h.loop(i);
    if (loop.edges.empty()) {
      int n = loop.vertices.length();
      int segs = loop.closed ? n : n - 1;
      for (int s = 0; s < segs && n > 1; ++s) {
        AcGePoint3d a(loop.vertices[s].x, loop.vertices[s].y, 0.0);
        AcGePoint3d b(loop.vertices[(s + 1) % n].x, loop.vertices[(s + 1) % n].y, 0.0);
        double bulge = s < loop.bulges.length() ? loop.bulges[s] : 0.0;
        if (AcGe::isStraightBulge(bulge) || a.isEqualTo(b)) plane.addLine(a, b);
        else plane.addArc(AcGe::arcFromBulge(a, b, bulge));
      }
      continue;
    }
    for (const AcDbHatch::Edge& e : loop.edges) {
      switch (e.type) {
        case AcDbHatch::kLine:
          plane.addLine(AcGePoint3d(e.line.startPoint(), 0.0), AcGePoint3d(e.line.endPoint(), 0.0));
          break;
        case AcDbHatch::kCirArc: {
          AcGeVector3d n = e.arc.isClockWise() ? -AcGeVector3d::kZAxis : AcGeVector3d::kZAxis;
          AcGeVector3d ref(e.arc.refVec().x, e.arc.refVec().y, 0.0);
          plane.addArc(AcGeCircArc3d(AcGePoint3d(e.arc.center(), 0.0), n, ref, e.arc.radius(), e.arc.startAng(),
                                     e.arc.endAng()));
          break;
        }
        case AcDbHatch::kEllArc: {
          AcGeVector3d major(e.majorAxis.x, e.majorAxis.y, 0.0);
          AcGeVector3d minor = AcGeVector3d::kZAxis.crossProduct(major) * (e.ratio * (e.ccw ? 1.0 : -1.0));
          // Stored angles are geometric; the ellipse wants its parameter.
          auto param = [&](double a) { return std::atan2(std::sin(a), e.ratio * std::cos(a)); };
          double t0 = param(e.startAng), t1 = param(e.endAng);
          if (std::fabs(e.endAng - e.startAng) >= 2.0 * M_PI - 1e-12) t1 = t0 + 2.0 * M_PI;
          AcGeEllipArc3d g;
          g.setAxes(AcGePoint3d(e.center, 0.0), major, minor, t0, t1);
          plane.addEllipse(g);
          break;
        }
        case AcDbHatch::kSpline: {
          AcGePoint3dArray ctrl;
          for (const AcGePoint2d& p : e.ctrlPts) ctrl.append(AcGePoint3d(p, 0.0));
          AcGeNurbCurve3d c;
          if (c.set(e.degree, e.knots, ctrl, e.rational ? e.weights : AcGeDoubleArray(), e.periodic)) plane.addNurbs(c);
          break;
        }
        default: break;
      }
    }
  }
  plane.transformBy(curvekit::ocsToWorld(h.normal(), h.elevation()));
  out.append(plane);
}

bool explodedPieces(const AcDbEntity& e, AcGeCurvePieces& out, int depth) {
  if (depth > kMaxExplodeDepth) return false;
  AcDbVoidPtrArray parts;
  if (e.explode(parts) != Acad::eOk) {
    for (void* p : parts) delete static_cast<AcDbObject*>(p);
    return false;
  }
  bool any = false;
  for (void* p : parts) {
    auto* part = static_cast<AcDbEntity*>(p);
    AcGeCurvePieces sub;
    // Nested references and dimensions explode again.
    bool got = part->getGeCurves(sub) || explodedPieces(*part, sub, depth + 1);
    if (got) {
      out.append(sub);
      any = true;
    }
    delete part;
  }
  return any;
}

}  // namespace

bool AcDbEntity::getGeCurves(AcGeCurvePieces& out) const {
  if (AcDbRegion::cast(this)) return false;
  if (const AcDbHatch* h = AcDbHatch::cast(this)) {
    hatchPieces(*h, out);
    return true;
  }
  if (const VqDbQuadEntity* q = VqDbQuadEntity::cast(this)) {
    // Corners are drawn in the order 1, 2, 4, 3.
    AcGePoint3d c[4];
    for (uint16_t i = 0; i < 4; ++i) q->getPointAt(i, c[i]);
    out.addPolyline({c[0], c[1], c[3], c[2]}, true);
    return true;
  }
  if (const AcDbText* t = AcDbText::cast(this)) {
    AcDbText::Layout l = t->layout();
    AcGeVector3d w = l.direction * l.width, u = l.up * l.height;
    out.addPolyline({l.origin, l.origin + w, l.origin + w + u, l.origin + u}, true);
    return true;
  }
  if (AcDbMText::cast(this)) {
    AcDbExtents ext;
    if (getGeomExtents(ext) != Acad::eOk) return false;
    AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    out.addPolyline({a, AcGePoint3d(b.x, a.y, a.z), AcGePoint3d(b.x, b.y, a.z), AcGePoint3d(a.x, b.y, a.z)}, true);
    return true;
  }
  return explodedPieces(*this, out, 0);
}

// ---------------------------------------------------------------- intersection

namespace {

AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }
AcGeLineSeg2d seg2d(const AcGeLineSeg3d& s) { return {xy(s.startPoint()), xy(s.endPoint())}; }

AcGeIntersection segWith(const AcGeLineSeg2d& s, const AcGeCurvePiece& c) {
  switch (c.kind) {
    case AcGeCurvePiece::kLine: return AcGe::intersect(s, seg2d(c.line));
    case AcGeCurvePiece::kArc: return AcGe::intersect(s, c.arc);
    case AcGeCurvePiece::kEllipse: return AcGe::intersect(s, c.ellipse);
    case AcGeCurvePiece::kNurbs: return AcGe::intersect(s, c.nurbs);
  }
  return {};
}

// Parameters along which a curved piece is flattened for the general case: fine
// enough that each chord meets a smooth curve at most near one crossing.
AcGeDoubleArray flattenParams(const AcGeCurvePiece& c) {
  AcGeDoubleArray ts;
  double t0 = c.startParam(), t1 = c.endParam();
  if (c.kind == AcGeCurvePiece::kNurbs) {
    AcGeDoubleArray br = c.nurbs.spanBreaks();
    for (int i = 0; i + 1 < br.length(); ++i)
      for (int k = 0; k < 32; ++k) ts.append(br[i] + (br[i + 1] - br[i]) * k / 32.0);
    ts.append(t1);
    return ts;
  }
  int n = std::max(8, static_cast<int>(std::ceil((t1 - t0) / (M_PI / 90.0))));
  for (int k = 0; k <= n; ++k) ts.append(k == n ? t1 : t0 + (t1 - t0) * k / n);
  return ts;
}

// Newton on P(s) - Q(t) = 0 in XY; false when the system is singular (a
// tangency) or the iteration leaves the pieces.
bool refine(const AcGeCurvePiece& P, const AcGeCurvePiece& Q, double& s, double& t) {
  const double tol = AcGeContext::gTol.equalPoint();
  double ps0 = P.startParam(), ps1 = P.endParam(), qs0 = Q.startParam(), qs1 = Q.endParam();
  for (int it = 0; it < AcGe::kMaxNewtonIter; ++it) {
    AcGePoint3d a = P.evalPoint(s), b = Q.evalPoint(t);
    double fx = a.x - b.x, fy = a.y - b.y;
    AcGeVector3d da = P.derivative(s), db = Q.derivative(t);
    double det = da.x * (-db.y) + db.x * da.y;
    double scale = da.length() * db.length();
    if (scale == 0.0 || std::fabs(det) <= 1e-12 * scale) return std::hypot(fx, fy) <= tol;
    double ds = (db.y * fx - db.x * fy) / det;
    double dt = (da.y * fx - da.x * fy) / det;
    s = std::clamp(s + ds, ps0, ps1);
    t = std::clamp(t + dt, qs0, qs1);
    if (std::fabs(ds) <= AcGe::kSolverRelTol * (1.0 + std::fabs(s)) &&
        std::fabs(dt) <= AcGe::kSolverRelTol * (1.0 + std::fabs(t))) {
      a = P.evalPoint(s);
      b = Q.evalPoint(t);
      return std::hypot(a.x - b.x, a.y - b.y) <= tol;
    }
  }
  AcGePoint3d a = P.evalPoint(s), b = Q.evalPoint(t);
  return std::hypot(a.x - b.x, a.y - b.y) <= tol;
}

void addMerged(AcGePoint3dArray& out, const AcGePoint3d& p) {
  const double tol = AcGeContext::gTol.equalPoint();
  for (const AcGePoint3d& q : out)
    if (std::hypot(p.x - q.x, p.y - q.y) <= tol) return;
  out.append(p);
}

// Meets piece P (of the first operand) with piece Q.
void meet(const AcGeCurvePiece& P, const AcGeCurvePiece& Q, AcGePoint3dArray& out) {
  using K = AcGeCurvePiece;
  if (P.kind == K::kLine && Q.kind == K::kLine) {
    // The crossing is evaluated on the first segment: give it the shorter one
    // (an xline's long stand-in would cost digits).
    bool swap = P.line.length() > Q.line.length();
    AcGeIntersection r = swap ? AcGe::intersect(seg2d(Q.line), seg2d(P.line)) : AcGe::intersect(seg2d(P.line), seg2d(Q.line));
    for (const AcGeIntersectPoint& ip : r.points) {
      double s = swap ? ip.paramB : ip.paramA;
      addMerged(out, AcGePoint3d(ip.point.x, ip.point.y, P.line.evalPoint(s).z));
    }
    return;
  }
  if (P.kind == K::kLine || Q.kind == K::kLine) {
    const AcGeCurvePiece& L = P.kind == K::kLine ? P : Q;
    const AcGeCurvePiece& C = P.kind == K::kLine ? Q : P;
    AcGeIntersection r = segWith(seg2d(L.line), C);
    for (const AcGeIntersectPoint& ip : r.points) {
      double z = P.kind == K::kLine ? P.line.evalPoint(ip.paramA).z : P.evalPoint(ip.paramB).z;
      addMerged(out, AcGePoint3d(ip.point.x, ip.point.y, z));
    }
    return;
  }
  // Two curved pieces: chords of Q against P, each hit refined on the curves.
  AcGeDoubleArray ts = flattenParams(Q);
  for (int k = 0; k + 1 < ts.length(); ++k) {
    AcGeLineSeg2d chord(xy(Q.evalPoint(ts[k])), xy(Q.evalPoint(ts[k + 1])));
    if (chord.length() == 0.0) continue;
    AcGeIntersection r = segWith(chord, P);
    for (const AcGeIntersectPoint& ip : r.points) {
      double s = ip.paramB, t = ts[k] + (ts[k + 1] - ts[k]) * ip.paramA;
      if (refine(P, Q, s, t)) addMerged(out, P.evalPoint(s));
    }
  }
}

}  // namespace

namespace AcDbIntersect {

void intersect(const AcGeCurvePieces& a, const AcGeCurvePieces& b, AcGePoint3dArray& points) {
  AcGePoint3dArray found;
  for (const AcGeCurvePiece& p : a.pieces)
    for (const AcGeCurvePiece& q : b.pieces) meet(p, q, found);
  for (const AcGePoint3d& p : found) addMerged(points, p);
}

Acad::ErrorStatus intersect(const AcDbEntity* a, const AcDbEntity* b, AcGePoint3dArray& points) {
  if (!a || !b) return Acad::eNullEntityPointer;
  AcGeCurvePieces pa, pb;
  if (!a->getGeCurves(pa) || !b->getGeCurves(pb)) return Acad::eNotApplicable;
  intersect(pa, pb, points);
  return Acad::eOk;
}

}  // namespace AcDbIntersect
