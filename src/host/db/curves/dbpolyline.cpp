/*
 * Stores a planar polyline as 2D vertices with bulges and answers geometric queries through a
 * PolySegChain derived from them. Edits to the geometry set mDirty, and chain() builds again on
 * the next query; widths and identifiers are not part of the chain, so changing them leaves it
 * valid. Outside of reading, mWidths and mIds are either empty or parallel to mVerts, and
 * insertions and removals must treat the three together. Reading gathers fields vertex by vertex
 * in dxfInField, and dxfInEnd settles widths, identifiers and the normal once all vertices are
 * known.
 */
#include "host/db/curves/dbpolyline.h"

#include <algorithm>
#include <cmath>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/db/entity_intersect.h"
#include "host/ge/bulge.h"

ACRX_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, "LWPOLYLINE")

using namespace curvekit;

void AcDbPolyline::buildChain(PolySegChain& c) const {
  std::vector<AcGePoint2d> pts;
  std::vector<double> bulges;
  pts.reserve(mVerts.size());
  bulges.reserve(mVerts.size());
  for (const auto& v : mVerts) {
    pts.push_back(v.pt);
    bulges.push_back(v.bulge);
  }
  c.setPlanar(pts, bulges, mElevation, mNormal, mClosed);
}

// An existing chain object is refilled in place, so a reference taken earlier sees the new
// geometry after an edit and another query. It dangles once onClosed or an assignment to the
// polyline drops the chain.
const PolySegChain& AcDbPolyline::chain() const {
  if (mDirty || !mChain.chain) {
    if (!mChain.chain) mChain.chain = std::make_unique<PolySegChain>();
    buildChain(*mChain.chain);
    mDirty = false;
  }
  return *mChain.chain;
}

// A short chain costs less to build again than to keep: every polyline a cut
// crosses is queried once, and their chains would stay for the whole run. One
// long enough to have its pieces indexed (a contour, opened for every object
// it is tested against) is kept with its index.
constexpr size_t kChainKeptFrom = AcDbIntersect::kIndexMinPieces;

namespace {
// The widths and identifiers are lists held only while some vertex has a
// value other than the default: empty, or one entry per vertex (count).
template <typename T>
void insertSparse(std::vector<T>& list, size_t count, size_t at, const T& v) {
  // While the list is empty, a default value needs no entry.
  if (list.empty() && v == T()) return;
  // Gives an empty list a default entry for each existing vertex; a list already in use has that
  // length. With three vertices and a width inserted at 1, the list grows to three defaults and
  // then to four entries.
  list.resize(count);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), v);
}
template <typename T>
void setSparse(std::vector<T>& list, size_t count, size_t at, const T& v) {
  // Once a list is held, a default value is written into it like any other, and the list is not
  // emptied again here.
  if (list.empty() && v == T()) return;
  list.resize(count);
  list[at] = v;
}
}  // namespace

