/*
 * Helpers that the curve entities share for reading and writing coordinates, moving between plane
 * and world frames, and bounding or sampling arcs. Both extents functions gather the end
 * parameters plus the axis extremes, then evaluate only those points. drawArc takes its step count
 * from chordCount.
 */
#include "host/db/curves/curveutil.h"

#include <algorithm>
#include <cmath>

namespace curvekit {

// With base 10, codes 10, 20 and 30 give indexes 0, 1 and 2; for other codes p stays untouched.
bool readCoord(const AcDbDxfIn& in, int base, AcGePoint3d& p) {
  int c = in.code();
  if (c != base && c != base + 10 && c != base + 20) return false;
  p[(c - base) / 10] = in.real();
  return true;
}

bool readCoord(const AcDbDxfIn& in, int base, AcGeVector3d& v) {
  int c = in.code();
  if (c != base && c != base + 10 && c != base + 20) return false;
  v[(c - base) / 10] = in.real();
  return true;
}

AcGeVector3d cleanNormal(const AcGeVector3d& n) {
  return n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal();
}

// Exact comparison, so a normal slightly off +Z is still written out.
bool isZNormal(const AcGeVector3d& n) { return n.x == 0.0 && n.y == 0.0 && n.z == 1.0; }

void writeNormal(AcDbDxfOut& out, const AcGeVector3d& n, int code) {
  if (!isZNormal(n)) out.vector(code, n);
}

AcGeMatrix3d ocsToWorld(const AcGeVector3d& normal, double elevation) {
  AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal);
  // The translation is on the right, so it acts first and the elevation runs along the normal.
  if (elevation != 0.0) m = m * AcGeMatrix3d::translation(AcGeVector3d(0, 0, elevation));
  return m;
}

AcGeVector3d linearPart(const AcGeMatrix3d& m, const AcGeVector3d& v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

bool planeXform(const AcGeMatrix3d& m, const AcGeVector3d& normal, PlaneXform& out) {
  if (m.isSingular() || !m.isUniScaledOrtho()) return false;
  // normal must be unit length, since the length of its image is taken as the scale.
  AcGeVector3d n = linearPart(m, normal);
  out.scale = n.length();
  out.normal = n.normal();
  out.mirrored = m.det() < 0.0;
  return out.scale > 0.0;
}

namespace {
// Angles in [a0, a1] where a cos t + b sin t is extreme: atan2(b, a) and + pi.
void axisExtremes(double a, double b, double t0, double t1, AcGeDoubleArray& ts) {
  // A coordinate that stays constant has no extreme.
  if (a == 0.0 && b == 0.0) return;
  double t = std::atan2(b, a);
  for (int k = 0; k < 2; ++k) {
    double u = t + k * M_PI;
    // Bring u into [t0, t0 + 2 pi).
    u = t0 + AcGe::normalizeAngle(u - t0);
    // For y on a radius 2 arc from pi/4 to 3pi/4, pi/2 is kept and 3pi/2 dropped.
    if (u <= t1) ts.append(u);
  }
}
}  // namespace

void addArcExtents(const AcGeCircArc3d& arc, AcDbExtents& ext) {
  AcGeDoubleArray ts{arc.startAng(), arc.endAng()};
  AcGeVector3d x = arc.refVec() * arc.radius(), y = arc.yVec() * arc.radius();
  for (int k = 0; k < 3; ++k) axisExtremes(x[k], y[k], arc.startAng(), arc.endAng(), ts);
  for (double t : ts) ext.addPoint(arc.evalPoint(t));
}

void addEllipseExtents(const AcGeEllipArc3d& arc, AcDbExtents& ext) {
  AcGeDoubleArray ts{arc.startParam(), arc.endParam()};
  AcGeVector3d x = arc.majorAxis(), y = arc.minorAxis();
  for (int k = 0; k < 3; ++k) axisExtremes(x[k], y[k], arc.startParam(), arc.endParam(), ts);
  for (double t : ts) ext.addPoint(arc.evalPoint(t));
}

int chordCount(double radius, double sweep, double dev) {
  sweep = std::fabs(sweep);
  if (!(radius > 0.0) || sweep == 0.0) return 1;
  // Radius 1 and dev 0.5 give a step of 2pi/3, so a sweep of pi takes 2 chords.
  double step = dev > 0.0 && dev < radius ? 2.0 * std::acos(1.0 - dev / radius) : M_PI / 4.0;
  // A tiny dev / radius rounds the cosine to 1 and the step to 0, which would divide by zero.
  if (!(step > 0.0)) step = M_PI / 2048.0;
  double n = std::ceil(sweep / step);
  return static_cast<int>(std::clamp(n, 1.0, 4096.0));
}

void drawArc(AcGiWorldDraw* wd, const AcGeCircArc3d& arc, double a0, double a1, AcGePoint3dArray& pts) {
  int n = chordCount(arc.radius(), a1 - a0, wd ? wd->deviation() : 0.0);
  // When pts has points, its last one must already be the arc's start, which is skipped here.
  for (int i = pts.isEmpty() ? 0 : 1; i <= n; ++i) pts.append(arc.evalPoint(a0 + (a1 - a0) * i / n));
}

}  // namespace curvekit
