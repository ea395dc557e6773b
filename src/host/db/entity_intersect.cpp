#include "host/db/entity_intersect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "host/db/curves/curveutil.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbxline.h"
#include "host/db/dbentity.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_mtext.h"
#include "host/ge/bulge.h"
#include "host/ge/intersect.h"

// ---------------------------------------------------------------- pieces

double AcGeCurvePiece::startParam() const {
  switch (kind()) {
    case kLine: return 0.0;
    case kArc: return arc().startAng();
    case kEllipse: return ellipse().startParam();
    case kNurbs: return nurbs().startParam();
  }
  return 0.0;
}

double AcGeCurvePiece::endParam() const {
  switch (kind()) {
    case kLine: return 1.0;
    case kArc: return arc().endAng();
    case kEllipse: return ellipse().endParam();
    case kNurbs: return nurbs().endParam();
  }
  return 1.0;
}

AcGePoint3d AcGeCurvePiece::evalPoint(double t) const {
  switch (kind()) {
    case kLine: return line().evalPoint(t);
    case kArc: return arc().evalPoint(t);
    case kEllipse: return ellipse().evalPoint(t);
    case kNurbs: return nurbs().evalPoint(t);
  }
  return {};
}

AcGeVector3d AcGeCurvePiece::derivative(double t) const {
  switch (kind()) {
    case kLine: return line().endPoint() - line().startPoint();
    case kArc: return arc().derivative(t);
    case kEllipse: return ellipse().derivative(t);
    case kNurbs: return nurbs().firstDerivative(t);
  }
  return {};
}

double AcGeCurvePiece::entParam(double t) const {
  double s0 = startParam(), s1 = endParam();
  if (s1 == s0) return entStart;
  return entStart + (entEnd - entStart) * (t - s0) / (s1 - s0);
}

void AcGeCurvePiece::transformBy(const AcGeMatrix3d& m) {
  switch (kind()) {
    case kLine: {
      AcGeLineSeg3d& l = std::get<AcGeLineSeg3d>(mCurve);
      l.set(l.startPoint().transformedBy(m), l.endPoint().transformedBy(m));
      break;
    }
    case kArc: {
      AcGeCircArc3d& a = std::get<AcGeCircArc3d>(mCurve);
      AcGeVector3d x = curvekit::linearPart(m, a.refVec() * a.radius());
      AcGeVector3d y = curvekit::linearPart(m, a.yVec() * a.radius());
      AcGePoint3d c = a.center().transformedBy(m);
      if (m.isUniScaledOrtho()) {
        AcGeVector3d n = x.crossProduct(y).normal();
        a.set(c, n, x.normal(), x.length(), a.startAng(), a.endAng());
      } else {
        // The image of a circle under a general matrix is an ellipse with the
        // same angle parameter.
        AcGeEllipArc3d e;
        e.setAxes(c, x, y, a.startAng(), a.endAng());
        mCurve = e;
      }
      break;
    }
    case kEllipse: {
      AcGeEllipArc3d& e = std::get<AcGeEllipArc3d>(mCurve);
      e.setAxes(e.center().transformedBy(m), curvekit::linearPart(m, e.majorAxis()),
                curvekit::linearPart(m, e.minorAxis()), e.startParam(), e.endParam());
      break;
    }
    case kNurbs: {
      const AcGeNurbCurve3d& n = nurbs();
      AcGePoint3dArray ctrl = n.controlPoints();
      for (AcGePoint3d& p : ctrl) p.transformBy(m);
      AcGeNurbCurve3d c;
      c.set(n.degree(), n.knots(), ctrl, n.weights(), n.isPeriodic());
      mCurve = std::move(c);
      break;
    }
  }
}

bool AcGeCurvePieces::onlyLines() const {
  return std::all_of(pieces.begin(), pieces.end(), [](const AcGeCurvePiece& p) { return p.kind() == AcGeCurvePiece::kLine; });
}

