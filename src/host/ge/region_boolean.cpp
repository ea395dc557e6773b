#include "host/ge/region_boolean.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "host/ge/curve_meet.h"

namespace {

double tolPt() { return AcGeContext::gTol.equalPoint(); }

// ---------------------------------------------------------------- vertices

// Points of the arrangement: loop corners and the places where the two
// boundaries meet. Points within the tolerance are one vertex; vertices found
// to be one later are joined (union-find).
class Vertices {
 public:
  int at(const AcGePoint2d& p, bool contact) {
    const double tol = tolPt();
    const double cell = 4.0 * tol;
    int64_t cx = static_cast<int64_t>(std::floor(p.x / cell)), cy = static_cast<int64_t>(std::floor(p.y / cell));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = mGrid.find(key(cx + dx, cy + dy));
        if (it == mGrid.end()) continue;
        for (int id : it->second) {
          if (mPts[static_cast<size_t>(id)].distanceTo(p) <= tol) {
            int r = find(id);
            if (contact) mContact[static_cast<size_t>(r)] = true;
            return r;
          }
        }
      }
    int id = static_cast<int>(mPts.size());
    mPts.push_back(p);
    mParent.push_back(id);
    mContact.push_back(contact);
    mGrid[key(cx, cy)].push_back(id);
    return id;
  }
  int find(int v) {
    while (mParent[static_cast<size_t>(v)] != v) {
      mParent[static_cast<size_t>(v)] = mParent[static_cast<size_t>(mParent[static_cast<size_t>(v)])];
      v = mParent[static_cast<size_t>(v)];
    }
    return v;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    mParent[static_cast<size_t>(b)] = a;
    mContact[static_cast<size_t>(a)] = mContact[static_cast<size_t>(a)] || mContact[static_cast<size_t>(b)];
  }
  bool contact(int v) { return mContact[static_cast<size_t>(find(v))]; }
  const AcGePoint2d& point(int v) { return mPts[static_cast<size_t>(find(v))]; }

 private:
  static uint64_t key(int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xFFFFFFFF); }
  std::vector<AcGePoint2d> mPts;
  std::vector<int> mParent;
  std::vector<bool> mContact;
  std::unordered_map<uint64_t, std::vector<int>> mGrid;
};

// ---------------------------------------------------------------- the arrangement

enum Side { kIn, kOut, kOnSame, kOnOpposite };

struct Cut {
  double t;
  int v;
};
struct Shared {
  double t0, t1;
  bool same;
};

struct SrcEdge {
  int op = 0;  // 0: first operand, 1: second
  const AcGeRegionEdge* e = nullptr;
  AcGeBox2d box;
  std::vector<Cut> cuts;
  std::vector<Shared> shared;
};

struct Sub {
  int src;
  double t0, t1;
  int v0, v1;
  Side side = kOut;
};

struct Operand {
  std::vector<int> edges;               // SrcEdge ids
  std::vector<std::vector<int>> loops;  // SrcEdge ids in loop order
};

class Arrangement {
 public:
  Arrangement(const AcGeRegion2d& a, const AcGeRegion2d& b) {
    addOperand(0, a);
    addOperand(1, b);
  }

  void build() {
    meetOperands();
    splitEdges();
    classify(0);
    classify(1);
  }

  void select(AcGeBoolOp op, std::vector<AcGeRegionLoop>& loops);

 private:
  void addOperand(int op, const AcGeRegion2d& r);
  void meetOperands();
  void splitEdges();
  void classify(int op);
  Side sideOf(const Sub& s);
  AcGeRegionEdge geometry(const Sub& s, bool reversed);

  std::vector<SrcEdge> mSrc;
  Operand mOps[2];
  AcGeBoxIndex mGrid[2];  // each operand's edges, payload: position in Operand::edges
  Vertices mVtx;
  std::vector<Sub> mSubs;
  std::vector<std::vector<int>> mLoopSubs[2];  // per loop, sub ids in order
};

