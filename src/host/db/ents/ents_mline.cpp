/*
 * Turns a multiline's vertices and style into parallel element lines, and draws, measures,
 * explodes, intersects, reads and writes them. The setters and vertex edits end in recompute(),
 * which stores at each vertex a direction, a miter and every element's distance along that miter.
 * elementPoints() turns those distances into points, and mlineStrokes() builds from them the
 * chains, miter lines and caps that drawing, extents and exploding share. Reading a file and
 * transforming bypass recompute(), so stored geometry stands until the next edit. look() resolves
 * the style afresh on each call, so colours and caps follow the style at once while the stored
 * distances wait for recompute().
 */
#include "host/db/ents/ents_mline.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_block_util.h"
#include "host/db/mlinestyle.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbMline, AcDbEntity, "MLINE")

struct AcDbMline::Look {
  // A copy of the style's elements, so a Look holds no pointer into the style object. recompute()
  // takes the largest and smallest offset and therefore needs at least one element here.
  std::vector<AcDbMlineStyle::Element> elements;
  int flags = 0;
  // Right angles give ends cut square to the segment; these values stay when no usable style is
  // found.
  double startAngle = M_PI / 2.0, endAngle = M_PI / 2.0;
  AcCmColor fill;
};

namespace {

bool samePoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return a.distanceTo(b) < AcGeContext::gTol.equalPoint();
}

// v (in the plane) turned by angle about the normal, counter-clockwise.
AcGeVector3d turned(const AcGeVector3d& v, const AcGeVector3d& normal, double angle) {
  // Rodrigues' rotation without its third term, which vanishes only because v is perpendicular to
  // the normal. The normal must have unit length, or the sine part is scaled with it.
  return v * std::cos(angle) + normal.crossProduct(v) * std::sin(angle);
}

// One stroke of a multiline: a chain of an element's points, or an arc of a
// cap, in the colour and linetype of element `element`.
struct Stroke {
  int element = 0;
  AcGePoint3dArray chain;  // empty for an arc
  bool closed = false;
  AcGePoint3d center;
  double radius = 0.0, startAngle = 0.0, endAngle = 0.0;  // in the plane of the normal
};

// The caller owns the new arc: drawing and extents hold it in a unique_ptr, while exploding passes
// it on in the list of pieces.
AcDbArc* arcOf(const Stroke& s, const AcGeVector3d& normal) {
  return new AcDbArc(s.center, normal, s.radius, s.startAngle, s.endAngle);
}

// Points strictly between a and b on the half circle over them that bulges
// along `away`, no farther than dev from the circle.
void appendHalfCircle(AcGePoint3dArray& out, const AcGePoint3d& a, const AcGePoint3d& b, const AcGeVector3d& away,
                      const AcGeVector3d& normal, double dev) {
  const AcGePoint3d c = a + (b - a) * 0.5;
  const double r = a.distanceTo(b) / 2.0;
  // Elements that meet at the vertex leave no circle to draw, and the division by r below needs a
  // radius above zero. The negated test also turns away a NaN radius.
  if (!(r > AcGeContext::gTol.equalPoint())) return;
  const AcGeVector3d u = (a - c) / r;
  // Turning from a toward the bulge.
  const double sense = normal.crossProduct(u).dotProduct(away) > 0.0 ? 1.0 : -1.0;
  // A chord spanning the angle t strays r * (1 - cos(t / 2)) from its circle, which solved for t
  // gives this step. For r = 1 and dev = 0.01 the step is about 0.283, so 12 chords and 11 points
  // are made. A deviation that is zero, negative or not below the radius gives 8 chords.
  const double step = dev > 0.0 && dev < r ? 2.0 * std::acos(1.0 - dev / r) : M_PI / 8.0;
  const int count = std::clamp(static_cast<int>(std::ceil(M_PI / step)), 4, 256);
  // Both ends are left out because the fill loop already holds them as points of the outermost
  // elements.
  for (int i = 1; i < count; ++i) {
    const double t = sense * M_PI * i / count;
    out.append(c + u * (r * std::cos(t)) + normal.crossProduct(u) * (r * std::sin(t)));
  }
}

}  // namespace

