// Pictures of drawings: fitting, property resolution (layers, colours,
// linetypes, lineweights), draw order, blocks, texts, fills, images, and the
// PNG/SVG files themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"
#include "host/render/render.h"
#include "host/render/scene.h"

namespace fs = std::filesystem;
using DrawFn = std::function<void(AcGiWorldDraw*)>;

namespace {

// An entity that draws whatever the test gives it: the renderer only sees
// AcDbEntity::worldDraw, so this exercises the whole walk.
class TestShape : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(TestShape)
 public:
  // Left empty, the entity draws nothing. The function may run more than once per render, so one
  // with side effects, such as a counter, must expect repeated calls.
  DrawFn draw;
  void worldDraw(AcGiWorldDraw* wd) const override {
    if (draw) draw(wd);
  }
};
ACRX_DEFINE_MEMBERS(TestShape, AcDbEntity, "")

AcGePoint3dArray pts(std::initializer_list<AcGePoint3d> p) { return AcGePoint3dArray(p); }

// The corners are captured by value, so the returned function stays valid after this call. It
// issues a single loop that runs counter-clockwise when x0 < x1 and y0 < y1, and relies on fill()
// to close it.
DrawFn rectFill(double x0, double y0, double x1, double y1) {
  return [=](AcGiWorldDraw* wd) {
    AcArray<AcGePoint3dArray> loops;
    loops.append(pts({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}));
    wd->fill(loops);
  };
}
// Four points are enough because the final true closes the polyline; without it the left side,
// from (x0, y1) back to (x0, y0), would be absent.
DrawFn rectLine(double x0, double y0, double x1, double y1) {
  return [=](AcGiWorldDraw* wd) { wd->polyline(pts({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}), true); };
}
DrawFn segment(AcGePoint3d a, AcGePoint3d b) {
  return [=](AcGiWorldDraw* wd) { wd->polyline(pts({a, b})); };
}

using PropsFn = std::function<void(AcDbEntity*)>;

// A null space means model space; a block's id or the paper space id puts the shape there instead.
// The entity belongs to the database once it is appended, so it is closed here and not deleted.
AcDbObjectId addShape(AcDbDatabase& db, DrawFn fn, PropsFn props = {}, AcDbObjectId space = AcDbObjectId::kNull) {
  AcDbObjectPointer<AcDbBlockTableRecord> btr(space.isNull() ? db.modelSpaceId() : space, AcDb::kForWrite);
  // The helpers use EXPECT and not ASSERT because gtest's ASSERT macros return without a value,
  // which does not compile in a function that returns one.
  EXPECT_EQ(btr.openStatus(), Acad::eOk);
  auto* e = new TestShape();
  e->draw = std::move(fn);
  AcDbObjectId id;
  EXPECT_EQ(btr->appendAcDbEntity(id, e), Acad::eOk);
  // The properties are set after the append, while the entity is in the database and still open
  // for writing. Layers and linetypes they name are therefore added by the tests beforehand.
  if (props) props(e);
  // Closing matters beyond tidiness: FramedDrawing::render() expects the database to have no open
  // objects when it is done.
  e->close();
  return id;
}

// Tests refer to the layer by name through setLayerName(), or reopen it by the returned id to
// change more of it. A null linetype leaves the record's own default in place.
AcDbObjectId addLayer(AcDbDatabase& db, const char* name, int color, bool frozen = false, bool off = false,
                      const char* linetype = nullptr) {
  AcDbObjectPointer<AcDbLayerTable> table(db.layerTableId(), AcDb::kForWrite);
  auto* rec = new AcDbLayerTableRecord();
  rec->setNameUtf8(name);
  AcCmColor c;
  c.setColorIndex(static_cast<uint16_t>(color));
  rec->setColor(c);
  rec->setIsFrozen(frozen);
  rec->setIsOff(off);
  if (linetype) rec->setLinetypeName(linetype);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  rec->close();
  return id;
}

// A positive number is a dash, a negative one a gap and zero a dot, all in drawing units.
void addLinetype(AcDbDatabase& db, const char* name, std::initializer_list<double> dashes) {
  AcDbObjectPointer<AcDbLinetypeTable> table(db.linetypeTableId(), AcDb::kForWrite);
  auto* rec = new AcDbLinetypeTableRecord();
  rec->setNameUtf8(name);
  double total = 0.0;
  for (double d : dashes) {
    rec->dashes().push_back({d, 0, {}});
    // Gaps are negative, so absolute values are summed: {5, -5} gives a pattern length of 10 where
    // a plain sum would give 0, and {-4, 0, -4, 2} gives 10 as well.
    total += std::fabs(d);
  }
  rec->setPatternLength(total);
  EXPECT_EQ(table->add(rec), Acad::eOk);
  rec->close();
}

