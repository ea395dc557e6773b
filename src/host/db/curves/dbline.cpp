/*
 * Answers curve queries on a segment whose parameter is length along it, from 0 to the distance
 * between the ends. Queries by parameter accept a small slack past either end, and point and
 * distance results are then clamped into range. The geometry classes work with a fraction from 0
 * to 1, so values are divided or multiplied by the length at that border. A nonzero thickness
 * sweeps the segment along the normal, which adds to the extents and the drawing.
 */
#include "host/db/curves/dbline.h"

#include <algorithm>

#include "host/db/curves/curveutil.h"
#include "host/ge/linear3d.h"

ACRX_DEFINE_MEMBERS(AcDbLine, AcDbCurve, "LINE")

using namespace curvekit;

Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  // Stored with unit length because the thickness is multiplied by it to give a distance.
  mNormal = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getPointAtParam(double t, AcGePoint3d& p) const {
  double len = mStart.distanceTo(mEnd);
  if (t < -paramSlack(len) || t > len + paramSlack(len)) return Acad::eInvalidInput;
  // A line of zero length would make t / len a 0/0 below, so its one point is returned directly.
  if (len == 0.0) {
    p = mStart;
    return Acad::eOk;
  }
  // On a line of length 10, t = 2.5 becomes the fraction 0.25. The clamp pins a t that passed only
  // through the slack to the exact end.
  p = AcGeLineSeg3d(mStart, mEnd).evalPoint(std::clamp(t / len, 0.0, 1.0));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  AcGeLineSeg3d seg(mStart, mEnd);
  if (!seg.isOn(p)) return Acad::eInvalidInput;
  // The reverse of getPointAtParam: fraction 0.25 on a length of 10 gives 2.5. The clamp covers a
  // point accepted by isOn whose fraction falls slightly outside 0 to 1.
  t = std::clamp(seg.paramOf(p), 0.0, 1.0) * seg.length();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getDistAtParam(double t, double& d) const {
  double len = mStart.distanceTo(mEnd);
  if (t < -paramSlack(len) || t > len + paramSlack(len)) return Acad::eInvalidInput;
  d = std::clamp(t, 0.0, len);
  return Acad::eOk;
}

// Parameter and distance are the same number here, so one range check and clamp serves both
// directions.
Acad::ErrorStatus AcDbLine::getParamAtDist(double d, double& t) const { return getDistAtParam(d, t); }

Acad::ErrorStatus AcDbLine::getFirstDeriv(double t, AcGeVector3d& d) const {
  double len = mStart.distanceTo(mEnd);
  if (t < -paramSlack(len) || t > len + paramSlack(len)) return Acad::eInvalidInput;
  // The parameter is a length, so the derivative is the unit direction and does not depend on t.
  d = (mEnd - mStart).normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend) const {
  // Coincident ends give no direction to project on, so this case comes before either geometry
  // object is built.
  if (mStart.isEqualTo(mEnd)) {
    q = mStart;
    return Acad::eOk;
  }
  q = extend ? AcGeLine3d(mStart, mEnd).closestPointTo(p) : AcGeLineSeg3d(mStart, mEnd).closestPointTo(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.append(mStart);
  pts.append(mEnd);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& ext) const {
  ext.addPoint(mStart);
  ext.addPoint(mEnd);
  // The two shifted ends complete the corners of the swept rectangle, which is enough to bound it.
  if (mThickness != 0.0) {
    ext.addPoint(mStart + mNormal * mThickness);
    ext.addPoint(mEnd + mNormal * mThickness);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& m) {
  if (m.isSingular()) return Acad::eNotApplicable;
  mStart.transformBy(m);
  mEnd.transformBy(m);
  AcGeVector3d n = linearPart(m, mNormal);
  // The length must be taken before the normal is cleaned. Under a uniform scale of 2 the vector n
  // has length 2, so a thickness of 3 becomes 6 while the stored normal is made unit again.
  mThickness *= n.length();
  mNormal = cleanNormal(n);
  return Acad::eOk;
}

void AcDbLine::worldDraw(AcGiWorldDraw* wd) const {
  AcGePoint3dArray pts{mStart, mEnd};
  wd->polyline(pts);
  if (mThickness != 0.0) {
    AcGeVector3d up = mNormal * mThickness;
    wd->polyline(AcGePoint3dArray{mStart + up, mEnd + up});
    wd->polyline(AcGePoint3dArray{mStart, mStart + up});
    wd->polyline(AcGePoint3dArray{mEnd, mEnd + up});
  }
}

bool AcDbLine::dxfInField(AcDbDxfIn& in) {
  // Group codes are reused between subclasses, so those outside AcDbLine are left to the base
  // class.
  if (!in.inSubclass("AcDbLine")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 10, mStart) || readCoord(in, 11, mEnd)) return true;
  if (readCoord(in, 210, mNormal)) return true;
  if (in.code() == 39) {
    mThickness = in.real();
    return true;
  }
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDbLine::dxfInEnd(AcDbDxfIn&) {
  // The normal arrives one coordinate at a time, so it can be cleaned only after the last group.
  mNormal = cleanNormal(mNormal);
  return Acad::eOk;
}

void AcDbLine::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbLine");
  // Zero is left out because it is the member's default, so a line read without group 39 gets the
  // same value.
  if (mThickness != 0.0) out.real(39, mThickness);
  out.point(10, mStart);
  out.point(11, mEnd);
  writeNormal(out, mNormal);
}
