#include "host/ed/crossing_polygon.h"

#include <cmath>

#include "host/ge/predicates.h"

namespace vqed {
namespace {

// A box widened past the rounding of the tests made inside it.
AcGeBox2d widened(const AcGeBox2d& b) {
  return b.inflated(AcGe::kIndexRelSlack *
                    (std::fabs(b.xmin) + std::fabs(b.xmax) + std::fabs(b.ymin) + std::fabs(b.ymax)));
}

}  // namespace

CrossingPolygon::CrossingPolygon(const Polygon2d& poly)
    : mPoly(poly), mInside(poly, true, AcGeCrossingIndex::kExact) {
  std::vector<AcGeBoxIndex::Entry> edges;
  edges.reserve(poly.size());
  for (size_t i = 0; i < poly.size(); ++i)
    edges.push_back({AcGeBox2d::of(poly[i], poly[(i + 1) % poly.size()]), static_cast<int>(i)});
  mEdges.build(std::move(edges));
}

bool CrossingPolygon::near(const AcGeBox2d& box) const {
  bool found = false;
  mEdges.query(box, [&](int) { return !(found = true); });
  return found;
}

bool CrossingPolygon::insideOrOn(const AcGePoint2d& p) const {
  bool on = false;
  mEdges.query(AcGeBox2d(p.x, p.y, p.x, p.y), [&](int i) {
    on = AcGe::onSegment(p, at(i), at(i + 1));
    return !on;
  });
  return on || mInside.parity(p) == 1;
}

bool CrossingPolygon::touchesEdge(const AcGePoint2d& a, const AcGePoint2d& b) const {
  bool hit = false;
  mEdges.query(AcGeBox2d::of(a, b), [&](int i) {
    hit = segmentsTouch(a, b, at(i), at(i + 1));
    return !hit;
  });
  return hit;
}

bool CrossingPolygon::crossesOrInside(const Graphics2d& g) const {
  if (mPoly.size() < 3) return false;
  AcGeBox2d all;
  for (const auto& chain : g.chains)
    for (const AcGePoint2d& p : chain) all.add(p);
  if (!all.isEmpty() && !near(all)) {
    // Away from every edge, the chains lie wholly on one side of the polygon.
    for (const auto& chain : g.chains)
      if (!chain.empty()) {
        if (mInside.parity(chain.front()) == 1) return true;
        break;
      }
  } else {
    for (const auto& chain : g.chains) {
      for (const AcGePoint2d& p : chain)
        if (insideOrOn(p)) return true;
      for (size_t i = 1; i < chain.size(); ++i)
        if (touchesEdge(chain[i - 1], chain[i])) return true;
    }
  }
  // The polygon in a filled area: only its vertices within the area's box can
  // lie inside it.
  for (const auto& area : g.areas) {
    AcGeBox2d box;
    for (const auto& loop : area)
      for (const AcGePoint2d& p : loop) box.add(p);
    bool in = false;
    mEdges.query(widened(box), [&](int i) {
      in = pointInArea(at(i), area) || pointInArea(at(i + 1), area);
      return !in;
    });
    if (in) return true;
  }
  return false;
}

}  // namespace vqed
