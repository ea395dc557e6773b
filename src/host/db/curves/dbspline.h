// AcDbSpline: a NURBS curve, given by control points (degree, knots, weights) or
// by fit points (then its control points come from interpolation through them).
// Parameters are the knot parameters, knots[degree] .. knots[numCtrl].
#pragma once
#include <memory>
#include "host/db/dbcurve.h"
#include "host/ge/nurbcurve3d.h"

class AcDbSpline : public AcDbCurve {
  ACRX_DECLARE_MEMBERS(AcDbSpline)
 public:
  AcDbSpline() = default;
  // Interpolating spline through fit points (order = degree + 1; only 4 is
  // interpolated by the kernel, other orders give it too).
  explicit AcDbSpline(const AcGePoint3dArray& fitPoints, int order = 4, double fitTolerance = 0.0);
  AcDbSpline(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent, const AcGeVector3d& endTangent,
             int order = 4, double fitTolerance = 0.0);
  AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
             const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol = 0.0,
             double knotTol = 0.0);

  int degree() const { return mDegree; }
  bool isRational() const { return !mWeights.isEmpty(); }
  bool isPeriodic() const override { return (mFlags & 2) != 0; }
  bool isClosed() const override;
  bool isPlanar() const { return (mFlags & 8) != 0; }
  int numControlPoints() const { return mCtrl.length(); }
  Acad::ErrorStatus getControlPointAt(int i, AcGePoint3d& p) const;
  Acad::ErrorStatus setControlPointAt(int i, const AcGePoint3d& p);
  double weightAt(int i) const { return mWeights.isEmpty() ? 1.0 : mWeights[i]; }
  int numFitPoints() const { return mFit.length(); }
  Acad::ErrorStatus getFitPointAt(int i, AcGePoint3d& p) const;
  bool hasFitData() const { return !mFit.isEmpty(); }
  double fitTolerance() const { return mFitTol; }
  const AcGeDoubleArray& knots() const { return mKnots; }
  AcGeVector3d normal() const;
  int flags() const { return mFlags; }

  Acad::ErrorStatus getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic,
                                 AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots, AcGeDoubleArray& weights,
                                 double& controlPtTol, double& knotTol) const;
  Acad::ErrorStatus setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                 const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                 const AcGeDoubleArray& weights, double controlPtTol = 0.0, double knotTol = 0.0);
  Acad::ErrorStatus getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance, bool& tangentsExist,
                               AcGeVector3d& startTangent, AcGeVector3d& endTangent) const;
  Acad::ErrorStatus setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance,
                               const AcGeVector3d& startTangent, const AcGeVector3d& endTangent);
  Acad::ErrorStatus purgeFitData();
  // The evaluator of the spline's current control data.
  const AcGeNurbCurve3d& geometry() const { return curve(); }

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
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;
  void onClosed() const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

  // The host's conversion into a polyline of straight segments through points of
  // the spline, from its start to its end: a 3D polyline, not in the database.
  // precision 0..99 (finer when higher); at most maxVertices vertices.
  Acad::ErrorStatus toPolyline(AcDbCurve*& polyline, int precision = 10, int* unused = nullptr,
                               int maxVertices = 10000) const;

 private:
  bool rebuild();
  bool interpolate();
  void updatePlanar();
  bool inRange(double t) const;

  int mFlags = 8;  // 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear; others kept
  int mDegree = 3;
  AcGeDoubleArray mKnots, mWeights;
  AcGePoint3dArray mCtrl, mFit;
  double mKnotTol = 1e-10, mCtrlTol = 1e-10, mFitTol = 1e-10;
  AcGeVector3d mStartTan, mEndTan;
  bool mHasStartTan = false, mHasEndTan = false;
  AcGeVector3d mNormal{0, 0, 1};
  bool mHasNormal = false;
  // The curve the data give, built when first asked for. A short one is let go
  // when the spline is closed: building it again costs less than keeping a
  // second copy of every spline's data. One made by interpolating fit points
  // is kept as the interpolation made it.
  struct KeptCurve {
    std::unique_ptr<AcGeNurbCurve3d> curve;
    KeptCurve() = default;
    KeptCurve(const KeptCurve& o) : curve(o.curve ? std::make_unique<AcGeNurbCurve3d>(*o.curve) : nullptr) {}
    KeptCurve& operator=(const KeptCurve& o) {
      curve = o.curve ? std::make_unique<AcGeNurbCurve3d>(*o.curve) : nullptr;
      return *this;
    }
  };
  const AcGeNurbCurve3d& curve() const;
  mutable KeptCurve mCurve;
  bool mCurveFromFit = false;
  // Reading state: the counts as declared, checked against the data at the end.
  int mDeclKnots = -1, mDeclCtrl = -1, mDeclFit = -1;
};