void Arrangement::addOperand(int op, const AcGeRegion2d& r) {
  auto addLoop = [&](const AcGeRegionLoop& l) {
    std::vector<int> ids;
    std::vector<int> corner;
    for (const AcGeRegionEdge& e : l.edges) corner.push_back(mVtx.at(e.startPoint(), false));
    for (size_t i = 0; i < l.edges.size(); ++i) {
      SrcEdge s;
      s.op = op;
      s.e = &l.edges[i];
      s.box = l.edges[i].box();
      s.cuts.push_back({s.e->startParam(), corner[i]});
      s.cuts.push_back({s.e->endParam(), corner[(i + 1) % corner.size()]});
      ids.push_back(static_cast<int>(mSrc.size()));
      mOps[op].edges.push_back(static_cast<int>(mSrc.size()));
      mSrc.push_back(std::move(s));
    }
    mOps[op].loops.push_back(std::move(ids));
  };
  for (const AcGeRegionFace& f : r.faces) {
    if (!f.outer.isEmpty()) addLoop(f.outer);
    for (const AcGeRegionLoop& h : f.holes)
      if (!h.isEmpty()) addLoop(h);
  }
}

void Arrangement::meetOperands() {
  const double tol = tolPt();
  for (int op = 0; op < 2; ++op) {
    std::vector<AcGeBox2d> boxes;
    for (int id : mOps[op].edges) boxes.push_back(mSrc[static_cast<size_t>(id)].box);
    mGrid[op].build(boxes);
  }
  for (int ia : mOps[0].edges) {
    SrcEdge& A = mSrc[static_cast<size_t>(ia)];
    AcGeBox2d q = A.box;
    q = q.inflated(tol);
    mGrid[1].query(q, [&](int k) {
      int ib = mOps[1].edges[static_cast<size_t>(k)];
      SrcEdge& B = mSrc[static_cast<size_t>(ib)];
      AcGeCurveMeet m = AcGe::meetCurves(*A.e, *B.e);
      for (const AcGeIntersectPoint& ip : m.points) {
        int v = mVtx.at(ip.point, true);
        A.cuts.push_back({ip.paramA, v});
        B.cuts.push_back({ip.paramB, v});
      }
      for (const AcGeCurveMeet::Stretch& s : m.overlaps) {
        int v0 = mVtx.at(s.from.point, true), v1 = mVtx.at(s.to.point, true);
        A.cuts.push_back({s.from.paramA, v0});
        A.cuts.push_back({s.to.paramA, v1});
        B.cuts.push_back({s.from.paramB, v0});
        B.cuts.push_back({s.to.paramB, v1});
        A.shared.push_back({s.from.paramA, s.to.paramA, s.sameDirection});
        B.shared.push_back({std::min(s.from.paramB, s.to.paramB), std::max(s.from.paramB, s.to.paramB), s.sameDirection});
      }
    });
  }
}

void Arrangement::splitEdges() {
  const double tol = tolPt();
  // Cuts closer than the tolerance along an edge are one place: their vertices
  // are joined before any piece is made, so both operands see one vertex.
  for (SrcEdge& s : mSrc) {
    std::stable_sort(s.cuts.begin(), s.cuts.end(), [](const Cut& x, const Cut& y) { return x.t < y.t; });
    for (size_t i = 0; i + 1 < s.cuts.size(); ++i) {
      const Cut& c = s.cuts[i];
      const Cut& d = s.cuts[i + 1];
      if (mVtx.find(c.v) == mVtx.find(d.v)) continue;
      AcGePoint2d p = s.e->evalPoint(c.t), q = s.e->evalPoint(d.t), m = s.e->evalPoint(0.5 * (c.t + d.t));
      if (p.distanceTo(q) <= tol && p.distanceTo(m) <= tol) mVtx.join(c.v, d.v);
    }
  }
  for (int op = 0; op < 2; ++op) {
    for (const std::vector<int>& loop : mOps[op].loops) {
      std::vector<int> subs;
      for (int id : loop) {
        SrcEdge& s = mSrc[static_cast<size_t>(id)];
        // The pieces between consecutive distinct cuts; a piece that starts and
        // ends at one vertex is kept only when it goes somewhere (a whole circle).
        size_t i = 0;
        while (i + 1 < s.cuts.size()) {
          size_t j = i + 1;
          int v0 = mVtx.find(s.cuts[i].v);
          while (j + 1 < s.cuts.size() && mVtx.find(s.cuts[j].v) == v0) ++j;
          int v1 = mVtx.find(s.cuts[j].v);
          double t0 = s.cuts[i].t, t1 = s.cuts[j].t;
          // Consecutive cuts at one vertex: skip to the last of them.
          if (v0 == v1) {
            AcGePoint2d m = s.e->evalPoint(0.5 * (t0 + t1));
            if (m.distanceTo(mVtx.point(v0)) <= tol || t1 <= t0) {
              i = j;
              continue;
            }
          }
          if (t1 > t0) {
            subs.push_back(static_cast<int>(mSubs.size()));
            mSubs.push_back({id, t0, t1, v0, v1});
          }
          i = j;
        }
      }
      mLoopSubs[op].push_back(std::move(subs));
    }
  }
}

