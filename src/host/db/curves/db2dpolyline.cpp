/*
 * Implements a planar polyline whose vertices are separate entities held in mChain, while mHead
 * carries the shared flags, normal, elevation, thickness and default widths. Vertex x and y are
 * plane coordinates, and vertexPosition() takes them to world space. Extents, exploding and
 * drawing work from chain(), a cached segment list built from curveVertices(). Spline types keep
 * their control vertices beside the sampled ones, so code that walks vertices() sees both.
 * Operations that change the elevation must update the header and the vertices together.
 */
#include "host/db/curves/db2dpolyline.h"

#include <algorithm>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/ge/bulge.h"
#include "host/ge/nurbcurve3d.h"

ACRX_DEFINE_MEMBERS(AcDb2dPolyline, AcDbCurve, "POLYLINE")

using namespace curvekit;

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation,
                               bool closed, double defStartWidth, double defEndWidth,
                               const AcGeDoubleArray* bulges) {
  // The header is filled before the vertices because convertToPolyType() reads the closed state
  // and elevation from it.
  mHead.point.z = elevation;
  mHead.startWidth = defStartWidth;
  mHead.endWidth = defEndWidth;
  if (closed) mHead.flags |= 1;
  for (int i = 0; i < vertices.length(); ++i) {
    // A missing or short bulge array leaves the remaining segments straight.
    double b = bulges && i < bulges->length() ? (*bulges)[i] : 0.0;
    auto* v = new AcDb2dVertex(AcGePoint3d(vertices[i].x, vertices[i].y, elevation), b, defStartWidth, defEndWidth);
    appendVertex(v);
  }
  // If the conversion is refused, for example with fewer than three vertices, the polyline stays
  // simple.
  if (type != AcDb::k2dSimplePoly) convertToPolyType(type);
}

AcDb::Poly2dType AcDb2dPolyline::polyType() const {
  // The spline flag wins over the curve-fit flag, and any count other than 5 reads as cubic.
  if (mHead.flags & 4) return mHead.counts[4] == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly;
  if (mHead.flags & 2) return AcDb::k2dFitCurvePoly;
  return AcDb::k2dSimplePoly;
}

