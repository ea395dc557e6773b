// Splitting curves at parameters into pieces of the same kind that keep every
// property of the curve (each piece starts as a copy of the curve).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/db/fault_inject.h"
#include "host/ge/bulge.h"

namespace {

using Interval = std::pair<double, double>;

// The host's fault-injection mode may refuse a split, as running out of
// memory would: before any piece is made, whether the split was asked at
// points or at parameters.
bool splitRefused() { return vqfault::fail(vqfault::kSplit); }

// Sorted cut parameters strictly inside (t0, t1), repeats merged. False when a
// parameter lies outside [t0, t1]. atEnd tells whether one fell on an end.
bool cutParams(const AcGeDoubleArray& in, double t0, double t1, std::vector<double>& cuts, bool& atEnd) {
  const double slack = curvekit::paramSlack(std::isfinite(t1 - t0) ? t1 - t0 : std::fabs(t0));
  atEnd = false;
  for (double t : in) {
    if (!std::isfinite(t) || t < t0 - slack || t > t1 + slack) return false;
    if (t <= t0 + slack || t >= t1 - slack) {
      atEnd = true;
      continue;
    }
    cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end(), [&](double a, double b) { return b - a <= slack; }), cuts.end());
  return true;
}

// The parameter stretches of the pieces. A closed curve cut away from its
// start gets one piece across the start (running past t1, period t1 - t0).
std::vector<Interval> intervals(const std::vector<double>& cuts, double t0, double t1, bool closed, bool atEnd) {
  std::vector<Interval> out;
  if (closed && !atEnd && !cuts.empty()) {
    for (size_t i = 0; i + 1 < cuts.size(); ++i) out.emplace_back(cuts[i], cuts[i + 1]);
    out.emplace_back(cuts.back(), cuts.front() + (t1 - t0));
    return out;
  }
  double a = t0;
  for (double c : cuts) {
    out.emplace_back(a, c);
    a = c;
  }
  out.emplace_back(a, t1);
  return out;
}

// Pieces built so far are deleted unless the split succeeds.
struct PieceList {
  std::vector<std::unique_ptr<AcDbEntity>> items;
  void add(AcDbEntity* e) { items.emplace_back(e); }
  Acad::ErrorStatus deliver(AcDbVoidPtrArray& out) {
    for (auto& e : items) out.append(e.release());
    items.clear();
    return Acad::eOk;
  }
};

// Properties of a curve given to a piece of another class (a circle's arcs, a
// ray's segments).
void takeProperties(const AcDbEntity& from, AcDbEntity& to) {
  to.setPropertiesFrom(&from, false);
  to.setXdataTags(from.xdataTags());
}

template <typename T>
T* copyOf(const T& c) {
  return static_cast<T*>(c.cloneObject());
}

// A vertex of a polyline piece, taken from vertex `src` of the curve (-1 for a
// vertex made at a cut).
struct PieceVertex {
  AcGePoint3d pos;
  double bulge = 0.0, startWidth = 0.0, endWidth = 0.0;
  int src = -1;
};

struct ChainVertex {
  AcGePoint3d pos;  // object coordinates for planar polylines (z ignored), world for 3D
  double bulge = 0.0, startWidth = 0.0, endWidth = 0.0;
};

