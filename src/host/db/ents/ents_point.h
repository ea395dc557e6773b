// AcDbPoint: a point entity (POINT).
#pragma once
#include "host/db/dbentity.h"

// A point with a normal, a thickness and the angle of its drawing frame. The normal is expected to
// be of unit length, since thickness is multiplied straight onto it; setNormal() normalizes and
// refuses a zero vector.
class AcDbPoint : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbPoint)
 public:
  AcDbPoint() = default;
  explicit AcDbPoint(const AcGePoint3d& position) : mPosition(position) {}

  AcGePoint3d position() const { return mPosition; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPosition = p; return Acad::eOk; }
  double thickness() const { return mThickness; }
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  // Angle of the x axis of the coordinate system the point was drawn in (radians).
  double ecsRotation() const { return mEcsRotation; }
  Acad::ErrorStatus setEcsRotation(double a) { mEcsRotation = a; return Acad::eOk; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcGePoint3d mPosition;
  // Signed: a negative value extrudes against the normal, and 0 means no extrusion.
  double mThickness = 0.0;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  // Radians here, degrees in DXF group 50; it turns with the entity in transformBy().
  double mEcsRotation = 0.0;
};