Side Arrangement::sideOf(const Sub& s) {
  const SrcEdge& src = mSrc[static_cast<size_t>(s.src)];
  double tm = 0.5 * (s.t0 + s.t1);
  for (const Shared& sh : src.shared)
    if (tm >= sh.t0 && tm <= sh.t1) return sh.same ? kOnSame : kOnOpposite;
  const int other = 1 - src.op;
  const AcGeBoxIndex& grid = mGrid[other];
  AcGePoint2d p = src.e->evalPoint(tm);
  const std::vector<int>& ids = mOps[other].edges;
  AcGeRegionSide side = AcGe::classifyAmong(p, grid.bounds(), [&](const AcGeBox2d& b, const AcGeEdgeVisitor& visit) {
    grid.query(b, [&](int k) { visit(*mSrc[static_cast<size_t>(ids[static_cast<size_t>(k)])].e); });
  });
  if (side == AcGeRegionSide::kInside) return kIn;
  if (side == AcGeRegionSide::kOutside) return kOut;
  // On the other boundary without a shared stretch found (a piece shorter than
  // the tolerance, or curves that part by less than it): the directions decide.
  AcGeVector2d d = src.e->derivative(tm);
  AcGeBox2d around;
  around.add(p);
  around = around.inflated(tolPt());
  double best = 1e300;
  AcGeVector2d od;
  grid.query(around, [&](int k) {
    const AcGeRegionEdge& e = *mSrc[static_cast<size_t>(ids[static_cast<size_t>(k)])].e;
    double t = e.closestParam(p);
    double dist = e.evalPoint(t).distanceTo(p);
    if (dist < best) {
      best = dist;
      od = e.derivative(t);
    }
  });
  return d.dotProduct(od) >= 0.0 ? kOnSame : kOnOpposite;
}

void Arrangement::classify(int op) {
  // A piece's side changes only where the boundaries meet: a piece that starts
  // at a vertex the other operand does not touch keeps the side of the one
  // before it.
  for (const std::vector<int>& subs : mLoopSubs[op]) {
    bool have = false;
    Side prev = kOut;
    for (int id : subs) {
      Sub& s = mSubs[static_cast<size_t>(id)];
      const SrcEdge& src = mSrc[static_cast<size_t>(s.src)];
      if (!have || prev == kOnSame || prev == kOnOpposite || mVtx.contact(s.v0) || !src.shared.empty()) {
        s.side = sideOf(s);
      } else {
        s.side = prev;
      }
      prev = s.side;
      have = true;
    }
  }
}

AcGeRegionEdge Arrangement::geometry(const Sub& s, bool reversed) {
  const AcGeRegionEdge& e = *mSrc[static_cast<size_t>(s.src)].e;
  AcGeRegionEdge g = (s.t0 == e.startParam() && s.t1 == e.endParam()) ? e : e.piece(s.t0, s.t1);
  if (g.kind == AcGeRegionEdge::kLine) {
    // Straight pieces end exactly at their vertices, so loops close exactly.
    AcGePoint2d a = mVtx.point(s.v0), b = mVtx.point(s.v1);
    if (a.distanceTo(b) > 0.0) g.line.set(a, b);
  }
  return reversed ? g.reversed() : g;
}

