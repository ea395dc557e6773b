/*
 * Answers the point and distance queries of a curve by chaining its parameter queries, so a
 * derived curve that overrides the parameter ones gets these as well. Each method returns the
 * first error it meets and reads the intermediate parameter only after eOk.
 */
#include "host/db/dbcurve.h"

ACRX_DEFINE_ABSTRACT(AcDbCurve, AcDbEntity)

Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d& p) const {
  double t;
  Acad::ErrorStatus es = getStartParam(t);
  return es == Acad::eOk ? getPointAtParam(t, p) : es;
}

Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d& p) const {
  double t;
  Acad::ErrorStatus es = getEndParam(t);
  return es == Acad::eOk ? getPointAtParam(t, p) : es;
}

Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& p, double& d) const {
  double t;
  Acad::ErrorStatus es = getParamAtPoint(p, t);
  return es == Acad::eOk ? getDistAtParam(t, d) : es;
}

Acad::ErrorStatus AcDbCurve::getPointAtDist(double d, AcGePoint3d& p) const {
  double t;
  Acad::ErrorStatus es = getParamAtDist(d, t);
  return es == Acad::eOk ? getPointAtParam(t, p) : es;
}

Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) const {
  // Points become parameters in the order given; the split by parameters sorts
  // them along the curve.
  AcGeDoubleArray params;
  for (const AcGePoint3d& p : points) {
    double t;
    Acad::ErrorStatus es = getParamAtPoint(p, t);
    // The parameters are still in a local array, so one point without a parameter ends the call
    // with pieces untouched.
    if (es != Acad::eOk) return es;
    params.append(t);
  }
  return getSplitCurves(params, pieces);
}
