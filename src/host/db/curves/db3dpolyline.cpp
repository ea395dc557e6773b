/*
 * Keeps a 3D polyline as a header of flags and counts plus a chain of vertex entities, and derives
 * its straight segments on demand. New vertices go into mChain, and code that moves, measures or
 * lists them reads them back through it. chain() caches the segments, so drawing can reuse them
 * until the header or the vertices change. When a drawing is read, header fields collect in mHead
 * and dxfInEnd() completes them.
 */
#include "host/db/curves/db3dpolyline.h"

#include <algorithm>

ACRX_DEFINE_MEMBERS(AcDb3dPolyline, AcDbCurve, "POLYLINE")

using namespace curvekit;

AcDb3dPolyline::AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray& vertices, bool closed) {
  // A closed polyline starts with flags 9 (8 and 1); setPolyType() then touches only bit 4.
  mHead.flags = 8 | (closed ? 1 : 0);
  for (const auto& p : vertices) appendVertex(new AcDb3dPolylineVertex(p));
  setPolyType(type);
}

AcDb::Poly3dType AcDb3dPolyline::polyType() const {
  if (!(mHead.flags & 4)) return AcDb::k3dSimplePoly;
  // With the spline bit set, 5 means quadratic and every other count reads as cubic.
  return mHead.counts[4] == 5 ? AcDb::k3dQuadSplinePoly : AcDb::k3dCubicSplinePoly;
}

Acad::ErrorStatus AcDb3dPolyline::setPolyType(AcDb::Poly3dType type) {
  mHead.flags &= ~4;
  mHead.counts[4] = 0;
  if (type != AcDb::k3dSimplePoly) {
    mHead.flags |= 4;
    mHead.counts[4] = type == AcDb::k3dQuadSplinePoly ? 5 : 6;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDb3dPolylineVertex* vertex) {
  AcDbObjectId id;
  return appendVertex(id, vertex);
}
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* vertex) {
  return mChain.append(*this, vertex, &id);
}

std::vector<AcDb3dPolylineVertex*> AcDb3dPolyline::vertices() const {
  std::vector<AcDb3dPolylineVertex*> out;
  // The cast gives null for an entity of another class, so such items are left out.
  for (AcDbEntity* e : mChain.items(*this))
    if (auto* v = AcDb3dPolylineVertex::cast(e)) out.push_back(v);
  return out;
}

AcDbObjectIterator* AcDb3dPolyline::vertexIterator() const { return new AcDbObjectIterator(mChain.itemsWithIds(*this)); }

AcDbObjectIdArray AcDb3dPolyline::vertexIds() const {
  AcDbObjectIdArray ids;
  for (auto& [id, e] : mChain.itemsWithIds(*this)) ids.append(id);
  return ids;
}

const PolySegChain& AcDb3dPolyline::chain() const {
  // The key covers the header only. Vertex changes must show in editCount(), or an outdated chain
  // would be returned.
  const PolySegChainCache::Key key{static_cast<double>(mHead.flags), static_cast<double>(mHead.counts[4]), 0, 0, 0, 0};
  return mSegs.get(key, mChain.editCount(), [&](PolySegChain& c) {
    std::vector<AcDb3dPolylineVertex*> all = vertices();
    // Control vertices are skipped only if some other vertex exists: 4 control and 17 fit vertices
    // give 17 points, while 4 control vertices alone give 4.
    bool onCurve = std::any_of(all.begin(), all.end(),
                               [](AcDb3dPolylineVertex* v) { return v->vertexType() != AcDb::k3dControlVertex; });
    std::vector<AcGePoint3d> pts;
    for (auto* v : all)
      if (!onCurve || v->vertexType() != AcDb::k3dControlVertex) pts.push_back(v->position());
    c.set3d(pts, isClosed());
  });
}

Acad::ErrorStatus AcDb3dPolyline::getStretchPoints(AcGePoint3dArray& pts) const {
  for (auto* v : vertices()) pts.append(v->position());
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getGeomExtents(AcDbExtents& ext) const {
  std::vector<AcDb3dPolylineVertex*> vs = vertices();
  if (vs.empty()) return Acad::eInvalidExtents;
  for (auto* v : vs) ext.addPoint(v->position());
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::transformBy(const AcGeMatrix3d& m) {
  // Tested before the loop, so a refused matrix leaves every vertex where it was.
  if (m.isSingular()) return Acad::eNotApplicable;
  for (auto* v : vertices()) v->setPosition(v->position().transformBy(m));
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  auto* c = new AcDb3dPolyline(*this);
  // The copy needs its own chain filled first, because transformBy() walks the vertices of the
  // copy.
  mChain.copyAsHeld(*this, c->mChain);
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

void AcDb3dPolyline::worldDraw(AcGiWorldDraw* wd) const {
  const PolySegChain& c = chain();
  if (c.numVerts() > 0) wd->polyline(c.tessellate(wd->deviation()));
}

void AcDb3dPolyline::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbCurve::remapOwnedHandles(map);
  mChain.remap(map);
}

bool AcDb3dPolyline::dxfInField(AcDbDxfIn& in) {
  if (in.inSubclass("AcDb3dPolyline") && mHead.read(in)) return true;
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDb3dPolyline::dxfInEnd(AcDbDxfIn&) {
  mHead.finishRead();
  return Acad::eOk;
}

void AcDb3dPolyline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  // A local copy lets this const method force bit 8 into the output without changing mHead.
  PolylineHeader h = mHead;
  h.flags |= 8;
  h.write(out, "AcDb3dPolyline");
}