void AcDbPolyline::onClosed() const {
  // An erased polyline is asked nothing more: a temporary contour's chain and
  // index would otherwise stay for the rest of the run.
  if (mVerts.size() < kChainKeptFrom || isErased()) mChain.chain.reset();
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge,
                                            double startWidth, double endWidth, int vertexIdentifier) {
  if (index > mVerts.size()) return Acad::eInvalidIndex;
  // The two lists go before mVerts, because insertSparse needs the vertex count from before the
  // insertion.
  insertSparse(mWidths, mVerts.size(), index, Widths{std::max(startWidth, 0.0), std::max(endWidth, 0.0)});
  insertSparse(mIds, mVerts.size(), index, vertexIdentifier);
  mVerts.insert(mVerts.begin() + index, Vertex{pt, bulge});
  mDirty = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  if (!valid(index)) return Acad::eInvalidIndex;
  mVerts.erase(mVerts.begin() + index);
  if (!mWidths.empty()) mWidths.erase(mWidths.begin() + index);
  if (!mIds.empty()) mIds.erase(mIds.begin() + index);
  mDirty = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const {
  if (!valid(index)) return Acad::eInvalidIndex;
  pt = mVerts[index].pt;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const {
  if (!valid(index)) return Acad::eInvalidIndex;
  // The chain holds world points, whereas the 2D overload reads the stored vertex directly.
  pt = chain().vertex(static_cast<int>(index));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt) {
  if (!valid(index)) return Acad::eInvalidIndex;
  mVerts[index].pt = pt;
  mDirty = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  if (!valid(index)) return Acad::eInvalidIndex;
  bulge = mVerts[index].bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  if (!valid(index)) return Acad::eInvalidIndex;
  mVerts[index].bulge = bulge;
  mDirty = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& sw, double& ew) const {
  if (!valid(index)) return Acad::eInvalidIndex;
  const Widths w = widthsAt(index);
  sw = w.start;
  ew = w.end;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double sw, double ew) {
  if (!valid(index)) return Acad::eInvalidIndex;
  // Negative widths are refused here, while addVertexAt takes them as 0.
  if (sw < 0.0 || ew < 0.0) return Acad::eInvalidInput;
  setSparse(mWidths, mVerts.size(), index, Widths{sw, ew});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getVertexIdentifierAt(unsigned int index, int& id) const {
  if (!valid(index)) return Acad::eInvalidIndex;
  id = idAt(index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setVertexIdentifierAt(unsigned int index, int id) {
  if (!valid(index)) return Acad::eInvalidIndex;
  setSparse(mIds, mVerts.size(), index, id);
  return Acad::eOk;
}

AcDbPolyline::SegType AcDbPolyline::segType(unsigned int index) const {
  size_t n = mVerts.size();
  if (n == 0 || index >= n) return kEmpty;
  if (n == 1) return kPoint;
  if (!mClosed && index == n - 1) return kPoint;
  const Vertex& s = mVerts[index];
  // The modulo closes the ring: with n = 4 and index 3, the end is vertex 0.
  const Vertex& e = mVerts[(index + 1) % n];
  // Tested before the bulge, so a bulge between equal points never counts as an arc.
  if (s.pt.isEqualTo(e.pt)) return kCoincident;
  return AcGe::isStraightBulge(s.bulge) ? kLine : kArc;
}

Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int index, AcGeLineSeg2d& seg) const {
  SegType t = segType(index);
  // A zero-length segment is handed out as a line with equal ends.
  if (t != kLine && t != kCoincident) return Acad::eInvalidIndex;
  seg.set(mVerts[index].pt, mVerts[(index + 1) % mVerts.size()].pt);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int index, AcGeLineSeg3d& seg) const {
  SegType t = segType(index);
  if (t != kLine && t != kCoincident) return Acad::eInvalidIndex;
  seg = chain().line(static_cast<int>(index));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc2d& arc) const {
  if (segType(index) != kArc) return Acad::eInvalidIndex;
  arc = AcGe::arcFromBulge(mVerts[index].pt, mVerts[(index + 1) % mVerts.size()].pt, mVerts[index].bulge);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const {
  if (segType(index) != kArc) return Acad::eInvalidIndex;
  arc = chain().arc(static_cast<int>(index));
  return Acad::eOk;
}

bool AcDbPolyline::isOnlyLines() const { return !hasBulges(); }

bool AcDbPolyline::hasBulges() const {
  // Looks at the stored bulges, not at segments: a bulge on the last vertex of an open polyline
  // counts too.
  return std::any_of(mVerts.begin(), mVerts.end(), [](const Vertex& v) { return !AcGe::isStraightBulge(v.bulge); });
}

bool AcDbPolyline::hasWidth() const {
  return std::any_of(mWidths.begin(), mWidths.end(), [](const Widths& w) { return w.start != 0.0 || w.end != 0.0; });
}

void AcDbPolyline::setClosed(bool closed) {
  // Opening or closing takes away or adds the segment from the last vertex to the first, so the
  // chain must be built again.
  mClosed = closed;
  mDirty = true;
}

Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  mDirty = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& w) const {
  // With no vertices to compare, the stored constant width is the answer.
  if (mVerts.empty()) {
    w = mConstWidth;
    return Acad::eOk;
  }
  // An empty width list gives 0 here and skips the loop, so a polyline without widths has the
  // constant width 0. The comparison is exact: widths 2, 2 and then 2, 3 give eNotApplicable, with
  // w already overwritten by 2.
  w = widthsAt(0).start;
  for (const Widths& v : mWidths)
    if (v.start != w || v.end != w) return Acad::eNotApplicable;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
  if (w < 0.0) return Acad::eInvalidInput;
  mConstWidth = w;
  mHasConstWidth = true;
  // Zero goes back to the empty list. Otherwise only the present vertices get the width; those
  // added later take theirs from the arguments of addVertexAt.
  if (w == 0.0) mWidths.clear();
  else mWidths.assign(mVerts.size(), Widths{w, w});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStretchPoints(AcGePoint3dArray& pts) const {
  pts.setPhysicalLength(pts.length() + chain().numVerts());
  for (int i = 0; i < chain().numVerts(); ++i) pts.append(chain().vertex(i));
  return Acad::eOk;
}

// use must not keep a reference into the chain, because the passing one ends with this call; the
// plain auto return type hands the result back by value. The deduced type also requires this
// definition to stand before getGeomExtents and worldDraw, which call it.
template <typename Use>
auto AcDbPolyline::withChain(Use use) const {
  // A chain that is not kept is built for the moment only: extents and
  // graphics are asked for every polyline of a space, and keeping all their
  // chains would cost more memory than the polylines themselves. A long one
  // keeps its chain, as it would when closed.
  if ((!mDirty && mChain.chain) || mVerts.size() >= kChainKeptFrom) return use(chain());
  PolySegChain passing;
  buildChain(passing);
  return use(passing);
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& ext) const {
  if (mVerts.empty()) return Acad::eInvalidExtents;
  withChain([&](const PolySegChain& c) {
    c.addExtents(ext);
    // Thickness sweeps the polyline along its normal, so the box of the far side is added. It is
    // collected apart because ext may already hold other geometry, which must not be shifted with
    // it.
    if (mThickness != 0.0) {
      AcDbExtents top;
      c.addExtents(top);
      top.transformBy(AcGeMatrix3d::translation(mNormal * mThickness));
      ext.addExt(top);
    }
  });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& m) {
  PlaneXform px;
  // Bulges and widths need a similarity.
  if (!planeXform(m, mNormal, px)) return Acad::eNotApplicable;
  AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(px.normal);
  // The old world points are all gathered first, since the chain derives from the vertices,
  // elevation and normal that are overwritten below.
  std::vector<AcGePoint3d> world;
  for (int i = 0; i < chain().numVerts(); ++i) world.push_back(chain().vertex(i));
  for (size_t i = 0; i < mVerts.size(); ++i) {
    AcGePoint3d w = world[i].transformBy(m).transformBy(toPlane);
    mVerts[i].pt = w.convert2d();
    // All vertices lie in one plane, so the z of the first serves for all of them.
    if (i == 0) mElevation = w.z;
  }
  // With no vertex to give the elevation, the plane's own point at the old elevation is carried
  // through the same steps.
  if (mVerts.empty()) {
    AcGePoint3d w = AcGePoint3d(0, 0, mElevation).transformBy(ocsToWorld(mNormal)).transformBy(m).transformBy(toPlane);
    mElevation = w.z;
  }
  // A similarity keeps the angles of the arcs, so a bulge keeps its size; a mirror turns the sense
  // of travel round, and 0.5 becomes -0.5.
  for (auto& v : mVerts)
    if (px.mirrored) v.bulge = -v.bulge;
  // Lengths that are not points, namely widths and thickness, follow the uniform scale: a width of
  // 2 under a scale of 3 becomes 6.
  for (Widths& w : mWidths) {
    w.start *= px.scale;
    w.end *= px.scale;
  }
  mConstWidth *= px.scale;
  mThickness *= px.scale;
  mNormal = px.normal;
  mDirty = true;
  return Acad::eOk;
}

// Makes a new arc or line for each segment with some length and leaves the pieces to the caller,
// who must delete them or pass them on.
Acad::ErrorStatus AcDbPolyline::subExplode(AcDbVoidPtrArray& pieces) const {
  const PolySegChain& c = chain();
  AcGeMatrix3d toW = ocsToWorld(mNormal, mElevation);
  for (int s = 0; s < c.numSegs(); ++s) {
    const Vertex& a = mVerts[static_cast<size_t>(s)];
    // In a closed polyline the last segment ends at vertex 0.
    const Vertex& b = mVerts[static_cast<size_t>((s + 1) % c.numVerts())];
    AcDbCurve* piece = nullptr;
    if (c.isArc(s)) {
      // Arcs run counter-clockwise about the polyline's normal: a clockwise
      // bulge gives the arc from the segment's end to its start.
      AcGeCircArc2d g = AcGe::arcFromBulge(a.pt, b.pt, a.bulge);
      double as = (a.pt - g.center()).angle(), ae = (b.pt - g.center()).angle();
      AcGePoint3d ctr = AcGePoint3d(g.center(), mElevation).transformBy(toW);
      // A quarter from (1, 0) to (0, 1) about the origin with a positive bulge has as = 0 and ae =
      // 90 degrees and gives the arc 0 to 90. The same quarter drawn backwards has a negative
      // bulge, as = 90 and ae = 0; the swap gives 0 to 90 again.
      auto* arc = a.bulge > 0 ? new AcDbArc(ctr, mNormal, g.radius(), as, ae) : new AcDbArc(ctr, mNormal, g.radius(), ae, as);
      arc->setThickness(mThickness);
      piece = arc;
    } else if (!a.pt.isEqualTo(b.pt)) {
      auto* line = new AcDbLine(c.segStart(s), c.segEnd(s));
      line->setNormal(mNormal);
      line->setThickness(mThickness);
      piece = line;
    }
    // A segment between equal points yields no piece, so there may be fewer pieces than segments.
    if (!piece) continue;
    piece->setPropertiesFrom(this);
    pieces.append(piece);
  }
  return Acad::eOk;
}

void AcDbPolyline::worldDraw(AcGiWorldDraw* wd) const {
  if (mVerts.empty()) return;
  wd->polyline(withChain([&](const PolySegChain& c) { return c.tessellate(wd->deviation()); }));
}

bool AcDbPolyline::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbPolyline")) return AcDbCurve::dxfInField(in);
  if (readCoord(in, 210, mNormal)) return true;
  // These codes are accepted before a vertex exists. The second switch below fills the vertex
  // begun last, so the order of the fields in the file matters.
  switch (in.code()) {
    case 90:
      mDeclCount = in.integer();
      // Room for the vertices declared, within reason: a count that lies
      // costs no more than a little slack, taken back at the end.
      if (mDeclCount > 0 && mVerts.empty()) mVerts.reserve(static_cast<size_t>(std::min(mDeclCount, 4096)));
      return true;
    case 70: {
      int f = in.integer();
      mClosed = (f & 1) != 0;
      mPlinegen = (f & 128) != 0;
      // The bits with no member of their own are kept for writing. A value of 133 gives closed
      // (1), plinegen (128) and 4 left over.
      mOtherFlags = f & ~(1 | 128);
      return true;
    }
    case 43: mConstWidth = in.real(); mHasConstWidth = true; return true;
    case 38: mElevation = in.real(); return true;
    case 39: mThickness = in.real(); return true;
    // Starts a new vertex with its x; the codes 20, 40, 41, 42 and 91 that follow belong to it
    // until the next 10.
    case 10: {
      Vertex v;
      v.pt.x = in.real();
      mVerts.push_back(v);
      return true;
    }
    default: break;
  }
  // Before the first vertex the remaining codes have nothing to fill and go to the base class.
  if (mVerts.empty()) return AcDbCurve::dxfInField(in);
  Vertex& v = mVerts.back();
  // Widths not given are NaN until the end, where the constant width fills them.
  auto givenWidths = [&]() -> Widths& {
    // Earlier vertices that had no widths get their NaN entries here too: if the first width comes
    // with the third vertex, the list goes from empty to three entries.
    mWidths.resize(mVerts.size(), Widths{NAN, NAN});
    return mWidths.back();
  };
  switch (in.code()) {
    case 20: v.pt.y = in.real(); return true;
    case 30: mElevation = in.real(); return true;  // some writers give the elevation per vertex
    case 40: givenWidths().start = in.real(); return true;
    case 41: givenWidths().end = in.real(); return true;
    case 42: v.bulge = in.real(); return true;
    case 91:
      // Vertices passed without an identifier get 0 in the same step.
      mIds.resize(mVerts.size());
      mIds.back() = static_cast<int>(in.integer());
      return true;
    default: return AcDbCurve::dxfInField(in);
  }
}

Acad::ErrorStatus AcDbPolyline::dxfInEnd(AcDbDxfIn& in) {
  mNormal = cleanNormal(mNormal);
  // A count that was not in the file is still -1 and is not checked.
  if (mDeclCount >= 0 && static_cast<size_t>(mDeclCount) != mVerts.size())
    in.fail("LWPOLYLINE declares " + std::to_string(mDeclCount) + " vertices but has " +
            std::to_string(mVerts.size()));
  const double fill = mHasConstWidth ? mConstWidth : 0.0;
  if (!mWidths.empty() || fill != 0.0) {
    // Vertices after the last one with a width still lack an entry.
    mWidths.resize(mVerts.size(), Widths{NAN, NAN});
    for (Widths& w : mWidths) {
      // A vertex with one width given has 0 for the other.
      const bool given = !std::isnan(w.start) || !std::isnan(w.end);
      // With a constant width of 2, a vertex without widths gets 2 and 2, while one that gave only
      // a start of 5 gets 5 and 0.
      if (std::isnan(w.start)) w.start = given ? 0.0 : fill;
      if (std::isnan(w.end)) w.end = given ? 0.0 : fill;
    }
    // Zero widths throughout are the default, so the list goes back to its empty form.
    if (!hasWidth()) mWidths.clear();
  }
  // Identifiers are filled up with 0 for the vertices after the last one that had any.
  if (!mIds.empty()) mIds.resize(mVerts.size());
  if (mVerts.capacity() > mVerts.size()) mVerts.shrink_to_fit();
  mDirty = true;
  return Acad::eOk;
}

void AcDbPolyline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbCurve::dxfOutFields(out);
  out.subclass("AcDbPolyline");
  out.integer(90, static_cast<int64_t>(mVerts.size()));
  out.integer(70, mOtherFlags | (mClosed ? 1 : 0) | (mPlinegen ? 128 : 0));
  double cw = mConstWidth;
  // When all widths are equal, one 43 stands for them and the 40 and 41 of each vertex are left
  // out; dxfInEnd spreads the value over the vertices again.
  bool constant = getConstantWidth(cw) == Acad::eOk;
  if (constant) out.real(43, cw);
  // Elevation, thickness, bulges and identifiers of 0 are left out, because the members start at 0
  // when read.
  if (mElevation != 0.0) out.real(38, mElevation);
  if (mThickness != 0.0) out.real(39, mThickness);
  for (size_t i = 0; i < mVerts.size(); ++i) {
    const Vertex& v = mVerts[i];
    out.point2d(10, v.pt.x, v.pt.y);
    if (idAt(i) != 0 && out.version() >= AcDb::kDHL_1024) out.integer(91, idAt(i));
    if (!constant) {
      out.real(40, widthsAt(i).start);
      out.real(41, widthsAt(i).end);
    }
    if (v.bulge != 0.0) out.real(42, v.bulge);
  }
  writeNormal(out, mNormal);
}
