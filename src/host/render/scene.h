// The picture service's drawing seam: SceneDrawer is the AcGiWorldDraw that
// entities draw themselves through. It walks a space in draw order, resolves
// layer, colour, linetype and lineweight, composes block transforms and hands
// flat 2D primitives to a Canvas: BoundsCanvas measures what would be drawn,
// CairoCanvas paints it.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/database.h"
#include "host/db/gi.h"

namespace vqrender {

struct Pt {
  double x = 0.0, y = 0.0;
};
using Path2d = std::vector<Pt>;

// How a stroke looks: the colour as drawn (white already turned black), the
// width in pixels, the dash pattern in world units (on, off, on, off ...;
// empty for a solid line; an "on" of 0 is a dot).
struct Pen {
  uint32_t rgb = 0x000000;
  double widthPx = 1.0;
  std::vector<double> dashWorld;
};

// An axis-aligned box in world x/y.
struct Box2d {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool valid = false;
  void add(double x, double y);
  void add(const Box2d& b);
  Box2d intersected(const Box2d& b) const;
  double width() const { return valid ? maxX - minX : 0.0; }
  double height() const { return valid ? maxY - minY : 0.0; }
};

// The one font the pictures use, measured: a text's cap height is matched to
// the entity's height.
class TextFont {
 public:
  static constexpr double kGlyphSize = 100.0;  // font size of glyph space
  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;
  // Height of a capital letter in glyph space.
  double capHeight() const { return mCapHeight; }
  // Ink box of the text in glyph space (y down, baseline at 0); false when
  // nothing would be inked.
  bool inkBox(const std::string& utf8, Box2d& box) const;
  // Sets the face, size and font options on a context.
  static void apply(cairo_t* cr);

 private:
  cairo_surface_t* mSurface = nullptr;
  cairo_t* mCr = nullptr;
  double mCapHeight = 72.9;
};

// Where primitives land: world x/y, every block transform already applied.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // Pixels per world unit (what a chord deviation of half a pixel follows from).
  virtual double pixelsPerUnit() const = 0;
  // True for a canvas that only measures extents: endless lines (rays,
  // construction lines) are left out of those.
  virtual bool measuresExtents() const { return false; }
  virtual void stroke(const Path2d& pts, bool closed, const Pen& pen) = 0;
  virtual void fill(const std::vector<Path2d>& loops, uint32_t rgb) = 0;
  // glyphToWorld maps glyph space (font size TextFont::kGlyphSize, y down,
  // baseline start at the origin) to world x/y.
  virtual void text(const cairo_matrix_t& glyphToWorld, const std::string& utf8, uint32_t rgb) = 0;
  // A picture file over the parallelogram origin, origin+u, origin+u+v,
  // origin+v (u along its bottom row, v up its left column), clipped to clip
  // when that has three points or more. A file that cannot be shown is drawn
  // as its frame with a cross, in the pen.
  virtual void image(const std::string& path, Pt origin, Pt u, Pt v, const Path2d& clip, const Pen& pen) = 0;
  // Everything drawn until the matching popClip shows only inside polygon.
  virtual void pushClip(const Path2d& polygon) = 0;
  virtual void popClip() = 0;
};

// Measures what would be drawn; the first pass of a picture.
class BoundsCanvas : public Canvas {
 public:
  explicit BoundsCanvas(double pixelsPerUnit) : mPpu(pixelsPerUnit) { mLevels.push_back({}); }
  double pixelsPerUnit() const override { return mPpu; }
  bool measuresExtents() const override { return true; }
  void stroke(const Path2d& pts, bool closed, const Pen& pen) override;
  void fill(const std::vector<Path2d>& loops, uint32_t rgb) override;
  void text(const cairo_matrix_t& glyphToWorld, const std::string& utf8, uint32_t rgb) override;
  void image(const std::string& path, Pt origin, Pt u, Pt v, const Path2d& clip, const Pen& pen) override;
  void pushClip(const Path2d& polygon) override;
  void popClip() override;
  Box2d bounds() const;

 private:
  struct Level {
    Box2d drawn;
    Box2d clip;  // invalid at the top level
  };
  void add(const Pt& p) { mLevels.back().drawn.add(p.x, p.y); }
  double mPpu;
  std::vector<Level> mLevels;
  TextFont mFont;
};

// Paints on a cairo context through a world-to-device transform.
class CairoCanvas : public Canvas {
 public:
  // worldToDevice maps world x/y to the context's user space (pixels, y down).
  CairoCanvas(cairo_t* cr, const cairo_matrix_t& worldToDevice, double pixelsPerUnit);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
  double pixelsPerUnit() const override { return mPpu; }
  void stroke(const Path2d& pts, bool closed, const Pen& pen) override;
  void fill(const std::vector<Path2d>& loops, uint32_t rgb) override;
  void text(const cairo_matrix_t& glyphToWorld, const std::string& utf8, uint32_t rgb) override;
  void image(const std::string& path, Pt origin, Pt u, Pt v, const Path2d& clip, const Pen& pen) override;
  void pushClip(const Path2d& polygon) override;
  void popClip() override;

