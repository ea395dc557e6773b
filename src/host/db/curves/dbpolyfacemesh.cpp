/*
 * Treats one chain of sub-entities as a mesh, telling face records from vertices by a cast.
 * positions() gathers the points in chain order and feeds the stretch points, the extents and the
 * drawing. Drawing resolves each face's 1-based numbers against that list, so the order of the
 * vertices in the chain must not change without renumbering the faces. Writing takes its counts
 * from the chain.
 */
#include "host/db/curves/dbpolyfacemesh.h"

ACRX_DEFINE_MEMBERS(AcDbPolyFaceMesh, AcDbEntity, "POLYLINE")

int AcDbPolyFaceMesh::numVertices() const {
  int n = 0;
  // Whatever is not a face record counts as a vertex, and numFaces() is the remainder, so the two
  // always add up to the chain's size.
  for (AcDbEntity* e : mChain.items(*this)) n += AcDbFaceRecord::cast(e) ? 0 : 1;
  return n;
}

int AcDbPolyFaceMesh::numFaces() const { return static_cast<int>(mChain.items(*this).size()) - numVertices(); }

Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(AcDbVertex* vertex) {
  AcDbObjectId id;
  return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(AcDbObjectId& id, AcDbVertex* vertex) { return mChain.append(*this, vertex, &id); }

AcDbObjectIdArray AcDbPolyFaceMesh::vertexIds() const {
  AcDbObjectIdArray ids;
  for (auto& [id, e] : mChain.itemsWithIds(*this)) ids.append(id);
  return ids;
}

std::vector<AcGePoint3d> AcDbPolyFaceMesh::positions() const {
  std::vector<AcGePoint3d> out;
  for (AcDbEntity* e : mChain.items(*this)) {
    AcGePoint3dArray p;
    // Face records append no points, so they leave no gaps and the vertex numbers of the faces
    // stay in step with this list.
    e->getStretchPoints(p);
    for (const auto& q : p) out.push_back(q);
  }
  return out;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getStretchPoints(AcGePoint3dArray& pts) const {
  for (const auto& p : positions()) pts.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getGeomExtents(AcDbExtents& ext) const {
  std::vector<AcGePoint3d> p = positions();
  if (p.empty()) return Acad::eInvalidExtents;
  for (const auto& q : p) ext.addPoint(q);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::transformBy(const AcGeMatrix3d& m) {
  if (m.isSingular()) return Acad::eNotApplicable;
  // Faces can be included in the pass because their transformBy does nothing; they refer to
  // vertices by number and follow them.
  for (AcDbEntity* e : mChain.items(*this)) e->transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  auto* c = new AcDbPolyFaceMesh(*this);
  // The copy's chain must be filled before transformBy, which moves what it finds there. On
  // failure the copy is deleted and the output stays null; on success the caller gets the new
  // object.
  mChain.copyAsHeld(*this, c->mChain);
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

void AcDbPolyFaceMesh::worldDraw(AcGiWorldDraw* wd) const {
  // Every visible face edge.
  std::vector<AcGePoint3d> p = positions();
  for (AcDbEntity* e : mChain.items(*this)) {
    auto* f = AcDbFaceRecord::cast(e);
    if (!f) continue;
    int16_t idx[4] = {0, 0, 0, 0};
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      f->getVertexAt(i, idx[i]);
      // k ends as one past the last slot with a usable number. Slots 1, 2, 3, 0 give k = 3, so a
      // triangle closes from its third corner to its first.
      if (idx[i] > 0 && static_cast<size_t>(idx[i]) <= p.size()) k = i + 1;
    }
    for (int i = 0; i < k && i < 4; ++i) {
      bool vis = true;
      f->isEdgeVisibleAt(i, vis);
      // The modulo wraps the last corner to slot 0: with k = 3, the edges are 1-2, 2-3 and 3-1.
      // The mask keeps the subscript within the four slots.
      int16_t a = idx[i & 3], b = idx[((i + 1) % k) & 3];
      // A 0 or too large number in a middle slot drops both edges that touch it, and the rest of
      // the face is still drawn.
      if (!vis || a <= 0 || b <= 0 || static_cast<size_t>(a) > p.size() || static_cast<size_t>(b) > p.size()) continue;
      wd->polyline(AcGePoint3dArray{p[static_cast<size_t>(a - 1)], p[static_cast<size_t>(b - 1)]});
    }
  }
}

void AcDbPolyFaceMesh::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbEntity::remapOwnedHandles(map);
  mChain.remap(map);
}

bool AcDbPolyFaceMesh::dxfInField(AcDbDxfIn& in) {
  // A group that the header does not take falls through to the entity's common fields.
  if (in.inSubclass("AcDbPolyFaceMesh") && mHead.read(in)) return true;
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbPolyFaceMesh::dxfInEnd(AcDbDxfIn&) {
  mHead.finishRead();
  return Acad::eOk;
}

void AcDbPolyFaceMesh::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  // The changes go into a copy because this method is const; mHead keeps the counts it had.
  PolylineHeader h = mHead;
  // Adding the bit with an or keeps the other flags that were read or set.
  h.flags |= 64;
  // The counts follow the data.
  h.counts[0] = numVertices();
  h.counts[1] = numFaces();
  h.write(out, "AcDbPolyFaceMesh");
}
