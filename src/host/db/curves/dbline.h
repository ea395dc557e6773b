// AcDbLine: a straight segment. Its parameter is the distance from the start.
#pragma once
#include "host/db/dbcurve.h"

// Holds a segment as two end points, plus a thickness and the normal it is measured along. The
// length is not stored: the end parameter is worked out from the ends at each call, so moving an
// end needs no refresh but changes the valid parameter range. Simple queries are answered inline,
// and those that need range checks or projection are defined in the source file.
class AcDbLine : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbLine)
 public:
  AcDbLine() = default;
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : mStart(start), mEnd(end) {}

  AcGePoint3d startPoint() const { return mStart; }
  AcGePoint3d endPoint() const { return mEnd; }
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) { mStart = p; return Acad::eOk; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) { mEnd = p; return Acad::eOk; }
  double thickness() const { return mThickness; }
  // A negative value is accepted and sweeps the line against the normal.
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  // Refuses a zero vector and then keeps the old normal; any other length is reduced to 1.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);

  bool isClosed() const override { return false; }
  Acad::ErrorStatus getStartParam(double& t) const override { t = 0.0; return Acad::eOk; }
  // Ends (0,0,0) and (3,4,0) give 5. A parameter saved before an end was moved may be out of range
  // afterwards.
  Acad::ErrorStatus getEndParam(double& t) const override { t = mStart.distanceTo(mEnd); return Acad::eOk; }
  Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { p = mStart; return Acad::eOk; }
  Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { p = mEnd; return Acad::eOk; }
  Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
  Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
  Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
  Acad::ErrorStatus getFirstDeriv(double t, AcGeVector3d& d) const override;
  // With extend set, q may lie beyond either end, on the infinite line through them.
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& p, AcGePoint3d& q, bool extend = false) const override;
  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  // Declaring this overload hides the base class overloads of the same name; the using line above
  // keeps them callable.
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;
  // Reports success with 0, so a caller adding up areas needs no special case for lines.
  Acad::ErrorStatus getArea(double& a) const override { a = 0.0; return Acad::eOk; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcGePoint3d mStart, mEnd;
  double mThickness = 0.0;
  // Must stay unit length: a normal of length 2 would double the drawn height for the same
  // thickness.
  AcGeVector3d mNormal{0, 0, 1};
};
