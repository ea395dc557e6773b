// AcDbPolygonMeshVertex: A vertex of a polygon mesh (M x N grid), in world coordinates.
#pragma once
#include "host/db/curves/dbvertex.h"

class AcDbPolygonMeshVertex : public AcDbVertex {
  ACRX_DECLARE_MEMBERS(AcDbPolygonMeshVertex)
 public:
  AcDbPolygonMeshVertex() { mFlags = 64; }
  explicit AcDbPolygonMeshVertex(const AcGePoint3d& p) { mFlags = 64; mPos = p; }
  AcGePoint3d position() const { return mPos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPos = p; return Acad::eOk; }
  AcDb::Vertex3dType vertexType() const {
    return (mFlags & 16) ? AcDb::k3dControlVertex : (mFlags & 8) ? AcDb::k3dFitVertex : AcDb::k3dSimpleVertex;
  }

 protected:
  const char* vertexSubclass() const override { return "AcDbPolygonMeshVertex"; }
};