// The vertices of the stretch [a, b] of a chain (b may run past the end of a
// closed one). Widths are interpolated along a cut segment; a cut arc keeps
// its sense with the bulge of its part.
std::vector<PieceVertex> pieceVertices(const std::vector<ChainVertex>& v, bool planar, double a, double b) {
  const int nv = static_cast<int>(v.size());
  std::vector<PieceVertex> out;
  auto at = [&](int i) -> const ChainVertex& { return v[static_cast<size_t>(i % nv)]; };
  auto pointOn = [&](int s, double f) {
    const ChainVertex& p = at(s);
    const ChainVertex& q = at(s + 1);
    if (f <= 0.0) return p.pos;
    if (f >= 1.0) return q.pos;
    if (planar) return AcGePoint3d(AcGe::pointOnBulgeSegment(p.pos.convert2d(), q.pos.convert2d(), p.bulge, f), p.pos.z);
    return AcGeLineSeg3d(p.pos, q.pos).evalPoint(f);
  };
  int sa = static_cast<int>(std::floor(a));
  int sb = std::max(sa, static_cast<int>(std::ceil(b)) - 1);
  for (int s = sa; s <= sb; ++s) {
    const ChainVertex& p = at(s);
    double fs = s == sa ? a - sa : 0.0, fe = s == sb ? b - sb : 1.0;
    PieceVertex pv;
    pv.pos = pointOn(s, fs);
    pv.src = fs == 0.0 ? s % nv : -1;
    pv.bulge = planar && !AcGe::isStraightBulge(p.bulge) ? AcGe::bulgeOfPiece(p.bulge, fs, fe) : 0.0;
    pv.startWidth = p.startWidth + (p.endWidth - p.startWidth) * fs;
    pv.endWidth = p.startWidth + (p.endWidth - p.startWidth) * fe;
    out.push_back(pv);
  }
  PieceVertex last;
  double fe = b - sb;
  last.pos = pointOn(sb, fe);
  if (fe >= 1.0) {
    last.src = (sb + 1) % nv;
    last.startWidth = at(sb + 1).startWidth;
    last.endWidth = at(sb + 1).endWidth;
  }
  out.push_back(last);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- line, arc, circle, ellipse

Acad::ErrorStatus AcDbLine::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  bool atEnd;
  double len = mStart.distanceTo(mEnd);
  if (!cutParams(params, 0.0, len, cuts, atEnd)) return Acad::eInvalidInput;
  PieceList out;
  for (auto [a, b] : intervals(cuts, 0.0, len, false, atEnd)) {
    AcDbLine* c = copyOf(*this);
    AcGePoint3d p, q;
    getPointAtParam(a, p);
    getPointAtParam(b, q);
    c->mStart = a == 0.0 ? mStart : p;
    c->mEnd = b == len ? mEnd : q;
    out.add(c);
  }
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDbArc::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  bool atEnd;
  AcGeCircArc3d g = geometry();
  if (!cutParams(params, g.startAng(), g.endAng(), cuts, atEnd)) return Acad::eInvalidInput;
  PieceList out;
  for (auto [a, b] : intervals(cuts, g.startAng(), g.endAng(), false, atEnd)) {
    AcDbArc* c = copyOf(*this);
    if (a != g.startAng()) c->setStartAngle(a);
    if (b != g.endAng()) c->setEndAngle(b);
    out.add(c);
  }
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDbCircle::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  bool atEnd;
  if (!cutParams(params, 0.0, 2.0 * M_PI, cuts, atEnd)) return Acad::eInvalidInput;
  // A cut at the circle's start is a cut like any other: the arcs then run
  // from cut to cut all the same.
  if (atEnd) cuts.insert(cuts.begin(), 0.0);
  PieceList out;
  std::vector<Interval> iv;
  if (cuts.empty()) iv.emplace_back(0.0, 2.0 * M_PI);
  else iv = intervals(cuts, 0.0, 2.0 * M_PI, true, false);
  for (auto [a, b] : iv) {
    auto* arc = new AcDbArc(mCenter, mNormal, mRadius, a, b);
    takeProperties(*this, *arc);
    arc->setThickness(mThickness);
    out.add(arc);
  }
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDbEllipse::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  bool atEnd;
  AcGeEllipArc3d g = geometry();
  double t0 = g.startParam(), t1 = g.endParam();
  if (!cutParams(params, t0, t1, cuts, atEnd)) return Acad::eInvalidInput;
  PieceList out;
  for (auto [a, b] : intervals(cuts, t0, t1, isFull(), atEnd)) {
    AcDbEllipse* c = copyOf(*this);
    c->mStartParam = a;
    c->mEndParam = b;
    out.add(c);
  }
  return out.deliver(pieces);
}

// ---------------------------------------------------------------- spline

namespace {

bool clampedAt(const AcGeNurbCurve3d& c, bool atStart) {
  const AcGeDoubleArray& k = c.knots();
  int p = c.degree(), n = k.length();
  for (int i = 1; i <= p; ++i)
    if (atStart ? k[i] != k[0] : k[n - 1 - i] != k[n - 1]) return false;
  return true;
}

// The curve `last` followed by `first` shifted by `shift` in parameter; both
// must be clamped where they meet, and meet in one point.
bool joinNurbs(const AcGeNurbCurve3d& last, const AcGeNurbCurve3d& first, double shift, AcGeNurbCurve3d& out) {
  if (last.degree() != first.degree() || !clampedAt(last, false) || !clampedAt(first, true)) return false;
  int p = last.degree();
  AcGeDoubleArray knots;
  for (int i = 0; i + 1 < last.numKnots(); ++i) knots.append(last.knots()[i]);
  for (int i = p + 1; i < first.numKnots(); ++i) knots.append(first.knots()[i] + shift);
  AcGePoint3dArray ctrl = last.controlPoints();
  for (int i = 1; i < first.numControlPoints(); ++i) ctrl.append(first.controlPoints()[i]);
  AcGeDoubleArray w;
  if (last.isRational() || first.isRational()) {
    for (int i = 0; i < last.numControlPoints(); ++i) w.append(last.weightAt(i));
    // Scale the second part so that the shared point has one weight.
    double k = last.weightAt(last.numControlPoints() - 1) / first.weightAt(0);
    for (int i = 1; i < first.numControlPoints(); ++i) w.append(first.weightAt(i) * k);
  }
  return out.set(p, knots, ctrl, w, false);
}

}  // namespace

