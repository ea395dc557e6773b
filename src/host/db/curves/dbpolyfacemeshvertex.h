// AcDbPolyFaceMeshVertex: A vertex of a polyface mesh, in world coordinates (faces name it by its
// 1-based position among the mesh's vertices).
#pragma once
#include "host/db/curves/dbvertex.h"

class AcDbPolyFaceMeshVertex : public AcDbVertex {
  ACRX_DECLARE_MEMBERS(AcDbPolyFaceMeshVertex)
 public:
  AcDbPolyFaceMeshVertex() { mFlags = 192; }
  explicit AcDbPolyFaceMeshVertex(const AcGePoint3d& p) { mFlags = 192; mPos = p; }
  AcGePoint3d position() const { return mPos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPos = p; return Acad::eOk; }

 protected:
  const char* vertexSubclass() const override { return "AcDbPolyFaceMeshVertex"; }
};
