#include <algorithm>
#include <cmath>
#include <vector>

#include "contour/polygon_predicates.h"
#include "host/db/curves/dbpolyline.h"

namespace {

// Gaps and overlaps up to this size count as touching: the contour is refused.
constexpr double kSelfIntersectionTolerance = 1e-6;

struct Seg {
  AcGePoint2d a, b;
  int index;
  double minX() const { return std::min(a.x, b.x); }
  double maxX() const { return std::max(a.x, b.x); }
};

double pointSegDist(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  AcGeVector2d ab = b - a;
  double len2 = ab.lengthSqrd();
  double t = len2 > 0.0 ? std::clamp((p - a).dotProduct(ab) / len2, 0.0, 1.0) : 0.0;
  return p.distanceTo(a + ab * t);
}

double orient(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
  return (b - a).crossProduct(c - a);
}

bool properCross(const Seg& s, const Seg& t) {
  double d1 = orient(s.a, s.b, t.a), d2 = orient(s.a, s.b, t.b);
  double d3 = orient(t.a, t.b, s.a), d4 = orient(t.a, t.b, s.b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double segDist(const Seg& s, const Seg& t) {
  if (properCross(s, t)) return 0.0;
  return std::min({pointSegDist(s.a, t.a, t.b), pointSegDist(s.b, t.a, t.b), pointSegDist(t.a, s.a, s.b),
                   pointSegDist(t.b, s.a, s.b)});
}

}  // namespace

bool ringHasSelfIntersections(const AcGePoint3dArray& ring, double tol) {
  // Distinct vertices in order: repeated points and the closing copy of the
  // first point make zero-length edges, which are no crossing.
  std::vector<AcGePoint2d> v;
  for (const AcGePoint3d& p : ring) {
    AcGePoint2d q(p.x, p.y);
    if (v.empty() || v.back().distanceTo(q) > tol) v.push_back(q);
  }
  while (v.size() > 1 && v.back().distanceTo(v.front()) <= tol) v.pop_back();
  const int n = static_cast<int>(v.size());
  if (n < 3) return true;  // a ring without area cannot bound anything

  std::vector<Seg> segs;
  segs.reserve(n);
  for (int i = 0; i < n; ++i) segs.push_back({v[i], v[(i + 1) % n], i});
  std::sort(segs.begin(), segs.end(), [](const Seg& x, const Seg& y) { return x.minX() < y.minX(); });

  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    for (size_t j = i + 1; j < segs.size() && segs[j].minX() <= s.maxX() + tol; ++j) {
      const Seg& t = segs[j];
      int gap = std::abs(s.index - t.index);
      bool adjacent = gap == 1 || gap == n - 1;
      if (adjacent) {
        // Neighbours share one vertex; they fail only by folding back on each other.
        const Seg& first = (t.index == (s.index + 1) % n) ? s : t;
        const Seg& second = (&first == &s) ? t : s;
        if (pointSegDist(second.b, first.a, first.b) <= tol || pointSegDist(first.a, second.a, second.b) <= tol)
          return true;
        continue;
      }
      if (std::min(s.a.y, s.b.y) > std::max(t.a.y, t.b.y) + tol ||
          std::min(t.a.y, t.b.y) > std::max(s.a.y, s.b.y) + tol)
        continue;
      if (segDist(s, t) <= tol) return true;
    }
  }
  return false;
}

bool hasSelfIntersections(const AcDbObject* object) {
  const AcDbCurve* curve = AcDbCurve::cast(object);
  if (!curve || !(object->isKindOf(AcDbPolyline::desc()) || std::string_view(object->isA()->name()) == "AcDb2dPolyline" ||
                  object->isA()->isDerivedFrom(AcRxClass::byName("AcDb2dPolyline"))))
    return true;
  // The ring follows the curve vertex by vertex; an arc segment contributes
  // enough chords that a crossing near it is not missed.
  double start = 0.0, end = 0.0;
  if (curve->getStartParam(start) != Acad::eOk || curve->getEndParam(end) != Acad::eOk) return true;
  AcGePoint3dArray ring;
  const int segments = static_cast<int>(std::lround(end - start));
  for (int i = 0; i < segments; ++i) {
    AcGePoint3d a, b, m;
    if (curve->getPointAtParam(start + i, a) != Acad::eOk || curve->getPointAtParam(start + i + 1, b) != Acad::eOk ||
        curve->getPointAtParam(start + i + 0.5, m) != Acad::eOk)
      return true;
    ring.append(a);
    AcGePoint3d chordMid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
    if (m.distanceTo(chordMid) > kSelfIntersectionTolerance) {
      constexpr int kChords = 32;
      for (int k = 1; k < kChords; ++k) {
        AcGePoint3d q;
        if (curve->getPointAtParam(start + i + static_cast<double>(k) / kChords, q) == Acad::eOk) ring.append(q);
      }
    }
  }
  AcGePoint3d last;
  if (curve->getPointAtParam(start + segments, last) == Acad::eOk) ring.append(last);
  return ringHasSelfIntersections(ring, kSelfIntersectionTolerance);
}