AcGeCurvePiece& AcGeCurvePieces::addLine(const AcGePoint3d& a, const AcGePoint3d& b) {
  static AcGeCurvePiece dropped;
  if (a.isEqualTo(b)) {
    dropped = AcGeCurvePiece();
    return dropped;
  }
  return pieces.emplace_back(AcGeLineSeg3d(a, b));
}

AcGeCurvePiece& AcGeCurvePieces::addArc(const AcGeCircArc3d& arc) { return pieces.emplace_back(arc); }

AcGeCurvePiece& AcGeCurvePieces::addEllipse(const AcGeEllipArc3d& arc) { return pieces.emplace_back(arc); }

AcGeCurvePiece& AcGeCurvePieces::addNurbs(const AcGeNurbCurve3d& curve) { return pieces.emplace_back(curve); }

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
  if (e.subExplode(parts) != Acad::eOk) {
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

struct AcDbIntersect::PreparedPieces::Prep {
  AcGeBox2d box;
  AcGeLineSeg2d seg;                    // kLine: the segment in XY
  std::unique_ptr<AcGeConicXY> conic;   // kArc, kEllipse
  std::unique_ptr<AcGeNurbsXY> nurbs;   // kNurbs
};

namespace {

AcGePoint2d xy(const AcGePoint3d& p) { return {p.x, p.y}; }
AcGeLineSeg2d seg2d(const AcGeLineSeg3d& s) { return {xy(s.startPoint()), xy(s.endPoint())}; }
double tolPt() { return AcGeContext::gTol.equalPoint(); }

using Prep = AcDbIntersect::PreparedPieces::Prep;

AcGeIntersection segWith(const AcGeLineSeg2d& s, const AcGeCurvePiece& c, const Prep& q) {
  switch (c.kind()) {
    case AcGeCurvePiece::kLine: return AcGe::intersect(s, q.seg);
    case AcGeCurvePiece::kArc:
    case AcGeCurvePiece::kEllipse: return AcGe::intersect(s, *q.conic);
    case AcGeCurvePiece::kNurbs: return AcGe::intersect(s, *q.nurbs);
  }
  return {};
}

// Parameters along which a curved piece is flattened for the general case: fine
// enough that each chord meets a smooth curve at most near one crossing.
AcGeDoubleArray flattenParams(const AcGeCurvePiece& c) {
  AcGeDoubleArray ts;
  double t0 = c.startParam(), t1 = c.endParam();
  if (c.kind() == AcGeCurvePiece::kNurbs) {
    AcGeDoubleArray br = c.nurbs().spanBreaks();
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
  const double tol = tolPt();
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

// Points closer than the tolerance are one: each new point is kept only when
// no point kept so far lies within the tolerance (in XY). Points are hashed
// into cells no smaller than the tolerance, so a look covers the 3 x 3 cells
// around a point instead of every point kept.
class PointMerger {
 public:
  explicit PointMerger(AcGePoint3dArray& out) : mOut(out) {
    for (int i = 0; i < mOut.length(); ++i) file(i);
  }
  void add(const AcGePoint3d& p) {
    const double tol = tolPt();
    if (mOut.length() < kLinear) {
      for (const AcGePoint3d& q : mOut)
        if (std::hypot(p.x - q.x, p.y - q.y) <= tol) return;
    } else {
      if (!mHashed) hashAll();
      const int64_t cx = key(p.x), cy = key(p.y);
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
          auto it = mCells.find(cellKey(cx + dx, cy + dy));
          if (it == mCells.end()) continue;
          for (int i : it->second) {
            const AcGePoint3d& q = mOut[i];
            if (std::hypot(p.x - q.x, p.y - q.y) <= tol) return;
          }
        }
    }
    mOut.append(p);
    file(mOut.length() - 1);
  }

 private:
  static constexpr int kLinear = 32;
  void hashAll() {
    mHashed = true;
    // Cells of at least the tolerance, and coarse enough that the cell number
    // of any finite coordinate kept so far fits an integer.
    double mag = 0.0;
    for (const AcGePoint3d& q : mOut) mag = std::max({mag, std::fabs(q.x), std::fabs(q.y)});
    mCell = std::max(2.0 * tolPt(), std::ldexp(std::max(mag, 1.0), -40));
    for (int i = 0; i < mOut.length(); ++i) file(i);
  }
  void file(int i) {
    if (!mHashed) return;
    const AcGePoint3d& q = mOut[i];
    mCells[cellKey(key(q.x), key(q.y))].push_back(i);
  }
  int64_t key(double v) const {
    double k = std::floor(v / mCell);
    // Beyond the range the cells were sized for, or not finite: one far cell.
    if (!(std::fabs(k) < 0x1p60)) return k > 0 ? (int64_t{1} << 60) : -(int64_t{1} << 60);
    return static_cast<int64_t>(k);
  }
  static uint64_t cellKey(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
  }
  AcGePoint3dArray& mOut;
  bool mHashed = false;
  double mCell = 1.0;
  std::unordered_map<uint64_t, std::vector<int>> mCells;
};

// The pieces of an entity, prepared: a long polyline's own, kept with it, or
// made for this call (own holds them).
const AcDbIntersect::PreparedPieces* preparedOf(const AcDbEntity* e,
                                                std::unique_ptr<AcDbIntersect::PreparedPieces>& own) {
  const PolySegCurve* curve = nullptr;
  if (const AcDbPolyline* a = AcDbPolyline::cast(e)) curve = a;
  else if (const AcDb2dPolyline* b = AcDb2dPolyline::cast(e)) curve = b;
  else if (const AcDb3dPolyline* c = AcDb3dPolyline::cast(e)) curve = c;
  if (curve && curve->chain().numSegs() >= AcDbIntersect::kIndexMinPieces) return &curve->chain().prepared();
  AcGeCurvePieces pieces;
  if (!e->getGeCurves(pieces)) return nullptr;
  own = std::make_unique<AcDbIntersect::PreparedPieces>(std::move(pieces));
  return own.get();
}

// A construction line or a ray as the stretch of it that can meet what lies in
// `within`: computed from its base point and direction, so that crossings
// keep the digits a far stand-in would lose. False when e is neither.
bool unboundedPiece(const AcDbEntity* e, const AcGeBox2d& within, std::unique_ptr<AcDbIntersect::PreparedPieces>& own) {
  AcGePoint3d base;
  AcGeVector3d dir;
  bool ray = false;
  if (const AcDbXline* x = AcDbXline::cast(e)) {
    base = x->basePoint();
    dir = x->unitDir();
  } else if (const AcDbRay* r = AcDbRay::cast(e)) {
    base = r->basePoint();
    dir = r->unitDir();
    ray = true;
  } else {
    return false;
  }
  const double dd = dir.x * dir.x + dir.y * dir.y;
  // Seen along z, a line in the direction of z is a point: the stand-in serves.
  if (within.isEmpty() || !(dd > 0.0) || !std::isfinite(dd)) return false;
  const double pad = 2.0 * tolPt() + AcGe::kIndexRelSlack * (std::fabs(within.xmin) + std::fabs(within.xmax) +
                                                             std::fabs(within.ymin) + std::fabs(within.ymax) +
                                                             std::fabs(base.x) + std::fabs(base.y));
  const AcGeBox2d b = within.inflated(pad);
  double t0 = AcGeBox2d::kInf, t1 = -AcGeBox2d::kInf;
  for (double x : {b.xmin, b.xmax})
    for (double y : {b.ymin, b.ymax}) {
      double t = ((x - base.x) * dir.x + (y - base.y) * dir.y) / dd;
      t0 = std::min(t0, t);
      t1 = std::max(t1, t);
    }
  if (ray) t0 = std::max(t0, 0.0);
  AcGeCurvePieces pieces;
  if (t0 < t1) {
    AcGeCurvePiece& p = pieces.addLine(base + dir * t0, base + dir * t1);
    p.hasEntParam = true;
    p.entStart = t0;
    p.entEnd = t1;
  }
  own = std::make_unique<AcDbIntersect::PreparedPieces>(std::move(pieces));
  return true;
}

}  // namespace

// Meets pieces pairwise: the plain double loop over the pairs whose boxes come
// within the tolerance, found through the index of one side. The pairs are met
// in the plain loop's order, so the points and their merging are the same as
// without the index.
struct AcDbIntersect::Meeting {
  using K = AcGeCurvePiece;

  // Meets piece P (of the first operand) with piece Q.
  static void meet(const AcGeCurvePiece& P, const Prep& pp, const AcGeCurvePiece& Q, const Prep& qp,
                   AcGePoint3dArray& out) {
    if (P.kind() == K::kLine && Q.kind() == K::kLine) {
      // The crossing is evaluated on the first segment: give it the shorter one
      // (an xline's long stand-in would cost digits).
      bool swap = P.line().length() > Q.line().length();
      AcGeIntersection r = swap ? AcGe::intersect(qp.seg, pp.seg) : AcGe::intersect(pp.seg, qp.seg);
      for (const AcGeIntersectPoint& ip : r.points) {
        double s = swap ? ip.paramB : ip.paramA;
        out.append(AcGePoint3d(ip.point.x, ip.point.y, P.line().evalPoint(s).z));
      }
      return;
    }
    if (P.kind() == K::kLine || Q.kind() == K::kLine) {
      const bool lineFirst = P.kind() == K::kLine;
      const AcGeCurvePiece& C = lineFirst ? Q : P;
      AcGeIntersection r = segWith(lineFirst ? pp.seg : qp.seg, C, lineFirst ? qp : pp);
      for (const AcGeIntersectPoint& ip : r.points) {
        double z = lineFirst ? P.line().evalPoint(ip.paramA).z : P.evalPoint(ip.paramB).z;
        out.append(AcGePoint3d(ip.point.x, ip.point.y, z));
      }
      return;
    }
    // Two curved pieces: chords of Q against P, each hit refined on the curves.
    AcGeDoubleArray ts = flattenParams(Q);
    for (int k = 0; k + 1 < ts.length(); ++k) {
      AcGeLineSeg2d chord(xy(Q.evalPoint(ts[k])), xy(Q.evalPoint(ts[k + 1])));
      if (chord.length() == 0.0) continue;
      AcGeIntersection r = segWith(chord, P, pp);
      for (const AcGeIntersectPoint& ip : r.points) {
        double s = ip.paramB, t = ts[k] + (ts[k + 1] - ts[k]) * ip.paramA;
        if (refine(P, Q, s, t)) out.append(P.evalPoint(s));
      }
    }
  }

  // Boxes covering piece i of `from`, each about the size of `to`'s typical
  // piece, so that a long curve asks the index only near itself.
  static void queryBoxes(const PreparedPieces& from, int i, double step, std::vector<AcGeBox2d>& boxes) {
    boxes.clear();
    const AcGeCurvePiece& c = from.mPieces.pieces[static_cast<size_t>(i)];
    const Prep& p = from.mPrep[static_cast<size_t>(i)];
    const double size = std::max(p.box.xmax - p.box.xmin, p.box.ymax - p.box.ymin);
    const int cuts = step > 0.0 && size > 4.0 * step ? static_cast<int>(std::min(1024.0, std::ceil(size / (4.0 * step)))) : 1;
    if (cuts == 1) {
      boxes.push_back(p.box);
      return;
    }
    switch (c.kind()) {
      case K::kLine: {
        const double slack = p.box.xmax - p.box.xmin + p.box.ymax - p.box.ymin;
        const double pad = AcGe::kIndexRelSlack * (slack + std::fabs(p.box.xmin) + std::fabs(p.box.ymin) +
                                                   std::fabs(p.box.xmax) + std::fabs(p.box.ymax));
        for (int k = 0; k < cuts; ++k)
          boxes.push_back(AcGeBox2d::of(p.seg.evalPoint(static_cast<double>(k) / cuts),
                                        p.seg.evalPoint(static_cast<double>(k + 1) / cuts))
                              .inflated(pad));
        return;
      }
      case K::kArc:
      case K::kEllipse: {
        const double t0 = p.conic->startParam(), t1 = p.conic->endParam();
        for (int k = 0; k < cuts; ++k)
          boxes.push_back(p.conic->box(t0 + (t1 - t0) * k / cuts, k + 1 == cuts ? t1 : t0 + (t1 - t0) * (k + 1) / cuts));
        return;
      }
      case K::kNurbs:
        for (int k = 0; k < p.nurbs->numPieces(); ++k) boxes.push_back(p.nurbs->pieceBox(k));
        if (boxes.empty()) boxes.push_back(p.box);
        return;
    }
  }

  // A segment or a circular arc asks the index along itself: only nodes whose
  // boxes, widened by `reach` and the rounding of the test, meet its line or
  // its circle are visited, so its cost follows the pieces near it, not the
  // index's pieces its box covers. False for other kinds.
  template <typename F>
  static bool followShape(const PreparedPieces& from, int i, const PreparedPieces& to, double reach, F&& add) {
    const AcGeCurvePiece& c = from.mPieces.pieces[static_cast<size_t>(i)];
    const Prep& p = from.mPrep[static_cast<size_t>(i)];
    const AcGeBox2d& box = p.box;
    const double pad = reach + AcGe::kIndexRelSlack * (std::fabs(box.xmin) + std::fabs(box.ymin) + std::fabs(box.xmax) +
                                                      std::fabs(box.ymax) + (box.xmax - box.xmin) + (box.ymax - box.ymin));
    const AcGeBox2d near = box.inflated(pad);
    if (c.kind() == K::kLine) {
      const AcGePoint2d a = p.seg.startPoint(), b = p.seg.endPoint();
      const double len = a.distanceTo(b);
      if (!(len > 0.0) || !std::isfinite(len)) return false;
      const AcGeVector2d n = (b - a).perpVector() / len;
      to.mIndex.queryWhere(
          [&](const AcGeBox2d& q) {
            if (!near.overlaps(q)) return false;
            // The signed distances of the box's corners to the line: the box
            // meets the band of the line when they are not all beyond pad on
            // one side.
            const double dx0 = (q.xmin - a.x) * n.x, dx1 = (q.xmax - a.x) * n.x;
            const double dy0 = (q.ymin - a.y) * n.y, dy1 = (q.ymax - a.y) * n.y;
            const double lo = std::min(dx0, dx1) + std::min(dy0, dy1), hi = std::max(dx0, dx1) + std::max(dy0, dy1);
            const double m = pad + AcGe::kIndexRelSlack * (std::fabs(dx0) + std::fabs(dx1) + std::fabs(dy0) + std::fabs(dy1));
            return lo <= m && hi >= -m;
          },
          add);
      return true;
    }
    if (c.kind() == K::kArc && p.conic && p.conic->isCircle()) {
      const AcGePoint2d o = p.conic->center();
      const double r = p.conic->radius();
      if (!std::isfinite(r) || !std::isfinite(o.x) || !std::isfinite(o.y)) return false;
      to.mIndex.queryWhere(
          [&](const AcGeBox2d& q) {
            if (!near.overlaps(q)) return false;
            // Nearest and farthest points of the box from the centre: the
            // circle passes through the box's band when r lies between.
            const double nx = std::max({q.xmin - o.x, 0.0, o.x - q.xmax}), ny = std::max({q.ymin - o.y, 0.0, o.y - q.ymax});
            const double fx = std::max(std::fabs(q.xmin - o.x), std::fabs(q.xmax - o.x));
            const double fy = std::max(std::fabs(q.ymin - o.y), std::fabs(q.ymax - o.y));
            const double m = pad + AcGe::kIndexRelSlack * (fx + fy + r);
            return std::hypot(nx, ny) <= r + m && std::hypot(fx, fy) >= r - m;
          },
          add);
      return true;
    }
    if ((c.kind() == K::kArc || c.kind() == K::kEllipse) && p.conic) {
      // In the ellipse's unit frame a widened node box is a parallelogram;
      // it meets the ellipse when the unit circle passes between its nearest
      // and farthest points from the centre.
      if (!p.conic->hasUnitFrame()) return false;
      to.mIndex.queryWhere(
          [&](const AcGeBox2d& world) {
            if (!near.overlaps(world)) return false;
            const AcGeBox2d w = world.inflated(pad);
            AcGePoint2d q[4];
            const AcGePoint2d corners[4] = {{w.xmin, w.ymin}, {w.xmax, w.ymin}, {w.xmax, w.ymax}, {w.xmin, w.ymax}};
            double far = 0.0;
            for (int k = 0; k < 4; ++k) {
              p.conic->toUnitFrame(corners[k], q[k]);
              far = std::max(far, std::hypot(q[k].x, q[k].y));
            }
            if (!std::isfinite(far)) return true;
            const double m = AcGe::kIndexRelSlack * (far + 1.0);
            if (far < 1.0 - m) return false;
            // The nearest point: the centre itself when inside, else on an edge.
            int turns = 0;
            double nearest = far;
            for (int k = 0; k < 4; ++k) {
              const AcGePoint2d &a = q[k], &b = q[(k + 1) % 4];
              const double cross = a.x * b.y - a.y * b.x;
              turns += cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
              const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
              const double t = len2 > 0.0 ? std::clamp(-(a.x * ex + a.y * ey) / len2, 0.0, 1.0) : 0.0;
              nearest = std::min(nearest, std::hypot(a.x + t * ex, a.y + t * ey));
            }
            if (turns == 4 || turns == -4) nearest = 0.0;
            return nearest <= 1.0 + m;
          },
          add);
      return true;
    }
    return false;
  }

  static void run(const PreparedPieces& a, const PreparedPieces& b, AcGePoint3dArray& found) {
    const double reach = 2.0 * tolPt();
    const bool useB = !b.mIndex.isEmpty() && (a.mIndex.isEmpty() || a.length() <= b.length());
    const bool useA = !useB && !a.mIndex.isEmpty();
    if (!useA && !useB) {
      for (int i = 0; i < a.length(); ++i) {
        const AcGeBox2d near = a.mPrep[static_cast<size_t>(i)].box.inflated(reach);
        for (int j = 0; j < b.length(); ++j)
          if (near.overlaps(b.mPrep[static_cast<size_t>(j)].box)) pair(a, i, b, j, found);
      }
      return;
    }
    // The pairs the index finds, in the plain loop's order (a's piece first).
    std::vector<std::pair<int, int>> pairs;
    std::vector<AcGeBox2d> boxes;
    const PreparedPieces& small = useB ? a : b;
    const PreparedPieces& big = useB ? b : a;
    for (int i = 0; i < small.length(); ++i) {
      auto add = [&](int j) { pairs.emplace_back(useB ? i : j, useB ? j : i); };
      if (followShape(small, i, big, reach, add)) continue;
      queryBoxes(small, i, big.mStep, boxes);
      for (const AcGeBox2d& q : boxes)
        big.mIndex.query(q.inflated(reach), add);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [i, j] : pairs) pair(a, i, b, j, found);
  }

  static void pair(const PreparedPieces& a, int i, const PreparedPieces& b, int j, AcGePoint3dArray& found) {
    meet(a.mPieces.pieces[static_cast<size_t>(i)], a.mPrep[static_cast<size_t>(i)],
         b.mPieces.pieces[static_cast<size_t>(j)], b.mPrep[static_cast<size_t>(j)], found);
  }
};

AcDbIntersect::PreparedPieces::PreparedPieces(AcGeCurvePieces pieces) : mPieces(std::move(pieces)) {
  mPrep.resize(mPieces.pieces.size());
  double sizes = 0.0;
  for (size_t i = 0; i < mPieces.pieces.size(); ++i) {
    const AcGeCurvePiece& c = mPieces.pieces[i];
    Prep& p = mPrep[i];
    switch (c.kind()) {
      case AcGeCurvePiece::kLine: {
        p.seg = seg2d(c.line());
        p.box = AcGeBox2d::of(p.seg.startPoint(), p.seg.endPoint());
        break;
      }
      case AcGeCurvePiece::kArc:
        p.conic = std::make_unique<AcGeConicXY>(c.arc());
        p.box = p.conic->box();
        break;
      case AcGeCurvePiece::kEllipse:
        p.conic = std::make_unique<AcGeConicXY>(c.ellipse());
        p.box = p.conic->box();
        break;
      case AcGeCurvePiece::kNurbs:
        p.nurbs = std::make_unique<AcGeNurbsXY>(c.nurbs());
        p.box = p.nurbs->box();
        break;
    }
    mBounds.add(p.box);
    if (!p.box.isEmpty()) sizes += std::max(p.box.xmax - p.box.xmin, p.box.ymax - p.box.ymin);
  }
  if (length() >= AcDbIntersect::kIndexMinPieces) {
    std::vector<AcGeBoxIndex::Entry> entries;
    entries.reserve(mPrep.size());
    for (size_t i = 0; i < mPrep.size(); ++i) entries.push_back({mPrep[i].box, static_cast<int>(i)});
    mIndex.build(std::move(entries));
    mStep = sizes / length();
  }
}

AcDbIntersect::PreparedPieces::~PreparedPieces() = default;

namespace AcDbIntersect {

void intersect(const PreparedPieces& a, const PreparedPieces& b, AcGePoint3dArray& points) {
  AcGePoint3dArray found;
  Meeting::run(a, b, found);
  // Merged among themselves first, then into what the caller holds.
  AcGePoint3dArray distinct;
  PointMerger once(distinct);
  for (const AcGePoint3d& p : found) once.add(p);
  PointMerger merged(points);
  for (const AcGePoint3d& p : distinct) merged.add(p);
}

void intersect(const AcGeCurvePieces& a, const AcGeCurvePieces& b, AcGePoint3dArray& points) {
  intersect(PreparedPieces(a), PreparedPieces(b), points);
}

Acad::ErrorStatus intersect(const AcDbEntity* a, const AcDbEntity* b, AcGePoint3dArray& points) {
  if (!a || !b) return Acad::eNullEntityPointer;
  std::unique_ptr<PreparedPieces> ownA, ownB;
  const PreparedPieces* pa = nullptr;
  const PreparedPieces* pb = nullptr;
  // An unbounded line is cut to the other operand's box first.
  if ((pb = preparedOf(b, ownB)) && unboundedPiece(a, pb->bounds(), ownA)) {
    pa = ownA.get();
  } else if ((pa = preparedOf(a, ownA)) && unboundedPiece(b, pa->bounds(), ownB)) {
    pb = ownB.get();
  } else {
    if (!pa) pa = preparedOf(a, ownA);
    if (!pb) pb = preparedOf(b, ownB);
  }
  if (!pa || !pb) return Acad::eNotApplicable;
  intersect(*pa, *pb, points);
  return Acad::eOk;
}

}  // namespace AcDbIntersect
