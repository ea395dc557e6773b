// The geometry of a chain of straight and bulge segments, shared by the
// polyline kinds and the leader. Parameter i + f lies on segment i (from vertex
// i to vertex i + 1, the last one back to vertex 0 when closed) with f in
// [0, 1] running in proportion to length (and so to angle on arcs).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/db/curves/curveutil.h"
#include "host/ge/circarc2d.h"
#include "host/ge/circarc3d.h"
#include "host/ge/linear3d.h"

namespace AcDbIntersect {
class PreparedPieces;
}

class PolySegChain {
 public:
  // Vertices in the plane of `normal` (object coordinates x, y; z = elevation).
  void setPlanar(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges, double elevation,
                 const AcGeVector3d& normal, bool closed);
  // Vertices in world coordinates, straight segments only.
  void set3d(const std::vector<AcGePoint3d>& pts, bool closed);

  int numVerts() const { return static_cast<int>(mWorld.size()); }
  int numSegs() const { return static_cast<int>(mSegLen.size()); }
  bool isClosed() const { return mClosed; }
  const AcGePoint3d& vertex(int i) const { return mWorld[static_cast<size_t>(i)]; }
  bool isArc(int seg) const { return mArcAt[static_cast<size_t>(seg)] >= 0; }
  AcGeCircArc3d arc(int seg) const { return isArc(seg) ? arcOf(seg) : AcGeCircArc3d(); }
  AcGeLineSeg3d line(int seg) const { return AcGeLineSeg3d(segStart(seg), segEnd(seg)); }
  const AcGePoint3d& segStart(int seg) const { return mWorld[static_cast<size_t>(seg)]; }
  const AcGePoint3d& segEnd(int seg) const { return mWorld[static_cast<size_t>((seg + 1) % numVerts())]; }
  double segLength(int seg) const { return mSegLen[static_cast<size_t>(seg)]; }
  double length() const { return mCum.empty() ? 0.0 : mCum.back(); }

  double endParam() const { return numSegs(); }
  bool pointAt(double param, AcGePoint3d& p) const;
  bool derivAt(double param, AcGeVector3d& d) const;
  bool distAt(double param, double& d) const;
  bool paramAtDist(double dist, double& param) const;
  // Parameter of the chain point nearest to p; dist gets the distance.
  double closestParam(const AcGePoint3d& p, double& dist) const;
  void addExtents(AcDbExtents& ext) const;
  // Chords within the deviation, start to end (closing back to the first vertex).
  AcGePoint3dArray tessellate(double deviation) const;
  // The segments as pieces prepared for intersections (curve_gepieces.cpp):
  // built on first use, kept until the chain is set again; shared by copies.
  const AcDbIntersect::PreparedPieces& prepared() const;

 private:
  // Segment and fraction of a parameter; false outside [0, endParam].
  bool locate(double param, int& seg, double& f) const;
  AcGePoint3d segPoint(int seg, double f) const;
  // The arc of a segment that is one.
  const AcGeCircArc3d& arcOf(int seg) const { return mArcs[static_cast<size_t>(mArcAt[static_cast<size_t>(seg)])]; }
  void finish();

  std::vector<AcGePoint3d> mWorld;
  // Per segment, its arc's index in mArcs, or -1 for a straight one: a contour
  // of thousands of straight segments holds no arc for each.
  std::vector<int32_t> mArcAt;
  std::vector<AcGeCircArc3d> mArcs;
  std::vector<double> mSegLen, mCum;
  bool mClosed = false;
  mutable std::shared_ptr<const AcDbIntersect::PreparedPieces> mPrepared;
};

// The chain of a polyline whose vertices are objects of their own (2D and 3D
// polylines), kept between queries: built again only when the polyline's own
// key (its flags and plane) differs or a vertex changed since (edits counts
// every vertex edit and vertex-list change in the process, so any change
// anywhere makes the next query rebuild).
class PolySegChainCache {
 public:
  using Key = std::array<double, 6>;
  PolySegChainCache() = default;
  // A copy builds its own chain on first use.
  PolySegChainCache(const PolySegChainCache&) {}
  PolySegChainCache& operator=(const PolySegChainCache&) { mValid = false; return *this; }

  template <typename Build>
  const PolySegChain& get(const Key& key, uint64_t edits, Build build) const {
    if (!mValid || mEdits != edits || mKey != key) {
      build(mChain);
      mKey = key;
      mEdits = edits;
      mValid = true;
    }
    return mChain;
  }

 private:
  mutable PolySegChain mChain;
  mutable Key mKey{};
  mutable uint64_t mEdits = 0;
  mutable bool mValid = false;
};