// The database in which style handles are resolved. A multiline not yet added to a database uses
// the one its style came from, checked for being live first since it may have been closed
// meanwhile; the current drawing is the last resort.
AcDbDatabase* AcDbMline::homeDatabase() const {
  if (database()) return database();
  if (vqents::isLiveDatabase(mHomeDb)) return mHomeDb;
  return acdbCurDwg();
}

AcDbMline::Look AcDbMline::look() const {
  Look lk;
  AcDbDatabase* db = homeDatabase();
  AcDbMlineStyle* st = nullptr;
  if (db && mStyle) {
    AcDbObjectId id = db->idFromHandle(mStyle);
    // The cast leaves st null when the handle leads to an object of another class, and the search
    // by name below then gets its turn.
    st = AcDbMlineStyle::cast(id.isNull() ? nullptr : db->objectAt(id.slot()));
  }
  if (!st && db && !mStyleName.empty()) {
    // A file may name the style without its handle.
    AcDbObjectId dict = dictionaryLookup(db->namedObjectsDictionaryId(), "ACAD_MLINESTYLE");
    AcDbObjectId id = dictionaryLookup(dict, mStyleName);
    st = AcDbMlineStyle::cast(id.isNull() ? nullptr : db->objectAt(id.slot()));
  }
  // A style without elements counts as missing, which keeps the element list from coming out empty
  // on its account.
  if (st && !st->elements().empty()) {
    lk.elements = st->elements();
    lk.flags = st->flags();
    lk.startAngle = st->startAngle();
    lk.endAngle = st->endAngle();
    lk.fill = st->fillColor();
  } else {
    // A default-constructed style supplies elements and fill colour only. The flags stay 0, so a
    // multiline whose style is missing shows no caps, miter lines or fill.
    AcDbMlineStyle standard;
    lk.elements = standard.elements();
    lk.fill = standard.fillColor();
  }
  return lk;
}

