// AcDbCircle: a full circle in the plane of its normal. Parameter = angle in
// radians from the plane's x axis (the drawing format's arbitrary axis), 0..2 pi.
#pragma once
#include "host/db/dbcurve.h"
#include "host/ge/circarc3d.h"

class AcDbCircle : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbCircle)
 public:
  // Leaves the radius at 0, for which getParamAtDist() fails until setRadius() or the DXF reader
  // supplies a positive one.
  AcDbCircle() = default;
  AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);

  AcGePoint3d center() const { return mCenter; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) { mCenter = c; return Acad::eOk; }
  double radius() const { return mRadius; }
  // Returns eInvalidInput and keeps the old radius unless the new one is above zero.
  Acad::ErrorStatus setRadius(double r);
  AcGeVector3d normal() const { return mNormal; }
  // Stores the unit vector of n; a zero-length n is refused and the old normal stays.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const { return mThickness; }
  // The sign matters: the extruded circle lies at the centre plus normal times thickness, so a
  // negative value goes against the normal.
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  double circumference() const { return 2.0 * M_PI * mRadius; }
  // Returned by value and built on each call, so changing the result does not alter this circle.
  AcGeCircArc3d geometry() const { return AcGeCircArc3d(mCenter, mNormal, mRadius); }

  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }
  Acad::ErrorStatus getStartParam(double& t) const override { t = 0.0; return Acad::eOk; }
  Acad::ErrorStatus getEndParam(double& t) const override { t = 2.0 * M_PI; return Acad::eOk; }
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
  // Area of the whole disc: radius 2 gives about 12.57.
  Acad::ErrorStatus getArea(double& a) const override { a = M_PI * mRadius * mRadius; return Acad::eOk; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // Returns eNotApplicable for a matrix that would not leave a circle, such as a non-uniform scale
  // in its plane.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcGePoint3d mCenter;  // world
  double mRadius = 0.0;
  // Kept clean by the constructor and setNormal(); while a file is being read it may hold the raw
  // value until dxfInEnd().
  AcGeVector3d mNormal{0, 0, 1};
  double mThickness = 0.0;
};
