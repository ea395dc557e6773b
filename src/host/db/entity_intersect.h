// Entity geometry as plain curve pieces, and the generic intersection of two
// entities built on it (the pieces of each operand met pairwise in the XY
// plane).
#pragma once
#include <memory>
#include <variant>
#include <vector>

#include "host/db/bulk_vector.h"
#include "host/db/errorstatus.h"
#include "host/ge/box_index.h"
#include "host/ge/circarc3d.h"
#include "host/ge/elliparc3d.h"
#include "host/ge/linear3d.h"
#include "host/ge/matrix3d.h"
#include "host/ge/nurbcurve3d.h"

class AcDbEntity;

// One piece of an entity's geometry, world coordinates. It holds only its own
// kind of curve: a contour of thousands of segments keeps its pieces, and room
// for every kind in each cost it several times the memory.
struct AcGeCurvePiece {
  enum Kind { kLine, kArc, kEllipse, kNurbs };
  AcGeCurvePiece() = default;  // a line of zero length
  explicit AcGeCurvePiece(const AcGeLineSeg3d& c) : mCurve(c) {}
  explicit AcGeCurvePiece(const AcGeCircArc3d& c) : mCurve(c) {}
  explicit AcGeCurvePiece(const AcGeEllipArc3d& c) : mCurve(c) {}
  explicit AcGeCurvePiece(const AcGeNurbCurve3d& c) : mCurve(c) {}

  Kind kind() const { return static_cast<Kind>(mCurve.index()); }
  // The curve of the piece's kind (asking for another kind throws).
  const AcGeLineSeg3d& line() const { return std::get<AcGeLineSeg3d>(mCurve); }  // parameter 0..1
  const AcGeCircArc3d& arc() const { return std::get<AcGeCircArc3d>(mCurve); }   // angle parameter
  const AcGeEllipArc3d& ellipse() const { return std::get<AcGeEllipArc3d>(mCurve); }  // ellipse parameter
  const AcGeNurbCurve3d& nurbs() const { return std::get<AcGeNurbCurve3d>(mCurve); }  // knot parameter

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

 private:
  std::variant<AcGeLineSeg3d, AcGeCircArc3d, AcGeEllipArc3d, AcGeNurbCurve3d> mCurve;
};

struct AcGeCurvePieces {
  AcDbBulkVector<AcGeCurvePiece> pieces;  // a contour's thousands come and go with a run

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
struct Meeting;

// Pieces prepared for meeting others: each piece's box and what the kernel
// needs of its curve, computed once, and over many pieces a box index, so
// that a meeting costs in proportion to the pairs whose boxes meet. Immutable
// once built; a polyline keeps one for its segments until it changes.
class PreparedPieces {
 public:
  explicit PreparedPieces(AcGeCurvePieces pieces);
  ~PreparedPieces();
  PreparedPieces(const PreparedPieces&) = delete;
  PreparedPieces& operator=(const PreparedPieces&) = delete;

  const AcGeCurvePieces& pieces() const { return mPieces; }
  int length() const { return mPieces.length(); }
  // The box of every piece (empty without pieces).
  const AcGeBox2d& bounds() const { return mBounds; }

  struct Prep;  // per piece: box and the kernel's prepared curve

 private:
  friend struct Meeting;
  AcGeCurvePieces mPieces;
  AcDbBulkVector<Prep> mPrep;
  AcGeBox2d mBounds;
  // Over many pieces: their boxes, and the size of a typical one (queries
  // along a long curve are cut into stretches of about that size).
  AcGeBoxIndex mIndex;
  double mStep = 0.0;
};

// Points where the two entities' geometries meet (projected on XY; the z of a
// point is taken from the first operand): each crossing once, points closer
// than the global tolerance merged, a tangency as its touching point and a
// shared straight stretch as its two end points. eNotApplicable when either
// operand has no curve geometry.
Acad::ErrorStatus intersect(const AcDbEntity* a, const AcDbEntity* b, AcGePoint3dArray& points);
// The same for two sets of pieces.
void intersect(const AcGeCurvePieces& a, const AcGeCurvePieces& b, AcGePoint3dArray& points);
void intersect(const PreparedPieces& a, const PreparedPieces& b, AcGePoint3dArray& points);
// Sets of at least this many pieces are indexed; a polyline of at least this
// many segments keeps its prepared pieces.
constexpr int kIndexMinPieces = 32;
}  // namespace AcDbIntersect
