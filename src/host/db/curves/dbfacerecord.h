// AcDbFaceRecord: A face of a polyface mesh: up to four 1-based vertex indices (0 = none); a
// negative index makes the edge that starts there invisible.
#pragma once
#include "host/db/curves/dbvertex.h"

// Packs two facts into each of four signed slots: the magnitude is a vertex number and the sign is
// the visibility of the edge starting there. getVertexAt strips the sign, setVertexAt changes the
// number and carries the sign over, and the edge methods flip the sign alone. Slots run from 0 to
// 3, and another slot number returns eInvalidIndex with nothing changed.
class AcDbFaceRecord : public AcDbVertex {
  ACRX_DECLARE_MEMBERS(AcDbFaceRecord)
 public:
  AcDbFaceRecord() { mFlags = 128; }
  AcDbFaceRecord(int16_t v0, int16_t v1, int16_t v2, int16_t v3 = 0) {
    mFlags = 128;
    mIndex[0] = v0; mIndex[1] = v1; mIndex[2] = v2; mIndex[3] = v3;
  }
  Acad::ErrorStatus getVertexAt(int faceIndex, int16_t& vtxIndex) const {
    if (faceIndex < 0 || faceIndex > 3) return Acad::eInvalidIndex;
    vtxIndex = static_cast<int16_t>(mIndex[faceIndex] < 0 ? -mIndex[faceIndex] : mIndex[faceIndex]);
    return Acad::eOk;
  }
  Acad::ErrorStatus setVertexAt(int faceIndex, int16_t vtxIndex) {
    if (faceIndex < 0 || faceIndex > 3 || vtxIndex < 0) return Acad::eInvalidIndex;
    // A slot holding -5 that is set to 7 becomes -7, so a hidden edge stays hidden. Setting 0
    // loses the sign, and the edge then reads as visible.
    mIndex[faceIndex] = static_cast<int16_t>(mIndex[faceIndex] < 0 ? -vtxIndex : vtxIndex);
    return Acad::eOk;
  }
  Acad::ErrorStatus isEdgeVisibleAt(int faceIndex, bool& visible) const {
    if (faceIndex < 0 || faceIndex > 3) return Acad::eInvalidIndex;
    visible = mIndex[faceIndex] >= 0;
    return Acad::eOk;
  }
  Acad::ErrorStatus makeEdgeInvisibleAt(int faceIndex) {
    if (faceIndex < 0 || faceIndex > 3) return Acad::eInvalidIndex;
    // A 0 slot cannot carry a sign, so it stays 0 and still reads as visible.
    if (mIndex[faceIndex] > 0) mIndex[faceIndex] = static_cast<int16_t>(-mIndex[faceIndex]);
    return Acad::eOk;
  }
  Acad::ErrorStatus makeEdgeVisibleAt(int faceIndex) {
    if (faceIndex < 0 || faceIndex > 3) return Acad::eInvalidIndex;
    if (mIndex[faceIndex] < 0) mIndex[faceIndex] = static_cast<int16_t>(-mIndex[faceIndex]);
    return Acad::eOk;
  }
  // A face record has no position of its own.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d&) override { return Acad::eOk; }
  // Appending nothing matters to AcDbPolyFaceMesh::positions(), which numbers vertices by the
  // points it collects.
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray&) const override { return Acad::eOk; }
 protected:
  bool writesFaceIndices() const override { return true; }

 protected:
  const char* vertexSubclass() const override { return "AcDbFaceRecord"; }
};
