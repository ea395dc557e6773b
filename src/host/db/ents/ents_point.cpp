/*
 * Keeps a point as a world position with an optional extrusion along its normal, and carries both
 * through transforms, drawing and DXF. Extents and drawing derive the extrusion's far end from
 * position, normal and thickness whenever they need it. Reading hands groups it does not know to
 * AcDbEntity.
 */
#include "host/db/ents/ents_point.h"

#include "host/db/ents/ents_dxf_util.h"

ACRX_DEFINE_MEMBERS(AcDbPoint, AcDbEntity, "POINT")

using namespace vqents;

Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getStretchPoints(AcGePoint3dArray& points) const {
  points.append(mPosition);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  ext.addPoint(mPosition);
  if (mThickness != 0.0) ext.addPoint(mPosition + mNormal * mThickness);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& m) {
  AcGeVector3d n = transformNormal(m, mNormal);
  // The extrusion and x axis are mapped from the old normal, so both must be computed before the
  // members change.
  AcGeVector3d along = (mNormal * mThickness).transformBy(linearPart(m));
  // The x axis of the point's frame follows the matrix too.
  AcGeVector3d xdir = ocsAngleDirection(mNormal, mEcsRotation).transformBy(linearPart(m));
  mPosition.transformBy(m);
  // Signed length along the new normal: thickness 2 along z, scaled uniformly by 3, gives 6.
  mThickness = along.dotProduct(n);
  mNormal = n;
  mEcsRotation = ocsAngleOf(n, xdir);
  return Acad::eOk;
}

void AcDbPoint::worldDraw(AcGiWorldDraw* wd) const {
  AcGePoint3dArray pts;
  pts.append(mPosition);
  // Without thickness the same point is given twice, so the polyline has two points either way.
  pts.append(mThickness != 0.0 ? mPosition + mNormal * mThickness : mPosition);
  wd->polyline(pts, false);
}

bool AcDbPoint::dxfInField(AcDbDxfIn& in) {
  if (in.inSubclass("AcDbPoint")) {
    if (readPointCode(in, 10, mPosition)) return true;
    if (readVectorCode(in, 210, mNormal)) return true;
    switch (in.code()) {
      case 39: mThickness = in.real(); return true;
      case 50: mEcsRotation = degToRad(in.real()); return true;
      default: break;
    }
  }
  return AcDbEntity::dxfInField(in);
}

void AcDbPoint::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbPoint");
  out.point(10, mPosition);
  if (mThickness != 0.0) out.real(39, mThickness);
  writeNormal(out, mNormal);
  if (mEcsRotation != 0.0) out.real(50, radToDeg(mEcsRotation));
}
