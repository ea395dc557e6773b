// Pictures of drawings made of the host's own entity classes: what a command
// leaves in a drawing is what the demo shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <filesystem>

#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_text.h"
#include "host/db/symtab.h"
#include "host/render/render.h"

namespace fs = std::filesystem;

namespace {

AcDbObjectId append(AcDbDatabase& db, AcDbEntity* e, AcDbObjectId space = AcDbObjectId::kNull) {
  AcDbObjectPointer<AcDbBlockTableRecord> btr(space.isNull() ? db.modelSpaceId() : space, AcDb::kForWrite);
  AcDbObjectId id;
  EXPECT_EQ(btr->appendAcDbEntity(id, e), Acad::eOk);
  e->close();
  return id;
}

AcDbLine* line(double x0, double y0, double x1, double y1, int color = 256) {
  auto* l = new AcDbLine({x0, y0, 0}, {x1, y1, 0});
  l->setColorIndex(static_cast<uint16_t>(color));
  return l;
}

AcDbHatch* solidSquare(double x0, double y0, double x1, double y1, int color) {
  auto* h = new AcDbHatch();
  EXPECT_EQ(h->setPattern(AcDbHatch::kPreDefined, L"SOLID"), Acad::eOk);
  AcGePoint2dArray v;
  v.append({x0, y0}).append({x1, y0}).append({x1, y1}).append({x0, y1});
  AcGeDoubleArray b;
  for (int i = 0; i < 4; ++i) b.append(0.0);
  EXPECT_EQ(h->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, v, b), Acad::eOk);
  h->setColorIndex(static_cast<uint16_t>(color));
  return h;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // World (x, y) of the 100 x 100 frame drawn 200 pixels wide: (2x, 200 - 2y).
  uint32_t world(double x, double y) const {
    int ix = std::clamp(static_cast<int>(2 * x), 0, w - 1), iy = std::clamp(static_cast<int>(200 - 2 * y), 0, h - 1);
    return px[static_cast<size_t>(iy) * w + ix] & 0xFFFFFF;
  }
};

bool near(uint32_t a, uint32_t b, int tol = 8) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tol) return false;
  return true;
}

// Frames the drawing with (0,0)-(100,100) and draws it 200 pixels wide.
Picture render(AcDbDatabase& db, const char* name) {
  append(db, line(0, 0, 100, 0));
  append(db, line(100, 0, 100, 100));
  append(db, line(100, 100, 0, 100));
  append(db, line(0, 100, 0, 0));
  RenderOptions opt;
  opt.path = (fs::path(testing::TempDir()) / ("vq_render_ents_" + std::to_string(getpid()) + name + ".png")).string();
  opt.widthPx = 200;
  opt.marginFraction = 0.0;
  std::string err;
  EXPECT_TRUE(renderDrawing(&db, opt, &err)) << err;
  EXPECT_TRUE(db.openObjects().isEmpty());
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(opt.path.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  p.w = cairo_image_surface_get_width(s);
  p.h = cairo_image_surface_get_height(s);
  EXPECT_EQ(p.w, 200);
  EXPECT_EQ(p.h, 200);
  for (int y = 0; y < p.h; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    p.px.insert(p.px.end(), row, row + p.w);
  }
  cairo_surface_destroy(s);
  fs::remove(opt.path);
  return p;
}

TEST(RenderEntities, RedLineIsRedAlongItsMiddle) {
  AcDbDatabase db(true);
  AcDbLine* l = line(10, 50.25, 90, 50.25, 1);
  l->setLineWeight(AcDb::kLnWt050);
  append(db, l);
  Picture p = render(db, "line");
  for (double x : {15.0, 30.0, 50.0, 70.0, 85.0}) EXPECT_TRUE(near(p.world(x, 50.25), 0xFF0000)) << x;
  EXPECT_EQ(p.world(50, 55), 0xFFFFFFu);
}

TEST(RenderEntities, SolidHatchFillsItsInterior) {
  AcDbDatabase db(true);
  append(db, solidSquare(20, 20, 80, 80, 3));
  Picture p = render(db, "hatch");
  for (double v : {25.0, 50.0, 75.0}) EXPECT_TRUE(near(p.world(v, v), 0x00FF00)) << v;
  EXPECT_EQ(p.world(10, 50), 0xFFFFFFu);
}

TEST(RenderEntities, TextDrawsInk) {
  AcDbDatabase db(true);
  auto* t = new AcDbText({20, 40, 0}, L"Привет", AcDbObjectId::kNull, 10.0);
  append(db, t);
  Picture p = render(db, "text");
  int dark = 0;
  for (double x = 20; x < 80; x += 0.5)
    for (double y = 40; y < 50; y += 0.5) dark += (p.world(x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 100);
  EXPECT_EQ(p.world(50, 70), 0xFFFFFFu);
}

TEST(RenderEntities, FrozenLayerEntitiesAreAbsent) {
  AcDbDatabase db(true);
  {
    AcDbObjectPointer<AcDbLayerTable> table(db.layerTableId(), AcDb::kForWrite);
    auto* rec = new AcDbLayerTableRecord();
    rec->setNameUtf8("Frozen");
    rec->setIsFrozen(true);
    EXPECT_EQ(table->add(rec), Acad::eOk);
    rec->close();
  }
  AcDbHatch* h = solidSquare(20, 20, 80, 80, 1);
  h->setLayerName("Frozen");
  append(db, h);
  Picture p = render(db, "frozen");
  EXPECT_EQ(p.world(50, 50), 0xFFFFFFu);
}

TEST(RenderEntities, LaterHatchCoversEarlierOne) {
  AcDbDatabase db(true);
  append(db, solidSquare(20, 20, 60, 60, 1));
  append(db, solidSquare(40, 40, 80, 80, 5));
  Picture p = render(db, "order");
  EXPECT_TRUE(near(p.world(30, 30), 0xFF0000));
  EXPECT_TRUE(near(p.world(50, 50), 0x0000FF));
}

TEST(RenderEntities, BlockReferenceDrawsItsBlockByBlock) {
  AcDbDatabase db(true);
  AcDbObjectId blk;
  {
    AcDbObjectPointer<AcDbBlockTable> table(db.blockTableId(), AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord();
    rec->setNameUtf8("SQ");
    EXPECT_EQ(table->add(blk, rec), Acad::eOk);
    rec->close();
  }
  append(db, solidSquare(0, 0, 10, 10, 0), blk);  // by block
  auto* ref = new AcDbBlockReference({30, 30, 0}, blk);
  ref->setColorIndex(1);
  ref->setScaleFactors(AcGeVector3d(2.0, 2.0, 2.0));
  append(db, ref);
  Picture p = render(db, "block");
  EXPECT_TRUE(near(p.world(40, 40), 0xFF0000));
  EXPECT_EQ(p.world(55, 55), 0xFFFFFFu) << "the square is 20 units wide after the scale";
}

}  // namespace