 private:
  Pt toDevice(const Pt& p) const;
  void setRgb(uint32_t rgb);
  void strokeDevice(const std::vector<Pt>& dev, bool closed, const Pen& pen);
  cairo_surface_t* picture(const std::string& path);
  cairo_t* mCr;
  cairo_matrix_t mW2D;
  double mPpu;
  std::map<std::string, cairo_surface_t*> mPictures;  // null: cannot be shown
};

// Draws a database's spaces and blocks onto a canvas. Also usable without a
// database: the primitives then draw in the current pen (black, 1 pixel).
class SceneDrawer : public AcGiWorldDraw {
 public:
  SceneDrawer(AcDbDatabase* db, Canvas* canvas);
  ~SceneDrawer() override;

  // The entities of a block record (a space or a block) in draw order.
  void drawSpace(AcDbObjectId blockId);
  // The handles of a block record's entities in draw order: the order of its
  // draw-order table when it has one, else the block's own order.
  static std::vector<uint64_t> drawOrder(const AcDbBlockTableRecord* btr);

  void polyline(const AcGePoint3dArray& points, bool closed = false) override;
  void fill(const AcArray<AcGePoint3dArray>& loops) override;
  void text(const AcGePoint3d& position, const AcGeVector3d& direction, const AcGeVector3d& up,
            const std::string& utf8, const AcGiTextStyle& style) override;
  void image(const std::string& path, const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v,
             const AcGePoint3dArray& clip) override;
  void block(AcDbObjectId blockId, const AcGeMatrix3d& xform) override;
  double deviation() const override;
  void setColor(const AcCmColor& c) override;
  void setLinetype(const std::string& name) override;

  // Pixels of a lineweight (hundredths of a millimetre; negative: the default).
  static double lineWeightPx(int lineWeight);
  // False once the picture was cut short: block references nested so that
  // drawing them all would cost far more than the drawing's size.
  bool complete() const { return !mCut; }
  // Entities this drawer may still draw (tests set a small one).
  void setDrawBudget(uint64_t entities) { mDrawBudget = entities; }

 private:
  struct LayerInfo {
    bool hidden = false;
    AcCmColor color;
    std::string linetype = "Continuous";
    int lineWeight = AcDb::kLnWtByLwDefault;
  };
  // What a block's entities inherit from the reference that draws it.
  struct Frame {
    AcGeMatrix3d xform;
    double lengthScale = 1.0;  // of lengths in the x/y plane (dashes)
    double maxScale = 1.0;     // largest stretch in the x/y plane (deviation)
    uint32_t byBlockRgb = 0x000000;
    std::string byBlockLinetype = "Continuous";
    int byBlockLineWeight = AcDb::kLnWtByLwDefault;
    std::string layer0;  // the layer that entities on layer "0" take
    AcDbObjectId blockId;
  };
  // The entity being drawn, its properties resolved.
  struct Current {
    const AcDbEntity* entity = nullptr;
    std::string layer;
    const LayerInfo* layerInfo = nullptr;
    uint32_t rgb = 0x000000;
    std::string linetype = "Continuous";
    int lineWeight = AcDb::kLnWtByLwDefault;
    bool masks = false;  // fills in the paper's colour (wipeouts)
    Pen pen;
  };

  void drawEntity(AcDbEntity* e);
  const LayerInfo& layerInfo(const std::string& name);
  const std::vector<double>& linetypePattern(const std::string& name);
  // A linetype name as the entity's own or a part's: BYLAYER and BYBLOCK resolved.
  std::string resolveLinetype(const std::string& name, const LayerInfo& layer) const;
  // The dash pattern of a resolved linetype for the entity, in world units.
  std::vector<double> dashes(const std::string& linetype, const AcDbEntity* e);
  uint32_t resolveColor(const AcCmColor& c, const LayerInfo* layer) const;
  Pt flat(const AcGePoint3d& p) const;
  std::string resolvePicturePath(const std::string& path) const;
  // The clip polygon of a block reference in the coordinates the entity is
  // drawn in (the current frame's); false for any other entity and for a
  // reference that shows its block whole.
  bool referenceClip(const AcDbEntity* entity, AcGePoint3dArray& polygon) const;

  AcDbDatabase* mDb;
  Canvas* mCanvas;
  TextFont mFont;
  double mLtScale = 1.0;
  std::vector<Frame> mFrames;
  Current mCur;
  std::unordered_map<std::string, LayerInfo> mLayers;
  std::unordered_map<std::string, std::vector<double>> mLinetypes;
  std::unordered_map<AcDbObjectId, std::vector<uint64_t>> mOrders;
  uint64_t mDrawBudget = UINT64_MAX;  // entities still to draw (see kDrawsPerObject)
  bool mCut = false;
};

// World x/y to device pixels for a picture of widthPx x heightPx showing box
// with the margin; y up in the world, down on the device.
struct ViewFit {
  cairo_matrix_t worldToDevice;
  double pixelsPerUnit = 1.0;
  int widthPx = 0, heightPx = 0;
};
// heightPx 0 takes the height from the box's aspect.
ViewFit fitView(const Box2d& box, int widthPx, int heightPx, double marginFraction);

// What the space would cover when drawn, found by drawing it onto a
// BoundsCanvas at a deviation matching the picture width.
Box2d sceneBounds(AcDbDatabase* db, AcDbObjectId spaceId, int widthPx);

}  // namespace vqrender
