// AcDbPolyFaceMesh: the POLYLINE of vertices followed by face records (flag 64).
// Not a curve: it is read, written, transformed and shown by its face edges.
#pragma once
#include "host/db/curves/dbvertex.h"
#include "host/db/curves/dbfacerecord.h"
#include "host/db/curves/dbpolyfacemeshvertex.h"
#include "host/db/curves/objectiterator.h"
#include "host/db/curves/polylineheader.h"
#include "host/db/curves/subentitychain.h"
#include "host/db/dbentity.h"

// Represents a mesh as a header plus a chain of separate vertex and face entities. While a file is
// read, sub-entities are handed over by handle through dxfAddSubEntity, and onAddedToDatabase
// syncs the chain with the mesh. Counts, geometry, transforms and drawing then go through that
// chain, so nothing about the vertices is cached in the mesh itself.
class AcDbPolyFaceMesh : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbPolyFaceMesh)
 public:
  // Marks a new mesh as a polyface from the start; dxfOutFields sets the same bit again, whatever
  // header was read.
  AcDbPolyFaceMesh() { mHead.flags = 64; }
  // Vertices (AcDbPolyFaceMeshVertex) come before the faces (AcDbFaceRecord).
  int numVertices() const;
  int numFaces() const;

  Acad::ErrorStatus appendVertex(AcDbVertex* vertex);
  Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDbVertex* vertex);
  // The iterator is allocated with new, so the caller must delete it.
  AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(mChain.itemsWithIds(*this)); }
  AcDbObjectIdArray vertexIds() const;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // The caller owns the copy on success and receives null on failure.
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  void subEntityHandles(std::vector<uint64_t>& out) const override { mChain.handles(out); }
  void onAddedToDatabase() override { mChain.sync(*this); }
  bool dxfTakesSubEntities() const override { return true; }
  // The closing SEQEND comes through the same call as the vertices and is told apart by isSeqEnd.
  void dxfAddSubEntity(uint64_t handle, bool isSeqEnd) override { mChain.dxfAdd(handle, isSeqEnd); }
  void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) override;
  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  void forEachSubEntity(const std::function<void(AcDbEntity*)>& fn) const override { mChain.forEach(*this, fn); }

 private:
  // Face number n refers to element n - 1 of this list, so number 1 is the first vertex.
  std::vector<AcGePoint3d> positions() const;
  PolylineHeader mHead;
  SubEntityChain mChain;
};
