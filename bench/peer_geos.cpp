// The cut done the way a GIS library does it, for bench/compare_peers.sh: the
// contour as a GEOS prepared polygon, every line and arc flattened to chords
// within 0.01 and clipped by it, the inside pieces added as polylines (what
// lies wholly inside is copied as it is), the fragment moved so that the
// contour's lower left corner lies at 0,0. Reading and writing use the host's
// DXF code, so that the comparison is about the cut.
//
//   peer_geos IN CONTOUR_HANDLE OUT
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/database.h"
#include "host/db/symtab.h"

namespace {

constexpr double kSagitta = 0.01;

void geosMessage(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Chords of an arc no farther than the sagitta from it.
std::vector<AcGePoint3d> flattenArc(const AcDbArc& arc) {
  double r = arc.radius(), a0 = arc.startAngle(), a1 = arc.endAngle();
  // An end angle at or below the start means the arc passes through zero: 350 to 10 degrees
  // becomes 350 to 370, a sweep of 20.
  if (a1 <= a0) a1 += 2.0 * M_PI;
  // A chord over the angle step lies r (1 - cos(step / 2)) from its arc at most; this solves for
  // step. With r = 10 it is about 0.0894 rad, so a quarter turn takes 18 chords. Tiny radii get
  // quarter-turn steps, since acos has no value once its argument falls below -1.
  double step = r > kSagitta ? 2.0 * std::acos(1.0 - kSagitta / r) : M_PI / 2.0;
  int n = std::max(1, static_cast<int>(std::ceil((a1 - a0) / step)));
  std::vector<AcGePoint3d> pts;
  AcGePoint3d c = arc.center();
  for (int i = 0; i <= n; ++i) {
    double a = a0 + (a1 - a0) * i / n;
    pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z);
  }
  return pts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: peer_geos IN CONTOUR_HANDLE OUT\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  AcDbDatabase db(false);
  std::string err;
  if (db.readDxfFile(argv[1], &err) != Acad::eOk) {
    std::fprintf(stderr, "peer_geos: %s\n", err.c_str());
    return 1;
  }
  const auto t1 = std::chrono::steady_clock::now();
  GEOSContextHandle_t g = GEOS_init_r();
  GEOSContext_setErrorHandler_r(g, geosMessage);

  AcDbObjectId contourId = db.idFromHandle(std::strtoull(argv[2], nullptr, 16));
  AcGePoint3dArray ring;
  {
    AcDbObjectPointer<AcDbPolyline> contour(contourId, AcDb::kForRead);
    if (!contour) {
      std::fprintf(stderr, "peer_geos: no contour polyline %s\n", argv[2]);
      return 1;
    }
    contour->getStretchPoints(ring);
  }
  // GEOS wants a linear ring to end on its first point, so a contour of 4 vertices gives 5
  // coordinates.
  ring.append(ring.first());
  double minx = 1e300, miny = 1e300;
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, static_cast<unsigned>(ring.length()), 2);
  for (int i = 0; i < ring.length(); ++i) {
    GEOSCoordSeq_setXY_r(g, seq, static_cast<unsigned>(i), ring[i].x, ring[i].y);
    minx = std::min(minx, ring[i].x);
    miny = std::min(miny, ring[i].y);
  }
  // The ring takes over the sequence and the polygon takes over the ring, so only the polygon is
  // destroyed later.
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(g, GEOSGeom_createLinearRing_r(g, seq), nullptr, 0);
  const GEOSPreparedGeometry* prepared = GEOSPrepare_r(g, polygon);
  const AcGeVector3d move(-minx, -miny, 0.0);

