/*
 * Builds a chain of line and arc segments from polyline vertices and answers questions about it by
 * parameter, distance or nearest point. Both setters store world vertices and an arc index per
 * segment, then call finish(), which derives the lengths that the queries rely on. Queries by
 * parameter go through locate(), which splits it into a segment and a fraction. A chain with one
 * vertex has no segments, so several queries treat it apart.
 */
#include "host/db/curves/polysegs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/ge/bulge.h"

void PolySegChain::setPlanar(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges,
                             double elevation, const AcGeVector3d& normal, bool closed) {
  AcGeMatrix3d toW = curvekit::ocsToWorld(normal, 0.0);
  AcGeVector3d n = curvekit::cleanNormal(normal);
  mClosed = closed;
  mWorld.clear();
  mArcAt.clear();
  mArcs.clear();
  mWorld.reserve(pts.size());
  for (const auto& p : pts) mWorld.push_back(AcGePoint3d(p.x, p.y, elevation).transformBy(toW));
  int nv = static_cast<int>(pts.size());
  // Four vertices make three segments, or four when closed, the last one returning to vertex 0
  // through the modulo below. Fewer than two vertices make none.
  int ns = nv < 2 ? 0 : (closed ? nv : nv - 1);
  mArcAt.reserve(static_cast<size_t>(ns));
  for (int i = 0; i < ns; ++i) {
    // The bulge list may be shorter than the vertex list; segments beyond its end are straight.
    double b = i < static_cast<int>(bulges.size()) ? bulges[static_cast<size_t>(i)] : 0.0;
    const AcGePoint2d& s = pts[static_cast<size_t>(i)];
    const AcGePoint2d& e = pts[static_cast<size_t>((i + 1) % nv)];
    // Ends that compare equal are joined by a straight segment whatever the bulge, as they leave
    // no chord to build an arc on.
    bool arc = !AcGe::isStraightBulge(b) && !s.isEqualTo(e);
    AcGeCircArc3d a;
    if (arc) {
      // The bulge arc in object coordinates, then carried into the world; the
      // plane's frame is a rotation, so its angles stay as they are.
      AcGeCircArc3d o = AcGe::arcFromBulge(AcGePoint3d(s, elevation), AcGePoint3d(e, elevation), b);
      arc = o.isValid();
      // An arc whose object-space normal points down runs clockwise; it takes -n so that the same
      // start and end angles still sweep the right way in the world.
      if (arc)
        a.set(o.center().transformBy(toW), o.normal().z > 0 ? n : -n, o.refVec().transformBy(toW), o.radius(),
              o.startAng(), o.endAng());
    }
    mArcAt.push_back(arc ? static_cast<int32_t>(mArcs.size()) : -1);
    if (arc) mArcs.push_back(a);
  }
  finish();
}

void PolySegChain::set3d(const std::vector<AcGePoint3d>& pts, bool closed) {
  mClosed = closed;
  mWorld = pts;
  int nv = static_cast<int>(pts.size());
  int ns = nv < 2 ? 0 : (closed ? nv : nv - 1);
  mArcAt.assign(static_cast<size_t>(ns), -1);
  mArcs.clear();
  finish();
}

// Must run last in a setter: it reads mWorld, mArcAt and mArcs, and numSegs() counts the mSegLen
// filled here. mCum has one entry more than there are segments: lengths 2 and 3 give 0, 2, 5.
void PolySegChain::finish() {
  // The prepared pieces belong to the former geometry. Copies that share them hold their own
  // reference and keep them.
  mPrepared.reset();
  mSegLen.clear();
  mCum.clear();
  mSegLen.reserve(mArcAt.size());
  mCum.reserve(mArcAt.size() + 1);
  double sum = 0.0;
  mCum.push_back(0.0);
  for (size_t i = 0; i < mArcAt.size(); ++i) {
    int s = static_cast<int>(i);
    double l = isArc(s) ? arcOf(s).length() : segStart(s).distanceTo(segEnd(s));
    mSegLen.push_back(l);
    sum += l;
    mCum.push_back(sum);
  }
}

bool PolySegChain::locate(double param, int& seg, double& f) const {
  int ns = numSegs();
  if (ns == 0) return false;
  double slack = curvekit::paramSlack(ns);
  if (param < -slack || param > ns + slack) return false;
  param = std::clamp(param, 0.0, static_cast<double>(ns));
  // The end parameter belongs to the last segment: with 3 segments, 3.0 gives segment 2 and f = 1,
  // while 2.0 gives segment 2 and f = 0.
  seg = std::min(static_cast<int>(std::floor(param)), ns - 1);
  f = param - seg;
  return true;
}

AcGePoint3d PolySegChain::segPoint(int seg, double f) const {
  // The ends return the stored vertices themselves, so neighbouring segments meet exactly, without
  // rounding from the arc or line evaluation.
  if (f == 0.0) return segStart(seg);
  if (f == 1.0) return segEnd(seg);
  if (isArc(seg)) {
    const AcGeCircArc3d& a = arcOf(seg);
    return a.evalPoint(a.startAng() + f * (a.endAng() - a.startAng()));
  }
  return line(seg).evalPoint(f);
}

