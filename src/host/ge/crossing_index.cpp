#include "host/ge/crossing_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/ge/box_index.h"
#include "host/ge/predicates.h"
#include "host/ge/tolerance.h"

// Why the index gives the plain loop's answers:
// - an edge can count for p only when p.y lies in its y-range, and every such
//   edge is on the list of p's row (rowOf is monotone, so the rows of an
//   edge's lowest and highest y bracket p's row);
// - the crossing abscissa is never beyond the edge's xhi (its larger x plus
//   the rounding slack), so the walk of a row, by decreasing xhi, stops at the
//   first edge with xhi <= p.x;
// - in a cell that no edge's stretch within the row reaches (widened by the
//   slack; horizontal edges included), every edge that can count lies wholly
//   left or wholly right of every point of the cell, so each point's count
//   has the parity of the ring's crossings of the ray from a vertical line
//   through the cell, which no edge meets within the cell's height: one answer
//   for the whole cell. A ring left open gets no shortcut in the rows of its
//   gap.
// The walk itself decides each edge exactly as the plain loop does.
//
// Why a listed cell's reference gives the same answers: every edge that meets
// the cell is on its list (the same bracketing as the rows'), and each edge
// off the list lies wholly left or right of the cell, so it counts alike for
// the point and the reference under either rule. When the point and the
// reference lie on no listed edge, every listed edge that can count is
// decided alike by the formula and the exact predicate at both, and the
// segment between them passes through no vertex, the plain answers of the two
// differ exactly by the parity of the edges the segment crosses properly,
// each crossing decided by exact orientations. Otherwise the row is walked.

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
double slackOf(double a, double b) { return AcGe::kIndexRelSlack * (std::fabs(a) + std::fabs(b)); }
bool tame(double v) {
  const double a = std::fabs(v);
  return a == 0.0 || (a >= AcGe::kExactCoordMin && a <= AcGe::kExactCoordMax);
}
bool tame(const AcGePoint2d& p) { return tame(p.x) && tame(p.y); }
}  // namespace

