// AcDbHatch: drawing-file groups, loops, transformation and extents.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host/db/database.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_area_geom.h"
#include "host/ge/bulge.h"
#include "host/ge/tolerance.h"

// Keeps a hatch as loops of 2D points or edge curves in its own plane and edits, measures, draws,
// reads and writes them. Normal and elevation place that plane in the world, and planeToWorld() is
// the one step that draws on both. Reading goes in two stages: dxfInField() buffers the tags, then
// dxfInEnd() clears the old content and parses the buffer in order through parseBuffered(),
// parseLoop() and parseEdge(); writeLoop() has to keep the tag order those expect. The pattern
// lines are derived data: setPattern() and evaluateHatch() rebuild them from name, angle, scale
// and doubling, so call evaluateHatch() after changing these. Curve geometry, island rules and
// pattern generation come from hatchkit.
ACRX_DEFINE_MEMBERS(AcDbHatch, AcDbEntity, "HATCH")

namespace {
// Angles are in degrees in the file and in radians in memory: reading multiplies by this and
// writing divides by it, so 90 becomes about 1.5708. The gradient angle (460) is the exception and
// passes through unconverted.
constexpr double kDeg = M_PI / 180.0;
constexpr const char* kBgApp = "HATCHBACKGROUNDCOLOR";

// Compares byte by byte after upper-casing. The cast to unsigned char is needed because toupper is
// undefined for negative values, which UTF-8 bytes above 127 would give where char is signed.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

// ---- properties -------------------------------------------------------------

const ACHAR* AcDbHatch::patternName() const {
  // The returned pointer looks into mNameW, which the next call refills, so a caller that keeps
  // the name must copy it.
  mNameW = fromUtf8(mPatternName);
  return mNameW.c_str();
}

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
  if (!name) return Acad::eInvalidInput;
  if (type < kUserDefined || type > kCustomDefined) return Acad::eInvalidInput;
  mPatternType = type;
  mPatternName = toUtf8(name);
  // Solid fill needs both the predefined type and the name SOLID in any letter case; a custom
  // pattern called SOLID is still drawn with lines. Type and name are stored before this point
  // because patternLinesFor() reads them from the hatch itself.
  mSolidFill = type == kPreDefined && iequals(mPatternName, "SOLID");
  if (mSolidFill) {
    mPatternLines.clear();
    return Acad::eOk;
  }
  // The host loads the definition now, with the angle and scale set so far; a
  // name it does not know leaves no lines (evaluateHatch then fails), but a
  // custom pattern it does not know keeps the lines it has.
  std::vector<PatternLine> lines;
  if (hatchkit::patternLinesFor(*this, lines) || type != kCustomDefined) mPatternLines = std::move(lines);
  return Acad::eOk;
}

// Takes radians. Like the setters for scale, space and doubling below, it only stores the value:
// mPatternLines keeps its old geometry until setPattern() or evaluateHatch() builds it again.
Acad::ErrorStatus AcDbHatch::setPatternAngle(double a) {
  mPatternAngle = a;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setPatternScale(double s) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(s > 0.0)) return Acad::eInvalidInput;
  mPatternScale = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setPatternSpace(double s) {
  if (!(s > 0.0)) return Acad::eInvalidInput;
  mPatternSpace = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setPatternDouble(bool d) {
  mPatternDouble = d;
  return Acad::eOk;
}

// Affects loops appended from entities after this call, which then record their source handles.
// Loops already present keep the sources they have.
Acad::ErrorStatus AcDbHatch::setAssociative(bool a) {
  mAssociative = a;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setHatchStyle(HatchStyle s) {
  if (s < kNormal || s > kIgnore) return Acad::eInvalidInput;
  mStyle = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setElevation(double e) {
  mElevation = e;
  return Acad::eOk;
}

// Stores a unit vector. The loops' 2D coordinates are left as they are, so changing the normal
// moves the hatch in the world rather than describing the same place anew.
Acad::ErrorStatus AcDbHatch::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

AcGeMatrix3d AcDbHatch::planeToWorld() const {
  AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(mNormal);
  // The right-hand factor acts first: a plane point is lifted along the plane's own z by the
  // elevation, then turned into the world. With the normal on world z and elevation 5, (1, 2)
  // lands on (1, 2, 5).
  return m * AcGeMatrix3d::translation(AcGeVector3d(0.0, 0.0, mElevation));
}

// The host keeps the background as extended data of its own application: one
// 1071 holding the colour's packed form (method in the high byte).
AcCmColor AcDbHatch::backgroundColor() const {
  AcCmColor c = AcCmColor::none();
  const DxfTagList& x = xdataTags();
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].code != 1001 || x[i].value != kBgApp) continue;
    // Stops at the next 1001, since that starts another application's data, whose 1071 values mean
    // something else.
    for (size_t j = i + 1; j < x.size() && x[j].code != 1001; ++j) {
      if (x[j].code != 1071) continue;
      // The value is stored as a signed 32-bit number, so a high method byte makes it negative.
      // For example -1023475712 casts back to 0xC2FF0000, from which the method 0xC2 and the
      // colour 0xFF0000 can be split.
      uint32_t raw = static_cast<uint32_t>(std::strtoll(x[j].value.c_str(), nullptr, 10));
      uint32_t method = raw >> 24;
      if (method == AcCmEntityColor::kByColor) c.setRGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
      else if (method == AcCmEntityColor::kByACI) c.setColorIndex(static_cast<uint16_t>(raw & 0xFFFF));
      else if (method == AcCmEntityColor::kByBlock) c.setColorIndex(0);
      else if (method == AcCmEntityColor::kByLayer) c.setColorIndex(256);
      // The first 1071 of the group decides; if its method is not one of the four above, the
      // colour stays none.
      return c;
    }
  }
  return c;
}

