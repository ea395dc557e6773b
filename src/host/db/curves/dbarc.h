// AcDbArc: a circular arc, counter-clockwise about its normal from the start
// angle to the end angle. Angles are radians in memory (degrees in the file),
// measured in the plane from its x axis (the drawing format's arbitrary axis).
// Parameter = angle: startAngle .. endAngle (+ 2 pi when the end is smaller).
#pragma once
#include "host/db/dbcurve.h"
#include "host/ge/circarc3d.h"

class AcDbArc : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbArc)
 public:
  AcDbArc() = default;
  AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle);
  AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle);

  AcGePoint3d center() const { return mCenter; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) { mCenter = c; return Acad::eOk; }
  double radius() const { return mRadius; }
  Acad::ErrorStatus setRadius(double r);
  double startAngle() const { return mStart; }
  double endAngle() const { return mEnd; }
  Acad::ErrorStatus setStartAngle(double a);
  Acad::ErrorStatus setEndAngle(double a);
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const { return mThickness; }
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  double totalAngle() const { return geometry().endAng() - geometry().startAng(); }
  double length() const { return mRadius * totalAngle(); }
  AcGeCircArc3d geometry() const;

  bool isClosed() const override { return false; }
  Acad::ErrorStatus getStartParam(double& t) const override;
  Acad::ErrorStatus getEndParam(double& t) const override;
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
  Acad::ErrorStatus getArea(double& a) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  bool inRange(double t) const;
  AcGePoint3d mCenter;  // world
  double mRadius = 0.0;
  double mStart = 0.0, mEnd = 0.0;  // radians in [0, 2 pi)
  AcGeVector3d mNormal{0, 0, 1};
  double mThickness = 0.0;
};
