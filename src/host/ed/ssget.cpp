/*
 * Turns a selection request into a selection set. acedSSGet folds the mode, then gathers ids by
 * polygon, by database space, from the last entity, from the previous selection or from the
 * prompt, with entityPasses applying the filter. The ids found go through finish, which makes the
 * set and remembers them as the previous selection. That list is shared state: selectObjects
 * writes it too, mode "P" and the Previous reply read it, and an editor reset empties it. Points
 * arrive in UCS coordinates and are compared in display coordinates.
 */
#include "host/ed/ssget.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "host/db/curves/dbspline.h"
#include "host/db/symtab.h"
#include "host/ed/adsnames.h"
#include "host/ed/crossing_polygon.h"
#include "host/ed/docstate.h"
#include "host/ed/editor.h"
#include "host/ed/graphics.h"
#include "host/ed/keywords.h"
#include "host/ed/pick.h"
#include "host/ed/timing.h"
#include "host/ed/ucs.h"

namespace vqed {
namespace {

// A function-local static is built on first call, so the list exists however early start-up code
// asks for it.
AcDbObjectIdArray& previousSelection() {
  static AcDbObjectIdArray ids;
  return ids;
}
// The comma expression registers the callback during static initialization and then yields true
// for the constant. After a reset, mode "P" finds nothing until a new selection is made.
[[maybe_unused]] const bool gRegistered = (onEditorReset([] { previousSelection().removeAll(); }), true);

// Matches one alternative against the whole text; wildcardMatch has already split at commas and
// removed a leading "~". Linear while characters agree, and only the last star is ever retried.
bool matchOne(std::wstring_view t, std::wstring_view p) {
  // Iterative glob with backtracking to the last star.
  size_t ti = 0, pi = 0, star = std::wstring_view::npos, mark = 0;
  while (ti < t.size()) {
    // The escaped character is compared literally, so "`*" matches a star and nothing else. On a
    // mismatch control falls through to the star retry below.
    if (pi < p.size() && p[pi] == L'`' && pi + 1 < p.size()) {
      if (foldCase(p[pi + 1]) == foldCase(t[ti])) {
        pi += 2;
        ++ti;
        continue;
      }
    } else if (pi < p.size() && p[pi] == L'*') {
      // The star first stands for no characters at all; mark remembers where its text begins so
      // that it can grow later.
      star = pi++;
      mark = ti;
      continue;
    } else if (pi < p.size() &&
               (p[pi] == L'?' || (p[pi] == L'#' && t[ti] >= L'0' && t[ti] <= L'9') ||
                (p[pi] == L'@' && isUpperLetter(foldCase(t[ti]))) || foldCase(p[pi]) == foldCase(t[ti]))) {
      ++pi;
      ++ti;
      continue;
    }
    if (star == std::wstring_view::npos) return false;
    // Lets the last star swallow one more character and retries the pattern behind it. With text
    // "ABCBD" and pattern "*BD", the try at index 1 fails on C against D, the star grows to "AB"
    // and then "ABC", and "BD" matches at index 3.
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

// A proxy answers with the type name it carries instead of the name of its own class, so a type
// filter sees the former.
std::wstring entityTypeName(const AcDbEntity* ent) {
  if (auto* proxy = AcDbProxyEntity::cast(ent)) return fromUtf8(proxy->dxfTypeName());
  return fromUtf8(ent->isA()->dxfName());
}

// Judged by the owning block record. An entity without a database or owner, or one inside an
// ordinary block, counts as not in paper space and so passes 67 with value 0.
bool inPaperSpace(const AcDbEntity* ent) {
  AcDbDatabase* db = ent->database();
  if (!db) return false;
  AcDbObjectId owner = ent->ownerId();
  auto* blk = owner.isNull() ? nullptr : AcDbBlockTableRecord::cast(db->objectAt(owner.slot()));
  return blk && blk->isPaperSpace();
}

// The entries are joined by "and": the first that fails rejects the entity, and two entries with
// the same code must both hold. A null filter accepts everything, while a text entry with a null
// string accepts nothing.
bool entityPasses(const AcDbEntity* ent, const resbuf* filter) {
  for (const resbuf* rb = filter; rb; rb = rb->rbnext) {
    switch (rb->restype) {
      case 0:
        if (!rb->resval.rstring || !wildcardMatch(entityTypeName(ent), rb->resval.rstring)) return false;
        break;
      case 8:
        if (!rb->resval.rstring || !wildcardMatch(fromUtf8(ent->layerName()), rb->resval.rstring)) return false;
        break;
      case 6:
        if (!rb->resval.rstring || !wildcardMatch(fromUtf8(ent->linetypeName()), rb->resval.rstring)) return false;
        break;
      case 62:
        if (ent->colorIndex() != rb->resval.rint) return false;
        break;
      case 67:
        if ((inPaperSpace(ent) ? 1 : 0) != rb->resval.rint) return false;
        break;
      default: break;
    }
  }
  return true;
}

// Current UCS point of a resbuf or an ads_point, in display coordinates.
AcGePoint2d toDisplay(const double p[3], bool is3d, const AcGeMatrix3d& ucsToDcs) {
  // The z is dropped only after the transform, because in a tilted view or UCS it shifts the point
  // on the screen.
  return AcGePoint3d(p[0], p[1], is3d ? p[2] : 0.0).transformedBy(ucsToDcs).convert2d();
}

int finish(const AcDbObjectIdArray& ids, ads_name ss) {
  ads_name_clear(ss);
  // An empty result returns before the previous selection is assigned, so a search that finds
  // nothing leaves the earlier one available to mode "P".
  if (ids.isEmpty()) return RTERROR;
  makeSelectionSet(ids, ss);
  previousSelection() = ids;
  return RTNORM;
}

// Graphic selection of the current space by a polygon in display coordinates.
// A box that holds the entity, much cheaper than its true extents; false
// when there is none. A spline's control points hold it while every weight is
// positive; its true box costs hundreds of evaluations.
bool looseExtents(const AcDbEntity* ent, AcDbExtents& ext) {
  // On false, ext may already hold some of the points, so the caller must use it only after true.
  const AcDbSpline* spline = AcDbSpline::cast(ent);
  if (!spline || !spline->geometry().isValid()) return false;
  const AcGeNurbCurve3d& c = spline->geometry();
  for (int i = 0; i < c.numControlPoints(); ++i)
    if (!(c.weightAt(i) > 0.0)) return false;
  for (const AcGePoint3d& p : c.controlPoints()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    ext.addPoint(p);
  }
  return true;
}

int selectByPolygon(Polygon2d poly, bool crossing, const resbuf* filter, ads_name ss) {
  AcDbDatabase* db = workingDb();
  if (!db || poly.size() < 3) return RTERROR;
  EdView view = currentView();
  AcGePoint2d vlo, vhi;
  viewWindow(view, vlo, vhi);
  // Only what is on the screen can be found.
  poly = clipToBox(poly, vlo, vhi);
  // A polygon wholly off the screen is an empty result, not bad input; finish answers it the same
  // way as a search without hits.
  if (poly.size() < 3) return finish({}, ss);
  AcGePoint2d lo = poly[0], hi = poly[0];
  for (const AcGePoint2d& p : poly) {
    lo = AcGePoint2d(std::min(lo.x, p.x), std::min(lo.y, p.y));
    hi = AcGePoint2d(std::max(hi.x, p.x), std::max(hi.y, p.y));
  }
  AcGeMatrix3d toDcs = worldToDcs(view);
  // Curves are flattened to within half a pixel, so the test follows what is drawn at the current
  // zoom.
  double deviation = pixelSize(view) / 2;
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  if (!space) return RTERROR;
  // Takes a copy of the ids and closes the space before entities are opened, so the block record
  // is not held open during the loop.
  AcDbObjectIdArray ids = space->entityIds();
  space.close();
  AcDbObjectIdArray found;
  const CrossingPolygon prepared(poly);
  for (const AcDbObjectId& id : ids) {
    AcDbEntityPointer ent(id, AcDb::kForRead);
    if (!ent || !entityDisplayed(ent.object()) || !entityPasses(ent.object(), filter)) continue;
    bool boxed = false;
    AcDbExtents loose;
    // Only crossing can use the loose box. A window needs the true extents, since control points
    // may stick out of the window while the curve itself lies inside.
    if (crossing && looseExtents(ent.object(), loose)) {
      // A loose box away from the polygon's rules the entity out; one within
      // it lets the true box pass unseen (finding it costs a spline dearly).
      loose.transformBy(toDcs);
      const AcGePoint3d &a = loose.minPoint(), &b = loose.maxPoint();
      if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y) continue;
      // With a polygon box of (0,0) to (10,10), a loose box of (2,2) to (8,8) sets boxed and skips
      // getGeomExtents. This shows only that the boxes agree; the polygon may still miss the
      // entity, so the graphics test below runs regardless.
      boxed = a.x >= lo.x && b.x <= hi.x && a.y >= lo.y && b.y <= hi.y;
    }
    AcDbExtents ext;
    // An entity whose extents cannot be had is not rejected here; its graphics alone decide.
    if (!boxed && ent->getGeomExtents(ext) == Acad::eOk) {
      ext.transformBy(toDcs);
      const AcGePoint3d &a = ext.minPoint(), &b = ext.maxPoint();
      if (a.x > hi.x || b.x < lo.x || a.y > hi.y || b.y < lo.y) continue;
      // For a window, extents that leave the polygon's box on one side already prove that the
      // entity is not wholly inside.
      if (!crossing && (a.x < lo.x || b.x > hi.x || a.y < lo.y || b.y > hi.y)) continue;
    }
    Graphics2d g = collectGraphics(ent.object(), toDcs, deviation);
    if (crossing ? prepared.crossesOrInside(g) : whollyInside(g, poly)) found.append(id);
  }
  return finish(found, ss);
}

// Appends in the space's own order and, unlike the polygon search, does not ask whether an entity
// is displayed. A space that cannot be opened adds nothing.
void appendSpace(AcDbDatabase* db, AcDbObjectId spaceId, const resbuf* filter, AcDbObjectIdArray& out) {
  AcDbObjectPointer<AcDbBlockTableRecord> space(spaceId, AcDb::kForRead);
  if (!space) return;
  AcDbObjectIdArray ids = space->entityIds();
  space.close();
  (void)db;
  for (const AcDbObjectId& id : ids) {
    AcDbEntityPointer ent(id, AcDb::kForRead);
    if (ent && entityPasses(ent.object(), filter)) out.append(id);
  }
}

// Drops underscores and folds case, so "_cp", "CP" and "cp" give one key. The mode must not be
// null; acedSSGet handles that case earlier.
std::wstring modeKey(const ACHAR* mode) {
  std::wstring m;
  for (const ACHAR* p = mode; *p; ++p)
    if (*p != L'_') m.push_back(foldCase(*p));
  return m;
}

// Adds what one reply of the selection prompt names; the count found. seen
// holds the ids already in the list (a set of many members is added at once).
int addFromReply(const Reply& r, AcDbObjectIdArray& ids, std::unordered_set<AcDbObjectId>& seen) {
  int before = ids.length();
  auto add = [&](const AcDbObjectId& id) {
    // Null ids (a pick that hit nothing) and ids already listed are dropped here, so neither
    // counts as found.
    if (!id.isNull() && seen.insert(id).second) ids.append(id);
  };
  switch (r.kind) {
    case Reply::kPicks: {
      AcDbObjectIdArray members;
      if (selectionSetIds(r.name, members))
        for (const AcDbObjectId& id : members) add(id);
      break;
    }
    case Reply::kEname: {
      AcDbObjectId id;
      if (acdbGetObjectId(id, r.name) == Acad::eOk) add(id);
      break;
    }
    case Reply::kPoint: add(pickEntity(r.point)); break;
    case Reply::kText: {
      AcGePoint3d p;
      // Order matters: text is tried as a handle, then as a point, and only then as a keyword.
      if (isHandleText(r.text)) {
        add(entityFromHandleText(r.text));
      } else if (parsePointText(r.text, p)) {
        add(pickEntity(p));
      } else {
        std::wstring w = fromUtf8(r.text);
        if (!w.empty() && w[0] == L'_') w.erase(0, 1);
        if (keywordMatches(L"Last", w)) {
          ads_name last;
          AcDbObjectId id;
          if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk) add(id);
        } else if (keywordMatches(L"ALL", w)) {
          AcDbDatabase* db = workingDb();
          AcDbObjectIdArray all;
          // No filter is applied here; acedSSGet filters the finished list once the prompt has
          // ended.
          if (db) appendSpace(db, db->currentSpaceId(), nullptr, all);
          for (const AcDbObjectId& id : all) add(id);
        } else if (keywordMatches(L"Previous", w)) {
          for (const AcDbObjectId& id : previousSelection()) add(id);
        } else {
          // -1 marks text that was not understood, as distinct from 0 for a valid reply that added
          // nothing new.
          return -1;
        }
      }
      break;
    }
    default: break;
  }
  return ids.length() - before;
}
}  // namespace

bool wildcardMatch(std::wstring_view text, std::wstring_view pattern) {
  // Alternatives separated by unescaped commas.
  size_t start = 0;
  for (size_t i = 0; i <= pattern.size(); ++i) {
    // Skips the escaped character so that "`," does not split. The escape stays in the
    // alternative, where matchOne interprets it.
    if (i < pattern.size() && pattern[i] == L'`') {
      ++i;
      continue;
    }
    if (i < pattern.size() && pattern[i] != L',') continue;
    std::wstring_view alt = pattern.substr(start, i - start);
    bool negate = !alt.empty() && alt[0] == L'~';
    if (negate) alt.remove_prefix(1);
    // One matching alternative is enough. For text "LINE" and pattern "ARC,~L*", ARC fails, then
    // L* matches but is negated, so the answer is false; "CIRCLE" would pass by the second
    // alternative.
    if (matchOne(text, alt) != negate) return true;
    start = i + 1;
  }
  return false;
}

// An id that cannot be opened for reading fails the filter, even a null one.
bool passesFilter(AcDbObjectId id, const resbuf* filter) {
  AcDbEntityPointer ent(id, AcDb::kForRead);
  return ent && entityPasses(ent.object(), filter);
}

int selectObjects(bool single, AcDbObjectIdArray& ids) {
  // Seeded with the caller's ids so that picking one of them again neither repeats it nor counts
  // as found.
  std::unordered_set<AcDbObjectId> seen(ids.begin(), ids.end());
  for (;;) {
    promptWrite(std::string_view("Select objects: "));
    Reply r = readReply();
    // Cursor replies are skipped before the echo, so they leave no reply text in the transcript.
    if (r.kind == Reply::kCursor) continue;
    echoReply(r);
    // Cancelling leaves the previous selection as it was; ids keeps what was gathered so far.
    if (r.kind == Reply::kCancel) return RTCAN;
    if (r.kind == Reply::kEnter) break;
    if (r.kind == Reply::kText) {
      std::wstring w = fromUtf8(r.text);
      if (!w.empty() && w[0] == L'_') w.erase(0, 1);
      // "SIngle": the next find ends the selection.
      if (keywordMatches(L"SIngle", w)) {
        single = true;
        continue;
      }
    }
    int n = addFromReply(r, ids, seen);
    if (n < 0) {
      promptWrite(std::string_view("*Invalid selection*\n"));
      continue;
    }
    promptWrite(n == 0 ? std::string("0 found\n") : std::to_string(n) + " found\n");
    // A reply that only names entities already listed gives 0 and keeps the prompt running, even
    // in single mode.
    if (single && n > 0) break;
  }
  // Stored before any filter. When acedSSGet called, finish replaces it with the filtered ids if
  // some remain.
  if (!ids.isEmpty()) previousSelection() = ids;
  return RTNORM;
}
}  // namespace vqed

