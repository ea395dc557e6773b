/*
 * Answers the curve queries by asking chain() and turning its yes or no into an error status.
 * Parameters run from 0 to the number of segments, so a curve with a single vertex starts and ends
 * at 0. When a query fails, its output argument keeps the value the caller gave it.
 */
#include "host/db/curves/polysegcurve.h"

#include "host/db/curves/curveutil.h"

Acad::ErrorStatus PolySegCurve::getStartParam(double& t) const {
  if (chain().numVerts() == 0) return Acad::eDegenerateGeometry;
  t = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus PolySegCurve::getEndParam(double& t) const {
  const PolySegChain& c = chain();
  if (c.numVerts() == 0) return Acad::eDegenerateGeometry;
  t = c.endParam();
  return Acad::eOk;
}

Acad::ErrorStatus PolySegCurve::getPointAtParam(double t, AcGePoint3d& p) const {
  return chain().pointAt(t, p) ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus PolySegCurve::getParamAtPoint(const AcGePoint3d& p, double& t) const {
  const PolySegChain& c = chain();
  if (c.numVerts() == 0) return Acad::eDegenerateGeometry;
  double d;
  double u = c.closestParam(p, d);
  // closestParam() gives a parameter for a point anywhere in space, so the distance decides
  // whether p is on the curve.
  if (d > curvekit::pointTol()) return Acad::eInvalidInput;
  t = u;
  return Acad::eOk;
}

Acad::ErrorStatus PolySegCurve::getDistAtParam(double t, double& d) const {
  return chain().distAt(t, d) ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus PolySegCurve::getParamAtDist(double d, double& t) const {
  return chain().paramAtDist(d, t) ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus PolySegCurve::getFirstDeriv(double t, AcGeVector3d& d) const {
  return chain().derivAt(t, d) ? Acad::eOk : Acad::eInvalidInput;
}

Acad::ErrorStatus PolySegCurve::getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool) const {
  const PolySegChain& c = chain();
  if (c.numVerts() == 0) return Acad::eDegenerateGeometry;
  double d;
  // closestParam() stays within the chain's range, so the result of pointAt() needs no check.
  c.pointAt(c.closestParam(p, d), q);
  return Acad::eOk;
}
