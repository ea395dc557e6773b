#include "contour/flatten.h"

#include <cmath>
#include <memory>

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbellipse.h"
#include "host/db/curves/dbleader.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbray.h"
#include "host/db/curves/dbspline.h"
#include "host/db/curves/dbxline.h"
#include "host/db/database.h"
#include "host/ed/progress.h"
#include "host/ed/sysvars.h"
#include "host/ge/circarc2d.h"
#include "host/ge/linear3d.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFlattenTolerance = 1e-4;
constexpr const ACHAR* kConvertLabel = L"Convertation: ";

double toDegrees(double radians) { return 180.0 * radians / kPi; }

// The included angle of an arc-shaped stretch, in degrees.
double includedDegrees(double startAngle, double endAngle) {
  double s = toDegrees(startAngle), e = toDegrees(endAngle);
  if (e < s) e += 360.0;
  return e - s;
}

// Points at equal arc length strictly inside [dA, dB], about one chord per 2a
// degrees of the stretch. `put` appends or inserts each point.
template <typename Put>
void arcRule(const AcDbCurve* curve, double includedDeg, double dA, double dB, double stepDeg, Put put) {
  if (dB == dA || includedDeg <= 0.0) return;
  double n = (includedDeg / 2.0) / stepDeg;
  double s = (dB - dA) / n;
  // Distances that run backwards (a point the curve passes twice) give nothing
  // rather than a loop that never ends.
  if (!(s > 0.0) || !std::isfinite(s)) return;
  for (double d = dA + s; d < dB - s / 2.0; d += s) {
    AcGePoint3d p;
    if (curve->getPointAtDist(d, p) == Acad::eOk) put(p);
  }
}

bool distAtPoint(const AcDbCurve* c, const AcGePoint3d& p, double& d) {
  double t;
  return c->getParamAtPoint(p, t) == Acad::eOk && c->getDistAtParam(t, d) == Acad::eOk;
}

bool distAtParam(const AcDbCurve* c, double t, double& d) { return c->getDistAtParam(t, d) == Acad::eOk; }

void insertBeforeLast(ContourPolygon& list, const AcGePoint3d& p) { list.insertAt(list.length() - 1, p); }

void flattenLwPolyline(const AcDbPolyline* pl, ContourPolygon& list, double stepDeg, double tol) {
  const unsigned int verts = pl->numVerts();
  const unsigned int n = verts + (pl->isClosed() ? 1 : 0);
  for (unsigned int i = 0; i < n; ++i) {
    const bool closing = pl->isClosed() && i == n - 1;
    const unsigned int index = closing ? 0 : i;
    AcGePoint3d p;
    if (pl->getPointAt(index, p) != Acad::eOk) continue;
    double b = 0.0;
    if (i > 0) pl->getBulgeAt(i - 1, b);
    if (std::fabs(b) > tol && !list.isEmpty()) {
      AcGeCircArc2d arc;
      double dA, dB;
      bool ok = pl->getArcSegAt(i - 1, arc) == Acad::eOk && distAtPoint(pl, list.last(), dA);
      if (ok) {
        double endParam;
        ok = closing ? (pl->getEndParam(endParam) == Acad::eOk && distAtParam(pl, endParam, dB))
                     : distAtPoint(pl, p, dB);
      }
      if (ok)
        arcRule(pl, includedDegrees(arc.startAng(), arc.endAng()), dA, dB, stepDeg,
                [&](const AcGePoint3d& q) { list.append(q); });
    }
    list.append(p);
  }
}

void flattenArcOrCircle(const AcDbCurve* c, ContourPolygon& list, double stepDeg) {
  double ps, pe, dA, dB;
  AcGePoint3d a, b;
  if (c->getStartParam(ps) != Acad::eOk || c->getEndParam(pe) != Acad::eOk) return;
  if (c->getPointAtParam(ps, a) == Acad::eOk) list.append(a);
  if (c->getPointAtParam(pe, b) == Acad::eOk) list.append(b);
  if (list.length() < 2 || !distAtParam(c, ps, dA) || !distAtParam(c, pe, dB)) return;
  double included = 360.0;
  if (const AcDbArc* arc = AcDbArc::cast(c)) included = includedDegrees(arc->startAngle(), arc->endAngle());
  arcRule(c, included, dA, dB, stepDeg, [&](const AcGePoint3d& q) { insertBeforeLast(list, q); });
}