bool PolySegChain::pointAt(double param, AcGePoint3d& p) const {
  int seg;
  double f;
  if (!locate(param, seg, f)) {
    // A single vertex is a point curve at parameter 0.
    if (numSegs() == 0 && numVerts() > 0 && std::fabs(param) <= curvekit::paramSlack(0)) {
      p = mWorld[0];
      return true;
    }
    return false;
  }
  p = segPoint(seg, f);
  return true;
}

bool PolySegChain::derivAt(double param, AcGeVector3d& d) const {
  int seg;
  double f;
  if (!locate(param, seg, f)) return false;
  if (isArc(seg)) {
    const AcGeCircArc3d& a = arcOf(seg);
    double sweep = a.endAng() - a.startAng();
    // The derivative by angle is scaled by the sweep, because f covers the whole sweep while going
    // from 0 to 1. At an inner vertex locate() picks the segment that starts there, so the result
    // is the outgoing direction.
    d = a.derivative(a.startAng() + f * sweep) * sweep;
  } else {
    d = segEnd(seg) - segStart(seg);
  }
  return true;
}

bool PolySegChain::distAt(double param, double& d) const {
  int seg;
  double f;
  if (!locate(param, seg, f)) {
    if (numSegs() == 0 && numVerts() > 0 && std::fabs(param) <= curvekit::paramSlack(0)) {
      d = 0.0;
      return true;
    }
    return false;
  }
  d = mCum[static_cast<size_t>(seg)] + f * segLength(seg);
  return true;
}

bool PolySegChain::paramAtDist(double dist, double& param) const {
  int ns = numSegs();
  if (ns == 0) return false;
  double total = length();
  double slack = curvekit::paramSlack(total);
  if (dist < -slack || dist > total + slack) return false;
  dist = std::clamp(dist, 0.0, total);
  // First segment whose end lies at or beyond dist.
  auto it = std::lower_bound(mCum.begin() + 1, mCum.end(), dist);
  // With mCum 0, 2, 5 a distance of 3.5 finds the entry 5 at index 2, so segment 1, f = 1.5 / 3
  // and parameter 1.5. A distance of 2 finds index 1 and gives the end of segment 0, parameter 1.
  int seg = std::min(static_cast<int>(it - mCum.begin()) - 1, ns - 1);
  double l = segLength(seg);
  // A segment without length would divide by zero; its start stands for all of it.
  double f = l > 0.0 ? (dist - mCum[static_cast<size_t>(seg)]) / l : 0.0;
  param = seg + std::clamp(f, 0.0, 1.0);
  return true;
}

double PolySegChain::closestParam(const AcGePoint3d& p, double& dist) const {
  dist = std::numeric_limits<double>::max();
  double best = 0.0;
  if (numSegs() == 0) {
    if (numVerts() > 0) dist = p.distanceTo(mWorld[0]);
    return 0.0;
  }
  for (int s = 0; s < numSegs(); ++s) {
    double f;
    if (isArc(s)) {
      const AcGeCircArc3d& a = arcOf(s);
      AcGePoint3d q = a.closestPointTo(p);
      double sweep = a.endAng() - a.startAng();
      f = std::clamp((a.paramOf(q) - a.startAng()) / sweep, 0.0, 1.0);
      // paramOf wraps the start point to startAng + 2 pi at worst.
      if (q.isEqualTo(segStart(s))) f = 0.0;
      else if (q.isEqualTo(segEnd(s))) f = 1.0;
    } else {
      AcGeLineSeg3d l = line(s);
      f = l.length() > 0.0 ? std::clamp(l.paramOf(p), 0.0, 1.0) : 0.0;
    }
    double d = p.distanceTo(segPoint(s, f));
    // Strictly less, so the earlier segment wins a tie: on a closed chain a point at vertex 0
    // gives parameter 0, not the end parameter.
    if (d < dist) {
      dist = d;
      best = s + f;
    }
  }
  return best;
}

void PolySegChain::addExtents(AcDbExtents& ext) const {
  for (const auto& p : mWorld) ext.addPoint(p);
  for (int s = 0; s < numSegs(); ++s)
    if (isArc(s)) curvekit::addArcExtents(arcOf(s), ext);
}

AcGePoint3dArray PolySegChain::tessellate(double deviation) const {
  AcGePoint3dArray pts;
  if (numVerts() == 0) return pts;
  pts.append(mWorld[0]);
  for (int s = 0; s < numSegs(); ++s) {
    if (isArc(s)) {
      const AcGeCircArc3d& a = arcOf(s);
      int n = curvekit::chordCount(a.radius(), a.endAng() - a.startAng(), deviation);
      // Only the inner points of the arc are added here; its start is already in the list and its
      // end follows below.
      for (int i = 1; i < n; ++i) pts.append(segPoint(s, static_cast<double>(i) / n));
    }
    pts.append(segEnd(s));
  }
  return pts;
}
