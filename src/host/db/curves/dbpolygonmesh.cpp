/*
 * Keeps a grid of vertices as a chain of owned sub-entities, with a header for the sizes and
 * flags. Geometry queries go through positions(), which walks the chain in order, so the vertex at
 * row i and column j is number i * n + j. Transforming acts on the vertices themselves, and fields
 * read are offered to the header before the base entity.
 */
#include "host/db/curves/dbpolygonmesh.h"

ACRX_DEFINE_MEMBERS(AcDbPolygonMesh, AcDbEntity, "POLYLINE")


Acad::ErrorStatus AcDbPolygonMesh::appendVertex(AcDbPolygonMeshVertex* vertex) {
  AcDbObjectId id;
  return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDbPolygonMesh::appendVertex(AcDbObjectId& id, AcDbPolygonMeshVertex* vertex) { return mChain.append(*this, vertex, &id); }

AcDbObjectIdArray AcDbPolygonMesh::vertexIds() const {
  AcDbObjectIdArray ids;
  for (auto& [id, e] : mChain.itemsWithIds(*this)) ids.append(id);
  return ids;
}

std::vector<AcGePoint3d> AcDbPolygonMesh::positions() const {
  std::vector<AcGePoint3d> out;
  for (AcDbEntity* e : mChain.items(*this)) {
    AcGePoint3dArray p;
    e->getStretchPoints(p);
    for (const auto& q : p) out.push_back(q);
  }
  return out;
}

Acad::ErrorStatus AcDbPolygonMesh::getStretchPoints(AcGePoint3dArray& pts) const {
  for (const auto& p : positions()) pts.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::getGeomExtents(AcDbExtents& ext) const {
  std::vector<AcGePoint3d> p = positions();
  // Without vertices ext is left as it came.
  if (p.empty()) return Acad::eInvalidExtents;
  for (const auto& q : p) ext.addPoint(q);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::transformBy(const AcGeMatrix3d& m) {
  // Refused before any vertex is touched, so a singular matrix changes nothing.
  if (m.isSingular()) return Acad::eNotApplicable;
  for (AcDbEntity* e : mChain.items(*this)) e->transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  auto* c = new AcDbPolygonMesh(*this);
  // The copy's chain must hold its vertices before transformBy, which works through that chain.
  mChain.copyAsHeld(*this, c->mChain);
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

void AcDbPolygonMesh::worldDraw(AcGiWorldDraw* wd) const {
  // The grid's lines along M and along N.
  std::vector<AcGePoint3d> p = positions();
  int m = mSize(), n = nSize();
  // The header's sizes need not agree with the vertices held. The product is taken in size_t so
  // that large sizes do not overflow int.
  if (m <= 0 || n <= 0 || static_cast<size_t>(m) * static_cast<size_t>(n) > p.size()) return;
  for (int i = 0; i < m; ++i) {
    AcGePoint3dArray row;
    // With m = 3 and n = 4, row 1 takes positions 4 to 7 and column 2 takes 2, 6 and 10.
    for (int j = 0; j < n; ++j) row.append(p[static_cast<size_t>(i * n + j)]);
    wd->polyline(row, isNClosed());
  }
  for (int j = 0; j < n; ++j) {
    AcGePoint3dArray col;
    for (int i = 0; i < m; ++i) col.append(p[static_cast<size_t>(i * n + j)]);
    wd->polyline(col, isMClosed());
  }
}

void AcDbPolygonMesh::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbEntity::remapOwnedHandles(map);
  mChain.remap(map);
}

bool AcDbPolygonMesh::dxfInField(AcDbDxfIn& in) {
  if (in.inSubclass("AcDbPolygonMesh") && mHead.read(in)) return true;
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbPolygonMesh::dxfInEnd(AcDbDxfIn&) {
  mHead.finishRead();
  return Acad::eOk;
}

void AcDbPolygonMesh::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  PolylineHeader h = mHead;
  // Set on a copy, since the mesh itself is const here.
  h.flags |= 16;
  h.write(out, "AcDbPolygonMesh");
}
