// The curve queries of the kinds whose geometry is a chain of straight and
// bulge segments (the lightweight, 2D and 3D polylines and the leader),
// answered alike from the chain each keeps.
#pragma once
#include "host/db/curves/polysegs.h"
#include "host/db/dbcurve.h"

class PolySegCurve : public AcDbCurve {
 public:
  // eDegenerateGeometry without vertices.
  Acad::ErrorStatus getStartParam(double& t) const override;
  Acad::ErrorStatus getEndParam(double& t) const override;
  Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
  // eInvalidInput for a point farther than the tolerance from the curve.
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
  Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
  Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
  Acad::ErrorStatus getFirstDeriv(double t, AcGeVector3d& d) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend = false) const override;

  // The geometry as it is now, kept until the curve changes.
  virtual const PolySegChain& chain() const = 0;
};
