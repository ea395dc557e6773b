// Entity geometry as plain curve pieces, and the generic intersection of two
// entities built on it (the pieces of each operand met pairwise in the XY
// plane).
#pragma once
#include <vector>

#include "host/db/errorstatus.h"
#include "host/ge/circarc3d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/linear3d.h"
#include "host/ge/matrix3d.h"
#include "host/ge/nurbcurve3d.h"

class AcDbEntity;

// One piece of an entity's geometry, world coordinates.
struct AcGeCurvePiece {
  enum Kind { kLine, kArc, kEllipse, kNurbs };
  Kind kind = kLine;
  AcGeLineSeg3d line;       // parameter 0..1
  AcGeCircArc3d arc;        // angle parameter
  AcGeEllipArc3d ellipse;   // ellipse parameter
  AcGeNurbCurve3d nurbs;    // knot parameter
  // Linear map of the piece's own parameter range [geStart, geEnd] onto the
  // entity's parameters [entStart, entEnd]; hasEntParam false when unknown.
  bool hasEntParam = false;
  double entStart = 0.0, entEnd = 0.0;

  double startParam() const;
  double endParam() const;
  AcGePoint3d evalPoint(double t) const;
  AcGeVector3d derivative(double t) const;
  // The entity parameter of a piece parameter (only when hasEntParam).
  double entParam(double t) const;
  // Rigid motions and uniform scales keep the kind (others only for lines,
  // ellipses and splines; an arc under a non-uniform matrix becomes an ellipse).
  void transformBy(const AcGeMatrix3d& m);
};

struct AcGeCurvePieces {
  std::vector<AcGeCurvePiece> pieces;

  bool isEmpty() const { return pieces.empty(); }
  int length() const { return static_cast<int>(pieces.size()); }
  bool onlyLines() const;
  // Zero-length segments are left out.
  AcGeCurvePiece& addLine(const AcGePoint3d& a, const AcGePoint3d& b);
  AcGeCurvePiece& addArc(const AcGeCircArc3d& arc);
  AcGeCurvePiece& addEllipse(const AcGeEllipArc3d& arc);
  AcGeCurvePiece& addNurbs(const AcGeNurbCurve3d& curve);
  // Straight segments through the points in order (closing back when asked).
  void addPolyline(const AcGePoint3dArray& pts, bool closed);
  void append(const AcGeCurvePieces& other) { pieces.insert(pieces.end(), other.pieces.begin(), other.pieces.end()); }
  void transformBy(const AcGeMatrix3d& m);
};

namespace AcDbIntersect {
// Points where the two entities' geometries meet (projected on XY; the z of a
// point is taken from the first operand): each crossing once, points closer
// than the global tolerance merged, a tangency as its touching point and a
// shared straight stretch as its two end points. eNotApplicable when either
// operand has no curve geometry.
Acad::ErrorStatus intersect(const AcDbEntity* a, const AcDbEntity* b, AcGePoint3dArray& points);
// The same for two sets of pieces.
void intersect(const AcGeCurvePieces& a, const AcGeCurvePieces& b, AcGePoint3dArray& points);
}  // namespace AcDbIntersect