// A kept piece in the direction the result runs.
struct Kept {
  int sub;
  bool reversed;
  int from, to;
  AcGeRegionEdge g;
  AcGeVector2d dirIn, dirOut;  // unit tangents at its start and end
  double curvIn = 0.0;        // signed curvature at its start
};

void Arrangement::select(AcGeBoolOp op, std::vector<AcGeRegionLoop>& loops) {
  std::vector<Kept> kept;
  for (size_t i = 0; i < mSubs.size(); ++i) {
    const Sub& s = mSubs[i];
    int o = mSrc[static_cast<size_t>(s.src)].op;
    bool take = false, rev = false;
    switch (op) {
      case AcGeBoolOp::kIntersect: take = s.side == kIn || (o == 0 && s.side == kOnSame); break;
      case AcGeBoolOp::kUnite: take = s.side == kOut || (o == 0 && s.side == kOnSame); break;
      case AcGeBoolOp::kSubtract:
        take = o == 0 ? (s.side == kOut || s.side == kOnOpposite) : s.side == kIn;
        rev = o == 1;
        break;
    }
    if (!take) continue;
    Kept k;
    k.sub = static_cast<int>(i);
    k.reversed = rev;
    k.from = rev ? s.v1 : s.v0;
    k.to = rev ? s.v0 : s.v1;
    k.g = geometry(s, rev);
    double t0 = k.g.startParam(), t1 = k.g.endParam();
    AcGeVector2d d0 = k.g.derivative(t0), d1 = k.g.derivative(t1), dd = k.g.secondDerivative(t0);
    k.dirIn = d0.normal();
    k.dirOut = d1.normal();
    double l = d0.length();
    k.curvIn = l > 0.0 ? d0.crossProduct(dd) / (l * l * l) : 0.0;
    kept.push_back(std::move(k));
  }
  std::unordered_map<int, std::vector<int>> outgoing;
  std::unordered_map<int, int> inCount;
  for (size_t i = 0; i < kept.size(); ++i) {
    outgoing[kept[i].from].push_back(static_cast<int>(i));
    ++inCount[kept[i].to];
  }
  auto inDegOf = [&](int v) { return inCount[v]; };
  std::vector<bool> used(kept.size(), false);

  // At a vertex with several ways on, the one turning furthest left closes the
  // smallest loop: areas that touch at a point stay apart.
  auto pick = [&](const Kept& cur) {
    int best = -1;
    double bestTurn = 0.0, bestCurv = 0.0;
    for (int c : outgoing[cur.to]) {
      if (used[static_cast<size_t>(c)]) continue;
      const Kept& k = kept[static_cast<size_t>(c)];
      double turn = std::atan2(cur.dirOut.crossProduct(k.dirIn), cur.dirOut.dotProduct(k.dirIn));
      if (turn >= M_PI - AcGe::kAngleEps) turn = -M_PI;  // going straight back is the last choice
      bool better = best < 0 || turn > bestTurn + AcGe::kAngleEps ||
                    (std::fabs(turn - bestTurn) <= AcGe::kAngleEps && k.curvIn > bestCurv);
      if (better) {
        best = c;
        bestTurn = turn;
        bestCurv = k.curvIn;
      }
    }
    return best;
  };

  for (size_t first = 0; first < kept.size(); ++first) {
    if (used[first]) continue;
    std::vector<int> chain{static_cast<int>(first)};
    used[first] = true;
    int start = kept[first].from;
    bool closed = kept[first].to == start;
    while (!closed) {
      int next = pick(kept[static_cast<size_t>(chain.back())]);
      if (next < 0) break;
      used[static_cast<size_t>(next)] = true;
      chain.push_back(next);
      closed = kept[static_cast<size_t>(next)].to == start;
    }
    if (!closed) continue;  // a dangling run: a numerical leftover, dropped
    // Pieces of one source edge that follow one another at a vertex no other
    // kept piece passes through become one edge again (also across the seam
    // of a closed curve).
    AcGeRegionLoop loop;
    auto joinable = [&](const Kept& p, const Kept& c) {
      return mSubs[static_cast<size_t>(p.sub)].src == mSubs[static_cast<size_t>(c.sub)].src &&
             p.reversed == c.reversed && inDegOf(c.from) == 1 &&
             outgoing[c.from].size() == 1;
    };
    for (size_t i = 0; i < chain.size(); ++i) {
      const Kept& c = kept[static_cast<size_t>(chain[i])];
      if (i > 0 && joinable(kept[static_cast<size_t>(chain[i - 1])], c) && loop.edges.back().joinWith(c.g)) continue;
      loop.edges.push_back(c.g);
    }
    if (loop.edges.size() > 1 && joinable(kept[static_cast<size_t>(chain.back())], kept[static_cast<size_t>(chain.front())])) {
      AcGeRegionEdge last = loop.edges.back();
      if (last.joinWith(loop.edges.front())) {
        loop.edges.front() = last;
        loop.edges.pop_back();
      }
    }
    loops.push_back(std::move(loop));
  }
}