void straighten(ContourPolygon& list, double angleStep) {
  int i = 0;
  while (i < list.length() - 3) {
    AcGeVector3d d1 = list[i + 1] - list[i], d2 = list[i + 2] - list[i + 1];
    if (d1.angleTo(d2) < angleStep) list.removeAt(i + 1);
    else ++i;
  }
}

void flatten2dPolyline(const AcDb2dPolyline* pl, ContourPolygon& list, double stepDeg, double angleStep,
                       double tol) {
  const AcDb::Poly2dType type = pl->polyType();
  const bool splineFit = type == AcDb::k2dQuadSplinePoly || type == AcDb::k2dCubicSplinePoly;
  double prevBulge = 0.0;
  bool havePrev = false;
  for (const AcDbObjectId& vid : pl->vertexIds()) {
    if (vid.isErased()) continue;
    AcDbObjectPointer<AcDb2dVertex> v(vid, AcDb::kForRead);
    // A vertex that will not open has no position to give; it is passed over.
    if (!v) continue;
    if (splineFit) {
      if (v->vertexType() == AcDb::k2dSplineFitVertex) list.append(v->position());
      continue;
    }
    list.append(v->position());
    if (havePrev && std::fabs(prevBulge) > tol && list.length() >= 2) {
      const AcGePoint3d& from = list[list.length() - 2];
      const AcGePoint3d& to = list.last();
      AcGeCircArc2d arc(from.convert2d(), to.convert2d(), prevBulge);
      double dA, dB, ps;
      bool ok = list.length() == 2 ? (pl->getStartParam(ps) == Acad::eOk && distAtParam(pl, ps, dA))
                                   : distAtPoint(pl, from, dA);
      if (ok && distAtPoint(pl, to, dB))
        arcRule(pl, includedDegrees(arc.startAng(), arc.endAng()), dA, dB, stepDeg,
                [&](const AcGePoint3d& q) { insertBeforeLast(list, q); });
    }
    prevBulge = v->bulge();
    havePrev = true;
  }
  if (splineFit) {
    if (pl->isClosed() && !list.isEmpty()) list.append(list.first());
    straighten(list, angleStep);
    return;
  }
  if (pl->isClosed() && !list.isEmpty()) {
    const AcGePoint3d first = list.first();
    if (havePrev && std::fabs(prevBulge) > tol) {
      AcGeCircArc2d arc(list.last().convert2d(), first.convert2d(), prevBulge);
      double dA, dB, pe;
      if (distAtPoint(pl, list.last(), dA) && pl->getEndParam(pe) == Acad::eOk && distAtParam(pl, pe, dB))
        arcRule(pl, includedDegrees(arc.startAng(), arc.endAng()), dA, dB, stepDeg,
                [&](const AcGePoint3d& q) { list.append(q); });
    }
    list.append(first);
  }
}

// The host's conversion of a spline into a polyline of straight segments, with
// PLINECONVERTMODE set as the caller asked; restored on every path.
bool splineToPoints(const AcDbSpline* spline, ContourPolygon& list) {
  resbuf saved;
  bool haveSaved = acedGetVar(L"PLINECONVERTMODE", &saved) == RTNORM;
  resbuf one;
  one.restype = RTSHORT;
  one.resval.rint = 1;
  one.rbnext = nullptr;
  acedSetVar(L"PLINECONVERTMODE", &one);
  AcDbCurve* converted = nullptr;
  bool ok = spline->toPolyline(converted, 99, nullptr, 10000) == Acad::eOk && converted != nullptr;
  if (ok) {
    ok = converted->getStretchPoints(list) == Acad::eOk;
    delete converted;  // never added to the drawing
  }
  if (haveSaved) acedSetVar(L"PLINECONVERTMODE", &saved);
  return ok;
}

