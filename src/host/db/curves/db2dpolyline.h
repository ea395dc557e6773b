// AcDb2dPolyline: the POLYLINE of planar vertices (AcDb2dVertex, each a
// database object of its own, closed by a SEQEND). Positions are in the plane
// of the normal at the elevation. The curve runs through the vertices that lie
// on it (spline-frame vertices do not); parameter i + f lies on segment i.
#pragma once
#include "host/db/curves/db2dvertex.h"
#include "host/db/curves/objectiterator.h"
#include "host/db/curves/polylineheader.h"
#include "host/db/curves/polysegcurve.h"
#include "host/db/curves/subentitychain.h"
#include "host/db/dbcurve.h"

namespace AcDb {
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
}

class AcDb2dPolyline : public PolySegCurve {
  ACRX_DECLARE_MEMBERS(AcDb2dPolyline)
 public:
  AcDb2dPolyline() = default;
  // Positions in object coordinates (their z is ignored); bulges one per vertex.
  AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0.0,
                 bool closed = false, double defStartWidth = 0.0, double defEndWidth = 0.0,
                 const AcGeDoubleArray* bulges = nullptr);

  AcDb::Poly2dType polyType() const;
  Acad::ErrorStatus setPolyType(AcDb::Poly2dType type);
  // To k2dSimplePoly: fit vertices are removed and frame vertices become plain.
  // To the spline kinds: the vertices become the frame and fit vertices are
  // generated (8 per span); to k2dFitCurvePoly: eNotImplementedYet.
  Acad::ErrorStatus convertToPolyType(AcDb::Poly2dType type);
  double elevation() const { return mHead.point.z; }
  Acad::ErrorStatus setElevation(double e);
  AcGeVector3d normal() const { return mHead.normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const { return mHead.thickness; }
  Acad::ErrorStatus setThickness(double t) { mHead.thickness = t; return Acad::eOk; }
  double defaultStartWidth() const { return mHead.startWidth; }
  double defaultEndWidth() const { return mHead.endWidth; }
  Acad::ErrorStatus setDefaultStartWidth(double w) { mHead.startWidth = w; return Acad::eOk; }
  Acad::ErrorStatus setDefaultEndWidth(double w) { mHead.endWidth = w; return Acad::eOk; }
  bool isClosed() const override { return (mHead.flags & 1) != 0; }
  Acad::ErrorStatus makeClosed() { mHead.flags |= 1; return Acad::eOk; }
  Acad::ErrorStatus makeOpen() { mHead.flags &= ~1; return Acad::eOk; }
  bool isLinetypeGenerationOn() const { return (mHead.flags & 128) != 0; }
  Acad::ErrorStatus setLinetypeGenerationOn() { mHead.flags |= 128; return Acad::eOk; }
  Acad::ErrorStatus setLinetypeGenerationOff() { mHead.flags &= ~128; return Acad::eOk; }

  // Vertices: appended ones are owned by the polyline (left open for write when
  // it is in a database, as the host does).
  Acad::ErrorStatus appendVertex(AcDb2dVertex* vertex);
  Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb2dVertex* vertex);
  AcDbObjectIterator* vertexIterator() const;
  AcDbObjectIdArray vertexIds() const;
  std::vector<AcDb2dVertex*> vertices() const;
  // World position of one of this polyline's vertices.
  AcGePoint3d vertexPosition(const AcDb2dVertex& v) const;

  // Pieces of the same kind and properties cut at the parameters (curve_split.cpp).
  using AcDbCurve::getSplitCurves;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& pieces) const override;
  bool getGeCurves(AcGeCurvePieces& out) const override;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& pts) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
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
  // The vertices the curve passes through, in order.
  std::vector<AcDb2dVertex*> curveVertices() const;
  PolylineHeader mHead;
  SubEntityChain mChain;
  PolySegChainCache mSegs;
};