// Orients each face: outer counter-clockwise, holes clockwise.
AcGeRegion2d oriented(const AcGeRegion2d& r) {
  AcGeRegion2d o = r;
  for (AcGeRegionFace& f : o.faces) {
    if (f.outer.signedArea() < 0.0) f.outer.reverse();
    for (AcGeRegionLoop& h : f.holes)
      if (h.signedArea() > 0.0) h.reverse();
  }
  return o;
}

// Faces from loops that run with the area on their left: counter-clockwise
// loops are outer loops, clockwise ones holes of the smallest outer loop that
// holds them.
void assemble(std::vector<AcGeRegionLoop> loops, AcGeRegion2d& out) {
  const double tol = tolPt();
  std::vector<AcGeRegionLoop> outers, holes;
  std::vector<double> outerArea;
  for (AcGeRegionLoop& l : loops) {
    double a = l.signedArea();
    AcGeBox2d b = l.box();
    if (std::fabs(a) <= tol * std::max(b.xmax - b.xmin, b.ymax - b.ymin)) continue;
    if (a > 0.0) {
      outerArea.push_back(a);
      outers.push_back(std::move(l));
    } else {
      holes.push_back(std::move(l));
    }
  }
  out.faces.clear();
  for (AcGeRegionLoop& l : outers) out.faces.push_back({std::move(l), {}});
  // The outer loops stay where they are from here on: each is prepared for
  // point queries when a hole first needs it.
  std::vector<std::unique_ptr<AcGeLoopLocator>> locators(out.faces.size());
  std::vector<AcGeBox2d> boxes;
  for (const AcGeRegionFace& f : out.faces) boxes.push_back(f.outer.box());
  AcGeBoxIndex index;
  index.build(boxes);
  for (AcGeRegionLoop& h : holes) {
    int best = -1;
    index.query(h.box(), [&](int k) {
      const size_t j = static_cast<size_t>(k);
      if (best >= 0 && (outerArea[j] > outerArea[static_cast<size_t>(best)] ||
                        (outerArea[j] == outerArea[static_cast<size_t>(best)] && k > best)))
        return;
      if (!locators[j]) locators[j] = std::make_unique<AcGeLoopLocator>(out.faces[j].outer);
      // A point of the hole off the outer loop decides.
      AcGeRegionSide side = AcGeRegionSide::kOnBoundary;
      for (const AcGeRegionEdge& e : h.edges) {
        side = locators[j]->classify(e.midPoint());
        if (side != AcGeRegionSide::kOnBoundary) break;
      }
      if (side == AcGeRegionSide::kInside) best = k;
    });
    if (best >= 0) out.faces[static_cast<size_t>(best)].holes.push_back(std::move(h));
  }
}

}  // namespace

