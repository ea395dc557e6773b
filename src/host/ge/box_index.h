// A static index over 2D boxes: a packed R-tree, built once from a list of
// boxes with payloads, then queried by box. Used wherever one object is met
// against many edges (a contour, a polyline's segments, a hatch's loops), so
// that a query costs in proportion to what it finds, not to the list.
//
// Boxes are closed: boxes that only touch meet. The index answers which boxes
// meet a query box; it never decides geometry, so callers box-test first and
// do the exact work on the candidates. Build: O(n log n); memory: about two
// boxes and an int per entry.
//
//   std::vector<AcGeBoxIndex::Entry> e = {{box0, 0}, {box1, 1}};
//   AcGeBoxIndex index(std::move(e));
//   index.query(q, [&](int payload) { ...; });           // every hit
//   index.query(q, [&](int payload) { return more; });   // false stops
//   index.queryRay(x, y, f);  // boxes meeting the half-line from (x, y) to +x
#pragma once
#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/ge/vector2d.h"

struct AcGeBox2d {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  double xmin = kInf, ymin = kInf, xmax = -kInf, ymax = -kInf;

  AcGeBox2d() = default;
  AcGeBox2d(double x0, double y0, double x1, double y1) : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}
  // The box of two points, in any order.
  static AcGeBox2d of(const AcGePoint2d& a, const AcGePoint2d& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
  }

  bool isEmpty() const { return !(xmin <= xmax && ymin <= ymax); }
  void add(double x, double y) {
    if (x < xmin) xmin = x;
    if (x > xmax) xmax = x;
    if (y < ymin) ymin = y;
    if (y > ymax) ymax = y;
  }
  void add(const AcGePoint2d& p) { add(p.x, p.y); }
  void add(const AcGeBox2d& b) {
    if (b.xmin < xmin) xmin = b.xmin;
    if (b.ymin < ymin) ymin = b.ymin;
    if (b.xmax > xmax) xmax = b.xmax;
    if (b.ymax > ymax) ymax = b.ymax;
  }
  // Closed boxes: touching counts. An empty box meets nothing.
  bool overlaps(const AcGeBox2d& b) const {
    return xmin <= b.xmax && b.xmin <= xmax && ymin <= b.ymax && b.ymin <= ymax;
  }
  bool contains(const AcGePoint2d& p) const { return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax; }
  AcGeBox2d inflated(double d) const { return {xmin - d, ymin - d, xmax + d, ymax + d}; }
};

class AcGeBoxIndex {
 public:
  struct Entry {
    AcGeBox2d box;
    int payload = 0;
  };

  AcGeBoxIndex() = default;
  explicit AcGeBoxIndex(std::vector<Entry> entries) { build(std::move(entries)); }
  // Replaces the content. Entries with empty boxes are kept out (no query
  // meets them).
  void build(std::vector<Entry> entries);
  // The same with each box's position in the list as its payload.
  void build(const std::vector<AcGeBox2d>& boxes);
  void clear() { *this = AcGeBoxIndex(); }

  int size() const { return mCount; }
  bool isEmpty() const { return mCount == 0; }
  // The box of every entry (empty when there is none).
  AcGeBox2d bounds() const { return mBoxes.empty() ? AcGeBox2d() : mBoxes.back(); }

  // Calls f(payload) for each entry whose box meets q, in no set order. f may
  // return bool: false ends the query at once.
  template <typename F>
  void query(const AcGeBox2d& q, F&& f) const;
  // Calls f(payload) for each entry whose box `meets` accepts. meets must
  // accept every box that holds a box it accepts (a node's box holds its
  // entries'): "the box meets this shape" does, so a query can follow a thin
  // shape (a long segment, a circle) without visiting what its box covers.
  template <typename Meets, typename F>
  void queryWhere(Meets&& meets, F&& f) const;
  // Appends the payloads of the entries meeting q.
  void query(const AcGeBox2d& q, std::vector<int>& out) const {
    query(q, [&](int payload) { out.push_back(payload); });
  }
  // Entries whose box meets the closed half-line from (x, y) towards +x: the
  // candidates of a crossing-number test.
  template <typename F>
  void queryRay(double x, double y, F&& f) const {
    query(AcGeBox2d(x, y, AcGeBox2d::kInf, y), std::forward<F>(f));
  }

 private:
  static constexpr int kNodeSize = 16;
  // Flat layout: the entries' boxes (leaf level) first, then each upper level;
  // the children of node k of a level are kNodeSize consecutive boxes of the
  // level below. The root is the last box.
  std::vector<AcGeBox2d> mBoxes;
  std::vector<int> mPayload;      // of the leaf level
  std::vector<int> mLevelStart;   // first box of each level, and the end
  int mCount = 0;
};

template <typename F>
void AcGeBoxIndex::query(const AcGeBox2d& q, F&& f) const {
  if (q.isEmpty()) return;
  queryWhere([&](const AcGeBox2d& b) { return b.overlaps(q); }, std::forward<F>(f));
}

template <typename Meets, typename F>
void AcGeBoxIndex::queryWhere(Meets&& meets, F&& f) const {
  if (mCount == 0 || !meets(mBoxes.back())) return;
  // A node pushes at most kNodeSize children and a 32-bit count of entries
  // makes at most 8 levels of 16: this stack cannot overflow.
  int stack[kNodeSize * 9];
  int top = 0;
  stack[top++] = static_cast<int>(mBoxes.size()) - 1;
  const int levels = static_cast<int>(mLevelStart.size()) - 1;
  while (top > 0) {
    const int node = stack[--top];
    // The level of the node, and where its children lie in the level below.
    int level = levels - 1;
    while (node < mLevelStart[static_cast<size_t>(level)]) --level;
    const int below = mLevelStart[static_cast<size_t>(level - 1)];
    const int first = below + (node - mLevelStart[static_cast<size_t>(level)]) * kNodeSize;
    const int end = std::min(first + kNodeSize, mLevelStart[static_cast<size_t>(level)]);
    for (int c = first; c < end; ++c) {
      if (!meets(mBoxes[static_cast<size_t>(c)])) continue;
      if (level - 1 > 0) {
        stack[top++] = c;
      } else if constexpr (std::is_same_v<std::invoke_result_t<F&, int>, bool>) {
        if (!f(mPayload[static_cast<size_t>(c)])) return;
      } else {
        f(mPayload[static_cast<size_t>(c)]);
      }
    }
  }
}