  AcDbBlockTableRecord* ms = nullptr;
  {
    AcDbObjectPointer<AcDbBlockTable> bt(db.blockTableId(), AcDb::kForRead);
    if (!bt || bt->getAt(L"*Model_Space", ms, AcDb::kForWrite) != Acad::eOk) return 1;
  }
  // The ids are listed before anything is added, and the new entities wait in fragment until the
  // loop is done, so no piece is cut again.
  AcDbObjectIdArray ids = ms->entityIds();
  long whole = 0, pieces = 0;
  std::vector<AcDbEntity*> fragment;
  for (const AcDbObjectId& id : ids) {
    if (id == contourId) continue;
    AcDbEntityPointer ent(id, AcDb::kForRead);
    if (!ent) continue;
    std::vector<AcGePoint3d> pts;
    if (const AcDbLine* l = AcDbLine::cast(ent.object())) pts = {l->startPoint(), l->endPoint()};
    else if (const AcDbArc* a = AcDbArc::cast(ent.object())) pts = flattenArc(*a);
    else continue;
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(g, static_cast<unsigned>(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(g, s, static_cast<unsigned>(i), pts[i].x, pts[i].y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(g, s);
    // These predicates return 2 on an error, so comparing with 1 keeps a failure from passing as
    // true. The test uses the chords, but the copy is made from the entity itself, so an arc
    // wholly inside stays an arc.
    if (GEOSPreparedContains_r(g, prepared, line) == 1) {
      AcDbEntity* copy = static_cast<AcDbEntity*>(ent->cloneObject());
      copy->transformBy(AcGeMatrix3d::translation(move));
      fragment.push_back(copy);
      ++whole;
    } else if (GEOSPreparedIntersects_r(g, prepared, line) == 1) {
      // The prepared form serves the predicates only; the intersection takes the plain polygon. A
      // line that leaves the contour and enters it again comes back as several parts.
      GEOSGeometry* cut = GEOSIntersection_r(g, polygon, line);
      const int n = cut ? GEOSGetNumGeometries_r(g, cut) : 0;
      for (int k = 0; k < n; ++k) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(g, cut, k);
        // Where the line only touches the contour the part is a point, which makes no polyline.
        // Parts belong to cut and are freed with it.
        if (GEOSGeomTypeId_r(g, part) != GEOS_LINESTRING) continue;
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(g, part);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(g, cs, &size);
        auto* pl = new AcDbPolyline(size);
        for (unsigned v = 0; v < size; ++v) {
          double x = 0, y = 0;
          GEOSCoordSeq_getXY_r(g, cs, v, &x, &y);
          // The shift is applied vertex by vertex here, where whole copies get it through
          // transformBy.
          pl->addVertexAt(v, AcGePoint2d(x + move.x, y + move.y));
        }
        pl->setPropertiesFrom(ent.object());
        fragment.push_back(pl);
        ++pieces;
      }
      if (cut) GEOSGeom_destroy_r(g, cut);
    }
    GEOSGeom_destroy_r(g, line);
  }
  // An appended entity belongs to the database and is only closed; one that was refused is still
  // ours to delete.
  for (AcDbEntity* e : fragment) {
    AcDbObjectId out;
    if (ms->appendAcDbEntity(out, e) == Acad::eOk) e->close();
    else delete e;
  }
  ms->close();
  // The prepared geometry refers to the polygon, so it goes first, and the context that both were
  // made in goes last.
  GEOSPreparedGeom_destroy_r(g, prepared);
  GEOSGeom_destroy_r(g, polygon);
  GEOS_finish_r(g);
  // The cut time therefore covers preparing the contour, adding the fragment and freeing the GEOS
  // objects as well as the clipping.
  const auto t2 = std::chrono::steady_clock::now();
  if (db.writeDxfFile(argv[3], &err) != Acad::eOk) {
    std::fprintf(stderr, "peer_geos: %s\n", err.c_str());
    return 1;
  }
  const auto t3 = std::chrono::steady_clock::now();
  // Pieces counts polylines, not the objects they came from: a line cut into three parts adds
  // three.
  std::fprintf(stderr, "peer_geos: read %.3f s, cut %.3f s (%ld whole, %ld pieces), write %.3f s\n", seconds(t0, t1),
               seconds(t1, t2), whole, pieces, seconds(t2, t3));
  return 0;
}