void sampleByParameter(const AcDbCurve* c, ContourPolygon& list) {
  double ps, pe, len, pq;
  if (c->getStartParam(ps) != Acad::eOk || c->getEndParam(pe) != Acad::eOk || !(pe > ps)) return;
  if (!distAtParam(c, pe, len) || c->getParamAtDist(len / 500.0, pq) != Acad::eOk) return;
  const double q = pq - ps;
  // A step at or before the start would never reach the end: no samples then.
  if (!(q > 0.0)) return;
  for (double t = ps; t <= pe; t += q) {
    AcGePoint3d p;
    if (c->getPointAtParam(t, p) == Acad::eOk) list.append(p);
  }
}

}  // namespace

void thinSamples(ContourPolygon& list, double angleStep) {
  acedSetStatusBarProgressMeter(kConvertLabel, 0, list.length());
  int every = static_cast<int>(list.length() * 0.05);
  if (every == 0) every = 1;
  int i = 0, c = 0;
  while (i < list.length() - 3) {
    if (c % every == 0) acedSetStatusBarProgressMeterPos(c);
    AcGeLine3d l1(list[i + 1], list[i]), l2(list[i], list[i + 2]);
    AcGeLine3d l3(list[i + 1], list[i + 2]), l4(list[i + 2], list[i]);
    double alpha = kPi - l1.direction().angleTo(l2.direction());
    double beta = kPi - l3.direction().angleTo(l4.direction());
    if (std::fabs(alpha - beta) < angleStep / 2.0) list.removeAt(i + 1);
    else ++i;
    ++c;
  }
  acedRestoreStatusBar();
}

namespace {

void flattenFreeForm(const AcDbCurve* c, ContourPolygon& list, double angleStep) {
  if (const AcDbSpline* spline = AcDbSpline::cast(c)) {
    if (!splineToPoints(spline, list)) list.removeAll();
  }
  if (list.isEmpty()) sampleByParameter(c, list);
  thinSamples(list, angleStep);
  AcGePoint3d end;
  if (!list.isEmpty() && c->getEndPoint(end) == Acad::eOk && !list.last().isEqualTo(end)) list.append(end);
}

}  // namespace

int flattenCurve(AcDbObjectId curveId, ContourPolygon& list, bool& hasNonZeroZ, double angleStep) {
  list.removeAll();
  hasNonZeroZ = false;
  AcGeTolScope tolerance(kFlattenTolerance);
  const double tol = AcGeContext::gTol.equalPoint();
  AcDbObjectPointer<AcDbCurve> curve(curveId, AcDb::kForRead);
  if (!curve) return kFlattenFailed;
  const AcDbCurve* c = curve.object();
  if (c->isKindOf(AcDbXline::desc()) || c->isKindOf(AcDbRay::desc()) || c->isKindOf(AcDb3dPolyline::desc()))
    return kFlattenFailed;

  const double stepDeg = 180.0 * angleStep / kPi;
  if (const AcDbPolyline* pl = AcDbPolyline::cast(c)) {
    flattenLwPolyline(pl, list, stepDeg, tol);
  } else if (c->isKindOf(AcDbArc::desc()) || c->isKindOf(AcDbCircle::desc())) {
    flattenArcOrCircle(c, list, stepDeg);
  } else if (const AcDb2dPolyline* pl2 = AcDb2dPolyline::cast(c)) {
    flatten2dPolyline(pl2, list, stepDeg, angleStep, tol);
  } else if (c->isKindOf(AcDbSpline::desc()) || c->isKindOf(AcDbEllipse::desc())) {
    flattenFreeForm(c, list, angleStep);
  } else if (const AcDbLeader* leader = AcDbLeader::cast(c)) {
    // The host cannot split a leader; its path through the vertices is what a
    // replacement polyline must follow.
    for (int i = 0; i < leader->numVertices(); ++i) list.append(leader->vertexAt(i));
  }
  // A point beyond the range where the host's geometry stays finite (or not a
  // number) makes no polygon anything could be cut with.
  for (const AcGePoint3d& p : list)
    if (!(std::fabs(p.x) <= AcGe::kMaxCoordinate && std::fabs(p.y) <= AcGe::kMaxCoordinate &&
          std::fabs(p.z) <= AcGe::kMaxCoordinate)) {
      list.removeAll();
      return kFlattenFailed;
    }
  for (const AcGePoint3d& p : list)
    if (std::fabs(p.z) > tol) {
      hasNonZeroZ = true;
      break;
    }
  return list.length() >= 2 ? kFlattenOk : kFlattenFailed;
}
