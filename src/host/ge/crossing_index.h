// The even-odd crossing number of a ray towards +x, prepared once for many
// points: the answers of a plain loop over the ring's edges, at a cost that
// does not grow with the number of vertices for points away from the ring.
//
// An edge from a to b counts for p when one end lies strictly above p and the
// other at or below it (so horizontal edges never count and a vertex at p's
// height counts once), and the crossing lies right of p, judged by the rule:
//   kFormula  xc = a.x + ((p.y - a.y) / (b.y - a.y)) * (b.x - a.x) > p.x,
//             computed in this order, in doubles;
//   kExact    p lies strictly left of the edge taken upwards (the exact
//             orientation predicate).
// The ring may cross itself; its edges run from each vertex to the next, and
// from the last back to the first when it is closed.
#pragma once
#include <cstdint>
#include <vector>

#include "host/ge/vector2d.h"

class AcGeCrossingIndex {
 public:
  enum Rule { kFormula, kExact };

  AcGeCrossingIndex() = default;
  AcGeCrossingIndex(const std::vector<AcGePoint2d>& ring, bool closed, Rule rule);
  // The count of edges crossed, modulo 2: 1 inside, 0 outside.
  int parity(const AcGePoint2d& p) const;

 private:
  struct Edge {
    AcGePoint2d a, b;  // in the ring's order: the formula starts from a
    double xhi = 0.0;  // no crossing abscissa of this edge exceeds it
  };
  int rowOf(double y) const;
  int colOf(double x) const;
  bool crosses(const Edge& e, const AcGePoint2d& p) const;
  static bool spans(const Edge& e, double y);
  // The formula's crossing abscissa at height y, computed in its order.
  static double crossingX(const Edge& e, double y);
  static bool formulaCrosses(const Edge& e, const AcGePoint2d& p);
  static bool exactCrosses(const Edge& e, const AcGePoint2d& p);
  // Do the formula and the exact predicate decide the edge alike for p?
  static bool decidedAlike(const Edge& e, const AcGePoint2d& p);
  // The plain rule over the edges that can count for a point of row r.
  int walkRow(int row, const AcGePoint2d& p) const;
  AcGePoint2d referenceOf(int row, int col) const;
  // A point of a cell that edges pass through, from the cell's reference
  // point; -1 when the shortcut cannot be trusted and the row must be walked.
  int fromReference(size_t cell, int row, int col, const AcGePoint2d& p) const;
  void placeReferences(const std::vector<std::vector<int>>& rows);

  Rule mRule = kFormula;
  // The edges that can count (not horizontal), then the horizontal ones.
  std::vector<Edge> mEdges;
  size_t mCounting = 0;
  // Rows and columns over the edges' box. Each row lists the edges whose
  // y-range reaches it, by decreasing xhi; a cell that no edge reaches gives
  // every point in it the same answer, kept once known. A cell that edges
  // pass through lists them and keeps the answer at its reference point (its
  // centre): a point's answer differs from it by the parity of the edges
  // crossed on the way there, so a point costs the edges near it, not the row.
  int mRows = 0, mCols = 0;
  double mY0 = 0.0, mY1 = 0.0, mX0 = 0.0, mXMax = 0.0, mRowScale = 0.0, mColScale = 0.0;
  std::vector<int> mRowStart, mRowEdges;
  std::vector<int> mCellStart, mCellEdges;
  enum : uint8_t { kUnknown = 0, kOutside = 1, kInside = 2, kBoundary = 3, kRefOutside = 4, kRefInside = 5, kListed = 6 };
  mutable std::vector<uint8_t> mCells;
};
