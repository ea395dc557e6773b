/*
 * Flattens what an entity draws into 2D chains and areas, then tests them against points and
 * polygons. collectGraphics lets the entity draw into a Collector, which maps points through the
 * display matrix and follows nested blocks with further Collectors that fill the same result.
 * crossesOrInside, whollyInside and distanceTo then work on that result alone, so the polygon or
 * point must be in the same display coordinates. clipToBox stands apart and cuts a polygon to a
 * rectangle.
 */
#include "host/ed/graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/db/symtab.h"
#include "host/ge/predicates.h"

namespace vqed {
namespace {

// Advance of one character when the host has no font metrics at hand: the
// simplex fonts' average cell, in text heights.
constexpr double kCharAdvance = 0.9;
// Nested block references deeper than this are not followed (a block that
// contains itself would never end).
constexpr int kMaxBlockDepth = 16;

// Holds a reference to the output, which must outlive it; the matrix is its own copy.
class Collector : public AcGiWorldDraw {
 public:
  Collector(Graphics2d& out, const AcGeMatrix3d& toDisplay, double deviation, int depth)
      : mOut(out), mToDisplay(toDisplay), mDeviation(deviation), mDepth(depth) {}

  void polyline(const AcGePoint3dArray& pts, bool closed) override {
    if (pts.isEmpty()) return;
    std::vector<AcGePoint2d> chain;
    chain.reserve(static_cast<size_t>(pts.length()) + 1);
    for (const AcGePoint3d& p : pts) chain.push_back(map(p));
    // Repeating the first point makes the closing edge an ordinary segment, so the tests just walk
    // neighbouring pairs. A single point stays a chain of one.
    if (closed && pts.length() > 1) chain.push_back(chain.front());
    mOut.chains.push_back(std::move(chain));
  }
  void fill(const AcArray<AcGePoint3dArray>& loops) override {
    std::vector<std::vector<AcGePoint2d>> area;
    for (const AcGePoint3dArray& loop : loops) {
      if (loop.isEmpty()) continue;
      // The outline is also stored as a chain, so edge tests and distances cover filled shapes;
      // the area adds only the interior.
      polyline(loop, true);
      std::vector<AcGePoint2d> l;
      for (const AcGePoint3d& p : loop) l.push_back(map(p));
      area.push_back(std::move(l));
    }
    if (!area.empty()) mOut.areas.push_back(std::move(area));
  }
  void text(const AcGePoint3d& pos, const AcGeVector3d& dir, const AcGeVector3d& up, const std::string& utf8,
            const AcGiTextStyle& style) override {
    size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts code points, so a
    // two-byte letter counts once.
    for (unsigned char c : utf8)
      if ((c & 0xC0) != 0x80) ++chars;
    if (chars == 0) return;
    // Text is stood in for by a filled box. Five characters of height 2 and width factor 1 give 2
    // * 1 * 0.9 * 5 = 9 times dir.
    AcGeVector3d w = dir * (style.height * style.widthFactor * kCharAdvance * static_cast<double>(chars));
    AcGeVector3d h = up * style.height;
    AcGePoint3dArray box{pos, pos + w, pos + w + h, pos + h};
    AcArray<AcGePoint3dArray> loops;
    loops.append(box);
    fill(loops);
  }
  void image(const std::string&, const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v,
             const AcGePoint3dArray& clip) override {
    // A clip boundary of two or more points replaces the image's frame.
    if (clip.length() >= 2) {
      polyline(clip, true);
      return;
    }
    AcGePoint3dArray frame{origin, origin + u, origin + u + v, origin + v};
    polyline(frame, true);
  }
  void block(AcDbObjectId blockId, const AcGeMatrix3d& xform) override {
    if (mDepth >= kMaxBlockDepth) return;
    AcDbObjectPointer<AcDbBlockTableRecord> blk(blockId, AcDb::kForRead);
    if (!blk) return;
    AcDbObjectIdArray ids = blk->entityIds();
    // The ids are already copied, so the record need not stay open while the contents draw.
    blk.close();
    // Points of the block go through xform first and then through the outer matrix, so nested
    // references accumulate their transforms.
    Collector inner(mOut, mToDisplay * xform, mDeviation, mDepth + 1);
    for (const AcDbObjectId& id : ids) {
      AcDbEntityPointer ent(id, AcDb::kForRead);
      if (ent) ent->worldDraw(&inner);
    }
  }
  double deviation() const override { return mDeviation; }
  void setColor(const AcCmColor&) override {}

