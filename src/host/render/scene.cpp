#include "host/render/scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_filter.h"
#include "host/db/ents/ents_sortents.h"
#include "host/db/symtab.h"
#include "host/render/picture_file.h"


namespace vqrender {

namespace {

// Block nesting deeper than this is taken for a cycle the guard missed.
constexpr size_t kMaxBlockDepth = 64;
// Entities one picture draws at most, counting each time a block reference
// draws its block's: this many per object of the drawing, and never fewer than
// kMinDraws. Nesting multiplies (eight levels of ten references draw a block
// 10^8 times) while drawing time must stay linear in the file's size: past the
// budget the rest of the picture is left out.
constexpr uint64_t kDrawsPerObject = 256;
constexpr uint64_t kMinDraws = 1000000;
// A dash pattern whose period is shorter than this many pixels reads as a
// solid line; drawing it dashed would only grey it.
constexpr double kMinDashPeriodPx = 3.0;
// cairo keeps coordinates in 24.8 fixed point (about +-8 million): device
// coordinates beyond kFarPx are cut back to +-kClipPx first.
constexpr double kFarPx = 1e6;
constexpr double kClipPx = 1e5;
constexpr uint32_t kPaperRgb = 0xFFFFFF;

bool finite(const Pt& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finiteMatrix(const cairo_matrix_t& m) {
  return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0);
}

// cairo refuses singular matrices and then stays in error for good.
bool usableMatrix(const cairo_matrix_t& m) {
  if (!finiteMatrix(m)) return false;
  double det = m.xx * m.yy - m.xy * m.yx;
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

Pt apply(const cairo_matrix_t& m, double x, double y) {
  return {m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0};
}

// Rays and construction lines are drawn out to a far reach; the host leaves
// them out of a drawing's extents.
bool isEndless(const AcDbEntity* e) {
  static const AcRxClass* const kRay = AcRxClass::byName("AcDbRay");
  static const AcRxClass* const kXline = AcRxClass::byName("AcDbXline");
  return (kRay && e->isKindOf(kRay)) || (kXline && e->isKindOf(kXline));
}

// A wipeout hides what lies below it: it fills with the paper's colour,
// whatever colour it asks for.
bool isMask(const AcDbEntity* e) {
  static const AcRxClass* const kWipeout = AcRxClass::byName("AcDbWipeout");
  return kWipeout && e->isKindOf(kWipeout);
}

}  // namespace

// ---- boxes ------------------------------------------------------------------------

void Box2d::add(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!valid) {
    minX = maxX = x;
    minY = maxY = y;
    valid = true;
    return;
  }
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
}

void Box2d::add(const Box2d& b) {
  if (!b.valid) return;
  add(b.minX, b.minY);
  add(b.maxX, b.maxY);
}

Box2d Box2d::intersected(const Box2d& b) const {
  Box2d r;
  if (!valid || !b.valid) return r;
  r.minX = std::max(minX, b.minX);
  r.minY = std::max(minY, b.minY);
  r.maxX = std::min(maxX, b.maxX);
  r.maxY = std::min(maxY, b.maxY);
  r.valid = r.minX <= r.maxX && r.minY <= r.maxY;
  return r;
}

// ---- the font -----------------------------------------------------------------------

void TextFont::apply(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kGlyphSize);
  // Glyph space is scaled afterwards: hinting at the glyph size would put the
  // outlines on a grid that is not the device's.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
}

TextFont::TextFont() {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  mCr = cairo_create(mSurface);
  apply(mCr);
  cairo_text_extents_t ext;
  cairo_text_extents(mCr, "H", &ext);
  if (cairo_status(mCr) == CAIRO_STATUS_SUCCESS && ext.height > 0.0) mCapHeight = -ext.y_bearing;
}

TextFont::~TextFont() {
  cairo_destroy(mCr);
  cairo_surface_destroy(mSurface);
}

bool TextFont::inkBox(const std::string& utf8, Box2d& box) const {
  box = Box2d();
  if (utf8.empty()) return false;
  cairo_text_extents_t ext;
  cairo_text_extents(mCr, utf8.c_str(), &ext);
  if (cairo_status(mCr) != CAIRO_STATUS_SUCCESS || (ext.width <= 0.0 && ext.height <= 0.0)) return false;
  box.add(ext.x_bearing, ext.y_bearing);
  box.add(ext.x_bearing + ext.width, ext.y_bearing + ext.height);
  return true;
}