using namespace vqed;

int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
  PhaseTimer timer("select");
  if (!ss) return RTERROR;
  // Cleared before the remaining checks, so each later error return leaves the caller with an
  // empty set name.
  ads_name_clear(ss);
  AcDbDatabase* db = workingDb();
  if (!db) return RTERROR;
  if (!mode) {
    AcDbObjectIdArray ids;
    int rc = selectObjects(false, ids);
    if (rc != RTNORM) return rc;
    AcDbObjectIdArray kept;
    for (const AcDbObjectId& id : ids)
      if (passesFilter(id, filter)) kept.append(id);
    return finish(kept, ss);
  }
  std::wstring m = modeKey(mode);
  // The right-hand matrix acts first: UCS to world, then world to display.
  AcGeMatrix3d ucsToDcs = worldToDcs(currentView()) * ucsToWorld();
  if (m == L"CP" || m == L"WP") {
    Polygon2d poly;
    // A null pt1 gives an empty polygon, which selectByPolygon refuses for having fewer than three
    // points.
    for (auto* rb = static_cast<const resbuf*>(pt1); rb; rb = rb->rbnext) {
      if (rb->restype != RT3DPOINT && rb->restype != RTPOINT) return RTERROR;
      poly.push_back(toDisplay(rb->resval.rpoint, rb->restype == RT3DPOINT, ucsToDcs));
    }
    return selectByPolygon(std::move(poly), m == L"CP", filter, ss);
  }
  if (m == L"C" || m == L"W") {
    if (!pt1 || !pt2) return RTERROR;
    AcGePoint2d a = toDisplay(static_cast<const double*>(pt1), true, ucsToDcs);
    AcGePoint2d b = toDisplay(static_cast<const double*>(pt2), true, ucsToDcs);
    // The box is squared to the screen, not to the UCS. If the UCS is turned 45 degrees and
    // display matches world, corners (0,0) and (2,0) become (0,0) and (1.41,1.41), and the box
    // spans that square.
    AcGePoint2d lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
    Polygon2d box{lo, AcGePoint2d(hi.x, lo.y), hi, AcGePoint2d(lo.x, hi.y)};
    return selectByPolygon(std::move(box), m == L"C", filter, ss);
  }
  if (m == L"X") {
    AcDbObjectIdArray ids;
    // Model space comes first, then each paper space block in table order. Display state is not
    // tested, so entities on frozen or off layers are included.
    appendSpace(db, db->modelSpaceId(), filter, ids);
    AcDbObjectPointer<AcDbBlockTable> table(db->blockTableId(), AcDb::kForRead);
    if (table) {
      for (uint64_t h : table->recordHandles()) {
        AcDbObjectId bid = db->idFromHandle(h);
        auto* blk = bid.isNull() || bid.isErased() ? nullptr : AcDbBlockTableRecord::cast(db->objectAt(bid.slot()));
        if (blk && blk->isPaperSpace()) appendSpace(db, bid, filter, ids);
      }
    }
    return finish(ids, ss);
  }
  if (m == L"L") {
    ads_name last;
    AcDbObjectId id;
    AcDbObjectIdArray ids;
    if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk) {
      AcDbEntityPointer ent(id, AcDb::kForRead);
      // Only the very last entity is considered. If it is hidden or filtered out, the result is
      // empty; no earlier one is tried.
      if (ent && entityDisplayed(ent.object()) && entityPasses(ent.object(), filter)) ids.append(id);
    }
    return finish(ids, ss);
  }
  if (m == L"P") {
    AcDbObjectIdArray ids;
    // The surviving ids become the new previous selection: if a filter keeps two of five, the next
    // "P" starts from those two.
    for (const AcDbObjectId& id : AcDbObjectIdArray(previousSelection()))
      if (!id.isErased() && passesFilter(id, filter)) ids.append(id);
    return finish(ids, ss);
  }
  return RTERROR;
}
