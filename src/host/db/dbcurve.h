// AcDbCurve: the queries every curve answers. Parameters run from
// getStartParam to getEndParam; distances are arc lengths from the start.
#pragma once
#include "host/db/dbentity.h"

class AcDbCurve : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbCurve)
 public:
  virtual bool isClosed() const { return false; }
  virtual bool isPeriodic() const { return false; }
  virtual Acad::ErrorStatus getStartParam(double&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getEndParam(double&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const;
  virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const;
  virtual Acad::ErrorStatus getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d&, double&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getDistAtParam(double, double&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getParamAtDist(double, double&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& p, double& d) const;
  virtual Acad::ErrorStatus getPointAtDist(double d, AcGePoint3d& p) const;
  virtual Acad::ErrorStatus getFirstDeriv(double, AcGeVector3d&) const { return Acad::eNotImplementedYet; }
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d&, AcGePoint3d&, bool = false) const {
    return Acad::eNotImplementedYet;
  }
  virtual Acad::ErrorStatus getArea(double&) const { return Acad::eNotImplementedYet; }
  // Pieces of the same kind and properties, cut at the given parameters or
  // points (in curve order after sorting by the caller). Not in the database.
  virtual Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray&, AcDbVoidPtrArray&) const {
    return Acad::eNotApplicable;
  }
  virtual Acad::ErrorStatus getSplitCurves(const AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) const;
};