// ---- bounds --------------------------------------------------------------------------

void BoundsCanvas::stroke(const Path2d& pts, bool, const Pen&) {
  for (const Pt& p : pts) add(p);
}

void BoundsCanvas::fill(const std::vector<Path2d>& loops, uint32_t) {
  for (const Path2d& loop : loops)
    for (const Pt& p : loop) add(p);
}

void BoundsCanvas::text(const cairo_matrix_t& g2w, const std::string& utf8, uint32_t) {
  Box2d ink;
  if (!finiteMatrix(g2w) || !mFont.inkBox(utf8, ink)) return;
  for (double x : {ink.minX, ink.maxX})
    for (double y : {ink.minY, ink.maxY}) add(apply(g2w, x, y));
}

void BoundsCanvas::image(const std::string&, Pt o, Pt u, Pt v, const Path2d& clip, const Pen&) {
  Box2d frame;
  for (const Pt& p : {o, Pt{o.x + u.x, o.y + u.y}, Pt{o.x + u.x + v.x, o.y + u.y + v.y}, Pt{o.x + v.x, o.y + v.y}})
    frame.add(p.x, p.y);
  if (clip.size() >= 3) {
    Box2d c;
    for (const Pt& p : clip) c.add(p.x, p.y);
    frame = frame.intersected(c);
  }
  mLevels.back().drawn.add(frame);
}

void BoundsCanvas::pushClip(const Path2d& polygon) {
  Level l;
  for (const Pt& p : polygon) l.clip.add(p.x, p.y);
  // An unusable clip hides everything, as an empty clip region would.
  if (!l.clip.valid) l.clip = Box2d{0, 0, -1, -1, true};
  mLevels.push_back(l);
}

void BoundsCanvas::popClip() {
  if (mLevels.size() < 2) return;
  Level l = mLevels.back();
  mLevels.pop_back();
  mLevels.back().drawn.add(l.drawn.intersected(l.clip));
}

Box2d BoundsCanvas::bounds() const {
  Box2d b;
  for (const Level& l : mLevels) b.add(l.drawn);
  return b;
}

// ---- cairo ---------------------------------------------------------------------------

CairoCanvas::CairoCanvas(cairo_t* cr, const cairo_matrix_t& w2d, double ppu) : mCr(cr), mW2D(w2d), mPpu(ppu) {}

CairoCanvas::~CairoCanvas() {
  for (auto& [path, s] : mPictures)
    if (s) cairo_surface_destroy(s);
}

Pt CairoCanvas::toDevice(const Pt& p) const { return apply(mW2D, p.x, p.y); }

