// AcDbEllipse: a full ellipse or elliptical arc. Parameters are the ellipse
// parameter t of P(t) = center + major cos t + minor sin t (radians in memory and
// in the file), minor = normal x major * ratio.
#pragma once
#include "host/db/dbcurve.h"
#include "host/ge/elliparc3d.h"

class AcDbEllipse : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbEllipse)
 public:
  AcDbEllipse() = default;
  // startAngle/endAngle: geometric angles from the major axis (as the host's).
  AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
              double radiusRatio, double startAngle = 0.0, double endAngle = 2 * M_PI);
  Acad::ErrorStatus set(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                        double radiusRatio, double startAngle = 0.0, double endAngle = 2 * M_PI);

  AcGePoint3d center() const { return mCenter; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& c) { mCenter = c; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  AcGeVector3d majorAxis() const { return mMajor; }
  AcGeVector3d minorAxis() const { return mNormal.crossProduct(mMajor) * mRatio; }
  double radiusRatio() const { return mRatio; }
  Acad::ErrorStatus setRadiusRatio(double r);
  double startParam() const { return mStartParam; }
  double endParam() const { return mEndParam; }
  Acad::ErrorStatus setStartParam(double t);
  Acad::ErrorStatus setEndParam(double t);
  double startAngle() const { return angleAtParam(mStartParam); }
  double endAngle() const { return angleAtParam(mEndParam); }
  Acad::ErrorStatus setStartAngle(double a) { return setStartParam(paramAtAngle(a)); }
  Acad::ErrorStatus setEndAngle(double a) { return setEndParam(paramAtAngle(a)); }
  double paramAtAngle(double angle) const;
  double angleAtParam(double param) const;
  bool isFull() const { return geometry().isClosed(); }
  AcGeEllipArc3d geometry() const;

  bool isClosed() const override { return isFull(); }
  bool isPeriodic() const override { return isFull(); }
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

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // Any non-singular matrix: the image of an ellipse is an ellipse (new axes from
  // the conjugate diameters).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  bool inRange(double t) const;
  AcGePoint3d mCenter;
  AcGeVector3d mNormal{0, 0, 1};
  AcGeVector3d mMajor{1, 0, 0};
  double mRatio = 1.0;
  double mStartParam = 0.0, mEndParam = 2 * M_PI;
};