// The new block is empty and already closed on return, so addShape() can open it for writing
// through the id to fill it.
AcDbObjectId addBlock(AcDbDatabase& db, const char* name) {
  AcDbObjectPointer<AcDbBlockTable> table(db.blockTableId(), AcDb::kForWrite);
  auto* rec = new AcDbBlockTableRecord();
  rec->setNameUtf8(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  rec->close();
  return id;
}

// The scaling applies first and the translation second, so the offset itself is not scaled. With
// (20, 20, 4) the block point (10, 0) goes to (20 + 4 * 10, 20) = (60, 20).
AcGeMatrix3d placeAt(double x, double y, double scale) {
  return AcGeMatrix3d::translation({x, y, 0}) * AcGeMatrix3d::scaling(scale);
}

// The process id keeps test processes that share the temporary folder from overwriting each
// other's files. The prefix also lets a test pick out its own leftovers there.
std::string tempPath(const std::string& name) {
  return (fs::path(testing::TempDir()) / ("vq_render_" + std::to_string(getpid()) + "_" + name)).string();
}

// Pixels are packed row by row from the top, without padding, so pixel (x, y) sits at index y * w
// + x.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // Coordinates outside the picture read the nearest border pixel, so world (100, 0), which maps
  // to (200, 200), is still readable. The picture must have at least one pixel. The top byte is
  // masked off, which leaves 0xRRGGBB.
  uint32_t at(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
  }
  // 0 for white, 1 for black.
  double darkness(int x, int y) const {
    // Averaging the channels makes pure red, green or blue 1 - 255/765 = 0.67 dark, so the usual
    // threshold of 0.5 counts them as drawn. Cyan, at 0.33, would not pass it.
    uint32_t c = at(x, y);
    return 1.0 - (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / (3.0 * 255.0);
  }
  // The pixel under a world point of the standard 100 x 100 frame.
  uint32_t world(double x, double y) const { return at(static_cast<int>(2 * x), static_cast<int>(200 - 2 * y)); }
  double worldDark(double x, double y) const { return darkness(static_cast<int>(2 * x), static_cast<int>(200 - 2 * y)); }
};

// A file that cannot be read fails the test but still returns, with a 0 x 0 picture. The surface
// is destroyed either way, since cairo hands back an error surface and not a null pointer.
Picture loadPng(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << path;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.w = cairo_image_surface_get_width(s);
    p.h = cairo_image_surface_get_height(s);
    // The stride is in bytes and may exceed 4 * w, so rows are addressed through it while the copy
    // in px is packed. Each pixel is a 32-bit word in native byte order, with red in bits 16 to
    // 23.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        p.px[static_cast<size_t>(y) * p.w + x] = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  }
  cairo_surface_destroy(s);
  return p;
}

// A drawing whose extents are the frame (0,0)-(100,100), drawn 200 pixels
// wide with no margin: world (x, y) lands on pixel (2x, 200 - 2y).
struct FramedDrawing {
  AcDbDatabase db{true};
  // The outline fixes the extents, so shapes that stay inside it do not alter the scale. Being
  // appended first, it also lies beneath whatever a test adds.
  FramedDrawing() { addShape(db, rectLine(0, 0, 100, 100)); }
  // Path, width and margin are overwritten whatever the caller passes, because the pixel mapping
  // of Picture::world() depends on them. The other options go through as given.
  Picture render(const std::string& name, RenderOptions opt = {}) {
    opt.path = tempPath(name + ".png");
    opt.widthPx = 200;
    opt.marginFraction = 0.0;
    std::string err;
    EXPECT_TRUE(renderDrawing(&db, opt, &err)) << err;
    Picture p = loadPng(opt.path);
    EXPECT_EQ(p.w, 200);
    EXPECT_EQ(p.h, 200);
    // Checks that the renderer closed each object it opened, and equally that the test's own setup
    // left none open.
    EXPECT_TRUE(db.openObjects().isEmpty());
    fs::remove(opt.path);
    return p;
  }
};

// Each channel is compared separately, so 0xFF0000 and 0x0000FF do not match even though their
// brightness is equal. A difference of exactly tol still passes.
bool near(uint32_t a, uint32_t b, int tol = 8) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tol) return false;
  return true;
}

// Gives plain hexadecimal without prefix or leading zeros, so pure blue reads "ff" in a failure
// message.
std::string hex(uint32_t c) {
  std::ostringstream s;
  s << std::hex << c;
  return s.str();
}

// ---- fitting ---------------------------------------------------------------------

TEST(Render, FitsTheExtentsWithTheMarginYUp) {
  // The outline makes the picture 120 px high: 50 units * 1.6 + 2 * 20. Its edges fall at x = 20
  // and 180 and at y = 20 and 100.
  AcDbDatabase db(true);
  addShape(db, rectLine(0, 0, 100, 50));
  addShape(db, rectFill(0, 40, 10, 50));  // the top-left corner of the drawing
  RenderOptions opt;
  opt.path = tempPath("fit.png");
  opt.widthPx = 200;
  opt.marginFraction = 0.1;
  std::string err;
  ASSERT_TRUE(renderDrawing(&db, opt, &err)) << err;
  Picture p = loadPng(opt.path);
  fs::remove(opt.path);
  // Margin 20 px, 1.6 px per unit: 160 x 80 of drawing plus the margins.
  ASSERT_EQ(p.w, 200);
  ASSERT_EQ(p.h, 120);
  EXPECT_EQ(p.at(2, 2), 0xFFFFFFu) << "white background";
  EXPECT_EQ(p.at(197, 117), 0xFFFFFFu);
  EXPECT_GT(p.darkness(20, 70), 0.4) << "left edge";
  EXPECT_GT(p.darkness(180, 70), 0.4) << "right edge";
  EXPECT_GT(p.darkness(100, 100), 0.4) << "bottom edge (y = 0)";
  EXPECT_EQ(p.at(100, 70), 0xFFFFFFu) << "inside the frame";
  EXPECT_EQ(p.at(17, 70), 0xFFFFFFu) << "in the margin";
  // World (5, 45) is the middle of the small square: x = 20 + 5 * 1.6 = 28 and y = 20 + (50 - 45)
  // * 1.6 = 28. Row 92 is its mirror image, 120 - 28, and would be dark if y ran downwards.
  EXPECT_GT(p.darkness(28, 28), 0.9) << "the world's top-left square is at the picture's top left";
  EXPECT_EQ(p.at(28, 92), 0xFFFFFFu);
}

