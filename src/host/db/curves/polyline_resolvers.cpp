// POLYLINE and VERTEX each name several classes in the drawing file: the
// polyline's kind comes from its flags, a vertex's from the polyline it follows
// (or, without one, from its own flags).
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbpolyfacemesh.h"
#include "host/db/curves/dbpolygonmesh.h"

namespace {

AcRxClass* resolvePolyline(int flags, const AcRxClass*) {
  if (flags & 8) return AcDb3dPolyline::desc();
  if (flags & 16) return AcDbPolygonMesh::desc();
  if (flags & 64) return AcDbPolyFaceMesh::desc();
  return AcDb2dPolyline::desc();
}

AcRxClass* resolveVertex(int flags, const AcRxClass* parent) {
  if (parent) {
    if (parent->isDerivedFrom(AcDb2dPolyline::desc())) return AcDb2dVertex::desc();
    if (parent->isDerivedFrom(AcDb3dPolyline::desc())) return AcDb3dPolylineVertex::desc();
    if (parent->isDerivedFrom(AcDbPolygonMesh::desc())) return AcDbPolygonMeshVertex::desc();
    if (parent->isDerivedFrom(AcDbPolyFaceMesh::desc()))
      return (flags & 64) ? AcDbPolyFaceMeshVertex::desc() : AcDbFaceRecord::desc();
  }
  if ((flags & 128) && (flags & 64)) return AcDbPolyFaceMeshVertex::desc();
  if (flags & 128) return AcDbFaceRecord::desc();
  if (flags & 64) return AcDbPolygonMeshVertex::desc();
  if (flags & 32) return AcDb3dPolylineVertex::desc();
  return AcDb2dVertex::desc();
}

const bool kRegistered = [] {
  registerDxfClassResolver("POLYLINE", &resolvePolyline);
  registerDxfClassResolver("VERTEX", &resolveVertex);
  return true;
}();

}  // namespace