AcGeCrossingIndex::AcGeCrossingIndex(const std::vector<AcGePoint2d>& ring, bool closed, Rule rule) : mRule(rule) {
  if (ring.empty()) return;
  const size_t n = ring.size() + (closed ? 1 : 0);
  auto vertex = [&](size_t i) -> const AcGePoint2d& { return ring[i < ring.size() ? i : 0]; };
  double xlo = kInf, ylo = kInf, yhi = -kInf;
  mXMax = -kInf;
  bool finite = true;
  for (const AcGePoint2d& p : ring) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  // Horizontal edges never count, but they bound the cells' shortcut.
  std::vector<Edge> flats;
  for (size_t i = 0; i + 1 < n; ++i) {
    const AcGePoint2d &a = vertex(i), &b = vertex(i + 1);
    if (a.y == b.y) flats.push_back({a, b, 0.0});
    // Neither does an edge with a NaN end, whose comparisons all fail.
    if (!(a.y < b.y || a.y > b.y)) continue;
    Edge e{a, b, std::max(a.x, b.x) + slackOf(a.x, b.x)};
    xlo = std::min(xlo, std::min(a.x, b.x) - slackOf(a.x, b.x));
    ylo = std::min({ylo, a.y, b.y});
    yhi = std::max({yhi, a.y, b.y});
    mXMax = std::max(mXMax, e.xhi);
    mEdges.push_back(e);
  }
  mCounting = mEdges.size();
  if (mEdges.empty()) return;
  mY0 = ylo;
  mY1 = yhi;
  mX0 = xlo;
  const double height = yhi - ylo, width = mXMax - xlo;
  if (!finite || !std::isfinite(height) || !std::isfinite(width)) {
    // Nothing to grid: one row holding every edge, all walked.
    mRows = mCols = 1;
    mX0 = mY0 = -kInf;
    mY1 = mXMax = kInf;
    mRowStart = {0, static_cast<int>(mEdges.size())};
    for (size_t i = 0; i < mEdges.size(); ++i) {
      mEdges[i].xhi = kInf;
      mRowEdges.push_back(static_cast<int>(i));
    }
    mCells.assign(1, kBoundary);
    return;
  }
  mEdges.insert(mEdges.end(), flats.begin(), flats.end());

  // About two cells per edge, as square as the box allows.
  const double edges = static_cast<double>(mCounting);
  const double side = std::sqrt(width * height / (2.0 * edges));
  auto count = [&](double extent) {
    double c = side > 0.0 ? std::ceil(extent / side) : 1.0;
    return static_cast<int>(std::clamp(c, 1.0, std::min(4096.0, 2.0 * edges + 1.0)));
  };
  mRows = count(height);
  mCols = width > 0.0 ? count(width) : 1;
  mRowScale = mRows / height;
  mColScale = width > 0.0 ? mCols / width : 0.0;
  const size_t cells = static_cast<size_t>(mRows) * static_cast<size_t>(mCols);
  mCells.assign(cells, kUnknown);
  std::vector<std::pair<int, int>> listed;  // (cell, edge)
  auto mark = [&](int r, double xa, double xb, int edge) {
    const int c1 = colOf(xb);
    for (int c = colOf(xa); c <= c1; ++c) {
      const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(mCols) + static_cast<size_t>(c);
      if (edge < 0) {
        mCells[cell] = kBoundary;
      } else {
        if (mCells[cell] == kUnknown) mCells[cell] = kListed;
        listed.emplace_back(static_cast<int>(cell), edge);
      }
    }
  };

  // The band of a row, widened past what rowOf's rounding can put in it.
  const double bandSlack = AcGe::kIndexRelSlack * (std::fabs(mY0) + std::fabs(mY1));
  std::vector<std::vector<int>> rows(static_cast<size_t>(mRows));
  for (size_t i = 0; i < mCounting; ++i) {
    const Edge& e = mEdges[i];
    const double ymin = std::min(e.a.y, e.b.y), ymax = std::max(e.a.y, e.b.y);
    const double s = slackOf(e.a.x, e.b.x);
    const int r1 = rowOf(ymax);
    for (int r = rowOf(ymin); r <= r1; ++r) {
      rows[static_cast<size_t>(r)].push_back(static_cast<int>(i));
      double x1 = crossingX(e, std::clamp(mY0 + r / mRowScale - bandSlack, ymin, ymax));
      double x2 = crossingX(e, std::clamp(mY0 + (r + 1) / mRowScale + bandSlack, ymin, ymax));
      mark(r, std::min(x1, x2) - s, std::max(x1, x2) + s, static_cast<int>(i));
    }
  }
  for (size_t i = mCounting; i < mEdges.size(); ++i) {
    const Edge& e = mEdges[i];
    const double s = slackOf(e.a.x, e.b.x);
    mark(rowOf(e.a.y), std::min(e.a.x, e.b.x) - s, std::max(e.a.x, e.b.x) + s, static_cast<int>(i));
  }
  const AcGePoint2d &first = ring.front(), &last = ring.back();
  if (!closed && (first.x != last.x || first.y != last.y)) {
    const int r1 = rowOf(std::max(first.y, last.y));
    for (int r = rowOf(std::min(first.y, last.y)); r <= r1; ++r) mark(r, -kInf, kInf, -1);
  }
  mRowStart.reserve(rows.size() + 1);
  mRowStart.push_back(0);
  for (std::vector<int>& row : rows) {
    std::sort(row.begin(), row.end(), [&](int a, int b) {
      return mEdges[static_cast<size_t>(a)].xhi > mEdges[static_cast<size_t>(b)].xhi;
    });
    mRowEdges.insert(mRowEdges.end(), row.begin(), row.end());
    mRowStart.push_back(static_cast<int>(mRowEdges.size()));
  }
  // The cells' lists, by a counting sort on the cell.
  mCellStart.assign(cells + 1, 0);
  for (const auto& [cell, edge] : listed) ++mCellStart[static_cast<size_t>(cell) + 1];
  for (size_t c = 0; c < cells; ++c) mCellStart[c + 1] += mCellStart[c];
  mCellEdges.resize(listed.size());
  std::vector<int> fill(mCellStart.begin(), mCellStart.end() - 1);
  for (const auto& [cell, edge] : listed) mCellEdges[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = edge;
  placeReferences(rows);
}

void AcGeCrossingIndex::placeReferences(const std::vector<std::vector<int>>& rows) {
  bool exact = true;
  for (const Edge& e : mEdges) exact = exact && tame(e.a) && tame(e.b);
  std::vector<double> xs;
  for (int r = 0; r < mRows; ++r) {
    // The crossings of the line through the row's references, as the formula
    // places them: a reference's plain answer under the formula is the
    // parity of those right of it.
    const double y = referenceOf(r, 0).y;
    xs.clear();
    for (int i : rows[static_cast<size_t>(r)]) {
      const Edge& e = mEdges[static_cast<size_t>(i)];
      if (spans(e, y)) xs.push_back(crossingX(e, y));
    }
    std::sort(xs.begin(), xs.end());
    for (int c = 0; c < mCols; ++c) {
      const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(mCols) + static_cast<size_t>(c);
      if (mCells[cell] != kListed) continue;
      mCells[cell] = kBoundary;
      const AcGePoint2d q = referenceOf(r, c);
      if (!exact || !tame(q) || rowOf(q.y) != r || colOf(q.x) != c) continue;
      bool clean = true;
      for (int k = mCellStart[cell]; clean && k < mCellStart[cell + 1]; ++k) {
        const Edge& e = mEdges[static_cast<size_t>(mCellEdges[static_cast<size_t>(k)])];
        clean = !AcGe::onSegment(q, e.a, e.b) && decidedAlike(e, q);
      }
      if (!clean) continue;
      const size_t right = static_cast<size_t>(xs.end() - std::upper_bound(xs.begin(), xs.end(), q.x));
      mCells[cell] = right % 2 ? kRefInside : kRefOutside;
    }
  }
}

AcGePoint2d AcGeCrossingIndex::referenceOf(int row, int col) const {
  return {mX0 + (col + 0.5) / mColScale, mY0 + (row + 0.5) / mRowScale};
}

int AcGeCrossingIndex::rowOf(double y) const {
  double v = (y - mY0) * mRowScale;
  if (!(v >= 0.0)) return 0;
  if (v >= mRows) return mRows - 1;
  return static_cast<int>(v);
}

int AcGeCrossingIndex::colOf(double x) const {
  double v = (x - mX0) * mColScale;
  if (!(v >= 0.0)) return 0;
  if (v >= mCols) return mCols - 1;
  return static_cast<int>(v);
}

bool AcGeCrossingIndex::spans(const Edge& e, double y) {
  return (e.a.y <= y && e.b.y > y) || (e.a.y > y && e.b.y <= y);
}

double AcGeCrossingIndex::crossingX(const Edge& e, double y) {
  return e.a.x + ((y - e.a.y) / (e.b.y - e.a.y)) * (e.b.x - e.a.x);
}

bool AcGeCrossingIndex::formulaCrosses(const Edge& e, const AcGePoint2d& p) { return crossingX(e, p.y) > p.x; }

bool AcGeCrossingIndex::exactCrosses(const Edge& e, const AcGePoint2d& p) {
  return e.a.y < e.b.y ? AcGe::orient2d(e.a, e.b, p) > 0 : AcGe::orient2d(e.b, e.a, p) > 0;
}

bool AcGeCrossingIndex::decidedAlike(const Edge& e, const AcGePoint2d& p) {
  if (!spans(e, p.y)) return true;
  // The formula's abscissa is within slackOf of the true crossing (a few
  // roundings of values no larger than the ends' abscissas), so beyond it the
  // two rules agree without the exact predicate.
  const double margin = crossingX(e, p.y) - p.x;
  if (std::fabs(margin) > slackOf(e.a.x, e.b.x)) return true;
  return (margin > 0.0) == exactCrosses(e, p);
}

bool AcGeCrossingIndex::crosses(const Edge& e, const AcGePoint2d& p) const {
  if (!spans(e, p.y)) return false;
  return mRule == kExact ? exactCrosses(e, p) : formulaCrosses(e, p);
}

int AcGeCrossingIndex::walkRow(int row, const AcGePoint2d& p) const {
  int count = 0;
  const int end = mRowStart[static_cast<size_t>(row) + 1];
  for (int k = mRowStart[static_cast<size_t>(row)]; k < end; ++k) {
    const Edge& e = mEdges[static_cast<size_t>(mRowEdges[static_cast<size_t>(k)])];
    if (!(e.xhi > p.x)) break;
    if (crosses(e, p)) ++count;
  }
  return count % 2;
}

int AcGeCrossingIndex::fromReference(size_t cell, int row, int col, const AcGePoint2d& p) const {
  const AcGePoint2d q = referenceOf(row, col);
  const AcGeBox2d way = AcGeBox2d::of(p, q);
  int crossed = 0;
  for (int k = mCellStart[cell]; k < mCellStart[cell + 1]; ++k) {
    const Edge& e = mEdges[static_cast<size_t>(mCellEdges[static_cast<size_t>(k)])];
    if (AcGe::onSegment(p, e.a, e.b)) return -1;
    if (mRule == kFormula && !decidedAlike(e, p)) return -1;
    if (!way.overlaps(AcGeBox2d::of(e.a, e.b))) continue;
    const int o1 = AcGe::orient2d(p, q, e.a), o2 = AcGe::orient2d(p, q, e.b);
    // A vertex on the way: which side it counts for is not settled here.
    if ((o1 == 0 && way.contains(e.a)) || (o2 == 0 && way.contains(e.b))) return -1;
    if (o1 * o2 >= 0) continue;
    if (AcGe::orient2d(e.a, e.b, p) * AcGe::orient2d(e.a, e.b, q) < 0) ++crossed;
  }
  return (mCells[cell] == kRefInside ? 1 : 0) ^ (crossed & 1);
}

int AcGeCrossingIndex::parity(const AcGePoint2d& p) const {
  // Outside the edges' y-range, right of every edge, or NaN: no edge counts.
  if (mCounting == 0 || !(p.y >= mY0 && p.y < mY1) || !(p.x < mXMax)) return 0;
  const int row = rowOf(p.y), col = colOf(p.x);
  const size_t at = static_cast<size_t>(row) * static_cast<size_t>(mCols) + static_cast<size_t>(col);
  uint8_t& cell = mCells[at];
  if (cell == kInside) return 1;
  if (cell == kOutside) return 0;
  if ((cell == kRefInside || cell == kRefOutside) && tame(p)) {
    const int answer = fromReference(at, row, col, p);
    if (answer >= 0) return answer;
  }
  const int answer = walkRow(row, p);
  if (cell == kUnknown) cell = answer ? kInside : kOutside;
  return answer;
}