 private:
  AcGePoint2d map(const AcGePoint3d& p) const { return p.transformedBy(mToDisplay).convert2d(); }
  Graphics2d& mOut;
  AcGeMatrix3d mToDisplay;
  double mDeviation;
  int mDepth;
};

// Strictly crossing: each segment's ends lie strictly on both sides of the other.
bool segmentsCrossProperly(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c, const AcGePoint2d& d) {
  int o1 = AcGe::orient2d(a, b, c), o2 = AcGe::orient2d(a, b, d);
  int o3 = AcGe::orient2d(c, d, a), o4 = AcGe::orient2d(c, d, b);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

// Even-odd rule over all loops together: each edge crossed to the right of p flips the answer, so
// a point in a hole flips twice and ends outside. Comparing with > at both ends counts a shared
// vertex once and keeps horizontal edges, which would divide by zero, out of the division.
bool inArea(const AcGePoint2d& p, const std::vector<std::vector<AcGePoint2d>>& loops) {
  bool inside = false;
  for (const auto& loop : loops) {
    size_t n = loop.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const AcGePoint2d &a = loop[i], &b = loop[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

double segmentDistance(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  AcGeVector2d ab = b - a;
  double len2 = ab.lengthSqrd();
  // Clamping keeps the nearest point on the segment; a zero-length one falls back to a. From (0,0)
  // to (4,0) with p at (6,0), t is 24 / 16 = 1.5, clamped to 1, and the distance is 2.
  double t = len2 > 0.0 ? std::clamp((p - a).dotProduct(ab) / len2, 0.0, 1.0) : 0.0;
  return p.distanceTo(a + ab * t);
}

template <typename F>
void forEachPolygonEdge(const Polygon2d& poly, F f) {
  size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) f(poly[i], poly[(i + 1) % n]);
}
}  // namespace

Graphics2d collectGraphics(const AcDbEntity* ent, const AcGeMatrix3d& toDisplay, double deviation) {
  Graphics2d g;
  if (!ent) return g;
  Collector c(g, toDisplay, deviation, 0);
  ent->worldDraw(&c);
  return g;
}

bool pointInArea(const AcGePoint2d& p, const std::vector<std::vector<AcGePoint2d>>& loops) { return inArea(p, loops); }

bool segmentsTouch(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c, const AcGePoint2d& d) {
  int o1 = AcGe::orient2d(a, b, c), o2 = AcGe::orient2d(a, b, d);
  int o3 = AcGe::orient2d(c, d, a), o4 = AcGe::orient2d(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  // Covers what the strict test leaves out: an end resting on the other segment, and overlapping
  // segments on one line.
  return AcGe::onSegment(c, a, b) || AcGe::onSegment(d, a, b) || AcGe::onSegment(a, c, d) || AcGe::onSegment(b, c, d);
}

bool pointInPolygon(const AcGePoint2d& p, const Polygon2d& poly) {
  size_t n = poly.size();
  if (n == 0) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const AcGePoint2d &a = poly[i], &b = poly[j];
    // Tested first, so a point on the border counts as inside.
    if (AcGe::onSegment(p, a, b)) return true;
    if ((a.y > p.y) != (b.y > p.y)) {
      // Side of p against the edge taken upwards decides the crossing exactly.
      const AcGePoint2d& lo = a.y < b.y ? a : b;
      const AcGePoint2d& hi = a.y < b.y ? b : a;
      if (AcGe::orient2d(lo, hi, p) > 0) inside = !inside;
    }
  }
  return inside;
}

bool crossesOrInside(const Graphics2d& g, const Polygon2d& poly) {
  if (poly.size() < 3) return false;
  for (const auto& chain : g.chains) {
    for (const AcGePoint2d& p : chain)
      if (pointInPolygon(p, poly)) return true;
    for (size_t i = 1; i < chain.size(); ++i) {
      bool hit = false;
      forEachPolygonEdge(poly, [&](const AcGePoint2d& a, const AcGePoint2d& b) {
        if (!hit && segmentsTouch(chain[i - 1], chain[i], a, b)) hit = true;
      });
      if (hit) return true;
    }
  }
  // No outline touches the polygon by now, so what remains is a polygon lying wholly within a
  // fill, such as a small window in the middle of a hatch.
  for (const auto& area : g.areas)
    for (const AcGePoint2d& p : poly)
      if (inArea(p, area)) return true;
  return false;
}

bool whollyInside(const Graphics2d& g, const Polygon2d& poly) {
  // Graphics with nothing drawn would otherwise pass, as no chain could refuse.
  if (poly.size() < 3 || g.empty()) return false;
  for (const auto& chain : g.chains) {
    for (const AcGePoint2d& p : chain)
      if (!pointInPolygon(p, poly)) return false;
    // Ends inside are not enough for a concave polygon: a segment between the two arms of a U
    // leaves it on the way. The strict test lets segments touch the border.
    for (size_t i = 1; i < chain.size(); ++i) {
      bool crosses = false;
      forEachPolygonEdge(poly, [&](const AcGePoint2d& a, const AcGePoint2d& b) {
        if (!crosses && segmentsCrossProperly(chain[i - 1], chain[i], a, b)) crosses = true;
      });
      if (crosses) return false;
    }
  }
  return true;
}

double distanceTo(const Graphics2d& g, const AcGePoint2d& p) {
  // Stays infinite when nothing was drawn, so any finite distance is nearer.
  double best = std::numeric_limits<double>::infinity();
  for (const auto& area : g.areas)
    if (inArea(p, area)) return 0.0;
  for (const auto& chain : g.chains) {
    // A lone point has no segment for the loop below to measure.
    if (chain.size() == 1) best = std::min(best, p.distanceTo(chain[0]));
    for (size_t i = 1; i < chain.size(); ++i) best = std::min(best, segmentDistance(p, chain[i - 1], chain[i]));
  }
  return best;
}

// Cuts against the four box sides in turn, each pass working on the result of the one before. The
// result is empty when nothing is left.
Polygon2d clipToBox(const Polygon2d& poly, const AcGePoint2d& lo, const AcGePoint2d& hi) {
  Polygon2d cur = poly;
  for (int side = 0; side < 4 && !cur.empty(); ++side) {
    auto inside = [&](const AcGePoint2d& p) {
      switch (side) {
        case 0: return p.x >= lo.x;
        case 1: return p.x <= hi.x;
        case 2: return p.y >= lo.y;
        default: return p.y <= hi.y;
      }
    };
    // Called only when a and b lie on different sides of the line, so the divisor is not zero.
    // With hi.x = 10, the edge from (5,5) to (15,5) gives t = 0.5 and the point (10,5).
    auto cut = [&](const AcGePoint2d& a, const AcGePoint2d& b) {
      double t;
      switch (side) {
        case 0: t = (lo.x - a.x) / (b.x - a.x); break;
        case 1: t = (hi.x - a.x) / (b.x - a.x); break;
        case 2: t = (lo.y - a.y) / (b.y - a.y); break;
        default: t = (hi.y - a.y) / (b.y - a.y); break;
      }
      AcGePoint2d r(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      // Exactly on the box edge, whatever rounding gave.
      if (side == 0) r.x = lo.x;
      if (side == 1) r.x = hi.x;
      if (side == 2) r.y = lo.y;
      if (side == 3) r.y = hi.y;
      return r;
    };
    Polygon2d next;
    size_t n = cur.size();
    for (size_t i = 0; i < n; ++i) {
      // The vertex before b; for the first one this wraps to the last, so the closing edge is cut
      // too.
      const AcGePoint2d& a = cur[(i + n - 1) % n];
      const AcGePoint2d& b = cur[i];
      bool ina = inside(a), inb = inside(b);
      // Entering adds the crossing and then b, in that order to keep the outline in sequence;
      // leaving adds the crossing alone, and an edge with both ends outside adds nothing.
      if (inb) {
        if (!ina) next.push_back(cut(a, b));
        next.push_back(b);
      } else if (ina) {
        next.push_back(cut(a, b));
      }
    }
    cur.swap(next);
  }
  return cur;
}
}  // namespace vqed