AcDbObjectId AcDbMline::style() const {
  AcDbDatabase* db = homeDatabase();
  // Goes by the handle alone: a multiline that knows its style just by name gives the null id
  // here, though look() still finds that style.
  return db && mStyle ? db->idFromHandle(mStyle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbMline::setStyle(const AcDbObjectId& id) {
  AcDbDatabase* db = id.database();
  if (!db) return Acad::eNullObjectId;
  auto* st = AcDbMlineStyle::cast(db->objectAt(id.slot()));
  if (!st) return Acad::eWrongObjectType;
  mStyle = id.handle().value();
  mStyleName = st->name();
  // Must precede recompute(), which calls look(): without a home database the handle would be
  // resolved in the current drawing, where it may mean another object or none.
  if (!database()) mHomeDb = db;
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setScale(double s) {
  // Zero and negative scales pass. A negative one swaps the sides of the elements, and zero puts
  // all of them on the vertex line.
  if (!std::isfinite(s)) return Acad::eInvalidInput;
  mScale = s;
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setJustification(Mline::MlineJustification j) {
  if (j < Mline::kTop || j > Mline::kBottom) return Acad::eInvalidInput;
  mJust = j;
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  // Kept at unit length because recompute() and turned() use the cross product with it as a
  // length-preserving quarter turn.
  mNormal = n.normal();
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::setClosedMline(bool closed) {
  mFlags = closed ? (mFlags | kClosedFlag) : (mFlags & ~kClosedFlag);
  // A closed multiline has no closing segment of zero length: a last vertex on
  // the first one goes.
  if (closed && mVertices.size() > 2 && samePoint(mVertices.front().position, mVertices.back().position))
    mVertices.pop_back();
  recompute();
  return Acad::eOk;
}

AcGePoint3d AcDbMline::vertexAt(int i) const {
  if (i < 0 || i >= numVertices()) return AcGePoint3d();
  return mVertices[static_cast<size_t>(i)].position;
}

Acad::ErrorStatus AcDbMline::appendSeg(const AcGePoint3d& p) {
  // A repeated point would make a segment without direction, so it is refused and the multiline
  // stays unchanged.
  if (!mVertices.empty() && samePoint(mVertices.back().position, p)) return Acad::eInvalidInput;
  Vertex v;
  v.position = p;
  mVertices.push_back(v);
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::removeLastSeg(AcGePoint3d& lastPt) {
  if (mVertices.empty()) return Acad::eInvalidInput;
  lastPt = mVertices.back().position;
  mVertices.pop_back();
  recompute();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::moveVertexAt(int i, const AcGePoint3d& p) {
  // Only the index is checked: a vertex may be moved onto its neighbour, and recompute() then
  // falls back on the other segment for its direction.
  if (i < 0 || i >= numVertices()) return Acad::eInvalidIndex;
  mVertices[static_cast<size_t>(i)].position = p;
  recompute();
  return Acad::eOk;
}

// Directions point to the next vertex (the last one keeps the direction of the
// segment before it unless the multiline is closed); miters bisect the turn,
// and at the ends of an open multiline lie at the style's cap angles to the
// segment; each element's first parameter is its offset measured along the
// miter, the second (where the element starts along the segment) zero.
void AcDbMline::recompute() {
  const Look lk = look();
  std::vector<double> offs;
  for (const auto& e : lk.elements) offs.push_back(e.offset);
  mNumElements = static_cast<int>(offs.size());
  // Dereferencing is valid only for a non-empty list, which look() has to supply.
  double hi = *std::max_element(offs.begin(), offs.end());
  double lo = *std::min_element(offs.begin(), offs.end());
  // The shift moves the chosen element onto the vertex line. With offsets 0.5 and -0.5 at scale 1
  // on a straight run, top gives distances 0 and -1, bottom gives 1 and 0, and the middle setting
  // keeps 0.5 and -0.5.
  double shift = mJust == Mline::kTop ? hi : (mJust == Mline::kBottom ? lo : 0.0);
  const size_t n = mVertices.size();
  const bool closed = closedMline();
  // With no vertices left only the flag changes. mStart keeps the last known start point, which
  // dxfOutFields() then writes.
  if (n == 0) {
    mFlags &= ~kHasVertices;
    return;
  }
  mFlags |= kHasVertices;
  mStart = mVertices.front().position;
  auto segDir = [&](size_t i) -> AcGeVector3d {  // from vertex i to i+1 (wrapping)
    AcGeVector3d d = mVertices[(i + 1) % n].position - mVertices[i].position;
    return d.normal();
  };
  for (size_t i = 0; i < n; ++i) {
    Vertex& v = mVertices[i];
    bool hasOut = closed || i + 1 < n;
    bool hasIn = closed || i > 0;
    AcGeVector3d out = hasOut && n > 1 ? segDir(i) : AcGeVector3d();
    // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0,
    // where a closed multiline takes the segment from its last vertex.
    AcGeVector3d in = hasIn && n > 1 ? segDir((i + n - 1) % n) : AcGeVector3d();
    v.direction = !out.isZeroLength() ? out : (!in.isZeroLength() ? in : AcGeVector3d::kXAxis);
    AcGeVector3d m;
    // Ends of an open multiline take the cap angle. A single vertex has no segment to measure an
    // angle from and ends up with the perpendicular of its fallback direction.
    if (!closed && n > 1 && (i == 0 || i + 1 == n)) {
      m = turned(v.direction, mNormal, i == 0 ? lk.startAngle : lk.endAngle);
    } else {
      // The sum of the two segments' unit perpendiculars halves the turn. Coming in along X and
      // going out along Y about a Z normal, (0,1) + (-1,0) gives a miter along (-1,1).
      if (!in.isZeroLength()) m += mNormal.crossProduct(in);
      if (!out.isZeroLength()) m += mNormal.crossProduct(out);
    }
    // Perpendiculars cancel when the path doubles back on itself, so the plain perpendicular of
    // the direction stands in.
    if (m.isZeroLength()) m = mNormal.crossProduct(v.direction);
    v.miter = m.normal();
    // The miter's sine to the segment stretches the offsets along it.
    double s = v.miter.dotProduct(mNormal.crossProduct(v.direction));
    // A miter lying along the segment would make the division below blow up, so the offset is then
    // used unstretched.
    if (std::fabs(s) < 1e-12) s = 1.0;
    v.params.assign(offs.size(), AcGeDoubleArray());
    v.fills.assign(offs.size(), AcGeDoubleArray());
    for (size_t k = 0; k < offs.size(); ++k) {
      // Dividing by the sine keeps each element at its true distance from the segments. At a
      // right-angle turn s is about 0.707, so an offset of 0.5 becomes 0.707 along the miter,
      // which is 0.5 away from both segments.
      v.params[k].append((offs[k] - shift) * mScale / s);
      v.params[k].append(0.0);
    }
  }
}

AcGePoint3dArray AcDbMline::elementPoints(int k) const {
  AcGePoint3dArray pts;
  for (const Vertex& v : mVertices) {
    // Elements for which the vertex has no parameter, as can happen with data read from a file,
    // fall on the vertex itself.
    double p = k < static_cast<int>(v.params.size()) && !v.params[static_cast<size_t>(k)].isEmpty()
                   ? v.params[static_cast<size_t>(k)][0]
                   : 0.0;
    pts.append(v.position + v.miter * p);
  }
  return pts;
}

namespace {

// The strokes of a multiline: element chains, miters, caps. `order` lists the
// elements from one side to the other.
struct Strokes {
  std::vector<Stroke> list;
  std::vector<int> order;
};

// Everything but the fill, as the host draws it.
Strokes mlineStrokes(const AcDbMline& m, int styleFlags) {
  Strokes out;
  const int n = m.numVertices(), ne = m.numElements();
  // One vertex makes no segment. Both lists stay empty, and callers test `order` before using its
  // ends.
  if (n < 2 || ne < 1) return out;
  const bool closed = m.closedMline();
  std::vector<AcGePoint3dArray> pts;
  for (int k = 0; k < ne; ++k) pts.push_back(m.elementPoints(k));
  // Sides by the first vertex's offsets along its miter.
  for (int k = 0; k < ne; ++k) out.order.push_back(k);
  auto param = [&](int k) {
    const auto& p = m.vertexData(0).params;
    return k < static_cast<int>(p.size()) && !p[static_cast<size_t>(k)].isEmpty() ? p[static_cast<size_t>(k)][0] : 0.0;
  };
  // Sorting the stored distances rather than the style's offsets gives the right sides under a
  // negative scale too. Ties keep the style's order.
  std::stable_sort(out.order.begin(), out.order.end(), [&](int a, int b) { return param(a) < param(b); });
  for (int k = 0; k < ne; ++k) {
    Stroke s;
    s.element = k;
    s.chain = pts[static_cast<size_t>(k)];
    s.closed = closed;
    out.list.push_back(std::move(s));
  }
  const int lo = out.order.front(), hi = out.order.back();
  // A line across the outermost elements at vertex i, each half in its element's look.
  auto across = [&](int i) {
    const AcGePoint3d a = pts[static_cast<size_t>(hi)][i], b = pts[static_cast<size_t>(lo)][i];
    const AcGePoint3d mid = a + (b - a) * 0.5;
    // The line is cut at its midpoint so that each outermost element colours its own half.
    for (auto [k, p] : {std::pair<int, AcGePoint3d>{hi, a}, {lo, b}}) {
      Stroke s;
      s.element = k;
      s.chain.append(p);
      s.chain.append(mid);
      out.list.push_back(std::move(s));
    }
  };
  if (styleFlags & AcDbMlineStyle::kShowMiters)
    for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) across(i);
  if (closed) return out;
  const AcGeVector3d normal = m.normal();
  // Half circle from element a to element b at vertex i, bulging along `away`;
  // two quarters when the elements differ in colour.
  auto halfCircle = [&](int i, int a, int b, const AcGeVector3d& away) {
    const bool split = !(m.elementColor(a) == m.elementColor(b));
    const AcGePoint3d pa = pts[static_cast<size_t>(a)][i], pb = pts[static_cast<size_t>(b)][i];
    const AcGePoint3d c = pa + (pb - pa) * 0.5;
    const double r = pa.distanceTo(pb) / 2.0;
    if (!(r > AcGeContext::gTol.equalPoint())) return;
    // Arc angles are measured in the plane's own axes, so the ends are turned into that plane
    // before atan2.
    const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(normal);
    auto angleOf = [&](const AcGePoint3d& p) {
      AcGeVector3d v = (p - c).transformedBy(toPlane);
      return std::atan2(v.y, v.x);
    };
    // Counter-clockwise about the normal from a's end passes through the
    // bulge when the quarter turn of (a - c) points away.
    const bool fromA = normal.crossProduct(pa - c).dotProduct(away) > 0.0;
    const double a0 = angleOf(fromA ? pa : pb);
    const int first = fromA ? a : b, second = fromA ? b : a;
    auto arc = [&](int element, double s0, double s1) {
      Stroke s;
      s.element = element;
      s.center = c;
      s.radius = r;
      s.startAngle = s0;
      s.endAngle = s1;
      out.list.push_back(std::move(s));
    };
    if (split) {
      arc(first, a0, a0 + M_PI / 2.0);
      arc(second, a0 + M_PI / 2.0, a0 + M_PI);
    } else {
      arc(first, a0, a0 + M_PI);
    }
  };
  auto caps = [&](int i, int square, int round, int inner, const AcGeVector3d& away) {
    if (styleFlags & square) across(i);
    if (styleFlags & round) halfCircle(i, hi, lo, away);
    if (styleFlags & inner)
      for (int j = 1; j < ne / 2; ++j)
        halfCircle(i, out.order[static_cast<size_t>(ne - 1 - j)], out.order[static_cast<size_t>(j)], away);
  };
  if (!m.supressStartCaps())
    caps(0, AcDbMlineStyle::kStartSquareCap, AcDbMlineStyle::kStartRoundCap, AcDbMlineStyle::kStartInnerArcs,
         -m.vertexData(0).direction);
  if (!m.supressEndCaps())
    caps(n - 1, AcDbMlineStyle::kEndSquareCap, AcDbMlineStyle::kEndRoundCap, AcDbMlineStyle::kEndInnerArcs,
         m.vertexData(n - 1).direction);
  return out;
}

}  // namespace

AcCmColor AcDbMline::elementColor(int k) const {
  const Look lk = look();
  // The element count stored with the multiline can differ from that of the style found now, so an
  // index beyond the style falls back on the multiline's own colour.
  if (k < 0 || k >= static_cast<int>(lk.elements.size())) return color();
  const AcCmColor& c = lk.elements[static_cast<size_t>(k)].color;
  // By layer or by block: as the multiline itself is coloured.
  return c.isByLayer() || c.isByBlock() ? color() : c;
}

std::string AcDbMline::elementLinetype(int k) const {
  const Look lk = look();
  if (k < 0 || k >= static_cast<int>(lk.elements.size())) return linetypeName();
  const std::string& lt = lk.elements[static_cast<size_t>(k)].linetype;
  if (lt.empty() || symbolNameEquals(lt, "BYLAYER") || symbolNameEquals(lt, "BYBLOCK")) return linetypeName();
  return lt;
}

Acad::ErrorStatus AcDbMline::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  // A single vertex yields no strokes, so its position is added here to give the multiline an
  // extent.
  if (mVertices.size() == 1) ext.addPoint(mVertices.front().position);
  for (const Stroke& s : mlineStrokes(*this, look().flags).list) {
    if (!s.chain.isEmpty()) {
      for (const AcGePoint3d& p : s.chain) ext.addPoint(p);
      continue;
    }
    std::unique_ptr<AcDbArc> arc(arcOf(s, mNormal));
    AcDbExtents ae;
    // Arcs add their own extents, since their bulge reaches beyond their end points.
    if (arc->getGeomExtents(ae) == Acad::eOk) ext.addExt(ae);
  }
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbMline::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  if (mVertices.empty()) return Acad::eOk;
  // A closed multiline lists its first vertex at both ends: vertices A, B, C come out as A, C, B,
  // A.
  if (closedMline()) points.append(mVertices.front().position);
  for (auto it = mVertices.rbegin(); it != mVertices.rend(); ++it) points.append(it->position);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::transformBy(const AcGeMatrix3d& m) {
  // The element distances are single lengths along the miters, which only a uniform scale can
  // carry over.
  if (!m.isUniScaledOrtho()) return Acad::eNotApplicable;
  AcGeMatrix3d lin = m;
  // Directions, miters and the normal are vectors, so the translation is removed before they are
  // transformed.
  lin.setTranslation(AcGeVector3d());
  double s = m.scale();
  for (Vertex& v : mVertices) {
    v.position.transformBy(m);
    v.direction = v.direction.transformedBy(lin).normal();
    v.miter = v.miter.transformedBy(lin).normal();
    // The miters are brought back to unit length above, so the scale has to go into the distances.
    // At scale 2 a distance of 0.5 becomes 1, and mScale doubles as well so that a later
    // recompute() agrees.
    for (auto& p : v.params)
      for (double& x : p) x *= s;
    for (auto& f : v.fills)
      for (double& x : f) x *= s;
  }
  mStart.transformBy(m);
  mNormal = mNormal.transformedBy(lin).normal();
  mScale *= s;
  return Acad::eOk;
}

void AcDbMline::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd || mVertices.size() < 2) return;
  const Look lk = look();
  const Strokes strokes = mlineStrokes(*this, lk.flags);
  if (strokes.order.empty()) return;
  // The fill is drawn before the strokes so that the element lines stay visible on top of it.
  if ((lk.flags & AcDbMlineStyle::kFill) && mNumElements > 1) {
    // Between the outermost elements, round caps included.
    const AcGePoint3dArray top = elementPoints(strokes.order.back()), bottom = elementPoints(strokes.order.front());
    AcArray<AcGePoint3dArray> loops;
    if (closedMline()) {
      // A closed multiline has no ends to join, so its two outer chains bound the filled band as
      // separate loops.
      loops.append(top);
      loops.append(bottom);
    } else {
      const int n = top.length();
      const double dev = wd->deviation();
      // One loop goes around the band: forward along the bottom element, over the end cap, back
      // along the top element and over the start cap to where it began.
      AcGePoint3dArray loop = bottom;
      if ((lk.flags & AcDbMlineStyle::kEndRoundCap) && !supressEndCaps())
        appendHalfCircle(loop, bottom[n - 1], top[n - 1], mVertices.back().direction, mNormal, dev);
      for (int i = n - 1; i >= 0; --i) loop.append(top[i]);
      if ((lk.flags & AcDbMlineStyle::kStartRoundCap) && !supressStartCaps())
        appendHalfCircle(loop, top[0], bottom[0], -mVertices.front().direction, mNormal, dev);
      loops.append(loop);
    }
    AcCmColor fill = lk.fill;
    wd->setColor(fill.isByLayer() || fill.isByBlock() ? color() : fill);
    wd->fill(loops);
  }
  for (const Stroke& s : strokes.list) {
    wd->setColor(elementColor(s.element));
    wd->setLinetype(elementLinetype(s.element));
    if (!s.chain.isEmpty()) {
      wd->polyline(s.chain, s.closed);
    } else {
      std::unique_ptr<AcDbArc> arc(arcOf(s, mNormal));
      arc->worldDraw(wd);
    }
  }
  // The per-element colour and linetype are replaced by the multiline's own, so nothing drawn
  // afterwards inherits those of the last stroke.
  wd->setColor(color());
  wd->setLinetype(linetypeName());
}

Acad::ErrorStatus AcDbMline::subExplode(AcDbVoidPtrArray& pieces) const {
  for (const Stroke& s : mlineStrokes(*this, look().flags).list) {
    auto finish = [&](AcDbEntity* e) {
      // Copies the multiline's general properties first; done after the next two calls, it would
      // overwrite the element's colour and linetype.
      e->setPropertiesFrom(this);
      e->setColor(elementColor(s.element));
      e->setLinetypeName(elementLinetype(s.element));
      pieces.append(e);
    };
    if (s.chain.isEmpty()) {
      finish(arcOf(s, mNormal));
      continue;
    }
    const int n = s.chain.length();
    // A closed chain of n points has n segments, the last one leading back to point 0 through the
    // modulo; an open one has n - 1.
    const int segs = s.closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
      // Elements can shrink to nothing between two miters, and such a segment makes no line.
      if (samePoint(s.chain[i], s.chain[(i + 1) % n])) continue;
      finish(new AcDbLine(s.chain[i], s.chain[(i + 1) % n]));
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                           intptr_t, intptr_t) const {
  if (!other) return Acad::eNullEntityPointer;
  AcDbVoidPtrArray pieces;
  // Intersections are found on the same lines and arcs that exploding gives, so caps and miter
  // lines count as well as the elements.
  Acad::ErrorStatus es = subExplode(pieces);
  if (es != Acad::eOk) return es;
  return vqents::intersectPieces(pieces, other, type, points);
}

bool AcDbMline::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbMline") return AcDbEntity::dxfInField(in);
  // Tags are only collected here; dxfInEnd() reads them once all have arrived, so that counts can
  // be checked against the data really present.
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbMline::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  // Swapping empties the member buffer whatever way the method returns, so a failed read leaves no
  // tags for the next one.
  buf.swap(mBuf);
  mVertices.clear();
  EntsTagCursor c(in, buf);
  int nv = 0, ne = 0;
  while (!c.atEnd()) {
    AcDbDxfIn& t = c.next();
    switch (t.code()) {
      case 2: mStyleName = t.string(); break;
      case 340: mStyle = t.handle(); break;
      case 40: mScale = t.real(); break;
      // Clamped because the value is cast to the enumeration, and recompute() tells only top and
      // bottom from the rest.
      case 70: mJust = static_cast<Mline::MlineJustification>(std::clamp(t.integer(), 0, 2)); break;
      case 71: mFlags = t.integer(); break;
      case 72:
        // Position, direction and miter: nine tags a vertex.
        if (!c.checkedCount("multiline vertex (72)", 9, nv)) return Acad::eInvalidDxfFile;
        break;
      case 73:
        if (!c.checkedCount("multiline element (73)", 0, ne)) return Acad::eInvalidDxfFile;
        // Each vertex needs nine coordinates plus at least a 74 and a 75 tag per element. Three
        // vertices with two elements thus need 3 * 13 = 39 tags. The 64-bit product cannot
        // overflow for two int counts, and the test stops a huge count before the loops below act
        // on it.
        if (static_cast<int64_t>(nv) * (9 + 2 * static_cast<int64_t>(ne)) > static_cast<int64_t>(c.remaining())) {
          t.fail("multiline vertex count " + std::to_string(nv) + " with " + std::to_string(ne) +
                 " elements is larger than the data that follows (" + std::to_string(c.remaining()) + " tags)");
          return Acad::eInvalidDxfFile;
        }
        mNumElements = ne;
        break;
      case 10: mStart.x = t.real(); break;
      case 20: mStart.y = t.real(); break;
      case 30: mStart.z = t.real(); break;
      case 210: mNormal.x = t.real(); break;
      case 220: mNormal.y = t.real(); break;
      case 230: mNormal.z = t.real(); break;
      case 11: {
        // The element loop below depends on `ne`, so the counts 72 and 73 have to come before the
        // first vertex.
        if (static_cast<int>(mVertices.size()) >= nv) {
          t.fail("multiline has more vertices than its count (72) says");
          return Acad::eInvalidDxfFile;
        }
        Vertex v;
        v.position.x = t.real();
        v.position.y = c.takeReal(21, 0.0);
        v.position.z = c.takeReal(31, 0.0);
        v.direction.x = c.takeReal(12, 0.0);
        v.direction.y = c.takeReal(22, 0.0);
        v.direction.z = c.takeReal(32, 0.0);
        v.miter.x = c.takeReal(13, 0.0);
        v.miter.y = c.takeReal(23, 0.0);
        v.miter.z = c.takeReal(33, 0.0);
        for (int k = 0; k < ne; ++k) {
          AcGeDoubleArray p, f;
          if (c.take(74)) {
            int np = 0;
            if (!c.checkedCount("multiline element parameter (74)", 1, np)) return Acad::eInvalidDxfFile;
            // Stops at the first tag with another code, so a list shorter than its count does not
            // swallow the tags after it.
            for (int j = 0; j < np && c.peekCode() == 41; ++j) p.append(c.next().real());
          }
          if (c.take(75)) {
            int nf = 0;
            if (!c.checkedCount("multiline fill parameter (75)", 1, nf)) return Acad::eInvalidDxfFile;
            for (int j = 0; j < nf && c.peekCode() == 42; ++j) f.append(c.next().real());
          }
          // Added even when empty, which keeps index k in both lists pointing at element k.
          v.params.push_back(std::move(p));
          v.fills.push_back(std::move(f));
        }
        mVertices.push_back(std::move(v));
        break;
      }
      // Tags with codes not handled here are passed to keepTag() with their subclass name instead
      // of being dropped.
      default: keepTag("AcDbMline", t.code(), t.str()); break;
    }
  }
  // Together with the check at code 11 this makes the number of vertices equal to the count, in
  // both directions.
  if (static_cast<int>(mVertices.size()) != nv) {
    in.fail("multiline vertex count (72) is " + std::to_string(nv) + " but " + std::to_string(mVertices.size()) +
            " vertices follow");
    return Acad::eInvalidDxfFile;
  }
  // Caps and miters are built from cross products with the normal, which a zero vector would
  // reduce to nothing.
  if (mNormal.isZeroLength()) mNormal = AcGeVector3d::kZAxis;
  return Acad::eOk;
}

void AcDbMline::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbMline");
  out.text(2, mStyleName);
  out.handle(340, mStyle);
  out.real(40, mScale);
  out.integer(70, mJust);
  out.integer(71, mFlags);
  out.integer(72, static_cast<int64_t>(mVertices.size()));
  out.integer(73, mNumElements);
  // The first vertex takes precedence over mStart, so the start point written agrees with the
  // vertex list.
  out.point(10, mVertices.empty() ? mStart : mVertices.front().position);
  out.vector(210, mNormal);
  for (const Vertex& v : mVertices) {
    out.point(11, v.position);
    out.vector(12, v.direction);
    out.vector(13, v.miter);
    for (int k = 0; k < mNumElements; ++k) {
      const AcGeDoubleArray* p = k < static_cast<int>(v.params.size()) ? &v.params[static_cast<size_t>(k)] : nullptr;
      const AcGeDoubleArray* f = k < static_cast<int>(v.fills.size()) ? &v.fills[static_cast<size_t>(k)] : nullptr;
      // Writes a zero count for an element without data, because the reader expects a 74 and a 75
      // group for each element announced under 73.
      out.integer(74, p ? p->length() : 0);
      if (p)
        for (double x : *p) out.real(41, x);
      out.integer(75, f ? f->length() : 0);
      if (f)
        for (double x : *f) out.real(42, x);
    }
  }
}