void CairoCanvas::setRgb(uint32_t rgb) {
  cairo_set_source_rgb(mCr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void CairoCanvas::stroke(const Path2d& pts, bool closed, const Pen& pen) {
  std::vector<Pt> dev;
  dev.reserve(pts.size());
  for (const Pt& p : pts)
    if (finite(p)) dev.push_back(toDevice(p));
  if (dev.empty()) return;
  const bool far = std::any_of(dev.begin(), dev.end(), [](const Pt& p) {
    return std::fabs(p.x) > kFarPx || std::fabs(p.y) > kFarPx;
  });
  if (!far) {
    strokeDevice(dev, closed, pen);
    return;
  }
  // cairo's fixed-point coordinates cannot hold endless lines drawn to a far
  // reach: such chains are cut to a box well around the picture, piece by
  // piece (the dash phase restarts per piece, which nobody can see there).
  if (closed) dev.push_back(dev.front());
  for (size_t i = 1; i < dev.size(); ++i) {
    Pt a = dev[i - 1], b = dev[i];
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double s[2] = {a.x, a.y};
    bool keep = true;
    for (int k = 0; k < 2 && keep; ++k) {
      for (double limit : {-kClipPx, kClipPx}) {
        // Keep the side where coordinate <= kClipPx (and >= -kClipPx).
        const double p = limit > 0 ? d[k] : -d[k];
        const double q = limit > 0 ? limit - s[k] : s[k] - limit;
        if (p == 0.0) {
          if (q < 0.0) keep = false;
          continue;
        }
        const double r = q / p;
        if (p < 0.0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
      }
      if (t0 > t1) keep = false;
    }
    if (!keep) continue;
    strokeDevice({{a.x + d[0] * t0, a.y + d[1] * t0}, {a.x + d[0] * t1, a.y + d[1] * t1}}, false, pen);
  }
}

void CairoCanvas::strokeDevice(const std::vector<Pt>& dev, bool closed, const Pen& pen) {
  const double width = std::max(1.0, pen.widthPx);
  setRgb(pen.rgb);
  bool allSame = std::all_of(dev.begin(), dev.end(), [&](const Pt& p) { return p.x == dev[0].x && p.y == dev[0].y; });
  if (allSame) {  // a point: a dot as wide as the line
    cairo_new_path(mCr);
    cairo_arc(mCr, dev[0].x, dev[0].y, std::max(0.75, width / 2.0), 0.0, 2.0 * M_PI);
    cairo_fill(mCr);
    return;
  }
  cairo_new_path(mCr);
  cairo_move_to(mCr, dev[0].x, dev[0].y);
  for (size_t i = 1; i < dev.size(); ++i) cairo_line_to(mCr, dev[i].x, dev[i].y);
  if (closed) cairo_close_path(mCr);
  cairo_set_line_width(mCr, width);
  cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
  std::vector<double> dash;
  double period = 0.0;
  for (double d : pen.dashWorld) {
    double px = d * mPpu;
    if (!std::isfinite(px) || px < 0.0) {
      dash.clear();
      period = 0.0;
      break;
    }
    dash.push_back(px);
    period += px;
  }
  // cairo leaves zero-length dashes out: a dot becomes a dash one pixel
  // long, taken from the gap after it.
  for (size_t i = 0; i + 1 < dash.size(); i += 2) {
    if (dash[i] >= 1.0) continue;
    const double extra = 1.0 - dash[i];
    dash[i] = 1.0;
    dash[i + 1] = std::max(0.0, dash[i + 1] - extra);
  }
  if (dash.size() >= 2 && period >= kMinDashPeriodPx) cairo_set_dash(mCr, dash.data(), static_cast<int>(dash.size()), 0.0);
  else cairo_set_dash(mCr, nullptr, 0, 0.0);
  cairo_stroke(mCr);
  cairo_set_dash(mCr, nullptr, 0, 0.0);
}

void CairoCanvas::fill(const std::vector<Path2d>& loops, uint32_t rgb) {
  cairo_new_path(mCr);
  bool any = false;
  for (const Path2d& loop : loops) {
    bool started = false;
    for (const Pt& p : loop) {
      if (!finite(p)) continue;
      Pt d = toDevice(p);
      if (!started) cairo_move_to(mCr, d.x, d.y);
      else cairo_line_to(mCr, d.x, d.y);
      started = true;
    }
    if (started) {
      cairo_close_path(mCr);
      any = true;
    }
  }
  if (!any) return;
  setRgb(rgb);
  cairo_set_fill_rule(mCr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(mCr);
}

void CairoCanvas::text(const cairo_matrix_t& g2w, const std::string& utf8, uint32_t rgb) {
  if (utf8.empty()) return;
  cairo_matrix_t g2d;
  cairo_matrix_multiply(&g2d, &g2w, &mW2D);
  if (!usableMatrix(g2d)) return;
  cairo_save(mCr);
  // Composed with the context's own transform (a panel's offset).
  cairo_transform(mCr, &g2d);
  TextFont::apply(mCr);
  cairo_new_path(mCr);
  cairo_move_to(mCr, 0.0, 0.0);
  cairo_text_path(mCr, utf8.c_str());
  cairo_restore(mCr);
  setRgb(rgb);
  cairo_set_fill_rule(mCr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(mCr);
}

cairo_surface_t* CairoCanvas::picture(const std::string& path) {
  auto it = mPictures.find(path);
  if (it != mPictures.end()) return it->second;
  // A file that cannot be read shows as a frame.
  cairo_surface_t* s = readPictureFile(path);
  mPictures.emplace(path, s);
  return s;
}

void CairoCanvas::image(const std::string& path, Pt o, Pt u, Pt v, const Path2d& clip, const Pen& pen) {
  if (!finite(o) || !finite(u) || !finite(v)) return;
  const Pt corners[4] = {o, {o.x + u.x, o.y + u.y}, {o.x + u.x + v.x, o.y + u.y + v.y}, {o.x + v.x, o.y + v.y}};
  cairo_surface_t* s = picture(path);
  // Pixel (px, py), row 0 at the top, to world, then to the device.
  cairo_matrix_t p2d;
  if (s) {
    const double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_matrix_t p2w;
    cairo_matrix_init(&p2w, u.x / w, u.y / w, -v.x / h, -v.y / h, o.x + v.x, o.y + v.y);
    cairo_matrix_multiply(&p2d, &p2w, &mW2D);
    if (!usableMatrix(p2d)) s = nullptr;
  }
  cairo_save(mCr);
  if (clip.size() >= 3) {
    cairo_new_path(mCr);
    for (size_t i = 0; i < clip.size(); ++i) {
      Pt d = toDevice(clip[i]);
      if (i == 0) cairo_move_to(mCr, d.x, d.y);
      else cairo_line_to(mCr, d.x, d.y);
    }
    cairo_close_path(mCr);
    cairo_set_fill_rule(mCr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(mCr);
  }
  if (s) {
    cairo_new_path(mCr);
    for (int i = 0; i < 4; ++i) {
      Pt d = toDevice(corners[i]);
      if (i == 0) cairo_move_to(mCr, d.x, d.y);
      else cairo_line_to(mCr, d.x, d.y);
    }
    cairo_close_path(mCr);
    cairo_clip(mCr);
    cairo_matrix_t d2p = p2d;
    cairo_matrix_invert(&d2p);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_matrix(pat, &d2p);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_GOOD);
    cairo_set_source(mCr, pat);
    cairo_paint(mCr);
    cairo_pattern_destroy(pat);
  } else {
    stroke({corners[0], corners[1], corners[2], corners[3]}, true, pen);
    stroke({corners[0], corners[2]}, false, pen);
    stroke({corners[1], corners[3]}, false, pen);
  }
  cairo_restore(mCr);
}

void CairoCanvas::pushClip(const Path2d& polygon) {
  cairo_save(mCr);
  cairo_new_path(mCr);
  bool started = false;
  for (const Pt& p : polygon) {
    if (!finite(p)) continue;
    Pt d = toDevice(p);
    if (!started) cairo_move_to(mCr, d.x, d.y);
    else cairo_line_to(mCr, d.x, d.y);
    started = true;
  }
  if (started) cairo_close_path(mCr);
  cairo_set_fill_rule(mCr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(mCr);  // an empty path clips everything away
}

void CairoCanvas::popClip() { cairo_restore(mCr); }

// ---- the drawer ---------------------------------------------------------------------

SceneDrawer::SceneDrawer(AcDbDatabase* db, Canvas* canvas) : mDb(db), mCanvas(canvas) {
  mFrames.push_back(Frame{});
  if (mDb) {
    mDrawBudget = std::max(kMinDraws, kDrawsPerObject * mDb->slotCount());
    double s = mDb->headerReal("$LTSCALE", 1.0);
    mLtScale = std::isfinite(s) && s > 0.0 ? s : 1.0;
  }
}

SceneDrawer::~SceneDrawer() = default;

double SceneDrawer::lineWeightPx(int lw) {
  if (lw < 0) lw = AcDb::kLnWt025;
  // 0.25 mm at 96 dpi is just under a pixel: that weight draws one pixel and
  // heavier ones in proportion, so a sheet reads as the plot would.
  return std::max(1.0, lw / 25.0);
}

std::vector<uint64_t> SceneDrawer::drawOrder(const AcDbBlockTableRecord* btr) {
  std::vector<uint64_t> order;
  if (!btr) return order;
  if (AcDbDatabase* db = btr->database(); db && btr->extensionDictionaryHandle()) {
    AcDbObjectId dictId = db->idFromHandle(btr->extensionDictionaryHandle());
    AcDbObjectId tableId = dictionaryLookup(dictId, "ACAD_SORTENTS");
    auto* table = tableId.isNull() ? nullptr : AcDbSortentsTable::cast(db->objectAt(tableId.slot()));
    if (table && !table->isErased()) {
      std::vector<uint64_t> sorted;
      table->drawOrder(sorted);
      // Only the block's own entities, each once; any the table does not
      // know keep their place after the ordered ones.
      std::unordered_set<uint64_t> mine(btr->entityHandles().begin(), btr->entityHandles().end());
      std::unordered_set<uint64_t> seen;
      for (uint64_t h : sorted)
        if (mine.count(h) && seen.insert(h).second) order.push_back(h);
      for (uint64_t h : btr->entityHandles())
        if (seen.insert(h).second) order.push_back(h);
      return order;
    }
  }
  order = btr->entityHandles();
  return order;
}

void SceneDrawer::drawSpace(AcDbObjectId blockId) {
  if (blockId.isNull()) return;
  AcDbDatabase* db = blockId.database();
  auto* btr = AcDbBlockTableRecord::cast(db->objectAt(blockId.slot()));
  if (!btr || btr->isErased()) return;
  // A block inserted many times is ordered once per picture.
  auto cached = mOrders.find(blockId);
  if (cached == mOrders.end()) cached = mOrders.emplace(blockId, drawOrder(btr)).first;
  // Elements of an unordered_map keep their address while nested blocks add theirs.
  const std::vector<uint64_t>& order = cached->second;
  for (uint64_t h : order) {
    if (mDrawBudget == 0) {
      mCut = true;
      return;
    }
    --mDrawBudget;
    AcDbObjectId id = db->idFromHandle(h);
    if (id.isNull()) continue;
    AcDbObject* o = nullptr;
    // Opened for read so that the entity's own read checks hold; one already
    // open for write (being edited) is readable and drawn as it stands.
    const bool opened = acdbOpenAcDbObject(o, id, AcDb::kForRead) == Acad::eOk;
    if (!opened) o = db->objectAt(id.slot());
    auto* e = AcDbEntity::cast(o);
    if (e && !e->isErased() && e->visibility() == AcDb::kVisible && e->isReadEnabled() &&
        !AcDbBlockBegin::cast(e) && !AcDbBlockEnd::cast(e))
      drawEntity(e);
    if (opened) o->close();
  }
}

const SceneDrawer::LayerInfo& SceneDrawer::layerInfo(const std::string& name) {
  std::string key = symbolNameKey(name);
  auto it = mLayers.find(key);
  if (it != mLayers.end()) return it->second;
  LayerInfo info;
  info.color.setColorIndex(7);
  if (mDb) {
    AcDbObjectId id = mDb->recordId(mDb->layerTableId(), name);
    if (auto* rec = id.isNull() ? nullptr : AcDbLayerTableRecord::cast(mDb->objectAt(id.slot()))) {
      info.hidden = rec->isFrozen() || rec->isOff();
      if (rec->color().isByACI() || rec->color().isByColor()) info.color = rec->color();
      if (!rec->linetypeName().empty()) info.linetype = rec->linetypeName();
      info.lineWeight = rec->lineWeight();
    }
  }
  return mLayers.emplace(key, info).first->second;
}

const std::vector<double>& SceneDrawer::linetypePattern(const std::string& name) {
  std::string key = symbolNameKey(name);
  auto it = mLinetypes.find(key);
  if (it != mLinetypes.end()) return it->second;
  std::vector<double> pattern;  // on, off, on, off ...
  AcDbObjectId id = mDb ? mDb->recordId(mDb->linetypeTableId(), name) : AcDbObjectId::kNull;
  if (auto* rec = id.isNull() ? nullptr : AcDbLinetypeTableRecord::cast(mDb->objectAt(id.slot()))) {
    double total = 0.0;
    for (const auto& d : rec->dashes()) {
      if (!std::isfinite(d.length)) {
        pattern.clear();
        total = 0.0;
        break;
      }
      const bool on = d.length >= 0.0;
      const double len = std::fabs(d.length);
      const bool wantOn = pattern.size() % 2 == 0;
      if (on == wantOn) pattern.push_back(len);
      else if (pattern.empty()) pattern.insert(pattern.end(), {0.0, len});  // starts with a gap
      else pattern.back() += len;  // two dashes or two gaps in a row are one
      total += len;
    }
    if (pattern.size() % 2 == 1) pattern.push_back(0.0);
    if (!(total > 0.0)) pattern.clear();
  }
  return mLinetypes.emplace(key, std::move(pattern)).first->second;
}

uint32_t SceneDrawer::resolveColor(const AcCmColor& c0, const LayerInfo* layer) const {
  AcCmColor c = c0;
  if (c.isByLayer()) {
    if (!layer) return 0x000000;
    c = layer->color;
  }
  uint32_t rgb;
  if (c.isByBlock()) return mFrames.back().byBlockRgb;
  if (c.isByColor()) rgb = c.rgb() & 0xFFFFFF;
  else if (c.isByACI()) rgb = acciToRgb(c.colorIndex());
  else rgb = 0xFFFFFF;
  // Colour 7 is "the other colour of the background": black on white paper.
  return rgb == 0xFFFFFF ? 0x000000 : rgb;
}

void SceneDrawer::drawEntity(AcDbEntity* e) {
  if (mCanvas && mCanvas->measuresExtents() && isEndless(e)) return;
  const Frame& f = mFrames.back();
  Current cur;
  cur.entity = e;
  cur.layer = e->layerName();
  // Entities on layer "0" inside a block take the layer of the reference.
  if (!f.layer0.empty() && symbolNameEquals(cur.layer, "0")) cur.layer = f.layer0;
  cur.layerInfo = &layerInfo(cur.layer);
  if (cur.layerInfo->hidden) return;

  cur.rgb = resolveColor(e->color(), cur.layerInfo);
  cur.masks = isMask(e);

  int lw = e->lineWeight();
  if (lw == AcDb::kLnWtByLayer) lw = cur.layerInfo->lineWeight;
  else if (lw == AcDb::kLnWtByBlock) lw = f.byBlockLineWeight;
  if (lw == AcDb::kLnWtByLayer || lw == AcDb::kLnWtByBlock) lw = AcDb::kLnWtByLwDefault;
  cur.lineWeight = lw;

  cur.linetype = resolveLinetype(e->linetypeName(), *cur.layerInfo);
  cur.pen.rgb = cur.rgb;
  cur.pen.widthPx = lineWeightPx(lw);
  cur.pen.dashWorld = dashes(cur.linetype, e);

  mCur = std::move(cur);
  // A clipped reference is clipped as a whole: every cell of a multiple
  // insert, its nested blocks and its attributes show only inside the one
  // boundary, placed by the reference's own transform.
  AcGePoint3dArray clipPolygon;
  const bool clipped = mCanvas && referenceClip(e, clipPolygon);
  if (clipped) {
    Path2d c;
    for (const AcGePoint3d& q : clipPolygon) c.push_back(flat(q));
    mCanvas->pushClip(c);
  }
  e->worldDraw(this);
  if (clipped) mCanvas->popClip();
}

Pt SceneDrawer::flat(const AcGePoint3d& p) const {
  AcGePoint3d w = p.transformedBy(mFrames.back().xform);
  return {w.x, w.y};
}

void SceneDrawer::polyline(const AcGePoint3dArray& points, bool closed) {
  if (!mCanvas || points.isEmpty()) return;
  Path2d pts;
  pts.reserve(static_cast<size_t>(points.length()));
  for (const AcGePoint3d& p : points) pts.push_back(flat(p));
  mCanvas->stroke(pts, closed && pts.size() > 2, mCur.pen);
}

void SceneDrawer::fill(const AcArray<AcGePoint3dArray>& loops) {
  if (!mCanvas) return;
  std::vector<Path2d> flatLoops;
  for (const AcGePoint3dArray& loop : loops) {
    if (loop.length() < 3) continue;
    Path2d l;
    l.reserve(static_cast<size_t>(loop.length()));
    for (const AcGePoint3d& p : loop) l.push_back(flat(p));
    flatLoops.push_back(std::move(l));
  }
  if (!flatLoops.empty()) mCanvas->fill(flatLoops, mCur.masks ? kPaperRgb : mCur.pen.rgb);
}

void SceneDrawer::text(const AcGePoint3d& position, const AcGeVector3d& direction, const AcGeVector3d& up,
                       const std::string& utf8, const AcGiTextStyle& style) {
  if (!mCanvas || utf8.empty() || !(style.height > 0.0)) return;
  const AcGeMatrix3d& m = mFrames.back().xform;
  AcGeVector3d d = direction.transformedBy(m), u = up.transformedBy(m);
  Pt p = flat(position);
  const double k = style.height / mFont.capHeight();  // world units per glyph unit
  const double wf = std::isfinite(style.widthFactor) && style.widthFactor > 0.0 ? style.widthFactor : 1.0;
  const double slant = std::isfinite(style.oblique) ? std::tan(style.oblique) : 0.0;
  // Glyph x runs along the writing direction, glyph y (down) against up; a
  // mirrored frame (up to the right of the direction) mirrors the glyphs too.
  // Oblique shifts a glyph point along the direction by its height above
  // the baseline.
  cairo_matrix_t g2w;
  cairo_matrix_init(&g2w, d.x * k * wf, d.y * k * wf, -d.x * k * slant - u.x * k, -d.y * k * slant - u.y * k, p.x,
                    p.y);
  mCanvas->text(g2w, utf8, mCur.pen.rgb);
}

std::string SceneDrawer::resolvePicturePath(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  // A relative name is relative to the drawing's folder, as the host finds it.
  fs::path p(path);
  if (p.is_relative() && mDb && !mDb->fileName().empty()) {
    fs::path beside = fs::path(mDb->fileName()).parent_path() / p;
    if (fs::exists(beside, ec)) return beside.string();
  }
  return path;
}

void SceneDrawer::image(const std::string& path, const AcGePoint3d& origin, const AcGeVector3d& u,
                        const AcGeVector3d& v, const AcGePoint3dArray& clip) {
  if (!mCanvas) return;
  const AcGeMatrix3d& m = mFrames.back().xform;
  Pt o = flat(origin);
  AcGeVector3d uw = u.transformedBy(m), vw = v.transformedBy(m);
  Path2d c;
  for (const AcGePoint3d& q : clip) c.push_back(flat(q));
  mCanvas->image(resolvePicturePath(path), o, {uw.x, uw.y}, {vw.x, vw.y}, c, mCur.pen);
}

bool SceneDrawer::referenceClip(const AcDbEntity* entity, AcGePoint3dArray& polygon) const {
  polygon.removeAll();
  const auto* reference = AcDbBlockReference::cast(entity);
  if (!reference) return false;
  AcDbDatabase* db = reference->database();
  if (!db || !reference->extensionDictionaryHandle()) return false;
  AcDbObjectId xdict = db->idFromHandle(reference->extensionDictionaryHandle());
  AcDbObjectId filterId = dictionaryLookup(dictionaryLookup(xdict, "ACAD_FILTER"), "SPATIAL");
  auto* filter = filterId.isNull() ? nullptr : AcDbSpatialFilter::cast(db->objectAt(filterId.slot()));
  if (!filter || filter->isErased() || !filter->isEnabled()) return false;
  const AcGePoint2dArray& pts = filter->boundary();
  if (pts.length() < 2) return false;
  // The boundary is kept in the clip's own system; back to world as it was
  // when the clip was made, into the block's coordinates (both transforms are
  // the identity for a boundary given in block coordinates), then placed as
  // the reference places its block now.
  AcGeMatrix3d clipToWorld = filter->clipTransform();
  if (!clipToWorld.invertInPlace()) return false;
  const AcGeMatrix3d toWorld = reference->blockTransform() * filter->inverseBlockTransform() * clipToWorld;
  if (pts.length() == 2) {  // two corners of a rectangle
    const double x0 = std::min(pts[0].x, pts[1].x), x1 = std::max(pts[0].x, pts[1].x);
    const double y0 = std::min(pts[0].y, pts[1].y), y1 = std::max(pts[0].y, pts[1].y);
    for (const AcGePoint2d& q : {AcGePoint2d(x0, y0), AcGePoint2d(x1, y0), AcGePoint2d(x1, y1), AcGePoint2d(x0, y1)})
      polygon.append(AcGePoint3d(q).transformBy(toWorld));
  } else {
    for (const AcGePoint2d& q : pts) polygon.append(AcGePoint3d(q).transformBy(toWorld));
  }
  return true;
}

void SceneDrawer::block(AcDbObjectId blockId, const AcGeMatrix3d& xform) {
  if (blockId.isNull() || mFrames.size() > kMaxBlockDepth) return;
  for (const Frame& f : mFrames)
    if (f.blockId == blockId) return;  // a block that holds itself draws once
  const Frame& outer = mFrames.back();
  Frame f;
  f.xform = outer.xform * xform;
  AcGeVector3d ex = AcGeVector3d::kXAxis.transformedBy(f.xform), ey = AcGeVector3d::kYAxis.transformedBy(f.xform);
  f.lengthScale = std::sqrt(std::fabs(ex.x * ey.y - ex.y * ey.x));
  f.maxScale = std::max(std::hypot(ex.x, ex.y), std::hypot(ey.x, ey.y));
  if (!std::isfinite(f.lengthScale)) f.lengthScale = 1.0;
  if (!std::isfinite(f.maxScale) || f.maxScale <= 0.0) f.maxScale = 1.0;
  f.blockId = blockId;
  if (mCur.entity) {
    f.byBlockRgb = mCur.rgb;
    f.byBlockLinetype = mCur.linetype;
    f.byBlockLineWeight = mCur.lineWeight;
    f.layer0 = mCur.layer;
  } else {
    f.byBlockRgb = outer.byBlockRgb;
    f.byBlockLinetype = outer.byBlockLinetype;
    f.byBlockLineWeight = outer.byBlockLineWeight;
    f.layer0 = outer.layer0;
  }

  Current saved = mCur;
  mFrames.push_back(f);
  drawSpace(blockId);
  mFrames.pop_back();
  mCur = std::move(saved);
}

double SceneDrawer::deviation() const {
  double ppu = mCanvas ? mCanvas->pixelsPerUnit() : 1.0;
  double dev = 0.5 / (ppu * mFrames.back().maxScale);
  return std::isfinite(dev) && dev > 0.0 ? dev : 1.0;
}

void SceneDrawer::setColor(const AcCmColor& c) { mCur.pen.rgb = resolveColor(c, mCur.layerInfo); }

void SceneDrawer::setLinetype(const std::string& name) {
  if (!mCur.entity || !mCur.layerInfo) return;
  mCur.pen.dashWorld = dashes(resolveLinetype(name, *mCur.layerInfo), mCur.entity);
}

std::string SceneDrawer::resolveLinetype(const std::string& name, const LayerInfo& layer) const {
  std::string lt = name;
  if (lt.empty() || symbolNameEquals(lt, "BYLAYER")) lt = layer.linetype;
  else if (symbolNameEquals(lt, "BYBLOCK")) lt = mFrames.back().byBlockLinetype;
  if (symbolNameEquals(lt, "BYLAYER") || symbolNameEquals(lt, "BYBLOCK")) lt = "Continuous";
  return lt;
}

std::vector<double> SceneDrawer::dashes(const std::string& linetype, const AcDbEntity* e) {
  double ltScale = e->linetypeScale();
  if (!std::isfinite(ltScale) || ltScale <= 0.0) ltScale = 1.0;
  const double k = ltScale * mLtScale * mFrames.back().lengthScale;
  std::vector<double> out;
  for (double d : linetypePattern(linetype)) out.push_back(d * k);
  return out;
}

// ---- fitting ------------------------------------------------------------------------

ViewFit fitView(const Box2d& box, int widthPx, int heightPx, double marginFraction) {
  ViewFit v;
  const double W = widthPx;
  double mf = std::isfinite(marginFraction) ? std::clamp(marginFraction, 0.0, 0.45) : 0.0;
  const double ew = box.width(), eh = box.height();
  const double cx = box.valid ? (box.minX + box.maxX) / 2.0 : 0.0;
  const double cy = box.valid ? (box.minY + box.maxY) / 2.0 : 0.0;
  const double mx = mf * W;
  double H;
  double my;
  if (heightPx > 0) {
    H = heightPx;
    my = mf * H;
  } else {
    my = mx;
    if (ew > 0.0) H = std::round(eh * (W - 2.0 * mx) / ew + 2.0 * my);
    else H = eh > 0.0 ? W : std::round(W * 0.75);
    // A long thin drawing still gives a picture one can open.
    H = std::clamp(H, 16.0, 4.0 * W);
  }
  double ppu = std::numeric_limits<double>::infinity();
  if (ew > 0.0) ppu = std::min(ppu, (W - 2.0 * mx) / ew);
  if (eh > 0.0) ppu = std::min(ppu, (H - 2.0 * my) / eh);
  if (!std::isfinite(ppu) || ppu <= 0.0) ppu = 1.0;
  v.pixelsPerUnit = ppu;
  v.widthPx = widthPx;
  v.heightPx = static_cast<int>(H);
  cairo_matrix_init(&v.worldToDevice, ppu, 0.0, 0.0, -ppu, W / 2.0 - cx * ppu, H / 2.0 + cy * ppu);
  return v;
}

Box2d sceneBounds(AcDbDatabase* db, AcDbObjectId spaceId, int widthPx) {
  // The tessellation depends on the scale and the scale on the extents: start
  // coarse, then measure again once the scale is known well enough.
  double ppu = widthPx / 1000.0;
  Box2d box;
  for (int pass = 0; pass < 4; ++pass) {
    BoundsCanvas canvas(ppu);
    SceneDrawer drawer(db, &canvas);
    drawer.drawSpace(spaceId);
    box = canvas.bounds();
    double size = std::max(box.width(), box.height());
    if (!(size > 0.0)) break;
    double wanted = widthPx / size;
    if (wanted <= ppu * 1.5) break;
    ppu = wanted;
  }
  return box;
}

}  // namespace vqrender
