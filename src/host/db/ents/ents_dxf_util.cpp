/*
 * Converts between drawing-file values and world geometry for the annotation and block entities.
 * The point and vector readers are fed one tag at a time and fill one coordinate per call. The
 * plane helpers share an exact test for the world z normal, which lets the common flat case skip
 * the matrices and keep its numbers bit for bit.
 */
#include "host/db/ents/ents_dxf_util.h"

#include <algorithm>
#include <cmath>

namespace vqents {

bool readPointCode(const AcDbDxfIn& in, int base, AcGePoint3d& p) {
  const int c = in.code();
  // The other two coordinates stay as they were, so a point whose z group is absent keeps the z it
  // had before.
  if (c == base) p.x = in.real();
  else if (c == base + 10) p.y = in.real();
  else if (c == base + 20) p.z = in.real();
  else return false;
  return true;
}

bool readVectorCode(const AcDbDxfIn& in, int base, AcGeVector3d& v) {
  const int c = in.code();
  if (c == base) v.x = in.real();
  else if (c == base + 10) v.y = in.real();
  else if (c == base + 20) v.z = in.real();
  else return false;
  return true;
}

void writeNormal(AcDbDxfOut& out, const AcGeVector3d& n) {
  if (n.x != 0.0 || n.y != 0.0 || n.z != 1.0) out.vector(210, n);
}

static bool isWorldZ(const AcGeVector3d& n) { return n.x == 0.0 && n.y == 0.0 && n.z == 1.0; }

AcGePoint3d ocsToWorld(const AcGeVector3d& n, const AcGePoint3d& p) {
  if (isWorldZ(n)) return p;
  return p.transformedBy(AcGeMatrix3d::planeToWorld(n));
}

AcGePoint3d worldToOcs(const AcGeVector3d& n, const AcGePoint3d& p) {
  if (isWorldZ(n)) return p;
  return p.transformedBy(AcGeMatrix3d::worldToPlane(n));
}

AcGeVector3d ocsAngleDirection(const AcGeVector3d& n, double angle) {
  AcGeVector3d d(std::cos(angle), std::sin(angle), 0.0);
  if (isWorldZ(n)) return d;
  return d.transformBy(AcGeMatrix3d::planeToWorld(n));
}

double ocsAngleOf(const AcGeVector3d& n, const AcGeVector3d& dir) {
  AcGeVector3d d = isWorldZ(n) ? dir : dir.transformedBy(AcGeMatrix3d::worldToPlane(n));
  // A direction along the normal has no angle in the plane and gives 0.
  if (d.x == 0.0 && d.y == 0.0) return 0.0;
  double a = std::atan2(d.y, d.x);
  // atan2 gives negative angles below the x axis; a turn is added, so -90 degrees comes back as
  // 270 (in radians).
  if (a < 0.0) a += 2.0 * M_PI;
  return a;
}

AcGeMatrix3d linearPart(const AcGeMatrix3d& m) {
  AcGeMatrix3d l = m;
  l.entry[0][3] = l.entry[1][3] = l.entry[2][3] = 0.0;
  return l;
}

double linearDet(const AcGeMatrix3d& m) {
  const auto& e = m.entry;
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

AcGeVector3d transformNormal(const AcGeMatrix3d& m, const AcGeVector3d& normal) {
  AcGeMatrix3d frame = AcGeMatrix3d::planeToWorld(normal);
  AcGeVector3d x(frame.entry[0][0], frame.entry[1][0], frame.entry[2][0]);
  AcGeVector3d y(frame.entry[0][1], frame.entry[1][1], frame.entry[2][1]);
  AcGeMatrix3d l = linearPart(m);
  // The cross product of the transformed axes flips under a mirror. Mirroring x with normal z
  // gives (-1,0,0) x (0,1,0) = (0,0,-1); the negative determinant turns it back to (0,0,1).
  AcGeVector3d n = x.transformBy(l).crossProduct(y.transformBy(l));
  if (linearDet(m) < 0.0) n = -n;
  return n.isZeroLength() ? normal : n.normal();
}

bool isConformal(const AcGeMatrix3d& m) {
  AcGeMatrix3d l = linearPart(m);
  AcGeVector3d c[3];
  for (int i = 0; i < 3; ++i) c[i] = AcGeVector3d(l.entry[0][i], l.entry[1][i], l.entry[2][i]);
  const double s0 = c[0].length(), s1 = c[1].length(), s2 = c[2].length();
  const double s = std::max({s0, s1, s2});
  if (s == 0.0) return false;
  // Lengths are compared within tol and dot products within tol * s, so the test does not depend
  // on the size of the scale.
  const double tol = 1e-9 * s;
  if (std::fabs(s0 - s1) > tol || std::fabs(s0 - s2) > tol) return false;
  return std::fabs(c[0].dotProduct(c[1])) <= tol * s && std::fabs(c[0].dotProduct(c[2])) <= tol * s &&
         std::fabs(c[1].dotProduct(c[2])) <= tol * s;
}

double degToRad(double d) { return d * M_PI / 180.0; }

double radToDeg(double r) {
  const double d = r * 180.0 / M_PI;
  // An angle read from the file goes back with the file's own digits: the
  // nearest short decimal that converts to the same radians is taken.
  const double snapped = std::round(d * 1e9) / 1e9;
  // A 30 read from the file passes this test and is written as 30; an angle with more than nine
  // decimals fails it and keeps full precision.
  return degToRad(snapped) == r ? snapped : d;
}

bool takeEmbeddedObjectTag(const AcDbDxfIn& in, DxfTagList& tail) {
  if (in.subclass() != "Embedded Object") return false;
  bool marked = false;
  for (const auto& t : tail)
    if (t.code == 101) marked = true;
  // The 101 goes in ahead of the first tag taken; later calls find it in the tail and add just
  // their own tag.
  if (!marked) tail.push_back({101, "Embedded Object"});
  tail.push_back({static_cast<int16_t>(in.code()), in.string()});
  return true;
}

void detachCopy(AcDbEntity* copy) {
  if (copy) copy->setExtensionDictionaryHandle(0);
}

}  // namespace vqents