// Removes the old group before adding a new one, so setting the colour to none is the way to
// delete a background: it returns right after the removal.
Acad::ErrorStatus AcDbHatch::setBackgroundColor(const AcCmColor& c) {
  DxfTagList& x = editXdataTags();
  // Drop the old group (from its 1001 to the next application's).
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].code != 1001 || x[i].value != kBgApp) continue;
    size_t j = i + 1;
    while (j < x.size() && x[j].code != 1001) ++j;
    // The range runs from the 1001 up to but not including index j, so the following application's
    // group stays whole. The loop must end after this, as the indexes no longer match.
    x.erase(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(j));
    break;
  }
  uint32_t raw = 0;
  if (c.isByColor()) raw = (static_cast<uint32_t>(AcCmEntityColor::kByColor) << 24) | (c.rgb() & 0xFFFFFF);
  else if (c.isByACI()) raw = (static_cast<uint32_t>(AcCmEntityColor::kByACI) << 24) | c.colorIndex();
  else if (c.isByBlock()) raw = static_cast<uint32_t>(AcCmEntityColor::kByBlock) << 24;
  else if (c.isByLayer()) raw = static_cast<uint32_t>(AcCmEntityColor::kByLayer) << 24;
  else return Acad::eOk;  // none: no background
  x.push_back({1001, kBgApp});
  // The cast to int32_t keeps the number within the signed 32-bit range of a 1071 value;
  // backgroundColor() undoes it.
  x.push_back({1071, std::to_string(static_cast<int32_t>(raw))});
  // The application must be registered for the extended data to be written.
  if (AcDbDatabase* db = database() ? database() : nullptr) hatchkit::ensureRegApp(db, kBgApp);
  return Acad::eOk;
}

// ---- loops ------------------------------------------------------------------

int32_t AcDbHatch::loopTypeAt(int i) const {
  return i >= 0 && i < numLoops() ? mLoops[static_cast<size_t>(i)].type : 0;
}

// The cache owns the curves whose raw pointers getLoopAt() hands out, so clearing it ends the life
// of those pointers. Appending or removing a loop and transforming the hatch all do this.
void AcDbHatch::clearEdgeCache() const { mEdgeCache.clear(); }

