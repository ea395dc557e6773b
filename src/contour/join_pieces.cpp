#include "contour/join_pieces.h"

#include <cmath>
#include <vector>

#include "contour/join_plan.h"
#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/dbcurve.h"
#include "host/db/ents/ents_area.h"
#include "host/ed/ucs.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

// A piece as the chain takes it: its stretch points, and its exact form,
// vertices from start to end with the bulge of the segment after each (as seen
// from the plane's Z axis). A curved piece (an elliptical arc, a spline, an arc
// out of the plane) has only its stretch points as vertices.
struct Piece {
  AcDbObjectId id;
  joinplan::PieceEnds ends;
  bool is3d = false;
  bool curved = false;
  AcGePoint3dArray points;
  AcGePoint3dArray verts;
  AcGeDoubleArray bulges;
};

// Bulge of an arc in the plane whose Z axis is given; false when the arc does
// not lie parallel to that plane.
bool bulgeIn(const AcGeCircArc3d& arc, const AcGeVector3d& planeZ, double& bulge) {
  if (!arc.normal().isParallelTo(planeZ)) return false;
  bulge = std::tan((arc.endAng() - arc.startAng()) / 4.0);
  if (arc.normal().dotProduct(planeZ) < 0.0) bulge = -bulge;
  return true;
}

void exactForm(const AcDbCurve* curve, const AcGeVector3d& planeZ, Piece& p) {
  p.verts.removeAll();
  p.bulges.removeAll();
  if (AcDbLine::cast(curve)) {
    p.verts = {p.ends.start, p.ends.end};
    p.bulges = {0.0, 0.0};
    return;
  }
  if (const AcDbArc* arc = AcDbArc::cast(curve)) {
    double b = 0.0;
    if (bulgeIn(arc->geometry(), planeZ, b)) {
      p.verts = {p.ends.start, p.ends.end};
      p.bulges = {b, 0.0};
      return;
    }
  } else if (AcDbPolyline::cast(curve) || AcDb2dPolyline::cast(curve)) {
    const AcDbPolyline* lw = AcDbPolyline::cast(curve);
    const PolySegChain chain = lw ? lw->chain() : AcDb2dPolyline::cast(curve)->chain();
    bool planar = true;
    for (int i = 0; i < chain.numVerts() && planar; ++i) {
      double b = 0.0;
      if (i < chain.numSegs() && chain.isArc(i)) planar = bulgeIn(chain.arc(i), planeZ, b);
      p.verts.append(chain.vertex(i));
      p.bulges.append(b);
    }
    if (planar) return;
    p.verts.removeAll();
    p.bulges.removeAll();
  }
  p.curved = !p.is3d;
  p.verts = p.points;
  for (int i = 0; i < p.verts.length(); ++i) p.bulges.append(0.0);
}

bool readPiece(AcDbObjectId id, const AcGeVector3d& planeZ, Piece& out) {
  AcDbObjectPointer<AcDbCurve> curve(id, AcDb::kForRead);
  if (!curve) return false;
  out.id = id;
  if (curve->getStartPoint(out.ends.start) != Acad::eOk || curve->getEndPoint(out.ends.end) != Acad::eOk) return false;
  out.is3d = curve->isKindOf(AcDb3dPolyline::desc());
  curve->getStretchPoints(out.points);
  out.ends.points = out.points.length();
  if (!out.points.isEmpty()) {
    out.ends.head = out.points.first();
    out.ends.tail = out.points.last();
  }
  exactForm(curve.object(), planeZ, out);
  return true;
}

// The piece's vertices and bulges as the chain takes them.
void taken(const Piece& p, const joinplan::Link& link, AcGePoint3dArray& points, AcGePoint3dArray& verts,
           AcGeDoubleArray& bulges) {
  points = p.points;
  verts = p.verts;
  bulges = p.bulges;
  if (link.reversed) {
    points.reverse();
    verts.reverse();
    const int n = bulges.length();
    AcGeDoubleArray back;
    for (int i = 0; i + 1 < n; ++i) back.append(-bulges[n - 2 - i]);
    if (n > 0) back.append(0.0);
    bulges = back;
  }
}

std::wstring textOr(const ACHAR* s, const wchar_t* dflt) { return s ? s : dflt; }

