#include "contour/join_pieces.h"

#include "host/db/curves/db3dpolyline.h"
#include "host/db/dbcurve.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

struct PieceEnds {
  AcGePoint3d start, end;
  bool is3d = false;
  AcGePoint3dArray points;  // from start to end
};

bool readPiece(AcDbObjectId id, PieceEnds& out, bool withPoints) {
  AcDbObjectPointer<AcDbCurve> curve(id, AcDb::kForRead);
  if (!curve) return false;
  if (curve->getStartPoint(out.start) != Acad::eOk || curve->getEndPoint(out.end) != Acad::eOk) return false;
  out.is3d = curve->isKindOf(AcDb3dPolyline::desc());
  if (withPoints) {
    out.points.removeAll();
    curve->getStretchPoints(out.points);
  }
  return true;
}

void reverse(AcGePoint3dArray& points) {
  for (int i = 0, j = points.length() - 1; i < j; ++i, --j) std::swap(points[i], points[j]);
}

}  // namespace

void joinCurvePieces(AcDbObjectIdArray& pieces, double tolerance, uint16_t colorIndex, const ACHAR* layer,
                     const ACHAR* linetype, const ACHAR* spaceName) {
  AcDbObjectIdArray open = pieces;
  pieces.removeAll();

  for (int i = 0; i < open.length();) {
    PieceEnds ends;
    if (!readPiece(open[i], ends, false)) return;
    if (ends.start.isEqualTo(ends.end)) {
      pieces.append(open[i]);
      open.removeAt(i);
    } else {
      ++i;
    }
  }

  while (!open.isEmpty()) {
    PieceEnds seed;
    if (!readPiece(open[0], seed, true)) return;
    bool chain3d = seed.is3d;
    AcGePoint3dArray chain = seed.points;

    // The chain's end moves with every join, so the walk restarts each time.
    for (int i = 1; i < open.length();) {
      PieceEnds piece;
      if (!readPiece(open[i], piece, true)) return;
      const AcGePoint3d last = chain.isEmpty() ? seed.end : chain.last();
      const bool endMeets = piece.end.distanceTo(last) <= tolerance;
      if (!endMeets && piece.start.distanceTo(last) > tolerance) {
        ++i;
        continue;
      }
      if (piece.is3d) chain3d = true;
      if (endMeets) reverse(piece.points);
      if (piece.end.isEqualTo(last) && !piece.points.isEmpty()) piece.points.removeAt(0);
      chain.append(piece.points);
      eraseObject(open[i]);
      open.removeAt(i);
      i = 1;
    }

    const AcDbObjectId built = chain3d ? buildPolyline3d(chain, colorIndex, layer, spaceName)
                                       : buildPolyline2d(chain, colorIndex, layer, linetype, spaceName);
    if (!built.isNull()) pieces.append(built);
    eraseObject(open[0]);
    open.removeAt(0);
  }
}