// The pointers returned are borrowed: the hatch owns the curves and the caller must not delete
// them. Each call makes new copies and adds them to the cache, so pointers from earlier calls stay
// good until the loops change. Changing a returned curve does not change the hatch.
Acad::ErrorStatus AcDbHatch::getLoopAt(int i, int32_t& loopType, AcGeVoidPointerArray& edgePtrs,
                                       AcGeIntArray& edgeTypes) const {
  edgePtrs.removeAll();
  edgeTypes.removeAll();
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  const Loop& l = mLoops[static_cast<size_t>(i)];
  loopType = l.type;
  if (l.isPolyline()) {
    // A polyline loop asked for edges answers lines and arcs.
    int n = l.vertices.length();
    // A closed loop has as many segments as vertices, the last one running back to vertex 0
    // through the modulo below: four vertices give segments 0-1, 1-2, 2-3 and 3-0. Left open, the
    // same vertices give three.
    int segs = l.closed ? n : n - 1;
    for (int k = 0; k < segs; ++k) {
      AcGePoint2d s = l.vertices[k], e = l.vertices[(k + 1) % n];
      double b = k < l.bulges.length() ? l.bulges[k] : 0.0;
      if (AcGe::isStraightBulge(b)) {
        auto p = std::make_shared<AcGeLineSeg2d>(s, e);
        edgePtrs.append(p.get());
        edgeTypes.append(kLine);
        mEdgeCache.push_back(p);
      } else {
        auto p = std::make_shared<AcGeCircArc2d>(AcGe::arcFromBulge(s, e, b));
        edgePtrs.append(p.get());
        edgeTypes.append(kCirArc);
        mEdgeCache.push_back(p);
      }
    }
    return Acad::eOk;
  }
  for (const Edge& e : l.edges) {
    // A shared_ptr<void> made from make_shared still remembers the concrete type, so one cache can
    // hold four kinds of curve and destroy each correctly.
    std::shared_ptr<void> p;
    switch (e.type) {
      case kLine: p = std::make_shared<AcGeLineSeg2d>(e.line); break;
      case kCirArc: p = std::make_shared<AcGeCircArc2d>(e.arc); break;
      case kEllArc: p = std::make_shared<AcGeEllipArc3d>(hatchkit::ellipseOf(e)); break;
      default: p = std::make_shared<AcGeNurbCurve3d>(hatchkit::splineOf(e)); break;
    }
    edgePtrs.append(p.get());
    edgeTypes.append(e.type);
    mEdgeCache.push_back(p);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getLoopAt(int i, int32_t& loopType, AcGePoint2dArray& vertices,
                                       AcGeDoubleArray& bulges) const {
  vertices.removeAll();
  bulges.removeAll();
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  const Loop& l = mLoops[static_cast<size_t>(i)];
  loopType = l.type;
  // Edge loops cannot be given as vertices and bulges. The loop type is already set by then, so
  // the caller can see which kind it is and ask for edges instead.
  if (!l.isPolyline()) return Acad::eInvalidInput;
  vertices = l.vertices;
  bulges = l.bulges;
  return Acad::eOk;
}

// Each pointer is cast on the word of the type at the same index: lines and circular arcs must be
// 2D curves, ellipses and splines the 3D classes. The curves are copied, so the caller keeps its
// own. One bad entry refuses the whole loop and leaves the hatch unchanged.
Acad::ErrorStatus AcDbHatch::appendLoop(int32_t loopType, const AcGeVoidPointerArray& edgePtrs,
                                        const AcGeIntArray& edgeTypes) {
  if (edgePtrs.isEmpty() || edgePtrs.length() != edgeTypes.length()) return Acad::eInvalidInput;
  Loop l;
  // The polyline flag is cleared because this loop carries edges; a caller's stray flag would have
  // it treated as an empty vertex list.
  l.type = loopType & ~kPolyline;
  for (int k = 0; k < edgePtrs.length(); ++k) {
    if (!edgePtrs[k]) return Acad::eInvalidInput;
    Edge e;
    e.type = edgeTypes[k];
    switch (e.type) {
      case kLine: e.line = *static_cast<const AcGeLineSeg2d*>(edgePtrs[k]); break;
      case kCirArc:
        e.arc = *static_cast<const AcGeCircArc2d*>(edgePtrs[k]);
        if (!e.arc.isValid() && e.arc.radius() <= 0.0) return Acad::eInvalidInput;
        break;
      case kEllArc:
        if (!hatchkit::edgeFromEllipse(*static_cast<const AcGeEllipArc3d*>(edgePtrs[k]), e)) return Acad::eInvalidInput;
        break;
      case kSpline:
        if (!hatchkit::edgeFromSpline(*static_cast<const AcGeNurbCurve3d*>(edgePtrs[k]), e)) return Acad::eInvalidInput;
        break;
      default: return Acad::eInvalidInput;
    }
    l.edges.push_back(std::move(e));
  }
  return appendLoop(l);
}

Acad::ErrorStatus AcDbHatch::appendLoop(int32_t loopType, const AcGePoint2dArray& vertices,
                                        const AcGeDoubleArray& bulges) {
  if (vertices.length() < 2) return Acad::eInvalidInput;
  // Bulges are either left out altogether or given one per vertex, counted before a repeated
  // closing vertex is dropped.
  if (!bulges.isEmpty() && bulges.length() != vertices.length()) return Acad::eInvalidInput;
  Loop l;
  l.type = loopType | kPolyline;
  l.vertices = vertices;
  // A closing vertex equal to the first is implied by the closed flag.
  if (l.vertices.length() > 2 && l.vertices.first().isEqualTo(l.vertices.last())) {
    l.vertices.removeLast();
  }
  // Runs over the shortened vertex list, so every vertex has exactly one bulge. A square passed as
  // five points with the last equal to the first ends as four vertices and four bulges, and the
  // fifth bulge is ignored.
  for (int k = 0; k < l.vertices.length(); ++k) l.bulges.append(k < bulges.length() ? bulges[k] : 0.0);
  l.closed = true;
  return appendLoop(l);
}

// The other overloads end here, so this is the one place where appended loops enter mLoops and
// where an empty loop is turned away.
Acad::ErrorStatus AcDbHatch::appendLoop(const Loop& loop) {
  if (loop.isPolyline() ? loop.vertices.length() < 2 : loop.edges.empty()) return Acad::eInvalidInput;
  clearEdgeCache();
  mLoops.push_back(loop);
  return Acad::eOk;
}

// Loops after the removed one move down by one index, so remove several from the highest index to
// the lowest.
Acad::ErrorStatus AcDbHatch::removeLoopAt(int i) {
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  clearEdgeCache();
  mLoops.erase(mLoops.begin() + i);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIdsAt(int i, AcDbObjectIdArray& ids) const {
  ids.removeAll();
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  AcDbDatabase* db = database();
  // Sources are kept as handles and resolved at each call. Handles that no longer resolve are left
  // out, so the result can be shorter than the stored list; without a database it is empty, still
  // with eOk.
  for (uint64_t h : mLoops[static_cast<size_t>(i)].sources) {
    AcDbObjectId id = db ? db->idFromHandle(h) : AcDbObjectId::kNull;
    if (!id.isNull()) ids.append(id);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::appendLoop(int32_t loopType, const AcDbObjectIdArray& ids) {
  if (ids.isEmpty()) return Acad::eInvalidInput;
  // Region loops are gathered here first, so a failure in loopsFromRegion() leaves the hatch as it
  // was.
  std::vector<Loop> loops;
  bool isRegion = false;
  // A region is recognised only when it is the single id given; several ids go to
  // loopFromEntities() together, as parts of one loop.
  if (ids.length() == 1) {
    // A region gives every loop of its boundary, exact.
    AcDbObjectPointer<AcDbEntity> ent(ids[0], AcDb::kForRead);
    if (!ent) return ent.openStatus();
    if (const AcDbRegion* region = AcDbRegion::cast(ent.object())) {
      isRegion = true;
      Acad::ErrorStatus es = hatchkit::loopsFromRegion(*this, *region, loops);
      if (es != Acad::eOk) return es;
    }
  }
  if (isRegion) {
    for (Loop& l : loops) {
      l.type |= loopType;
      // One region can yield several loops, and each of them records the same region as its
      // source.
      if (mAssociative) l.sources.push_back(ids[0].handle().value());
      appendLoop(l);
    }
    return Acad::eOk;
  }
  Loop l;
  Acad::ErrorStatus es = hatchkit::loopFromEntities(*this, ids, l);
  if (es != Acad::eOk) return es;
  l.type |= loopType;
  if (mAssociative)
    for (const AcDbObjectId& id : ids) l.sources.push_back(id.handle().value());
  return appendLoop(l);
}

// ---- evaluation and geometry --------------------------------------------------

Acad::ErrorStatus AcDbHatch::evaluateHatch(bool) {
  if (mLoops.empty()) return Acad::eInvalidInput;
  for (const Loop& l : mLoops)
    if (l.isPolyline() ? l.vertices.length() < 2 : l.edges.empty()) return Acad::eInvalidInput;
  // Solid fills and gradients of type 1 draw no pattern lines, so valid loops are all they need.
  if (mSolidFill || mGradientType == 1) return Acad::eOk;
  std::vector<PatternLine> lines;
  if (hatchkit::patternLinesFor(*this, lines)) mPatternLines = std::move(lines);
  // A custom pattern the session does not know keeps the lines it came with.
  else if (mPatternType != kCustomDefined) return Acad::eInvalidInput;
  // Still needed after the branch above: an unknown custom pattern passes it with whatever lines
  // it had, which may be none.
  if (mPatternLines.empty()) return Acad::eInvalidInput;
  // A pattern that would need more lines over the hatch's extents than the
  // environment's MaxHatch allows is refused.
  const long limit = hatchkit::maxHatchLines();
  // The count stops just past the limit, so it is good for this comparison but is not the true
  // total. With a limit of 10,000, a pattern needing millions of lines is refused soon after the
  // 10,000th.
  return hatchkit::countPatternLines(*this, limit) <= limit ? Acad::eOk : Acad::eInvalidInput;
}

// The caller owns the region returned. Null means there are no loops, a loop in use is open, the
// boundary crosses or touches itself, or the region could not be made.
AcDbRegion* AcDbHatch::getRegionArea() const {
  if (mLoops.empty()) return nullptr;
  // These polygons serve only to find how the loops nest; the region's edges come from the loops
  // themselves. Every loop adds a polygon, even a degenerate one, so that index i means the same
  // loop in coarse, on and mLoops.
  AcArray<AcGePoint2dArray> coarse;
  for (const Loop& l : mLoops) coarse.append(hatchkit::loopPolygon(l, 0.0));
  const std::vector<bool> on = hatchkit::styledLoops(*this, hatchkit::loopDepths(coarse));
  std::vector<AcGeRegionLoop> loops;
  for (size_t i = 0; i < mLoops.size(); ++i) {
    if (!on[i]) continue;
    AcGeRegionLoop rl;
    if (!hatchkit::regionLoopOf(mLoops[i], rl)) return nullptr;
    loops.push_back(std::move(rl));
  }
  // Tested once all loops are gathered, because two loops that are fine alone may still cross each
  // other.
  if (hatchkit::boundaryCrosses(loops)) return nullptr;
  AcDbRegion* region = nullptr;
  if (AcDbRegion::createFromLoops(planeToWorld(), std::move(loops), region) != Acad::eOk) {
    delete region;
    return nullptr;
  }
  return region;
}

Acad::ErrorStatus AcDbHatch::getArea(double& area) const {
  area = 0.0;
  if (mLoops.empty()) return Acad::eInvalidInput;
  area = hatchkit::filledArea(*this);
  return Acad::eOk;
}

// Takes in every loop, including those the hatch style leaves unfilled. A hatch without loops
// never makes the box valid and gives eInvalidExtents.
Acad::ErrorStatus AcDbHatch::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcGeMatrix3d toWorld = planeToWorld();
  for (const Loop& l : mLoops) hatchkit::addLoopExtents(l, toWorld, ext);
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbHatch::getStretchPoints(AcGePoint3dArray& points) const {
  points.removeAll();
  AcGeMatrix3d toWorld = planeToWorld();
  for (const Loop& l : mLoops) {
    if (l.isPolyline()) {
      for (const AcGePoint2d& p : l.vertices) points.append(AcGePoint3d(p).transformBy(toWorld));
    } else {
      // Only starts are added because in a loop running end to end each edge's end is the next
      // one's start: a triangle of three lines gives three points, not six.
      for (const Edge& e : l.edges) points.append(AcGePoint3d(hatchkit::edgeStart(e)).transformBy(toWorld));
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::transformBy(const AcGeMatrix3d& m) {
  // The members are passed by reference and changed in place, along with the hatch they belong to.
  // The edge cache is cleared whatever the status.
  Acad::ErrorStatus es = hatchkit::transformHatch(*this, m, mNormal, mElevation, mLoops, mSeeds, mPatternLines,
                                                  mPatternAngle, mPatternScale);
  clearEdgeCache();
  return es;
}

AcArray<AcGePoint2dArray> AcDbHatch::loopPolygons(double deviation) const {
  AcArray<AcGePoint2dArray> out;
  for (const Loop& l : mLoops) {
    AcGePoint2dArray poly = hatchkit::loopPolygon(l, deviation);
    // Polygons with fewer than three points enclose nothing and are dropped, so positions in the
    // result need not match loop indexes.
    if (poly.length() >= 3) out.append(poly);
  }
  return out;
}

void AcDbHatch::worldDraw(AcGiWorldDraw* wd) const {
  if (!wd || mLoops.empty()) return;
  AcArray<AcGePoint2dArray> polys = hatchkit::styledPolygons(*this, wd->deviation());
  if (polys.isEmpty()) return;
  AcGeMatrix3d toWorld = planeToWorld();
  if (mSolidFill || mGradientType == 1) {
    // A gradient is drawn as a flat fill in its first colour. A negative rgb means no true colour
    // was given, and the colour index is used instead, held to 0 to 256.
    if (mGradientType == 1 && !mGradColors.empty()) {
      const GradientColor& g = mGradColors.front();
      AcCmColor c;
      if (g.rgb >= 0) c.setRGB((g.rgb >> 16) & 0xFF, (g.rgb >> 8) & 0xFF, g.rgb & 0xFF);
      else c.setColorIndex(static_cast<uint16_t>(std::clamp(g.aci, 0, 256)));
      wd->setColor(c);
    }
    // All polygons go to a single fill() call, since holes arise from the even-odd rule among
    // them; filling them one by one would paint over the islands.
    AcArray<AcGePoint3dArray> loops;
    for (const AcGePoint2dArray& p : polys) {
      AcGePoint3dArray w;
      for (const AcGePoint2d& q : p) w.append(AcGePoint3d(q).transformBy(toWorld));
      loops.append(w);
    }
    wd->fill(loops);
    return;
  }
  hatchkit::drawPattern(*this, polys, toWorld, wd);
}

// ---- drawing file -------------------------------------------------------------

bool AcDbHatch::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbHatch") return AcDbEntity::dxfInField(in);
  // Tags are held back because their meaning depends on position: a 10 may be the elevation point,
  // a loop vertex, an arc centre, a control point or a seed.
  mBuf.push_back({in.code(), in.string(), in.line()});
  return true;
}

Acad::ErrorStatus AcDbHatch::dxfInEnd(AcDbDxfIn& in) {
  std::vector<EntsTag> buf;
  // The swap leaves mBuf empty for a later read and lets the tags go when this function returns.
  buf.swap(mBuf);
  mLoops.clear();
  mPatternLines.clear();
  mSeeds.removeAll();
  mGradColors.clear();
  bool ok;
  {
    EntsTagCursor c(in, buf);
    ok = parseBuffered(c);
  }
  if (!ok) return Acad::eInvalidDxfFile;
  // Comes after a successful parse, as it needs the final name and definition lines.
  hatchkit::rememberPattern(*this);
  return Acad::eOk;
}

// Handles single-valued tags here and lets each counted group consume its own items. That is why a
// 10 or 20 reaching this switch can be taken for the elevation point: those of loops and seeds
// were taken further in.
bool AcDbHatch::parseBuffered(EntsTagCursor& c) {
  bool sawSolidFlag = false;
  while (!c.atEnd()) {
    AcDbDxfIn& in = c.next();
    switch (in.code()) {
      case 10: case 20: break;  // elevation point: x and y are always 0
      case 30: mElevation = in.real(); break;
      case 210: mNormal.x = in.real(); break;
      case 220: mNormal.y = in.real(); break;
      case 230: mNormal.z = in.real(); break;
      case 2: mPatternName = in.string(); break;
      case 70: mSolidFill = in.integer() != 0; sawSolidFlag = true; break;
      case 71: mAssociative = in.integer() != 0; break;
      case 91: {
        int n = 0;
        // Each loop takes at least its 92 type and one count.
        if (!c.checkedCount("hatch boundary loop (91)", 2, n)) return false;
        // Reserving comes after checkedCount(), so a wildly wrong count in a damaged file fails
        // there instead of asking for that much memory.
        mLoops.reserve(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
          Loop l;
          if (!parseLoop(c, l)) return false;
          mLoops.push_back(std::move(l));
        }
        break;
      }
      // Out-of-range values are pulled to the nearest valid one, so a style of 7 becomes 2; the
      // same goes for the pattern type.
      case 75: mStyle = static_cast<HatchStyle>(std::clamp(in.integer(), 0, 2)); break;
      case 76: mPatternType = static_cast<HatchPatternType>(std::clamp(in.integer(), 0, 2)); break;
      case 52: mPatternAngle = in.real() * kDeg; break;
      // One group carries the scale or, for user-defined patterns, the line spacing. Both members
      // are set, so it does not matter whether the type (76) has been read yet; dxfOutFields()
      // picks one by type.
      case 41: mPatternScale = in.real(); mPatternSpace = mPatternScale; break;
      case 77: mPatternDouble = in.integer() != 0; break;
      case 78: {
        int n = 0;
        // angle, base x/y, offset x/y and the dash count: six tags a line.
        if (!c.checkedCount("hatch pattern definition line (78)", 6, n)) return false;
        for (int k = 0; k < n; ++k) {
          PatternLine p;
          // A missing tag gives the default passed in and leaves the following tag for the next
          // read.
          p.angle = c.takeReal(53, 0.0) * kDeg;
          p.base.x = c.takeReal(43, 0.0);
          p.base.y = c.takeReal(44, 0.0);
          p.offset.x = c.takeReal(45, 0.0);
          p.offset.y = c.takeReal(46, 0.0);
          if (c.take(79)) {
            int d = 0;
            if (!c.checkedCount("hatch pattern dash (79)", 1, d)) return false;
            // Ends early at the first tag that is not a 49, so a short dash list does not swallow
            // the next line's angle.
            for (int j = 0; j < d && c.peekCode() == 49; ++j) p.dashes.append(c.next().real());
          }
          mPatternLines.push_back(std::move(p));
        }
        break;
      }
      case 47: mPixelSize = in.real(); mHasPixelSize = true; break;
      case 98: {
        int n = 0;
        if (!c.checkedCount("hatch seed point (98)", 2, n)) return false;
        for (int k = 0; k < n; ++k) {
          AcGePoint2d p;
          p.x = c.takeReal(10, 0.0);
          p.y = c.takeReal(20, 0.0);
          mSeeds.append(p);
        }
        break;
      }
      case 450: mHasGradient = true; mGradientType = in.integer(); break;
      case 451: mGradReserved = in.integer(); break;
      case 452: mGradOneColor = in.integer(); break;
      case 460: mGradAngle = in.real(); break;
      case 461: mGradShift = in.real(); break;
      case 462: mGradTint = in.real(); break;
      case 453: {
        int n = 0;
        if (!c.checkedCount("hatch gradient colour (453)", 2, n)) return false;
        for (int k = 0; k < n; ++k) {
          GradientColor g;
          g.value = c.takeReal(463, 0.0);
          g.aci = c.takeInt(63, 7);
          // The mask keeps the value at zero or above, which worldDraw() and dxfOutFields() take
          // as a true colour being present.
          if (c.take(421)) g.rgb = c.in().integer() & 0xFFFFFF;
          mGradColors.push_back(g);
        }
        break;
      }
      case 470: mGradName = in.string(); break;
      // Unrecognised tags are kept under this subclass rather than dropped.
      default: keepTag("AcDbHatch", in.code(), in.str()); break;
    }
  }
  // The name decides only when the file has no 70 flag; otherwise the flag wins, whatever the
  // pattern is called.
  if (!sawSolidFlag) mSolidFill = iequals(mPatternName, "SOLID");
  // Must come before normalize(), since a zero vector has no direction to scale.
  if (mNormal.isZeroLength()) mNormal = AcGeVector3d::kZAxis;
  mNormal.normalize();
  return true;
}

bool AcDbHatch::parseLoop(EntsTagCursor& c, Loop& l) {
  if (!c.take(92)) {
    // Steps onto the offending tag first, so the error refers to that tag and not to the last one
    // accepted.
    if (!c.atEnd()) c.next();
    c.in().fail("hatch boundary loop does not start with its type (92)");
    return false;
  }
  l.type = c.in().integer();
  if (l.isPolyline()) {
    bool hasBulge = c.takeInt(72, 0) != 0;
    l.closed = c.takeInt(73, 1) != 0;
    int n = 0;
    if (c.take(93) && !c.checkedCount("hatch polyline loop vertex (93)", 2, n)) return false;
    for (int k = 0; k < n; ++k) {
      AcGePoint2d p;
      p.x = c.takeReal(10, 0.0);
      p.y = c.takeReal(20, 0.0);
      double b = 0.0;
      // A bulge present in the data is read even if the 72 flag denies it; left unread, it would
      // put the following vertices out of step. With the flag set but no 42, the vertex gets 0.
      if (hasBulge || c.peekCode() == 42) b = c.takeReal(42, 0.0);
      l.vertices.append(p);
      l.bulges.append(b);
    }
  } else {
    int n = 0;
    // The shortest edge (a line) has five tags.
    if (c.take(93) && !c.checkedCount("hatch boundary edge (93)", 5, n)) return false;
    l.edges.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      Edge e;
      if (!parseEdge(c, e)) return false;
      l.edges.push_back(std::move(e));
    }
  }
  if (c.take(97)) {
    int n = 0;
    if (!c.checkedCount("hatch source boundary object (97)", 1, n)) return false;
    // Stops at the first tag that is not a 330, so too high a count cannot take tags belonging to
    // the next loop.
    for (int k = 0; k < n && c.peekCode() == 330; ++k) l.sources.push_back(c.next().handle());
  }
  return true;
}

bool AcDbHatch::parseEdge(EntsTagCursor& c, Edge& e) {
  if (!c.take(72)) {
    if (!c.atEnd()) c.next();
    c.in().fail("hatch boundary edge does not start with its type (72)");
    return false;
  }
  e.type = c.in().integer();
  switch (e.type) {
    case kLine: {
      AcGePoint2d s, t;
      s.x = c.takeReal(10, 0.0);
      s.y = c.takeReal(20, 0.0);
      t.x = c.takeReal(11, 0.0);
      t.y = c.takeReal(21, 0.0);
      e.line.set(s, t);
      return true;
    }
    case kCirArc: {
      AcGePoint2d ctr;
      ctr.x = c.takeReal(10, 0.0);
      ctr.y = c.takeReal(20, 0.0);
      double r = c.takeReal(40, 0.0);
      // The file's own degrees are kept beside the arc so that writeLoop() can give them back
      // unchanged.
      e.fileStart = c.takeReal(50, 0.0);
      e.fileEnd = c.takeReal(51, 360.0);
      e.hasFileAngles = true;
      double a0 = e.fileStart * kDeg, a1 = e.fileEnd * kDeg;
      bool ccw = c.takeInt(73, 1) != 0;
      // The file stores the angles in the arc's running sense, as the host's 2D arc.
      e.arc.set(ctr, r, a0, a1, AcGeVector2d::kXAxis, !ccw);
      // For 0 to 360 the difference is a full turn, so the arc is set again with its end equal to
      // its start. The 1e-12 allows for rounding in the conversion from degrees.
      if (std::fabs(a1 - a0) >= 2.0 * M_PI - 1e-12) e.arc.set(ctr, r, a0, a0, AcGeVector2d::kXAxis, !ccw);
      return true;
    }
    case kEllArc: {
      e.center.x = c.takeReal(10, 0.0);
      e.center.y = c.takeReal(20, 0.0);
      e.majorAxis.x = c.takeReal(11, 1.0);
      e.majorAxis.y = c.takeReal(21, 0.0);
      e.ratio = c.takeReal(40, 1.0);
      // Ellipse angles are stored as the file has them apart from the unit, and writeLoop() puts
      // them back the same way.
      e.startAng = c.takeReal(50, 0.0) * kDeg;
      e.endAng = c.takeReal(51, 360.0) * kDeg;
      e.ccw = c.takeInt(73, 1) != 0;
      return true;
    }
    case kSpline: {
      e.degree = c.takeInt(94, 3);
      e.rational = c.takeInt(73, 0) != 0;
      e.periodic = c.takeInt(74, 0) != 0;
      int nk = 0, nc = 0;
      if (c.take(95) && !c.checkedCount("hatch spline edge knot (95)", 1, nk)) return false;
      if (c.take(96) && !c.checkedCount("hatch spline edge control point (96)", 2, nc)) return false;
      // Each count was checked alone, but both lists must fit together, at one tag per knot and
      // two per control point. With 20 tags left, 14 knots and 10 points each pass alone but need
      // 34. The 64-bit sum avoids overflow.
      if (nk + 2 * static_cast<int64_t>(nc) > static_cast<int64_t>(c.remaining())) {
        if (!c.atEnd()) c.next();
        c.in().fail("hatch spline edge knot and control point counts are larger than the data that follows");
        return false;
      }
      for (int k = 0; k < nk && c.peekCode() == 40; ++k) e.knots.append(c.next().real());
      for (int k = 0; k < nc; ++k) {
        AcGePoint2d p;
        p.x = c.takeReal(10, 0.0);
        p.y = c.takeReal(20, 0.0);
        e.ctrlPts.append(p);
        // Weights may follow each point or come in one run after the last; the while loop below
        // gathers the rest of such a run.
        if (c.peekCode() == 42) e.weights.append(c.next().real());
      }
      while (c.peekCode() == 42 && e.weights.length() < nc) e.weights.append(c.next().real());
      // A spline needs control points + degree + 1 knots and, if it has points, more of them than
      // its degree: a cubic with 4 points has 8 knots.
      if (e.degree < 1 || nk != nc + e.degree + 1 || (nc > 0 && nc <= e.degree)) {
        c.in().fail("hatch spline edge of degree " + std::to_string(e.degree) + " has " + std::to_string(nk) +
                    " knots for " + std::to_string(nc) + " control points");
        return false;
      }
      // Weights are all or none: a partial set cannot be matched to its points and is dropped.
      if (!e.weights.isEmpty() && e.weights.length() != nc) e.weights.removeAll();
      // Fit data (97 count, 11/21, 12/22, 13/23) was added in later versions;
      // a 97 here may instead be the loop's source count: tell them apart by what follows.
      if (c.peekCode() == 97) {
        int after = c.peekCode(1);
        // Points or a tangent after the 97 mark fit data. A second 97 means the first was an empty
        // fit count and the second counts the loop's sources. In "97 1, 330 handle" the 97 is the
        // source count and is left for parseLoop().
        bool fit = after == 11 || after == 12 || after == 97 ||
                   (c.in().version() >= AcDb::kDHL_1024 && after != 330);
        if (fit) {
          c.next();
          int nf = 0;
          if (!c.checkedCount("hatch spline edge fit point (97)", 2, nf)) return false;
          for (int k = 0; k < nf; ++k) {
            AcGePoint2d p;
            p.x = c.takeReal(11, 0.0);
            p.y = c.takeReal(21, 0.0);
            e.fitPts.append(p);
          }
          if (c.peekCode() == 12) {
            e.hasTangents = true;
            e.startTangent.x = c.takeReal(12, 0.0);
            e.startTangent.y = c.takeReal(22, 0.0);
          }
          if (c.peekCode() == 13) {
            e.hasTangents = true;
            e.endTangent.x = c.takeReal(13, 0.0);
            e.endTangent.y = c.takeReal(23, 0.0);
          }
        }
      }
      return true;
    }
    default:
      c.in().fail("hatch boundary edge type " + std::to_string(e.type) + " is not 1 to 4");
      return false;
  }
}

// Must mirror parseLoop() and parseEdge() tag for tag, because the reader goes by position.
void AcDbHatch::writeLoop(AcDbDxfOut& out, const Loop& l) const {
  out.integer(92, l.type);
  if (l.isPolyline()) {
    bool hasBulge = false;
    for (double b : l.bulges)
      if (b != 0.0) hasBulge = true;
    out.integer(72, hasBulge ? 1 : 0);
    out.integer(73, l.closed ? 1 : 0);
    out.integer(93, l.vertices.length());
    for (int k = 0; k < l.vertices.length(); ++k) {
      out.point2d(10, l.vertices[k].x, l.vertices[k].y);
      if (hasBulge) out.real(42, k < l.bulges.length() ? l.bulges[k] : 0.0);
    }
  } else {
    out.integer(93, static_cast<int64_t>(l.edges.size()));
    for (const Edge& e : l.edges) {
      out.integer(72, e.type);
      switch (e.type) {
        case kLine:
          out.point2d(10, e.line.startPoint().x, e.line.startPoint().y);
          out.point2d(11, e.line.endPoint().x, e.line.endPoint().y);
          break;
        case kCirArc: {
          out.point2d(10, e.arc.center().x, e.arc.center().y);
          out.real(40, e.arc.radius());
          // Angles in the running sense, measured from the x axis.
          double off = std::atan2(e.arc.refVec().y, e.arc.refVec().x);
          // Angles count along the arc's direction, so for a clockwise arc the reference vector's
          // angle changes sign: a reference pointing along +y gives -90, not 90.
          if (e.arc.isClockWise()) off = -off;
          double a0 = e.arc.startAng() + off;
          // The end is the start plus the included angle, so it does not drop below the start; a
          // full circle from 0 comes out as 0 to 360.
          double d0 = a0 / kDeg, d1 = (a0 + e.arc.includedAngle()) / kDeg;
          // The file's own angles while they still give this arc (-90 and 270 do).
          if (e.hasFileAngles) {
            // Finds the whole turns between the file's start and the computed one. With 270 in the
            // file and -90 computed, turns is 1 and -90 + 360 matches, so if the spans agree too,
            // the file's 270 is written. An arc changed since reading fails the test and gets the
            // computed angles.
            const double turns = std::round((e.fileStart - d0) / 360.0);
            if (std::fabs(e.fileStart - (d0 + 360.0 * turns)) <= AcGe::kReadBackRelTol * (1.0 + std::fabs(e.fileStart)) &&
                std::fabs((e.fileEnd - e.fileStart) - (d1 - d0)) <= AcGe::kReadBackRelTol * (1.0 + std::fabs(d1 - d0))) {
              d0 = e.fileStart;
              d1 = e.fileEnd;
            }
          }
          out.real(50, d0);
          out.real(51, d1);
          out.integer(73, e.arc.isClockWise() ? 0 : 1);
          break;
        }
        case kEllArc:
          out.point2d(10, e.center.x, e.center.y);
          out.point2d(11, e.majorAxis.x, e.majorAxis.y);
          out.real(40, e.ratio);
          out.real(50, e.startAng / kDeg);
          out.real(51, e.endAng / kDeg);
          out.integer(73, e.ccw ? 1 : 0);
          break;
        default: {
          out.integer(94, e.degree);
          out.integer(73, e.rational ? 1 : 0);
          out.integer(74, e.periodic ? 1 : 0);
          out.integer(95, e.knots.length());
          out.integer(96, e.ctrlPts.length());
          for (double k : e.knots) out.real(40, k);
          for (const AcGePoint2d& p : e.ctrlPts) out.point2d(10, p.x, p.y);
          // Written in one run after all points, a layout parseEdge() accepts.
          for (double w : e.weights) out.real(42, w);
          if (out.version() >= AcDb::kDHL_1024) {
            // In these versions the count is written even when zero, so the loop's own 97 after a
            // last spline edge can be told apart from it.
            out.integer(97, e.fitPts.length());
            for (const AcGePoint2d& p : e.fitPts) out.point2d(11, p.x, p.y);
            if (e.hasTangents) {
              out.point2d(12, e.startTangent.x, e.startTangent.y);
              out.point2d(13, e.endTangent.x, e.endTangent.y);
            }
          }
          break;
        }
      }
    }
  }
  // Written even when there are no sources, which closes each loop with a 97.
  out.integer(97, static_cast<int64_t>(l.sources.size()));
  for (uint64_t h : l.sources) out.handle(330, h);
}

void AcDbHatch::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbHatch");
  out.point(10, AcGePoint3d(0.0, 0.0, mElevation));
  out.vector(210, mNormal);
  out.text(2, mPatternName);
  out.integer(70, mSolidFill ? 1 : 0);
  out.integer(71, mAssociative ? 1 : 0);
  out.integer(91, static_cast<int64_t>(mLoops.size()));
  for (const Loop& l : mLoops) writeLoop(out, l);
  out.integer(75, mStyle);
  out.integer(76, mPatternType);
  // A solid fill has no angle, scale, doubling or definition lines in the file, so these are not
  // kept across a save.
  if (!mSolidFill) {
    out.real(52, mPatternAngle / kDeg);
    out.real(41, mPatternType == kUserDefined ? mPatternSpace : mPatternScale);
    out.integer(77, mPatternDouble ? 1 : 0);
    out.integer(78, static_cast<int64_t>(mPatternLines.size()));
    for (const PatternLine& p : mPatternLines) {
      out.real(53, p.angle / kDeg);
      out.real(43, p.base.x);
      out.real(44, p.base.y);
      out.real(45, p.offset.x);
      out.real(46, p.offset.y);
      out.integer(79, p.dashes.length());
      for (double d : p.dashes) out.real(49, d);
    }
  }
  // Written only if the file read had one, as is the gradient block below, which also needs a new
  // enough file version.
  if (mHasPixelSize) out.real(47, mPixelSize);
  out.integer(98, mSeeds.length());
  for (const AcGePoint2d& p : mSeeds) out.point2d(10, p.x, p.y);
  if (mHasGradient && out.version() >= AcDb::kDHL_1018) {
    out.integer(450, mGradientType);
    out.integer(451, mGradReserved);
    out.real(460, mGradAngle);
    out.real(461, mGradShift);
    out.integer(452, mGradOneColor);
    out.real(462, mGradTint);
    out.integer(453, static_cast<int64_t>(mGradColors.size()));
    for (const GradientColor& g : mGradColors) {
      out.real(463, g.value);
      out.integer(63, g.aci);
      // A colour without a true-colour value is written by its index alone, so reading it back
      // again leaves rgb unset.
      if (g.rgb >= 0) out.integer(421, g.rgb);
    }
    out.text(470, mGradName);
  }
}
