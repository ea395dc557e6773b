#include <memory>

#include "contour/polygon_predicates.h"
#include "host/ed/aced.h"

Acad::ErrorStatus getUcsExtents(AcDbObjectId entityId, AcGePoint3d& minCorner, AcGePoint3d& maxCorner,
                                bool keepInUcs) {
  AcDbExtents box;
  AcGeMatrix3d toUcs;
  acedGetCurrentUCS(toUcs);
  toUcs.invert();
  AcDbObjectPointer<AcDbEntity> entity(entityId, AcDb::kForRead);
  if (!entity) return entity.openStatus();
  AcDbEntity* copy = nullptr;
  Acad::ErrorStatus es = entity->getTransformedCopy(toUcs, copy);
  if (es != Acad::eOk) return es;
  es = copy->getGeomExtents(box);
  delete copy;
  minCorner = box.minPoint();
  maxCorner = box.maxPoint();
  if (!keepInUcs) {
    AcGePoint3d a, b;
    acdbUcs2Wcs(&minCorner.x, &a.x, false);
    acdbUcs2Wcs(&maxCorner.x, &b.x, false);
    minCorner = a;
    maxCorner = b;
  }
  return es;
}