TEST(Render, FitViewCases) {
  struct Case {
    const char* name;
    vqrender::Box2d box;
    // A height of 0 lets fitView() derive it from the box; any other value is kept as given.
    int w, h;
    double margin;
    int wantH;
    double wantPpu;
  };
  // The smaller of the two axis scales wins: the tall box could have 200 / 100 = 2 px per unit
  // across but gets 100 / 200 = 0.5. With a margin of 0.1, 24 px go on each side, which leaves 192
  // / 100 = 1.92 and a height of 192 + 48 = 240. A flat box still gets 16 rows, and an invalid one
  // a 200 x 150 picture at 1 px per unit.
  const Case cases[] = {
      {"wide box, automatic height", {0, 0, 100, 50, true}, 200, 0, 0.0, 100, 2.0},
      {"tall box, fixed height", {0, 0, 100, 200, true}, 200, 100, 0.0, 100, 0.5},
      {"margin on both axes", {10, 10, 110, 110, true}, 240, 0, 0.1, 240, 1.92},
      {"a horizontal line has no height", {0, 5, 100, 5, true}, 200, 0, 0.0, 16, 2.0},
      {"an empty drawing", {}, 200, 0, 0.0, 150, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqrender::ViewFit f = vqrender::fitView(c.box, c.w, c.h, c.margin);
    EXPECT_EQ(f.widthPx, c.w);
    EXPECT_EQ(f.heightPx, c.wantH);
    EXPECT_NEAR(f.pixelsPerUnit, c.wantPpu, 1e-9);
    if (c.box.valid) {  // the box's centre is the picture's centre
      double cx = (c.box.minX + c.box.maxX) / 2, cy = (c.box.minY + c.box.maxY) / 2;
      // Applies the matrix by hand in cairo's convention, x' = xx * x + xy * y + x0. Checking the
      // centre catches a wrong offset that the scale alone would not show.
      double dx = f.worldToDevice.xx * cx + f.worldToDevice.xy * cy + f.worldToDevice.x0;
      double dy = f.worldToDevice.yx * cx + f.worldToDevice.yy * cy + f.worldToDevice.y0;
      EXPECT_NEAR(dx, c.w / 2.0, 1e-9);
      EXPECT_NEAR(dy, f.heightPx / 2.0, 1e-9);
    }
  }
}

// ---- colours and visibility -------------------------------------------------------

TEST(Render, ColoursResolve) {
  struct Case {
    const char* name;
    std::function<void(AcDbDatabase&, AcDbEntity*)> props;
    bool subPartColour;  // the entity sets colour 4 itself before filling
    uint32_t want;
  };
  // Index 256 means by layer and 0 means by block, as the rows below use them; 1, 4 and 5 are red,
  // cyan and blue.
  auto aci = [](int i) {
    return [i](AcDbDatabase&, AcDbEntity* e) { e->setColorIndex(static_cast<uint16_t>(i)); };
  };
  auto rgb = [](uint8_t r, uint8_t g, uint8_t b) {
    return [=](AcDbDatabase&, AcDbEntity* e) {
      AcCmColor c;
      c.setRGB(r, g, b);
      e->setColor(c);
    };
  };
  // Palette 7 and pure white both turn black because the background is white and they would vanish
  // on it. With no enclosing reference to inherit from, by block falls back to that same black.
  const Case cases[] = {
      {"palette red", aci(1), false, 0xFF0000},
      {"palette 7 is black on white", aci(7), false, 0x000000},
      {"true colour", rgb(0, 128, 0), false, 0x008000},
      {"white true colour is black", rgb(255, 255, 255), false, 0x000000},
      {"by layer of layer 0", aci(256), false, 0x000000},
      {"by layer", [](AcDbDatabase&, AcDbEntity* e) { e->setLayerName("Blue"); }, false, 0x0000FF},
      {"own colour over the layer's", [](AcDbDatabase&, AcDbEntity* e) { e->setLayerName("Blue"); e->setColorIndex(1); },
       false, 0xFF0000},
      {"by block outside any block", aci(0), false, 0x000000},
      {"a part's own colour", aci(1), true, 0x00FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedDrawing d;
    addLayer(d.db, "Blue", 5);
    DrawFn fill = rectFill(20, 20, 80, 80);
    // The explicit DrawFn gives both branches of the conditional one type. The colour is set on
    // the draw context while drawing, so it has to win over the entity's own red.
    DrawFn fn = c.subPartColour ? DrawFn([fill](AcGiWorldDraw* wd) {
      AcCmColor cyan;
      cyan.setColorIndex(4);
      wd->setColor(cyan);
      fill(wd);
    })
                                : fill;
    AcDbDatabase* db = &d.db;
    addShape(d.db, fn, [&](AcDbEntity* e) { c.props(*db, e); });
    Picture p = d.render("colour");
    EXPECT_TRUE(near(p.world(50, 50), c.want)) << hex(p.world(50, 50));
  }
}

TEST(Render, HiddenEntitiesAreNotDrawn) {
  struct Case {
    const char* name;
    PropsFn props;
    bool erase;
    bool drawn;
  };
  // The first row is the control: without it, a renderer that drew nothing at all would pass the
  // other four.
  const Case cases[] = {
      {"visible (control)", [](AcDbEntity* e) { e->setLayerName("Shown"); }, false, true},
      {"frozen layer", [](AcDbEntity* e) { e->setLayerName("Frozen"); }, false, false},
      {"layer off", [](AcDbEntity* e) { e->setLayerName("Off"); }, false, false},
      {"invisible", [](AcDbEntity* e) { e->setVisibility(AcDb::kInvisible); }, false, false},
      {"erased", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedDrawing d;
    addLayer(d.db, "Shown", 1);
    addLayer(d.db, "Frozen", 1, true);
    addLayer(d.db, "Off", 1, false, true);
    AcDbObjectId id = addShape(d.db, rectFill(20, 20, 80, 80), c.props);
    // addShape() has already closed the entity, so it is reopened to be erased. The pointer closes
    // it again at the end of this block, before render() checks for open objects.
    if (c.erase) {
      AcDbEntityPointer e(id, AcDb::kForWrite);
      ASSERT_EQ(e->erase(), Acad::eOk);
    }
    Picture p = d.render("hidden");
    // The visible shape takes red from its layer, which is 0.67 dark and so clears the threshold.
    EXPECT_EQ(p.worldDark(50, 50) > 0.5, c.drawn);
  }
}

// ---- fills and draw order -----------------------------------------------------------

TEST(Render, FillsUseTheEvenOddRule) {
  FramedDrawing d;
  addShape(d.db, [](AcGiWorldDraw* wd) {
    // Both loops go into one fill() call because the rule counts crossings over the loops of a
    // call. Filled in two calls, the inner square would simply be painted again.
    AcArray<AcGePoint3dArray> loops;
    loops.append(pts({{20, 20, 0}, {80, 20, 0}, {80, 80, 0}, {20, 80, 0}}));
    // Same orientation as the outer loop: only the even-odd rule makes it a hole.
    loops.append(pts({{40, 40, 0}, {60, 40, 0}, {60, 60, 0}, {40, 60, 0}}));
    wd->fill(loops);
  });
  Picture p = d.render("evenodd");
  EXPECT_GT(p.worldDark(30, 30), 0.9);
  EXPECT_GT(p.worldDark(70, 50), 0.9);
  EXPECT_EQ(p.world(50, 50), 0xFFFFFFu) << "the inner loop is a hole";
}

// The squares overlap from (40, 40) to (60, 60), and (50, 50) lies in the middle of that area. The
// order of appending alone decides which colour shows there.
TEST(Render, LaterEntitiesCoverEarlierOnes) {
  FramedDrawing d;
  addShape(d.db, rectFill(20, 20, 60, 60), [](AcDbEntity* e) { e->setColorIndex(1); });
  addShape(d.db, rectFill(40, 40, 80, 80), [](AcDbEntity* e) { e->setColorIndex(5); });
  Picture p = d.render("order");
  EXPECT_TRUE(near(p.world(30, 30), 0xFF0000));
  EXPECT_TRUE(near(p.world(50, 50), 0x0000FF)) << "the second covers the first";
  EXPECT_TRUE(near(p.world(70, 70), 0x0000FF));
}

// ---- linetypes and lineweights ------------------------------------------------------

int transitionsAlongRow(const Picture& p, int y, int x0, int x1) {
  // Counts the changes between dark and light, both ends included. A solid row and a blank row
  // both give 0, so callers need another check that something was drawn.
  int n = 0;
  bool dark = p.darkness(x0, y) > 0.5;
  for (int x = x0 + 1; x <= x1; ++x) {
    bool d = p.darkness(x, y) > 0.5;
    if (d != dark) ++n;
    dark = d;
  }
  return n;
}

TEST(Render, LinetypesDashTheLine) {
  struct Case {
    const char* name;
    const char* entityLinetype;
    double ltscale;        // $LTSCALE
    double entityScale;
    bool dashed;
  };
  // The two scales multiply. The last row gives 0.1 * 0.1 = 0.01, so the 10-unit pattern shrinks
  // to 0.1 units or 0.2 px, the same as the row above it, and must read as a solid line.
  const Case cases[] = {
      {"continuous", "Continuous", 1.0, 1.0, false},
      {"dashed", "DASHED", 1.0, 1.0, true},
      {"dashed by layer", "BYLAYER", 1.0, 1.0, true},
      {"starting with a gap and with dots", "GAPDOT", 1.0, 1.0, true},
      {"dots only", "DOTS", 1.0, 1.0, true},
      {"too fine a pattern reads solid", "DASHED", 0.01, 1.0, false},
      {"entity scale times the drawing's", "DASHED", 0.1, 0.1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedDrawing d;
    addLinetype(d.db, "DASHED", {5.0, -5.0});
    addLinetype(d.db, "GAPDOT", {-4.0, 0.0, -4.0, 2.0});
    addLinetype(d.db, "DOTS", {0.0, -5.0});
    // The layer is neither frozen nor off, whatever its name suggests; it carries the DASHED
    // linetype that the by-layer row has to pick up.
    addLayer(d.db, "Hidden", 7, false, false, "DASHED");
    d.db.setHeaderReal("$LTSCALE", 40, c.ltscale);
    addShape(d.db, segment({10, 50, 0}, {90, 50, 0}), [&](AcDbEntity* e) {
      e->setLayerName("Hidden");
      e->setLinetypeName(c.entityLinetype);
      e->setLinetypeScale(c.entityScale);
      e->setLineWeight(AcDb::kLnWt050);  // 2 px: the row is solidly dark where drawn
    });
    Picture p = d.render("ltype");
    // World y = 50 maps to row 200 - 2 * 50 = 100.
    const int y = 100;
    // The line covers x = 20 to 180. Counting from 24 to 176 keeps its ends out, which would
    // otherwise add changes even to a continuous line.
    int n = transitionsAlongRow(p, y, 24, 176);
    if (c.dashed) {
      // DASHED changes every 10 px, so the 152 px examined hold about 15 changes; 10 leaves room
      // for where the pattern starts and ends.
      EXPECT_GE(n, 10) << "about one dash per 20 px";
    } else {
      EXPECT_EQ(n, 0);
    }
    // Guards the continuous rows, where a blank picture would also have no changes. Several places
    // are summed because in a dashed line a single one may fall in a gap.
    EXPECT_GT(p.darkness(20, y) + p.darkness(21, y) + p.darkness(60, y) + p.darkness(100, y), 0.5)
        << "some of the line shows";
  }
}

// Sum of darkness down a column: the line's width in pixels.
double columnInk(const Picture& p, int x, int y0, int y1) {
  // Partly covered pixels count by their share, so a 4 px line that covers three rows fully and
  // two by half still sums to 4. This holds for black lines; a red one would count 0.67 per pixel.
  double s = 0.0;
  for (int y = y0; y <= y1; ++y) s += p.darkness(x, y);
  return s;
}

TEST(Render, LineweightsSetThePixelWidth) {
  struct Case {
    const char* name;
    AcDb::LineWeight entity;
    AcDb::LineWeight layer;
    double wantPx;
  };
  // The scale is 4 px per millimetre with a floor of one pixel: 2.11 mm gives 8.44 px, and the
  // zero weight still gives 1. By block with no block around it takes the default and not the
  // layer's 2.11 mm.
  const Case cases[] = {
      {"default", AcDb::kLnWtByLwDefault, AcDb::kLnWtByLwDefault, 1.0},
      {"by layer default", AcDb::kLnWtByLayer, AcDb::kLnWtByLwDefault, 1.0},
      {"thinnest is still a pixel", AcDb::kLnWt000, AcDb::kLnWtByLwDefault, 1.0},
      {"1 mm", AcDb::kLnWt100, AcDb::kLnWtByLwDefault, 4.0},
      {"by layer 2.11 mm", AcDb::kLnWtByLayer, AcDb::kLnWt211, 8.44},
      {"by block outside a block", AcDb::kLnWtByBlock, AcDb::kLnWt211, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedDrawing d;
    AcDbObjectId layer = addLayer(d.db, "W", 7);
    {
      // The inner scope closes the layer record before the drawing is rendered.
      AcDbObjectPointer<AcDbLayerTableRecord> l(layer, AcDb::kForWrite);
      l->setLineWeight(c.layer);
    }
    // y = 50.25 maps to 200 - 100.5 = 99.5, the middle of pixel row 99, so a one-pixel line fills
    // that row and is not smeared over two.
    addShape(d.db, segment({10, 50.25, 0}, {90, 50.25, 0}), [&](AcDbEntity* e) {
      e->setLayerName("W");
      e->setLineWeight(c.entity);
    });
    Picture p = d.render("lweight");
    // Rows 80 to 120 hold the widest line with room to spare and stay clear of the frame at the
    // top and bottom of the picture.
    EXPECT_NEAR(columnInk(p, 100, 80, 120), c.wantPx, 0.35);
  }
  // The weight is given in hundredths of a millimetre, so 25 is 0.25 mm and comes to exactly one
  // pixel.
  EXPECT_DOUBLE_EQ(vqrender::SceneDrawer::lineWeightPx(25), 1.0);
  EXPECT_DOUBLE_EQ(vqrender::SceneDrawer::lineWeightPx(50), 2.0);
}

// ---- texts --------------------------------------------------------------------------

struct Ink {
  // The starting values form an inside-out box: the first dark pixel replaces all four, and a maxX
  // still at -1 means that none was found.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool any() const { return maxX >= 0; }
};
// Both corners are included. Pale edge pixels of 0.5 darkness or less are ignored, so the box may
// be about a pixel tighter than the true outline.
Ink inkOf(const Picture& p, int x0, int y0, int x1, int y1) {
  Ink k;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (p.darkness(x, y) > 0.5) {
        k.minX = std::min(k.minX, x);
        k.maxX = std::max(k.maxX, x);
        k.minY = std::min(k.minY, y);
        k.maxY = std::max(k.maxY, y);
      }
  return k;
}

DrawFn textAt(AcGePoint3d at, AcGeVector3d dir, AcGeVector3d up, std::string s, double height) {
  return [=](AcGiWorldDraw* wd) {
    AcGiTextStyle st;
    st.height = height;
    wd->text(at, dir, up, s, st);
  };
}

// H has flat ends at the baseline and at cap height, so the height of its ink is the cap height
// itself. The baseline y = 40 maps to 200 - 80 = 120, which makes 119 the last inked row.
TEST(Render, TextCapHeightMatchesTheHeight) {
  FramedDrawing d;
  addShape(d.db, textAt({40, 40, 0}, {1, 0, 0}, {0, 1, 0}, "H", 20));
  Picture p = d.render("textH");
  // Starting at 4 and ending at 196 leaves out the frame line along the picture's border, which
  // would otherwise count as ink.
  Ink k = inkOf(p, 4, 4, 196, 196);
  ASSERT_TRUE(k.any());
  EXPECT_NEAR(k.maxY - k.minY + 1, 40, 2) << "cap height 20 units = 40 px";
  EXPECT_NEAR(k.maxY, 119, 1) << "standing on the baseline y = 40";
  EXPECT_GE(k.minX, 80) << "starting at x = 40";
  EXPECT_LE(k.minX, 90);
}

TEST(Render, TextFollowsItsDirectionAndMirrors) {
  struct Case {
    const char* name;
    AcGeVector3d dir, up;
    int sx, sy;  // on which side of the position the ink lies (+1 right/up)
  };
  // Direction and up vector are independent. In the quarter turn the text runs upwards while its
  // letters point left, so the ink is left of and above the position. The mirrored row cannot be
  // reached by rotation at all.
  const Case cases[] = {
      {"along x", {1, 0, 0}, {0, 1, 0}, +1, +1},
      {"rotated a quarter turn", {0, 1, 0}, {-1, 0, 0}, -1, +1},
      {"mirrored in x", {-1, 0, 0}, {0, 1, 0}, -1, +1},
      {"upside down", {-1, 0, 0}, {0, -1, 0}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedDrawing d;
    addShape(d.db, textAt({50, 50, 0}, c.dir, c.up, "LLL", 8));
    Picture p = d.render("textdir");
    Ink k = inkOf(p, 4, 4, 196, 196);
    ASSERT_TRUE(k.any());
    const int px = 100, py = 100;  // the position in pixels
    // Pixel rows grow downwards, so ink above the position means small y values. Two pixels of
    // slack allow for edges that touch the position.
    if (c.sx > 0) {
      EXPECT_GE(k.minX, px - 2);
    } else {
      EXPECT_LE(k.maxX, px + 2);
    }
    if (c.sy > 0) {
      EXPECT_LE(k.maxY, py + 2);
    } else {
      EXPECT_GE(k.minY, py - 2);
    }
  }
}

TEST(Render, CyrillicTextShowsItsOwnGlyphs) {
  // Missing glyphs would all draw the same box: two different letters must
  // give different pictures.
  auto draw = [](const char* s) {
    // Each call builds its own drawing, so the two pictures differ in nothing but the string.
    FramedDrawing d;
    addShape(d.db, textAt({20, 40, 0}, {1, 0, 0}, {0, 1, 0}, s, 20));
    return d.render("cyr");
  };
  Picture a = draw("ЖЖ"), b = draw("ШШ");
  Ink k = inkOf(a, 4, 4, 196, 196);
  ASSERT_TRUE(k.any());
  EXPECT_NEAR(k.maxY - k.minY + 1, 40, 3);
  int differing = 0;
  // With a box standing in for both letters the pictures would be identical and the count 0, so
  // 200 differing pixels means distinct shapes.
  for (size_t i = 0; i < a.px.size(); ++i) differing += (a.px[i] & 0xFFFFFF) != (b.px[i] & 0xFFFFFF);
  EXPECT_GT(differing, 200);
}

// ---- blocks ---------------------------------------------------------------------------

TEST(Render, BlocksComposeTransformsAndInheritFromTheReference) {
  FramedDrawing d;
  addLayer(d.db, "Blue", 5);
  AcDbObjectId inner = addBlock(d.db, "INNER");
  AcDbObjectId outer = addBlock(d.db, "OUTER");
  // INNER: a by-block unit square.
  addShape(d.db, rectFill(0, 0, 5, 5), [](AcDbEntity* e) { e->setColorIndex(0); }, inner);
  // OUTER: a by-layer square on layer 0 at its origin, and INNER (by block)
  // 10 units to the right.
  addShape(d.db, rectFill(0, 0, 5, 5), {}, outer);
  addShape(
      d.db, [inner](AcGiWorldDraw* wd) { wd->block(inner, AcGeMatrix3d::translation({10, 0, 0})); },
      [](AcDbEntity* e) { e->setColorIndex(0); }, outer);
  // The reference: red, on layer Blue, at (20, 20), scale 4.
  addShape(
      d.db, [outer](AcGiWorldDraw* wd) { wd->block(outer, placeAt(20, 20, 4)); },
      [](AcDbEntity* e) {
        e->setLayerName("Blue");
        e->setColorIndex(1);
      });
  // OUTER's own square lands at 20 + 4 * (0 to 5) = 20 to 40, and INNER's at 20 + 4 * (10 to 15) =
  // 60 to 80, both 20 to 40 in y. The first is by layer, so it takes the reference's layer colour,
  // blue, and not the red set on the reference.
  Picture p = d.render("blocks");
  EXPECT_TRUE(near(p.world(30, 30), 0x0000FF)) << "layer 0 in a block takes the reference's layer: "
                                               << hex(p.world(30, 30));
  EXPECT_TRUE(near(p.world(70, 30), 0xFF0000)) << "by block through two levels: " << hex(p.world(70, 30));
  EXPECT_EQ(p.world(50, 30), 0xFFFFFFu) << "nothing between the two squares";
  EXPECT_EQ(p.world(70, 50), 0xFFFFFFu) << "INNER is 20 units high after the scale, not more";
}

TEST(Render, BlocksOnHiddenLayersAndSelfReferencesStop) {
  FramedDrawing d;
  addLayer(d.db, "Frozen", 1, true);
  AcDbObjectId blk = addBlock(d.db, "B");
  addShape(d.db, rectFill(0, 0, 10, 10), {}, blk);
  // Counts how often the self-referencing entity is drawn. The lambda keeps a reference to it, so
  // it must outlive the rendering.
  int depth = 0;
  // A block holding a reference to itself draws once and stops.
  AcDbObjectId loop = addBlock(d.db, "LOOP");
  addShape(d.db, rectFill(0, 0, 10, 10), [](AcDbEntity* e) { e->setColorIndex(3); }, loop);
  addShape(
      d.db,
      [loop, &depth](AcGiWorldDraw* wd) {
        ++depth;
        wd->block(loop, AcGeMatrix3d::translation({10, 0, 0}));
      },
      {}, loop);
  // The square inside the block is on a layer that is not frozen, so only the reference's layer
  // can hide it. Shown, it would cover (20, 60) to (40, 80).
  addShape(d.db, [blk](AcGiWorldDraw* wd) { wd->block(blk, placeAt(20, 60, 2)); },
           [](AcDbEntity* e) { e->setLayerName("Frozen"); });
  // Placed at (20, 20), the block's square covers 20 to 30. A second round through the
  // self-reference would shift it by 10 and darken (35, 25).
  addShape(d.db, [loop](AcGiWorldDraw* wd) { wd->block(loop, placeAt(20, 20, 1)); });
  Picture p = d.render("blockstop");
  EXPECT_EQ(p.world(30, 70), 0xFFFFFFu) << "a reference on a frozen layer hides its block";
  EXPECT_TRUE(near(p.world(25, 25), 0x00FF00));
  EXPECT_EQ(p.world(35, 25), 0xFFFFFFu) << "the self-reference is not drawn again";
  EXPECT_LE(depth, 6) << "both passes walk the block once";
}

TEST(Render, DeviationIsHalfAPixelInDrawingUnits) {
  // Half a pixel is 0.5 / 4 = 0.125 units here. Inside a block scaled by 5 it becomes 0.125 / 5 =
  // 0.025 of the block's units.
  vqrender::BoundsCanvas canvas(4.0);  // 4 px per unit
  AcDbDatabase db(true);
  AcDbObjectId blk = addBlock(db, "B");
  // Filled in when the block is drawn; it would stay 0 and fail the check below if the block were
  // skipped.
  double inBlock = 0.0;
  addShape(db, [&](AcGiWorldDraw* wd) { inBlock = wd->deviation(); }, {}, blk);
  vqrender::SceneDrawer drawer(&db, &canvas);
  EXPECT_DOUBLE_EQ(drawer.deviation(), 0.125);
  drawer.block(blk, AcGeMatrix3d::scaling(5.0));
  EXPECT_DOUBLE_EQ(inBlock, 0.025) << "block units are five times larger";
  EXPECT_TRUE(db.openObjects().isEmpty());
}

// ---- images -------------------------------------------------------------------------

// A 4 x 4 PNG: top two rows red, bottom two blue.
std::string writeTwoColourPng() {
  // The caller removes the file. The name is the same on each call, so a second picture in the
  // same process replaces the first.
  std::string path = tempPath("picture.png");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 4, 2);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 0, 2, 4, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  return path;
}

DrawFn imageAt(std::string file, AcGePoint3dArray clip = {}) {
  // The image starts at (20, 20), with edge vectors of 60 units right and 60 up, so it covers (20,
  // 20) to (80, 80). The clip polygon uses the same world coordinates, and an empty one shows the
  // whole image.
  return [=](AcGiWorldDraw* wd) { wd->image(file, {20, 20, 0}, {60, 0, 0}, {0, 60, 0}, clip); };
}

TEST(Render, ImagesFillTheirParallelogramTopRowUp) {
  std::string png = writeTwoColourPng();
  FramedDrawing d;
  addShape(d.db, imageAt(png));
  Picture p = d.render("image");
  // The two colours meet at y = 50, so both sample points are 20 units away from the seam. The
  // wider tolerance allows for smoothing when 4 pixels are stretched to 120.
  EXPECT_TRUE(near(p.world(50, 70), 0xFF0000, 40)) << "the file's top rows at the top: " << hex(p.world(50, 70));
  EXPECT_TRUE(near(p.world(50, 30), 0x0000FF, 40)) << hex(p.world(50, 30));
  EXPECT_EQ(p.world(10, 50), 0xFFFFFFu);
  EXPECT_EQ(p.world(90, 50), 0xFFFFFFu);
  fs::remove(png);
}

TEST(Render, ImagesAreClippedToTheirClipPolygon) {
  std::string png = writeTwoColourPng();
  FramedDrawing d;
  // The clip keeps the left half. The white samples at x = 65 lie inside the image itself, so the
  // clip alone can account for them.
  addShape(d.db, imageAt(png, pts({{20, 20, 0}, {50, 20, 0}, {50, 80, 0}, {20, 80, 0}})));
  Picture p = d.render("imageclip");
  EXPECT_TRUE(near(p.world(35, 70), 0xFF0000, 40));
  EXPECT_EQ(p.world(65, 70), 0xFFFFFFu) << "outside the clip";
  EXPECT_EQ(p.world(65, 30), 0xFFFFFFu);
  fs::remove(png);
}

TEST(Render, ImagesThatCannotBeShownDrawTheirFrameWithACross) {
  std::string notPng = tempPath("picture.jpg");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // renderer opens the file.
  std::ofstream(notPng) << "not a picture";
  for (const std::string& file : {tempPath("missing.png"), notPng}) {
    SCOPED_TRACE(file);
    FramedDrawing d;
    addShape(d.db, imageAt(file), [](AcDbEntity* e) {
      e->setColorIndex(1);
      // A 2 px line makes sure that the pixel sampled on an edge or an arm of the cross is well
      // covered.
      e->setLineWeight(AcDb::kLnWt050);
    });
    Picture p = d.render("imagemissing");
    // The points are the crossing, the left edge, the top edge and a spot on the diagonal from
    // (20, 80) to (80, 20).
    for (auto [x, y] : {std::pair{50.0, 50.0}, {20.0, 50.0}, {50.0, 80.0}, {35.0, 65.0}})
      EXPECT_TRUE(near(p.world(x, y), 0xFF0000, 40)) << "frame and cross at " << x << "," << y << ": "
                                                     << hex(p.world(x, y));
    EXPECT_EQ(p.world(50, 35), 0xFFFFFFu) << "between the cross's arms";
  }
  fs::remove(notPng);
}

// ---- spaces, files and errors --------------------------------------------------------

TEST(Render, LayoutsChooseTheSpace) {
  AcDbDatabase db(true);
  addShape(db, rectFill(0, 0, 10, 10), [](AcDbEntity* e) { e->setColorIndex(1); });
  addShape(db, rectFill(0, 0, 10, 10), [](AcDbEntity* e) { e->setColorIndex(5); }, db.paperSpaceId());
  struct Case {
    const char* layout;
    int tilemode;
    uint32_t want;
  };
  // Without a layout name the tilemode decides: 1 gives model space (red), 0 gives paper space
  // (blue). A name wins over the tilemode, so the last two rows pair each name with the setting
  // that would choose the other space.
  const Case cases[] = {{"", 1, 0xFF0000}, {"", 0, 0x0000FF}, {"Model", 0, 0xFF0000}, {"layout1", 1, 0x0000FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("layout '") + c.layout + "' tilemode " + std::to_string(c.tilemode));
    db.setTilemode(c.tilemode);
    RenderOptions opt;
    opt.path = tempPath("layout.png");
    opt.layout = c.layout;
    opt.widthPx = 64;
    std::string err;
    ASSERT_TRUE(renderDrawing(&db, opt, &err)) << err;
    Picture p = loadPng(opt.path);
    EXPECT_TRUE(near(p.at(32, 32), c.want)) << hex(p.at(32, 32));
    fs::remove(opt.path);
  }
  RenderOptions opt;
  opt.path = tempPath("layout.png");
  opt.layout = "Layout9";
  std::string err;
  // An unknown layout must fail and name itself in the message; falling back to a space that
  // exists would hide a typing mistake.
  EXPECT_FALSE(renderDrawing(&db, opt, &err));
  EXPECT_NE(err.find("Layout9"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(opt.path));
}

TEST(Render, ErrorsAreReportedAndLeaveNoFiles) {
  AcDbDatabase db(true);
  addShape(db, rectFill(0, 0, 10, 10));
  struct Case {
    const char* name;
    AcDbDatabase* db;
    std::string path;
    int width, height;
    const char* mentions;
  };
  // Kept in a variable of its own because the table stores a pointer to its characters, which has
  // to stay valid throughout the loop.
  const std::string missingDir = tempPath("no_such_dir") + "/x.png";
  const Case cases[] = {
      {"no database", nullptr, tempPath("e.png"), 100, 0, "drawing"},
      {"no path", &db, "", 100, 0, "file"},
      {"zero width", &db, tempPath("e.png"), 0, 0, "width"},
      {"absurd height", &db, tempPath("e.png"), 100, 1000000, "height"},
      {"folder missing", &db, missingDir, 100, 0, missingDir.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderOptions opt;
    opt.path = c.path;
    opt.widthPx = c.width;
    opt.heightPx = c.height;
    std::string err;
    EXPECT_FALSE(renderDrawing(c.db, opt, &err));
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
  }
  // An empty name yields just the prefix with this process's id, so the scan below passes over
  // files that other test processes may be writing at the same moment.
  const std::string mine = fs::path(tempPath("")).filename().string();
  for (const auto& entry : fs::directory_iterator(testing::TempDir())) {
    std::string name = entry.path().filename().string();
    if (name.rfind(mine, 0) == 0) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << entry.path();
    }
  }
  EXPECT_FALSE(fs::exists(tempPath("e.png")));
}

TEST(Render, AnExistingPictureIsReplacedWhole) {
  FramedDrawing d;
  RenderOptions opt;
  opt.path = tempPath("replace.png");
  // The old file is not a PNG, so loading the result succeeds only if its contents were really
  // replaced.
  std::ofstream(opt.path) << "old contents";
  opt.widthPx = 100;
  std::string err;
  ASSERT_TRUE(renderDrawing(&d.db, opt, &err)) << err;
  Picture p = loadPng(opt.path);
  EXPECT_EQ(p.w, 100);
  EXPECT_FALSE(fs::exists(opt.path + ".part" + std::to_string(getpid())));
  fs::remove(opt.path);
}

// Checks that every tag closes in order and that the root element is <svg>.
bool wellFormedSvg(const std::string& xml, std::string& why) {
  // Names of the elements still open, innermost last. A closing tag has to match the last one.
  std::vector<std::string> open;
  std::string root;
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    // A tag is taken to end at the first '>', so attribute values must not contain a bare one.
    // Text between tags is skipped without being looked at.
    size_t j = xml.find('>', i);
    // The comma expression stores the reason and then returns false, which keeps each failure on
    // one line.
    if (j == std::string::npos) return why = "unterminated tag", false;
    std::string tag = xml.substr(i + 1, j - i - 1);
    i = j + 1;
    if (tag.empty()) return why = "empty tag", false;
    if (tag[0] == '?' || tag[0] == '!') continue;  // prolog, comments, doctype
    if (tag[0] == '/') {
      std::string name = tag.substr(1);
      if (open.empty() || open.back() != name) return why = "mismatched </" + name + ">", false;
      open.pop_back();
      continue;
    }
    // The name ends at the first blank or slash, so "g/" and "g id=..." both give "g". If neither
    // occurs, the whole tag is the name.
    std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    // The first element becomes the root. A later one that starts while nothing is open would be a
    // second root, which XML forbids.
    if (root.empty()) root = name;
    else if (open.empty()) return why = "two roots", false;
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty()) return why = "unclosed <" + open.back() + ">", false;
  // Input without any element also ends here, with an empty root name.
  if (root != "svg") return why = "root is <" + root + ">", false;
  return true;
}

TEST(Render, SvgIsAWellFormedSvgDocument) {
  FramedDrawing d;
  addShape(d.db, rectFill(20, 20, 60, 60), [](AcDbEntity* e) { e->setColorIndex(1); });
  // The string contains markup characters on purpose: written out unescaped, its <text> would open
  // an element that is not closed properly, and the check below would fail.
  addShape(d.db, textAt({20, 70, 0}, {1, 0, 0}, {0, 1, 0}, "Текст & <text>", 5));
  RenderOptions opt;
  opt.path = tempPath("drawing.svg");
  opt.format = RenderOptions::kSvg;
  opt.widthPx = 300;
  std::string err;
  ASSERT_TRUE(renderDrawing(&d.db, opt, &err)) << err;
  std::ifstream in(opt.path);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(opt.path);
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  std::string why;
  EXPECT_TRUE(wellFormedSvg(xml, why)) << why;
  // The closing quote is left out of the search so that a unit after the number does not matter.
  EXPECT_NE(xml.find("width=\"300"), std::string::npos);
  EXPECT_NE(xml.find("rgb(100%,0%,0%)"), std::string::npos) << "the red fill is in the document";
}

TEST(Render, SideBySideShowsBothDrawingsAtOneScale) {
  AcDbDatabase before(true), after(true);
  addShape(before, rectFill(0, 0, 100, 100), [](AcDbEntity* e) { e->setColorIndex(1); });
  addShape(after, rectFill(0, 0, 50, 50), [](AcDbEntity* e) { e->setColorIndex(5); });
  RenderOptions opt;
  opt.path = tempPath("sidebyside.png");
  opt.widthPx = 400;
  opt.marginFraction = 0.0;
  std::string err;
  ASSERT_TRUE(renderSideBySide(&before, &after, opt, &err)) << err;
  Picture p = loadPng(opt.path);
  fs::remove(opt.path);
  // Panels of 200 x 200 under a 28 px label strip; world (x, y) -> (2x, 228 - 2y).
  ASSERT_EQ(p.w, 400);
  ASSERT_EQ(p.h, 228);
  EXPECT_TRUE(near(p.at(100, 128), 0xFF0000)) << hex(p.at(100, 128));
  EXPECT_TRUE(near(p.at(200 + 50, 228 - 50), 0x0000FF)) << hex(p.at(250, 178));
  // Pixel (350, 78) is world (75, 75) in the right panel, outside the 50-unit square. Fitted to
  // its own extents, that square would fill the panel and this pixel would be blue.
  EXPECT_EQ(p.at(200 + 150, 228 - 150), 0xFFFFFFu) << "the after panel keeps the before panel's scale";
  // Both search areas stay within the 28 px strip above the panels, so the fills cannot be
  // mistaken for a label.
  EXPECT_TRUE(inkOf(p, 4, 2, 196, 26).any()) << "the 'before' label";
  EXPECT_TRUE(inkOf(p, 204, 2, 396, 26).any()) << "the 'after' label";
  EXPECT_FALSE(renderSideBySide(&before, nullptr, opt, &err));
}

// The cairo drawer on its own, without a database: the primitives draw in
// the default pen.
TEST(Render, DrawerWorksWithoutADatabase) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
  cairo_t* cr = cairo_create(s);
  // A new RGB24 surface starts out black, so it is painted white first; otherwise the black line
  // could not be told from the background.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  vqrender::ViewFit fit = vqrender::fitView({0, 0, 10, 10, true}, 100, 100, 0.0);
  {
    // The inner scope ends the canvas and the drawer before the cairo context they draw on is
    // destroyed.
    vqrender::CairoCanvas canvas(cr, fit.worldToDevice, fit.pixelsPerUnit);
    vqrender::SceneDrawer drawer(nullptr, &canvas);
    // At 10 px per unit, y = 5.05 maps to 100 - 50.5 = 49.5, the middle of row 49, so the default
    // one-pixel line makes that row fully black.
    drawer.polyline(pts({{0, 5.05, 0}, {10, 5.05, 0}}));
    AcCmColor red;
    red.setColorIndex(1);
    drawer.setColor(red);
    // The drawer is itself an AcGiWorldDraw, so the helpers' functions can be called on it
    // directly. The square lands on pixels 60 to 90 across and 10 to 40 down.
    rectFill(6, 6, 9, 9)(&drawer);
    drawer.block(AcDbObjectId::kNull, AcGeMatrix3d());  // nothing to draw, no harm
  }
  // Errors stay set in a cairo context, so one check at the end covers all the drawing before it.
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] &
           0xFFFFFF;
  };
  EXPECT_EQ(pixel(50, 49), 0x000000u);
  EXPECT_EQ(pixel(75, 25), 0xFF0000u);
  EXPECT_EQ(pixel(25, 75), 0xFFFFFFu);
  cairo_surface_destroy(s);
}

}  // namespace