Acad::ErrorStatus AcDbSpline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  if (!curve().isValid()) return Acad::eDegenerateGeometry;
  std::vector<double> cuts;
  bool atEnd;
  double t0 = curve().startParam(), t1 = curve().endParam();
  if (!cutParams(params, t0, t1, cuts, atEnd)) return Acad::eInvalidInput;
  AcGeDoubleArray cutArr;
  for (double c : cuts) cutArr.append(c);
  AcArray<AcGeNurbCurve3d> parts = cuts.empty() ? AcArray<AcGeNurbCurve3d>{curve()} : curve().splitAt(cutArr);
  if (parts.isEmpty()) return Acad::eDegenerateGeometry;
  if (isClosed() && !atEnd && parts.length() > 1) {
    AcGeNurbCurve3d joined;
    if (joinNurbs(parts.last(), parts.first(), t1 - t0, joined)) {
      parts.removeLast();
      parts[0] = joined;
      // Curve order: the piece across the start comes last.
      parts.vec().push_back(parts[0]);
      parts.removeFirst();
    }
  }
  PieceList out;
  for (const AcGeNurbCurve3d& g : parts) {
    AcDbSpline* c = copyOf(*this);
    c->purgeFitData();
    if (c->setNurbsData(g.degree(), g.isRational(), false, false, g.controlPoints(), g.knots(), g.weights(),
                        mCtrlTol, mKnotTol) != Acad::eOk) {
      delete c;
      return Acad::eDegenerateGeometry;
    }
    out.add(c);
  }
  return out.deliver(pieces);
}

// ---------------------------------------------------------------- polylines

Acad::ErrorStatus AcDbPolyline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  const PolySegChain& ch = chain();
  if (mVerts.empty()) return Acad::eDegenerateGeometry;
  std::vector<double> cuts;
  bool atEnd;
  if (!cutParams(params, 0.0, ch.endParam(), cuts, atEnd)) return Acad::eInvalidInput;
  std::vector<ChainVertex> cv;
  for (size_t i = 0; i < mVerts.size(); ++i) {
    const Widths w = widthsAt(i);
    cv.push_back({AcGePoint3d(mVerts[i].pt.x, mVerts[i].pt.y, 0.0), mVerts[i].bulge, w.start, w.end});
  }
  PieceList out;
  for (auto [a, b] : intervals(cuts, 0.0, ch.endParam(), mClosed, atEnd)) {
    AcDbPolyline* c = copyOf(*this);
    // A closed polyline opened at its start still needs its closing segment.
    bool whole = mClosed && a == 0.0 && b == ch.endParam() && cuts.empty() && !atEnd;
    if (!whole) {
      c->mClosed = false;
      c->mVerts.clear();
      c->mWidths.clear();
      c->mIds.clear();
      for (const PieceVertex& pv : pieceVertices(cv, true, a, b)) {
        c->mVerts.push_back(Vertex{pv.pos.convert2d(), pv.bulge});
        if (!mWidths.empty()) c->mWidths.push_back(Widths{pv.startWidth, pv.endWidth});
        if (!mIds.empty()) c->mIds.push_back(pv.src >= 0 ? mIds[static_cast<size_t>(pv.src)] : 0);
      }
    }
    c->mDirty = true;
    out.add(c);
  }
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDb2dPolyline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<AcDb2dVertex*> vs = curveVertices();
  if (vs.empty()) return Acad::eDegenerateGeometry;
  PolySegChain ch = chain();
  std::vector<double> cuts;
  bool atEnd;
  if (!cutParams(params, 0.0, ch.endParam(), cuts, atEnd)) return Acad::eInvalidInput;
  std::vector<ChainVertex> cv;
  for (AcDb2dVertex* v : vs) cv.push_back({v->position(), v->bulge(), v->startWidth(), v->endWidth()});
  bool closedWhole = isClosed() && cuts.empty() && !atEnd;
  PieceList out;
  for (auto [a, b] : intervals(cuts, 0.0, ch.endParam(), isClosed(), atEnd)) {
    AcDb2dPolyline* c = copyOf(*this);
    c->mChain.clear();
    // The pieces are simple polylines through the vertices the curve shows.
    c->setPolyType(AcDb::k2dSimplePoly);
    std::vector<PieceVertex> pvs;
    if (closedWhole) {
      for (size_t i = 0; i < cv.size(); ++i)
        pvs.push_back({cv[i].pos, cv[i].bulge, cv[i].startWidth, cv[i].endWidth, static_cast<int>(i)});
    } else {
      c->makeOpen();
      pvs = pieceVertices(cv, true, a, b);
    }
    for (const PieceVertex& pv : pvs) {
      auto* v = pv.src >= 0 ? static_cast<AcDb2dVertex*>(vs[static_cast<size_t>(pv.src)]->cloneObject())
                            : static_cast<AcDb2dVertex*>(vs.front()->cloneObject());
      v->setPosition(AcGePoint3d(pv.pos.x, pv.pos.y, vs.front()->position().z));
      v->setBulge(pv.bulge);
      v->setStartWidth(pv.startWidth);
      v->setEndWidth(pv.endWidth);
      v->setVertexType(AcDb::k2dVertex);
      if (pv.src < 0) v->setVertexIdentifier(0);
      c->appendVertex(v);
    }
    out.add(c);
  }
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDb3dPolyline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  PolySegChain ch = chain();
  if (ch.numVerts() == 0) return Acad::eDegenerateGeometry;
  std::vector<AcDb3dPolylineVertex*> all = vertices();
  std::vector<AcDb3dPolylineVertex*> vs;
  // The curve runs through the vertices that are not spline frame points.
  for (AcDb3dPolylineVertex* v : all)
    if (v->vertexType() != AcDb::k3dControlVertex) vs.push_back(v);
  if (vs.empty()) vs = all;
  if (static_cast<int>(vs.size()) != ch.numVerts()) return Acad::eDegenerateGeometry;
  std::vector<double> cuts;
  bool atEnd;
  if (!cutParams(params, 0.0, ch.endParam(), cuts, atEnd)) return Acad::eInvalidInput;
  std::vector<ChainVertex> cv;
  for (int i = 0; i < ch.numVerts(); ++i) cv.push_back({ch.vertex(i), 0.0, 0.0, 0.0});
  bool closedWhole = isClosed() && cuts.empty() && !atEnd;
  PieceList out;
  for (auto [a, b] : intervals(cuts, 0.0, ch.endParam(), isClosed(), atEnd)) {
    AcDb3dPolyline* c = copyOf(*this);
    c->mChain.clear();
    c->setPolyType(AcDb::k3dSimplePoly);
    std::vector<PieceVertex> pvs;
    if (closedWhole) {
      for (size_t i = 0; i < cv.size(); ++i) pvs.push_back({cv[i].pos, 0.0, 0.0, 0.0, static_cast<int>(i)});
    } else {
      c->makeOpen();
      pvs = pieceVertices(cv, false, a, b);
    }
    for (const PieceVertex& pv : pvs) {
      auto* v = static_cast<AcDb3dPolylineVertex*>(vs[static_cast<size_t>(pv.src >= 0 ? pv.src : 0)]->cloneObject());
      v->setPosition(pv.pos);
      v->setVertexType(AcDb::k3dSimpleVertex);
      c->appendVertex(v);
    }
    out.add(c);
  }
  return out.deliver(pieces);
}

