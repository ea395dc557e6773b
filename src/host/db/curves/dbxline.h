// AcDbXline: an infinite construction line through a base point. Parameter t
// names basePoint + t * unitDir, any real t; it has no start or end.
#pragma once
#include "host/db/dbcurve.h"

// Keeps two values, mBase and mDir, and computes its answers from them, so a setter needs no
// rebuild afterwards. The evaluators count on mDir having unit length. A DXF read can break that
// for a while, so dxfInEnd must run before the line is evaluated.
class AcDbXline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbXline)
 public:
  AcDbXline() = default;

  AcGePoint3d basePoint() const { return mBase; }
  // Shifts the line parallel to itself: the direction stays, and secondPoint() moves along with
  // the base.
  void setBasePoint(const AcGePoint3d& p) { mBase = p; }
  AcGeVector3d unitDir() const { return mDir; }
  Acad::ErrorStatus setUnitDir(const AcGeVector3d& v);
  // The point at t = 1, not the one last given to setSecondPoint: with the base at the origin,
  // setting (10,0,0) reads back as (1,0,0).
  AcGePoint3d secondPoint() const { return mBase + mDir; }
  // Measured from the current base, so set the base first. A point equal to the base is refused
  // with eInvalidInput and the direction stays.
  Acad::ErrorStatus setSecondPoint(const AcGePoint3d& p) { return setUnitDir(p - mBase); }

  bool isClosed() const override { return false; }
  Acad::ErrorStatus getStartParam(double& t) const override;
  Acad::ErrorStatus getEndParam(double& t) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
  Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
  Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
  Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
  Acad::ErrorStatus getFirstDeriv(double t, AcGeVector3d& d) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend = false) const override;
  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  bool inRange(double t) const;
  AcGePoint3d mBase;
  // Starts at unit length, so a default line can be evaluated at once.
  AcGeVector3d mDir{1, 0, 0};
};
