/*
 * Renders one drawing, or two drawings in adjoining panels, into a PNG or SVG file. Both entry
 * points check the options and resolve the space before anything is created on disk, then measure
 * the extents, derive a fit and size the output from that fit. Drawing goes through a cairo
 * context on the surface owned by Target, and the context must be checked and destroyed before
 * commit puts the file in place. Every failure returns false through one helper, leaving a message
 * if the caller supplied a string for it.
 */
#include "host/render/render.h"

#include <cairo-svg.h>
#include <unistd.h>

#include <filesystem>

#include "host/db/dictionary.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"
#include "host/render/scene.h"

namespace {

using namespace vqrender;

// Larger pictures are a mistake in the options, not a wish.
constexpr int kMaxSidePx = 16384;
// The strip above the two panels of a side-by-side picture holding their labels.
constexpr int kLabelStripPx = 28;

// Returns false so that it can end a return statement or stand on the right of ||, where it runs
// only if the condition failed. A null error drops the message.
bool fail(std::string* error, std::string msg) {
  if (error) *error = std::move(msg);
  return false;
}

bool checkOptions(const RenderOptions& opt, std::string* error) {
  if (opt.path.empty()) return fail(error, "no picture file name given");
  if (opt.widthPx < 16 || opt.widthPx > kMaxSidePx)
    return fail(error, "picture width " + std::to_string(opt.widthPx) + " is outside 16.." + std::to_string(kMaxSidePx));
  // Zero passes because it asks for a height derived from the extents; negative values fall below
  // 16 and are refused.
  if (opt.heightPx != 0 && (opt.heightPx < 16 || opt.heightPx > kMaxSidePx))
    return fail(error, "picture height " + std::to_string(opt.heightPx) + " is outside 16.." +
                           std::to_string(kMaxSidePx));
  return true;
}

// An empty name takes the current space. Otherwise the first live layout whose dictionary key or
// own name matches decides the result, and if its block does not resolve the search ends in an
// error instead of trying later entries.
bool findSpace(AcDbDatabase* db, const std::string& layout, AcDbObjectId& space, std::string* error) {
  space = AcDbObjectId::kNull;
  if (layout.empty()) {
    space = db->currentSpaceId();
    return !space.isNull() || fail(error, "the drawing has no current space");
  }
  AcDbObjectId dictId = db->layoutDictionaryId();
  auto* dict = dictId.isNull() ? nullptr : AcDbDictionary::cast(db->objectAt(dictId.slot()));
  if (dict) {
    for (const AcDbDictionary::Entry& entry : dict->entries()) {
      AcDbObjectId lid = db->idFromHandle(entry.handle);
      auto* l = lid.isNull() ? nullptr : AcDbLayout::cast(db->objectAt(lid.slot()));
      if (!l || l->isErased()) continue;
      if (!symbolNameEquals(entry.name, layout) && !symbolNameEquals(l->layoutName(), layout)) continue;
      space = db->idFromHandle(l->blockTableRecordHandle());
      if (!space.isNull() && AcDbBlockTableRecord::cast(db->objectAt(space.slot()))) return true;
      return fail(error, "layout \"" + layout + "\" has no block");
    }
  }
  return fail(error, "the drawing has no layout \"" + layout + "\"");
}

void paintSpace(cairo_t* cr, AcDbDatabase* db, AcDbObjectId space, const ViewFit& fit) {
  CairoCanvas canvas(cr, fit.worldToDevice, fit.pixelsPerUnit);
  SceneDrawer drawer(db, &canvas);
  drawer.drawSpace(space);
}

// The picture file being written: drawn into a temporary file beside the
// target, renamed over it when complete.
class Target {
 public:
  // Keeps a reference to the options, so they must outlive this object. The process id in the
  // temporary name keeps two processes writing the same target apart.
  Target(const RenderOptions& opt, int w, int h) : mOpt(opt) {
    mTemp = opt.path + ".part" + std::to_string(static_cast<long>(getpid()));
    if (opt.format == RenderOptions::kSvg) mSurface = cairo_svg_surface_create(mTemp.c_str(), w, h);
    else mSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  ~Target() {
    // The surface goes first because destroying an SVG surface can still write to the temporary
    // file. The removal uses the error_code form since a PNG that was never written has no file to
    // remove, and nothing may throw here.
    if (mSurface) cairo_surface_destroy(mSurface);
    std::error_code ec;
    if (!mDone) std::filesystem::remove(mTemp, ec);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  cairo_surface_t* surface() const { return mSurface; }
  // cairo hands back a surface in an error state instead of null, so a failed creation shows up
  // only in its status.
  bool ok(std::string* error) const {
    cairo_status_t st = cairo_surface_status(mSurface);
    return st == CAIRO_STATUS_SUCCESS || fail(error, "cannot write " + mOpt.path + ": " + cairo_status_to_string(st));
  }
  bool commit(std::string* error) {
    cairo_status_t st;
    if (mOpt.format == RenderOptions::kSvg) {
      // Finishing writes out the rest of the SVG, so the status is read afterwards to catch write
      // errors. A PNG has no file until its pixels are written below.
      cairo_surface_finish(mSurface);
      st = cairo_surface_status(mSurface);
    } else {
      cairo_surface_flush(mSurface);
      st = cairo_surface_write_to_png(mSurface, mTemp.c_str());
    }
    if (st != CAIRO_STATUS_SUCCESS) return fail(error, "cannot write " + mOpt.path + ": " + cairo_status_to_string(st));
    std::error_code ec;
    std::filesystem::rename(mTemp, mOpt.path, ec);
    if (ec) return fail(error, "cannot write " + mOpt.path + ": " + ec.message());
    // Set only after the rename succeeded; on any earlier return the destructor deletes the
    // temporary file.
    mDone = true;
    return true;
  }

 private:
  const RenderOptions& mOpt;
  std::string mTemp;
  cairo_surface_t* mSurface = nullptr;
  bool mDone = false;
};

// A cairo context keeps its first error and ignores later drawing, so one check after all the
// painting covers every call.
bool contextOk(cairo_t* cr, const RenderOptions& opt, std::string* error) {
  cairo_status_t st = cairo_status(cr);
  return st == CAIRO_STATUS_SUCCESS || fail(error, "cannot draw " + opt.path + ": " + cairo_status_to_string(st));
}

void paintWhite(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
}

}  // namespace

bool renderDrawing(AcDbDatabase* db, const RenderOptions& opt, std::string* error) {
  if (!db) return fail(error, "no drawing to draw");
  if (!checkOptions(opt, error)) return false;
  AcDbObjectId space;
  if (!findSpace(db, opt.layout, space, error)) return false;

  // With width 1600, height 0 and margin 0.03, extents of 200 x 100 leave 1504 pixels across,
  // giving 7.52 pixels per unit and a height of 752 + 96 = 848.
  ViewFit fit = fitView(sceneBounds(db, space, opt.widthPx), opt.widthPx, opt.heightPx, opt.marginFraction);
  Target target(opt, fit.widthPx, fit.heightPx);
  if (!target.ok(error)) return false;
  cairo_t* cr = cairo_create(target.surface());
  paintWhite(cr);
  paintSpace(cr, db, space, fit);
  // The status must be read before the context is destroyed, and commit is skipped if drawing
  // failed.
  bool drawn = contextOk(cr, opt, error);
  cairo_destroy(cr);
  return drawn && target.commit(error);
}

bool renderSideBySide(AcDbDatabase* before, AcDbDatabase* after, const RenderOptions& opt, std::string* error) {
  if (!before || !after) return fail(error, "no drawing to draw");
  if (!checkOptions(opt, error)) return false;
  // The strip takes 28 pixels, so 44 is the least height that leaves each panel 16.
  if (opt.heightPx != 0 && opt.heightPx < kLabelStripPx + 16)
    return fail(error, "picture height " + std::to_string(opt.heightPx) + " leaves no room for the panels");
  AcDbObjectId spaces[2];
  if (!findSpace(before, opt.layout, spaces[0], error) || !findSpace(after, opt.layout, spaces[1], error)) return false;
  AcDbDatabase* dbs[2] = {before, after};

  const int panelW = opt.widthPx / 2;
  Box2d box = sceneBounds(before, spaces[0], panelW);
  // An empty drawing adds nothing to the box, so the other one alone then sets the scale.
  box.add(sceneBounds(after, spaces[1], panelW));
  // The fit covers a single panel: a picture of 1600 x 600 gives panels of 800 x 572, and the
  // strip is added back below.
  ViewFit fit = fitView(box, panelW, opt.heightPx ? opt.heightPx - kLabelStripPx : 0, opt.marginFraction);
  const int height = fit.heightPx + kLabelStripPx;

  Target target(opt, opt.widthPx, height);
  if (!target.ok(error)) return false;
  cairo_t* cr = cairo_create(target.surface());
  paintWhite(cr);
  static const char* const kLabels[2] = {"before", "after"};
  for (int i = 0; i < 2; ++i) {
    const double x0 = i * panelW;
    cairo_save(cr);
    // The clip rectangle is in picture coordinates, so it is set before the translation that moves
    // the fit's origin to the panel's corner. It keeps a drawing out of the strip and the other
    // panel.
    cairo_rectangle(cr, x0, kLabelStripPx, panelW, fit.heightPx);
    cairo_clip(cr);
    cairo_translate(cr, x0, kLabelStripPx);
    paintSpace(cr, dbs[i], spaces[i], fit);
    // Drops the clip and offset, without which the label above the panel would be cut away.
    cairo_restore(cr);

    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16.0);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, kLabels[i], &ext);
    // Centres the ink, not the advance: ink starts x_bearing right of the pen position, so that
    // much is taken off.
    cairo_move_to(cr, x0 + (panelW - ext.width) / 2.0 - ext.x_bearing, 20.0);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_show_text(cr, kLabels[i]);
    cairo_restore(cr);
  }
  // The panels' borders: under the labels and between the two.
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 1.0);
  // Half-pixel positions make a one-pixel line fill a single row or column: 27.5 covers row 27,
  // the last of the strip.
  cairo_move_to(cr, 0.0, kLabelStripPx - 0.5);
  cairo_line_to(cr, opt.widthPx, kLabelStripPx - 0.5);
  cairo_move_to(cr, panelW + 0.5, 0.0);
  cairo_line_to(cr, panelW + 0.5, height);
  cairo_stroke(cr);
  bool drawn = contextOk(cr, opt, error);
  cairo_destroy(cr);
  return drawn && target.commit(error);
}