// ---------------------------------------------------------------- unbounded lines, leader

Acad::ErrorStatus AcDbRay::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  bool atEnd;
  if (!cutParams(params, 0.0, HUGE_VAL, cuts, atEnd)) return Acad::eInvalidInput;
  PieceList out;
  double a = 0.0;
  for (double t : cuts) {
    auto* l = new AcDbLine(a == 0.0 ? mBase : mBase + mDir * a, mBase + mDir * t);
    takeProperties(*this, *l);
    out.add(l);
    a = t;
  }
  AcDbRay* r = copyOf(*this);
  if (a != 0.0) r->mBase = mBase + mDir * a;
  out.add(r);
  return out.deliver(pieces);
}

Acad::ErrorStatus AcDbXline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  std::vector<double> cuts;
  for (double t : params) {
    if (!std::isfinite(t)) return Acad::eInvalidInput;
    cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end(),
                         [](double a, double b) { return b - a <= curvekit::paramSlack(std::fabs(a)); }),
             cuts.end());
  PieceList out;
  if (cuts.empty()) {
    out.add(copyOf(*this));
    return out.deliver(pieces);
  }
  // From the far end of the line to the first cut: a ray pointing back.
  auto* first = new AcDbRay();
  takeProperties(*this, *first);
  first->setBasePoint(mBase + mDir * cuts.front());
  first->setUnitDir(-mDir);
  out.add(first);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    auto* l = new AcDbLine(mBase + mDir * cuts[i], mBase + mDir * cuts[i + 1]);
    takeProperties(*this, *l);
    out.add(l);
  }
  auto* last = new AcDbRay();
  takeProperties(*this, *last);
  last->setBasePoint(mBase + mDir * cuts.back());
  last->setUnitDir(mDir);
  out.add(last);
  return out.deliver(pieces);
}

// The host does not split leaders; callers replace them by a polyline.
Acad::ErrorStatus AcDbLeader::getSplitCurves(const AcGeDoubleArray&, AcDbVoidPtrArray&) const {
  if (splitRefused()) return Acad::eOutOfMemory;
  return Acad::eNotApplicable;
}
