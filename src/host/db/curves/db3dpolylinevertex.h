// AcDb3dPolylineVertex: A vertex of a 3D polyline, in world coordinates.
#pragma once
#include "host/db/curves/dbvertex.h"

class AcDb3dPolylineVertex : public AcDbVertex {
  ACRX_DECLARE_MEMBERS(AcDb3dPolylineVertex)
 public:
  // Bit 32 is set by both constructors and survives setVertexType().
  AcDb3dPolylineVertex() { mFlags = 32; }
  explicit AcDb3dPolylineVertex(const AcGePoint3d& p) { mFlags = 32; mPos = p; }
  AcGePoint3d position() const { return mPos; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPos = p; noteEdit(); return Acad::eOk; }
  AcDb::Vertex3dType vertexType() const {
    // The control bit wins if both 16 and 8 are set.
    return (mFlags & 16) ? AcDb::k3dControlVertex : (mFlags & 8) ? AcDb::k3dFitVertex : AcDb::k3dSimpleVertex;
  }
  void setVertexType(AcDb::Vertex3dType t) {
    // Replaces only the kind bits: flags 48 (32 and 16) changed to a fit vertex become 40 (32 and
    // 8).
    mFlags = (mFlags & ~(8 | 16)) | (t == AcDb::k3dControlVertex ? 16 : t == AcDb::k3dFitVertex ? 8 : 0);
    noteEdit();
  }

 protected:
  const char* vertexSubclass() const override { return "AcDb3dPolylineVertex"; }
};
