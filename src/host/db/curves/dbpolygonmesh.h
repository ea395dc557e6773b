// AcDbPolygonMesh: the POLYLINE of an M x N grid of vertices (flag 16). Not a
// curve: it is read, written, transformed and shown as its grid.
#pragma once
#include "host/db/curves/dbpolygonmeshvertex.h"
#include "host/db/curves/objectiterator.h"
#include "host/db/curves/polylineheader.h"
#include "host/db/curves/subentitychain.h"
#include "host/db/dbentity.h"

// The sizes and the vertex chain are independent: setting a size adds or removes no vertex.
// Whoever fills the mesh must append the vertices row by row, with N varying fastest.
class AcDbPolygonMesh : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbPolygonMesh)
 public:
  AcDbPolygonMesh() { mHead.flags = 16; }
  int mSize() const { return mHead.counts[0]; }
  int nSize() const { return mHead.counts[1]; }
  // Stores the number as given. worldDraw shows nothing until both sizes are positive and their
  // product is within the vertex count.
  Acad::ErrorStatus setMSize(int m) { mHead.counts[0] = m; return Acad::eOk; }
  Acad::ErrorStatus setNSize(int n) { mHead.counts[1] = n; return Acad::eOk; }
  // Bit 1 closes the columns, which run along M, and bit 32 closes the rows, which run along N.
  bool isMClosed() const { return (mHead.flags & 1) != 0; }
  bool isNClosed() const { return (mHead.flags & 32) != 0; }

  Acad::ErrorStatus appendVertex(AcDbPolygonMeshVertex* vertex);
  Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDbPolygonMeshVertex* vertex);
  // Each call allocates a new iterator, which the caller must delete.
  AcDbObjectIterator* vertexIterator() const { return new AcDbObjectIterator(mChain.itemsWithIds(*this)); }
  AcDbObjectIdArray vertexIds() const;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  void subEntityHandles(std::vector<uint64_t>& out) const override { mChain.handles(out); }
  void onAddedToDatabase() override { mChain.sync(*this); }
  bool dxfTakesSubEntities() const override { return true; }
  void dxfAddSubEntity(uint64_t handle, bool isSeqEnd) override { mChain.dxfAdd(handle, isSeqEnd); }
  void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) override;
  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  void forEachSubEntity(const std::function<void(AcDbEntity*)>& fn) const override { mChain.forEach(*this, fn); }

 private:
  // Joins the stretch points of the chain's entities; the grid indexing relies on one point per
  // vertex.
  std::vector<AcGePoint3d> positions() const;
  PolylineHeader mHead;
  SubEntityChain mChain;
};