namespace AcGe {

bool regionBoolean(const AcGeRegion2d& aIn, const AcGeRegion2d& bIn, AcGeBoolOp op, AcGeRegion2d& out) {
  out = AcGeRegion2d();
  const double tol = tolPt();
  for (const AcGeRegion2d* r : {&aIn, &bIn})
    for (const AcGeRegionFace& f : r->faces) {
      if (!f.outer.isClosed(tol)) return false;
      for (const AcGeRegionLoop& h : f.holes)
        if (!h.isClosed(tol)) return false;
    }
  AcGeRegion2d a = oriented(aIn), b = oriented(bIn);
  if (a.isEmpty() || b.isEmpty()) {
    if (op == AcGeBoolOp::kUnite) out = a.isEmpty() ? b : a;
    else if (op == AcGeBoolOp::kSubtract) out = a;
    return true;
  }
  if (!a.box().overlaps(b.box())) {
    // Apart: nothing to split.
    if (op == AcGeBoolOp::kUnite) {
      out = a;
      out.faces.insert(out.faces.end(), b.faces.begin(), b.faces.end());
    } else if (op == AcGeBoolOp::kSubtract) {
      out = a;
    }
    return true;
  }
  Arrangement arr(a, b);
  arr.build();
  std::vector<AcGeRegionLoop> loops;
  arr.select(op, loops);
  assemble(std::move(loops), out);
  return true;
}

bool loopSelfIntersects(const AcGeRegionLoop& loopIn) {
  const double tol = tolPt();
  // A single closed curve is met against itself piece by piece.
  AcGeRegionLoop loop;
  for (const AcGeRegionEdge& e : loopIn.edges) {
    if (e.kind == AcGeRegionEdge::kNurbs && loopIn.edges.size() <= 2) {
      AcGeDoubleArray br = e.nurbs.spanBreaks();
      if (br.length() < 4) {
        // Too few spans to tell apart: quarters of the range.
        br.removeAll();
        for (int k = 0; k <= 4; ++k) br.append(e.startParam() + (e.endParam() - e.startParam()) * k / 4.0);
      }
      for (int i = 0; i + 1 < br.length(); ++i) loop.edges.push_back(e.piece(br[i], br[i + 1]));
    } else if (loopIn.edges.size() == 1 && e.kind != AcGeRegionEdge::kNurbs) {
      return false;  // a whole circle or ellipse
    } else {
      loop.edges.push_back(e);
    }
  }
  const size_t n = loop.edges.size();
  std::vector<AcGeBox2d> boxes;
  for (const AcGeRegionEdge& e : loop.edges) {
    AcGeBox2d b = e.box();
    b = b.inflated(tol);
    boxes.push_back(b);
  }
  AcGeBoxIndex grid;
  grid.build(boxes);
  bool crosses = false;
  for (size_t i = 0; i < n && !crosses; ++i) {
    grid.query(boxes[i], [&](int k) {
      size_t j = static_cast<size_t>(k);
      if (crosses || j <= i) return;
      AcGeCurveMeet m = AcGe::meetCurves(loop.edges[i], loop.edges[j]);
      if (!m.overlaps.isEmpty()) {
        crosses = true;
        return;
      }
      // Consecutive edges may meet only at the corner they share.
      std::vector<AcGePoint2d> allowed;
      if (j == i + 1) allowed.push_back(loop.edges[j].startPoint());
      if (i == 0 && j == n - 1) allowed.push_back(loop.edges[0].startPoint());
      for (const AcGeIntersectPoint& ip : m.points) {
        bool ok = false;
        for (const AcGePoint2d& c : allowed) ok = ok || ip.point.distanceTo(c) <= tol;
        if (!ok) crosses = true;
      }
    });
  }
  return crosses;
}

bool loopsMeet(const std::vector<AcGeRegionLoop>& loops) {
  const double tol = tolPt();
  std::vector<AcGeBoxIndex::Entry> entries;
  std::vector<std::pair<size_t, size_t>> where;  // loop, edge
  for (size_t i = 0; i < loops.size(); ++i)
    for (size_t j = 0; j < loops[i].edges.size(); ++j) {
      entries.push_back({loops[i].edges[j].box().inflated(tol), static_cast<int>(where.size())});
      where.push_back({i, j});
    }
  AcGeBoxIndex index(entries);
  bool met = false;
  for (const AcGeBoxIndex::Entry& e : entries) {
    const size_t li = where[static_cast<size_t>(e.payload)].first;
    const size_t ei = where[static_cast<size_t>(e.payload)].second;
    index.query(e.box, [&](int k) {
      auto [lj, ej] = where[static_cast<size_t>(k)];
      if (lj <= li) return true;
      met = !AcGe::meetCurves(loops[li].edges[ei], loops[lj].edges[ej]).isEmpty();
      return !met;
    });
    if (met) return true;
  }
  return false;
}

}  // namespace AcGe
