// 4x4 affine transformation of the geometry kernel (row-major, column vectors:
// p' = M * p).
#pragma once
#include "host/ge/vector3d.h"

class AcGeMatrix3d {
 public:
  double entry[4][4];
  AcGeMatrix3d() { setToIdentity(); }
  static const AcGeMatrix3d kIdentity;

  AcGeMatrix3d& setToIdentity();
  bool isIdentity(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& p, const AcGeVector3d& planeNormal);
  // Maps the world axes onto the given frame: origin + x*xAxis + y*yAxis + z*zAxis.
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                               const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                      AcGeVector3d& zAxis) const;
  // The host's arbitrary-axis frame for a plane normal: maps the plane's own
  // (OCS) coordinates to world coordinates.
  AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
  AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
  AcGeMatrix3d& setTranslation(const AcGeVector3d& v);
  AcGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

  static AcGeMatrix3d translation(const AcGeVector3d& v) { AcGeMatrix3d m; return m.setToTranslation(v); }
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    AcGeMatrix3d m; return m.setToRotation(angle, axis, center);
  }
  static AcGeMatrix3d scaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    AcGeMatrix3d m; return m.setToScaling(scale, center);
  }
  static AcGeMatrix3d mirroring(const AcGePoint3d& p, const AcGeVector3d& n) { AcGeMatrix3d m; return m.setToMirroring(p, n); }
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal) { AcGeMatrix3d m; return m.setToPlaneToWorld(normal); }
  static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal) { AcGeMatrix3d m; return m.setToWorldToPlane(normal); }

  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left) { return *this = left * *this; }
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right) { return *this = *this * right; }
  double det() const;
  // Inverts in place; a singular matrix is left unchanged and false returned.
  bool invertInPlace();
  AcGeMatrix3d& invert() { invertInPlace(); return *this; }
  AcGeMatrix3d inverse() const { AcGeMatrix3d m(*this); m.invertInPlace(); return m; }
  bool isSingular() const;
  // Uniform scale factor of the linear part (cube root of |det|).
  double scale() const;
  bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
  double operator()(int r, int c) const { return entry[r][c]; }
  double& operator()(int r, int c) { return entry[r][c]; }
};

// The arbitrary-axis algorithm of the drawing file format: the x axis of an
// object coordinate system for the given normal.
AcGeVector3d arbitraryXAxis(const AcGeVector3d& normal);
