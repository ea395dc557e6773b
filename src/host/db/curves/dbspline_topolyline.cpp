#include <algorithm>
#include <cmath>
#include <vector>

#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbspline.h"

namespace {

// Chord tolerance relative to the spline's size: precision 99 gives about a
// millionth of the extents, precision 0 about a hundredth.
double chordTolerance(const AcGeNurbCurve3d& c, int precision) {
  AcDbExtents box;
  for (const AcGePoint3d& p : c.controlPoints()) box.addPoint(p);
  double size = box.isValid() ? box.minPoint().distanceTo(box.maxPoint()) : 1.0;
  if (size <= 0.0) size = 1.0;
  int p = std::clamp(precision, 0, 99);
  return size * std::pow(10.0, -2.0 - 4.0 * p / 99.0);
}

// Splits [t0, t1] until the curve stays within tol of each chord (checked at
// the quarter points), adding the end of every accepted interval.
void refine(const AcGeNurbCurve3d& c, double t0, const AcGePoint3d& p0, double t1, const AcGePoint3d& p1,
            double tol, int depth, size_t maxVerts, std::vector<AcGePoint3d>& out) {
  if (out.size() >= maxVerts) return;
  const double tm = 0.5 * (t0 + t1);
  const AcGePoint3d pm = c.evalPoint(tm);
  auto deviation = [&](double t, const AcGePoint3d& q) {
    AcGeVector3d chord = p1 - p0;
    double len2 = chord.lengthSqrd();
    double s = len2 > 0.0 ? std::clamp((q - p0).dotProduct(chord) / len2, 0.0, 1.0) : 0.0;
    (void)t;
    return q.distanceTo(p0 + chord * s);
  };
  bool flat = deviation(tm, pm) <= tol && deviation(0.5 * (t0 + tm), c.evalPoint(0.5 * (t0 + tm))) <= tol &&
              deviation(0.5 * (tm + t1), c.evalPoint(0.5 * (tm + t1))) <= tol;
  if (flat || depth >= 24) {
    out.push_back(p1);
    return;
  }
  refine(c, t0, p0, tm, pm, tol, depth + 1, maxVerts, out);
  refine(c, tm, pm, t1, p1, tol, depth + 1, maxVerts, out);
}

}  // namespace

Acad::ErrorStatus AcDbSpline::toPolyline(AcDbCurve*& polyline, int precision, int*, int maxVertices) const {
  polyline = nullptr;
  const AcGeNurbCurve3d& c = geometry();
  if (!c.isValid() || maxVertices < 2) return Acad::eDegenerateGeometry;
  const double tol = chordTolerance(c, precision);
  std::vector<AcGePoint3d> pts{c.startPoint()};
  // Knot spans first: the curve is smooth within each, so refining per span
  // never steps over a corner at a repeated knot.
  AcGeDoubleArray breaks = c.spanBreaks();
  std::vector<double> ts;
  for (double t : breaks)
    if (t > c.startParam() && t < c.endParam()) ts.push_back(t);
  ts.push_back(c.endParam());
  double t0 = c.startParam();
  AcGePoint3d p0 = pts.back();
  for (double t1 : ts) {
    AcGePoint3d p1 = c.evalPoint(t1);
    refine(c, t0, p0, t1, p1, tol, 0, static_cast<size_t>(maxVertices) - 1, pts);
    t0 = t1;
    p0 = p1;
  }
  if (!pts.back().isEqualTo(c.endPoint())) pts.push_back(c.endPoint());
  AcGePoint3dArray verts;
  for (const AcGePoint3d& p : pts) verts.append(p);
  auto* pl = new AcDb3dPolyline(AcDb::k3dSimplePoly, verts, false);
  pl->setPropertiesFrom(this);
  polyline = pl;
  return Acad::eOk;
}