// Changes only the header. Vertices are neither added, removed nor retyped, which is the work of
// convertToPolyType().
Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType type) {
  mHead.flags &= ~(2 | 4);
  mHead.counts[4] = 0;
  if (type == AcDb::k2dFitCurvePoly) mHead.flags |= 2;
  if (type == AcDb::k2dQuadSplinePoly || type == AcDb::k2dCubicSplinePoly) {
    mHead.flags |= 4;
    mHead.counts[4] = type == AcDb::k2dQuadSplinePoly ? 5 : 6;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::convertToPolyType(AcDb::Poly2dType type) {
  if (database() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Asking for the current type does not resample, so a spline whose frame has moved must go to
  // simple and back to be refitted.
  if (type == polyType()) return Acad::eOk;
  if (type == AcDb::k2dFitCurvePoly) return Acad::eNotImplementedYet;
  // Back to the frame (or the plain vertices) first.
  mChain.removeIf(*this, [](AcDbEntity* e) {
    // Generated vertices have to go before the frame is collected, or they would become control
    // points of the new spline.
    auto* v = AcDb2dVertex::cast(e);
    return v && (v->vertexType() == AcDb::k2dSplineFitVertex || v->vertexType() == AcDb::k2dCurveFitVertex);
  });
  for (AcDb2dVertex* v : vertices()) v->setVertexType(AcDb::k2dVertex);
  // The header turns simple before the checks below, so an early error return leaves it in
  // agreement with the plain vertices.
  setPolyType(AcDb::k2dSimplePoly);
  if (type == AcDb::k2dSimplePoly) return Acad::eOk;

  // Spline fit: the vertices become the frame of a clamped uniform B-spline and
  // the curve is sampled into fit vertices.
  std::vector<AcDb2dVertex*> frame = vertices();
  int n = static_cast<int>(frame.size());
  if (n < 3) return Acad::eInvalidInput;
  AcGePoint3dArray ctrl;
  for (AcDb2dVertex* v : frame) ctrl.append(v->position());
  // A clamped curve ends on its last control point, so repeating the first one closes it.
  if (isClosed()) ctrl.append(ctrl.first());
  // The degree must stay below the number of control points: three open vertices give degree 2
  // even for the cubic type.
  int p = std::min(type == AcDb::k2dQuadSplinePoly ? 2 : 3, ctrl.length() - 1);
  AcGeDoubleArray knots;
  int spans = ctrl.length() - p;
  // Five control points at degree 3 give 2 spans and the knots 0 0 0 0 1 2 2 2 2, which is 5 + 3 +
  // 1 values.
  for (int i = 0; i <= p; ++i) knots.append(0.0);
  for (int i = 1; i < spans; ++i) knots.append(i);
  for (int i = 0; i <= p; ++i) knots.append(spans);
  AcGeNurbCurve3d c(p, knots, ctrl);
  if (!c.isValid()) return Acad::eInvalidInput;
  for (AcDb2dVertex* v : frame) v->setVertexType(AcDb::k2dSplineCtlVertex);
  const int perSpan = 8;
  // Two spans give 17 samples when open, the last at parameter 2. A closed curve takes 16, because
  // the end point would duplicate the first.
  int samples = spans * perSpan + (isClosed() ? 0 : 1);
  for (int i = 0; i < samples; ++i) {
    AcGePoint3d q = c.evalPoint(static_cast<double>(i) / perSpan);
    auto* v = new AcDb2dVertex(AcGePoint3d(q.x, q.y, elevation()));
    v->setVertexType(AcDb::k2dSplineFitVertex);
    AcDbObjectId id;
    if (appendVertex(id, v) != Acad::eOk) return Acad::eInvalidInput;
    // Only a vertex that was given an id is closed here.
    if (!id.isNull()) v->close();
  }
  // Set last, so the header claims a spline only once all samples are in place.
  setPolyType(type);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setElevation(double e) {
  mHead.point.z = e;
  // Control vertices move too, keeping the frame in the plane of the curve.
  for (AcDb2dVertex* v : vertices()) {
    AcGePoint3d p = v->position();
    p.z = e;
    v->setPosition(p);
  }
  return Acad::eOk;
}

// Vertex coordinates are left as they are, so a new normal swings the whole polyline in world
// space.
Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mHead.normal = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* vertex) {
  AcDbObjectId id;
  return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& id, AcDb2dVertex* vertex) {
  return mChain.append(*this, vertex, &id);
}

std::vector<AcDb2dVertex*> AcDb2dPolyline::vertices() const {
  std::vector<AcDb2dVertex*> out;
  for (AcDbEntity* e : mChain.items(*this))
    if (auto* v = AcDb2dVertex::cast(e)) out.push_back(v);
  return out;
}

AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const {
  return new AcDbObjectIterator(mChain.itemsWithIds(*this));
}

AcDbObjectIdArray AcDb2dPolyline::vertexIds() const {
  AcDbObjectIdArray ids;
  for (auto& [id, e] : mChain.itemsWithIds(*this)) ids.append(id);
  return ids;
}

AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& v) const {
  AcGePoint3d p = v.position();
  // The height comes from the header, not from the vertex's own z.
  return AcGePoint3d(p.x, p.y, elevation()).transformBy(AcGeMatrix3d::planeToWorld(normal()));
}

// Drops spline control vertices, which are not on the curve. If there is nothing else, they are
// returned so that the polyline still has a shape.
std::vector<AcDb2dVertex*> AcDb2dPolyline::curveVertices() const {
  std::vector<AcDb2dVertex*> all = vertices();
  bool hasOnCurve = std::any_of(all.begin(), all.end(),
                                [](AcDb2dVertex* v) { return v->vertexType() != AcDb::k2dSplineCtlVertex; });
  if (!hasOnCurve) return all;
  std::erase_if(all, [](AcDb2dVertex* v) { return v->vertexType() == AcDb::k2dSplineCtlVertex; });
  return all;
}

const PolySegChain& AcDb2dPolyline::chain() const {
  // Each header value that shapes the segments must be in this key; vertex changes are tracked
  // through the edit count instead. A new header input to setPlanar() needs an entry here, or
  // stale segments would be returned.
  const PolySegChainCache::Key key{static_cast<double>(mHead.flags), static_cast<double>(mHead.counts[4]),
                                   mHead.normal.x, mHead.normal.y, mHead.normal.z, mHead.point.z};
  return mSegs.get(key, mChain.editCount(), [&](PolySegChain& c) {
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    for (AcDb2dVertex* v : curveVertices()) {
      pts.push_back(v->position().convert2d());
      bulges.push_back(v->bulge());
    }
    c.setPlanar(pts, bulges, elevation(), normal(), isClosed());
  });
}

Acad::ErrorStatus AcDb2dPolyline::getStretchPoints(AcGePoint3dArray& pts) const {
  // Spline frames and their sampled vertices both yield points here.
  for (AcDb2dVertex* v : vertices()) pts.append(vertexPosition(*v));
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::getGeomExtents(AcDbExtents& ext) const {
  const PolySegChain& c = chain();
  if (c.numVerts() == 0) return Acad::eInvalidExtents;
  c.addExtents(ext);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::transformBy(const AcGeMatrix3d& m) {
  PlaneXform px;
  // Checked before anything is modified, so a refused matrix leaves the polyline unchanged.
  if (!planeXform(m, normal(), px)) return Acad::eNotApplicable;
  AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(px.normal);
  // Follows the plane's point on the normal through the matrix: elevation 3 under a scale of 2
  // about the origin becomes 6.
  double elev = AcGePoint3d(0, 0, elevation()).transformBy(ocsToWorld(normal())).transformBy(m).transformBy(toPlane).z;
  for (AcDb2dVertex* v : vertices()) {
    // vertexPosition() reads the old normal and elevation, so the header may only be updated after
    // this loop.
    AcGePoint3d w = vertexPosition(*v).transformBy(m).transformBy(toPlane);
    v->setPosition(AcGePoint3d(w.x, w.y, elev));
    // A mirror reverses the turning direction in the plane, which is the sign of the bulge. Its
    // size is a ratio and needs no scaling.
    if (px.mirrored) v->setBulge(-v->bulge());
    v->setStartWidth(v->startWidth() * px.scale);
    v->setEndWidth(v->endWidth() * px.scale);
    if (v->isTangentUsed() && px.mirrored) v->setTangent(-v->tangent());
  }
  mHead.point.z = elev;
  mHead.normal = px.normal;
  mHead.thickness *= px.scale;
  mHead.startWidth *= px.scale;
  mHead.endWidth *= px.scale;
  return Acad::eOk;
}

// On success the caller owns the copy; on failure it is deleted and the pointer stays null.
Acad::ErrorStatus AcDb2dPolyline::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  auto* c = new AcDb2dPolyline(*this);
  // The copy holds clones of the vertices, not the originals' handles.
  mChain.copyAsHeld(*this, c->mChain);
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::subExplode(AcDbVoidPtrArray& pieces) const {
  // The same list feeds chain(), so segment s starts at vs[s].
  std::vector<AcDb2dVertex*> vs = curveVertices();
  const PolySegChain& c = chain();
  AcGeMatrix3d toW = ocsToWorld(normal(), elevation());
  for (int s = 0; s < c.numSegs(); ++s) {
    AcDb2dVertex* a = vs[static_cast<size_t>(s)];
    // The modulo serves the closing segment: with 4 closed vertices, segment 3 runs from vertex 3
    // to vertex 0.
    AcDb2dVertex* b = vs[static_cast<size_t>((s + 1) % c.numVerts())];
    AcGePoint2d pa = a->position().convert2d(), pb = b->position().convert2d();
    AcDbCurve* piece = nullptr;
    if (c.isArc(s)) {
      AcGeCircArc2d g = AcGe::arcFromBulge(pa, pb, a->bulge());
      double as = (pa - g.center()).angle(), ae = (pb - g.center()).angle();
      AcGePoint3d ctr = AcGePoint3d(g.center(), elevation()).transformBy(toW);
      // A negative bulge runs clockwise, while an arc runs counterclockwise from start to end, so
      // the angles are swapped.
      auto* arc = a->bulge() > 0 ? new AcDbArc(ctr, normal(), g.radius(), as, ae)
                                 : new AcDbArc(ctr, normal(), g.radius(), ae, as);
      arc->setThickness(thickness());
      piece = arc;
    } else if (!pa.isEqualTo(pb)) {
      auto* line = new AcDbLine(c.segStart(s), c.segEnd(s));
      line->setNormal(normal());
      line->setThickness(thickness());
      piece = line;
    }
    // A straight segment between coincident points produces no piece.
    if (!piece) continue;
    piece->setPropertiesFrom(this);
    pieces.append(piece);
  }
  return Acad::eOk;
}

void AcDb2dPolyline::worldDraw(AcGiWorldDraw* wd) const {
  const PolySegChain& c = chain();
  if (c.numVerts() > 0) wd->polyline(c.tessellate(wd->deviation()));
}

void AcDb2dPolyline::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbCurve::remapOwnedHandles(map);
  mChain.remap(map);
}

bool AcDb2dPolyline::dxfInField(AcDbDxfIn& in) {
  // The header sees a tag only inside its own subclass section; what it does not take goes to the
  // base class.
  if (in.inSubclass("AcDb2dPolyline") && mHead.read(in)) return true;
  return AcDbCurve::dxfInField(in);
}

Acad::ErrorStatus AcDb2dPolyline::dxfInEnd(AcDbDxfIn&) {
  mHead.finishRead();
  return Acad::eOk;
}

void AcDb2dPolyline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  // Works on a copy, so the adjustments for output do not alter the entity. Of the header point
  // only z, the elevation, is kept.
  PolylineHeader h = mHead;
  h.point.x = h.point.y = 0.0;
  h.flags &= ~(8 | 16 | 64);
  h.write(out, "AcDb2dPolyline");
}
