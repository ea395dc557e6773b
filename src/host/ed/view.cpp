#include "host/ed/view.h"

#include <cmath>

#include "host/db/symtab.h"
#include "host/ed/docstate.h"
#include "host/ed/editor.h"

namespace vqed {

AcGeMatrix3d dcsToWorld(const EdView& v) {
  return AcGeMatrix3d::translation(v.target.asVector()) * AcGeMatrix3d::planeToWorld(v.direction) *
         AcGeMatrix3d::rotation(-v.twist, AcGeVector3d::kZAxis);
}

AcGeMatrix3d worldToDcs(const EdView& v) { return dcsToWorld(v).inverse(); }

void viewWindow(const EdView& v, AcGePoint2d& ll, AcGePoint2d& ur) {
  double hw = v.width() / 2, hh = v.height / 2;
  ll = AcGePoint2d(v.center.x - hw, v.center.y - hh);
  ur = AcGePoint2d(v.center.x + hw, v.center.y + hh);
}

double pixelSize(const EdView& v) { return v.height / kScreenHeight; }

namespace {

bool layerFrozen(AcDbDatabase* db, const std::string& layer) {
  AcDbObjectId id = db->recordId(db->layerTableId(), layer);
  auto* rec = id.isNull() ? nullptr : AcDbLayerTableRecord::cast(db->objectAt(id.slot()));
  return rec && rec->isFrozen();
}

// The viewport record that holds the model view in the drawing file.
AcDbObject* activeVport(AcDbDatabase* db) {
  AcDbObjectId id = db->recordId(db->viewportTableId(), "*Active");
  return id.isNull() ? nullptr : db->objectAt(id.slot());
}

bool readVport(AcDbDatabase* db, EdView& v) {
  AcDbObject* vp = activeVport(db);
  if (!vp) return false;
  bool haveCenter = false, haveHeight = false;
  double dir[3] = {0, 0, 1}, tgt[3] = {0, 0, 0};
  for (const DxfKeptGroup& g : vp->keptTags())
    for (const DxfStoredTag& t : g.tags) {
      double x = 0;
      if (!parseReal(t.value, x)) continue;
      switch (t.code) {
        case 12: v.center.x = x; haveCenter = true; break;
        case 22: v.center.y = x; break;
        case 40: v.height = x; haveHeight = true; break;
        case 16: dir[0] = x; break;
        case 26: dir[1] = x; break;
        case 36: dir[2] = x; break;
        case 17: tgt[0] = x; break;
        case 27: tgt[1] = x; break;
        case 37: tgt[2] = x; break;
        case 51: v.twist = x * M_PI / 180.0; break;
        default: break;
      }
    }
  AcGeVector3d d(dir[0], dir[1], dir[2]);
  if (d.isZeroLength()) d = AcGeVector3d::kZAxis;
  v.direction = d.normal();
  v.target = AcGePoint3d(tgt[0], tgt[1], tgt[2]);
  return haveCenter && haveHeight && v.height > 0.0 && std::isfinite(v.height);
}

// Keeps the drawing's "*Active" viewport in step, so a saved drawing opens at
// the view the session left. Only groups the record already has are changed.
void writeVport(AcDbDatabase* db, const EdView& v) {
  AcDbObject* vp = activeVport(db);
  if (!vp) return;
  for (DxfKeptGroup& g : vp->editKeptTags())
    for (DxfStoredTag& t : g.tags) {
      switch (t.code) {
        case 12: t.value = formatReal(v.center.x); break;
        case 22: t.value = formatReal(v.center.y); break;
        case 40: t.value = formatReal(v.height); break;
        case 41: t.value = formatReal(static_cast<double>(kScreenWidth) / kScreenHeight); break;
        default: break;
      }
    }
}

bool fitWindow(EdView& v, const AcGePoint2d& a, const AcGePoint2d& b) {
  double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
  double height = std::max(h, w * kScreenHeight / kScreenWidth);
  if (!(height > 0.0) || !std::isfinite(height)) return false;
  v.center = AcGePoint2d((a.x + b.x) / 2, (a.y + b.y) / 2);
  v.height = height;
  return true;
}

bool dcsBox(AcDbDatabase* db, AcDbObjectId spaceId, const EdView& v, AcGePoint2d& lo, AcGePoint2d& hi) {
  AcDbExtents ext;
  if (!spaceExtents(db, spaceId, ext)) return false;
  ext.transformBy(worldToDcs(v));
  lo = AcGePoint2d(ext.minPoint().x, ext.minPoint().y);
  hi = AcGePoint2d(ext.maxPoint().x, ext.maxPoint().y);
  return true;
}

EdView initialView(AcDbDatabase* db, bool paper) {
  EdView v;
  if (!paper && readVport(db, v)) return v;
  v = EdView();
  AcGePoint2d lo, hi;
  AcDbObjectId space = paper ? db->paperSpaceId() : db->modelSpaceId();
  if (!space.isNull() && dcsBox(db, space, v, lo, hi) && fitWindow(v, lo, hi)) return v;
  AcGePoint3d lmin = db->headerPoint(paper ? "$PLIMMIN" : "$LIMMIN", {0, 0, 0});
  AcGePoint3d lmax = db->headerPoint(paper ? "$PLIMMAX" : "$LIMMAX", {420, 297, 0});
  if (!fitWindow(v, lmin.convert2d(), lmax.convert2d())) fitWindow(v, {0, 0}, {420, 297});
  return v;
}

SpaceState& readyState() {
  AcDbDatabase* db = workingDb();
  SpaceState& s = currentSpaceState();
  if (!s.viewReady && db) {
    s.view = initialView(db, db->tilemode() == 0);
    s.viewReady = true;
  }
  return s;
}

void applyView(SpaceState& s, const EdView& v) {
  s.viewHistory.push_back(s.view);
  if (s.viewHistory.size() > kHistoryDepth) s.viewHistory.erase(s.viewHistory.begin());
  s.view = v;
  AcDbDatabase* db = workingDb();
  if (db && db->tilemode() != 0) writeVport(db, v);
}
}  // namespace

bool spaceExtents(AcDbDatabase* db, AcDbObjectId spaceId, AcDbExtents& ext) {
  ext = AcDbExtents();
  if (!db) return false;
  auto* block = AcDbBlockTableRecord::cast(db->objectAt(spaceId.slot()));
  if (!block || spaceId.database() != db) return false;
  for (const AcDbObjectId& id : block->entityIds()) {
    AcDbEntityPointer ent(id, AcDb::kForRead);
    if (!ent || layerFrozen(db, ent->layerName())) continue;
    AcDbExtents e;
    if (ent->getGeomExtents(e) == Acad::eOk) ext.addExt(e);
  }
  return ext.isValid();
}

EdView currentView() { return readyState().view; }

void setCurrentView(const EdView& v) { applyView(readyState(), v); }

bool zoomPrevious() {
  SpaceState& s = readyState();
  if (s.viewHistory.empty()) return false;
  s.view = s.viewHistory.back();
  s.viewHistory.pop_back();
  AcDbDatabase* db = workingDb();
  if (db && db->tilemode() != 0) writeVport(db, s.view);
  return true;
}

bool zoomWindow(const AcGePoint3d& a, const AcGePoint3d& b) {
  SpaceState& s = readyState();
  EdView v = s.view;
  AcGeMatrix3d m = worldToDcs(v);
  if (!fitWindow(v, a.transformedBy(m).convert2d(), b.transformedBy(m).convert2d())) return false;
  applyView(s, v);
  return true;
}

bool zoomExtents() {
  SpaceState& s = readyState();
  AcDbDatabase* db = workingDb();
  if (!db) return false;
  EdView v = s.view;
  AcGePoint2d lo, hi;
  if (!dcsBox(db, db->currentSpaceId(), v, lo, hi)) return false;
  if (!fitWindow(v, lo, hi)) {
    // A single point: centre on it and keep the height.
    v.center = AcGePoint2d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
  }
  applyView(s, v);
  return true;
}
}  // namespace vqed
