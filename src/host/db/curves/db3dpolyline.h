// AcDb3dPolyline: the POLYLINE of world-coordinate vertices
// (AcDb3dPolylineVertex), straight segments only; the curve runs through the
// vertices that lie on it (spline frame vertices do not).
#pragma once
#include "host/db/curves/db3dpolylinevertex.h"
#include "host/db/curves/objectiterator.h"
#include "host/db/curves/polylineheader.h"
#include "host/db/curves/polysegcurve.h"
#include "host/db/curves/subentitychain.h"
#include "host/db/dbcurve.h"

namespace AcDb {
// These values are not the stored ones: setPolyType() writes 5 for quadratic and 6 for cubic into
// counts[4], and sets flag 4 for both.
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
}

class AcDb3dPolyline : public PolySegCurve {
  ACRX_DECLARE_MEMBERS(AcDb3dPolyline)
 public:
  // Bit 8 is present from the start, and dxfOutFields() sets it again on writing.
  AcDb3dPolyline() { mHead.flags = 8; }
  AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray& vertices, bool closed = false);

  AcDb::Poly3dType polyType() const;
  // Changes the header only: no vertices are generated or removed, and existing ones keep their
  // kind.
  Acad::ErrorStatus setPolyType(AcDb::Poly3dType type);
  bool isClosed() const override { return (mHead.flags & 1) != 0; }
  // No closing vertex is added. The flags are part of the cache key, so the next chain() call sees
  // the change.
  Acad::ErrorStatus makeClosed() { mHead.flags |= 1; return Acad::eOk; }
  Acad::ErrorStatus makeOpen() { mHead.flags &= ~1; return Acad::eOk; }

  Acad::ErrorStatus appendVertex(AcDb3dPolylineVertex* vertex);
  Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* vertex);
  // Each call allocates a new iterator that the polyline does not keep, so the caller must delete
  // it.
  AcDbObjectIterator* vertexIterator() const;
  AcDbObjectIdArray vertexIds() const;
  // Builds a new list on each call and includes control vertices, unlike the points used by
  // chain().
  std::vector<AcDb3dPolylineVertex*> vertices() const;

  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // On failure copy is null and the partial copy is already deleted; on success the caller
  // receives the new entity.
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

  const PolySegChain& chain() const override;

 protected:
  void forEachSubEntity(const std::function<void(AcDbEntity*)>& fn) const override { mChain.forEach(*this, fn); }

 private:
  // Bit 1 means closed and bit 4 spline; counts[4] tells the spline kind only while bit 4 is set.
  PolylineHeader mHead;
  SubEntityChain mChain;
  PolySegChainCache mSegs;
};