// A region bounded by the chain's pieces, added to the space; null when the
// pieces bound none or more than one.
AcDbObjectId regionOf(const std::vector<const Piece*>& pieces, uint16_t colorIndex, const ACHAR* layer,
                      const ACHAR* linetype, const ACHAR* spaceName) {
  std::vector<AcDbCurve*> open;
  AcDbVoidPtrArray curves, regions;
  bool ok = true;
  for (const Piece* p : pieces) {
    AcDbCurve* c = nullptr;
    if (acdbOpenObject(c, p->id, AcDb::kForRead) != Acad::eOk) {
      ok = false;
      break;
    }
    open.push_back(c);
    curves.append(c);
  }
  if (ok) ok = AcDbRegion::createFromCurves(curves, regions) == Acad::eOk && regions.length() == 1;
  for (AcDbCurve* c : open) c->close();
  if (!ok) {
    for (void* r : regions) delete static_cast<AcDbRegion*>(r);
    return AcDbObjectId::kNull;
  }
  auto* region = static_cast<AcDbRegion*>(regions[0]);
  region->setDatabaseDefaults();
  if (colorIndex != 0) region->setColorIndex(colorIndex, true);
  if (prepareLayer(layer)) region->setLayer(layer, true, false);
  region->setLinetype(linetypeExists(linetype) ? linetype : L"Continuous", true);
  AcDbObjectId id;
  if (appendToSpace(region, id, textOr(spaceName, L"")) != Acad::eOk) {
    delete region;
    return AcDbObjectId::kNull;
  }
  return id;
}

}  // namespace

void joinCurvePieces(AcDbObjectIdArray& pieces, double tolerance, uint16_t colorIndex, const ACHAR* layer,
                     const ACHAR* linetype, const ACHAR* spaceName) {
  const AcDbObjectIdArray given = pieces;
  pieces.removeAll();
  AcGeMatrix3d ucs;
  acedGetCurrentUCS(ucs);
  const AcGeVector3d planeZ = AcGeVector3d::kZAxis.transformedBy(ucs).normal();

  // Closed pieces pass through; the others are read once, here.
  std::vector<Piece> open;
  for (int i = 0; i < given.length(); ++i) {
    const AcDbObjectId& id = given[i];
    Piece p;
    if (!readPiece(id, planeZ, p)) {
      // The join stops here; the pieces it does not list would stay in the
      // drawing with nobody to erase them.
      for (const Piece& read : open) eraseObject(read.id);
      for (int j = i; j < given.length(); ++j) eraseObject(given[j]);
      return;
    }
    if (p.ends.start.isEqualTo(p.ends.end)) pieces.append(id);
    else open.push_back(std::move(p));
  }
  std::vector<joinplan::PieceEnds> ends;
  for (const Piece& p : open) ends.push_back(p.ends);

  for (const joinplan::Chain& chain : joinplan::chainsByIndex(ends, tolerance)) {
    // The chain as stretch points (for a 3D polyline) and in its exact form.
    AcGePoint3dArray points, verts;
    AcGeDoubleArray bulges;
    bool chain3d = false, curved = false;
    std::vector<const Piece*> members;
    for (const joinplan::Link& link : chain) {
      const Piece& p = open[static_cast<size_t>(link.piece)];
      members.push_back(&p);
      chain3d = chain3d || p.is3d;
      curved = curved || p.curved;
      AcGePoint3dArray pts, vs;
      AcGeDoubleArray bs;
      taken(p, link, pts, vs, bs);
      if (link.dropsHead && !pts.isEmpty()) pts.removeAt(0);
      if (link.dropsHead && !vs.isEmpty()) {
        // The chain's end stands for the piece's first vertex and takes its bulge.
        if (!bulges.isEmpty()) bulges.last() = bs.first();
        vs.removeAt(0);
        bs.removeAt(0);
      }
      points.append(pts);
      verts.append(vs);
      bulges.append(bs);
    }
    AcDbObjectId built;
    if (chain3d) {
      built = buildPolyline3d(points, colorIndex, layer, spaceName);
    } else {
      // Elliptical arcs and splines stay exact as the boundary of a region.
      if (curved) built = regionOf(members, colorIndex, layer, linetype, spaceName);
      if (built.isNull()) built = buildPolyline2d(verts, bulges, colorIndex, layer, linetype, spaceName);
    }
    if (!built.isNull()) pieces.append(built);
    for (const Piece* p : members) eraseObject(p->id);
  }
}
