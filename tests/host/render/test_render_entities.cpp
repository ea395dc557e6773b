// Pictures of drawings made of the host's own entity classes: what a command
// leaves in a drawing is what the demo shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_block_minsert.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_filter.h"
#include "host/db/ents/ents_image.h"
#include "host/db/ents/ents_mline.h"
#include "host/db/ents/ents_sortents.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/mlinestyle.h"
#include "host/db/dictionary.h"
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

AcDbObjectId addBlock(AcDbDatabase& db, const char* name) {
  AcDbObjectPointer<AcDbBlockTable> table(db.blockTableId(), AcDb::kForWrite);
  auto* rec = new AcDbBlockTableRecord();
  rec->setNameUtf8(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  rec->close();
  return id;
}

TEST(RenderEntities, MovedBelowIsCoveredByItsTarget) {
  AcDbDatabase db(true);
  AcDbObjectId red = append(db, solidSquare(20, 20, 60, 60, 1));
  AcDbObjectId blue = append(db, solidSquare(40, 40, 80, 80, 5));
  {
    // The space's draw-order table, made as the plug-in's draw-order step makes it.
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    ASSERT_EQ(ms->createExtensionDictionary(), Acad::eOk);
    AcDbObjectPointer<AcDbDictionary> xdict(ms->extensionDictionary(), AcDb::kForWrite);
    auto* table = new AcDbSortentsTable();
    AcDbObjectId tableId;
    ASSERT_EQ(xdict->setAt(L"ACAD_SORTENTS", table, tableId), Acad::eOk);
    table->setBlockId(db.modelSpaceId());
    AcDbObjectIdArray ids;
    ids.append(blue);
    EXPECT_EQ(table->moveBelow(ids, red), Acad::eOk);
    table->close();
  }
  Picture p = render(db, "sortents");
  EXPECT_TRUE(near(p.world(50, 50), 0xFF0000)) << "blue went below red";
  EXPECT_TRUE(near(p.world(70, 70), 0x0000FF));
}

TEST(RenderEntities, ClippedBlockReferenceShowsOnlyInsideItsClip) {
  struct Case {
    const char* name;
    bool boundaryInWorld;  // world points at clip time plus the inverse placement then
    bool enabled;
  };
  const Case cases[] = {
      {"boundary in block coordinates", false, true},
      {"boundary in world at clip time", true, true},
      {"clip turned off", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbDatabase db(true);
    AcDbObjectId blk = addBlock(db, "SQ");
    append(db, solidSquare(0, 0, 10, 10, 1), blk);
    auto* ref = new AcDbBlockReference({20, 20, 0}, blk);
    ref->setScaleFactors(AcGeVector3d(4.0, 4.0, 4.0));
    append(db, ref);
    {
      AcDbObjectPointer<AcDbBlockReference> r(ref->objectId(), AcDb::kForWrite);
      auto* filter = new AcDbSpatialFilter();
      AcGePoint2dArray pts;
      if (c.boundaryInWorld) {
        pts.append({20, 20}).append({40, 60});  // block (0,0)-(5,10) as placed
        filter->setInverseBlockTransform(r->blockTransform().inverse());
      } else {
        pts.append({0, 0}).append({5, 0}).append({5, 10}).append({0, 10});
      }
      ASSERT_EQ(filter->setDefinition(pts, AcGeVector3d::kZAxis, 0.0, ACDB_INFINITE_XCLIP_DEPTH,
                                      -ACDB_INFINITE_XCLIP_DEPTH, c.enabled),
                Acad::eOk);
      // Stored through the filter manager, which keeps the matrices as given:
      // a boundary in block coordinates must not be placed twice.
      ASSERT_EQ(AcDbIndexFilterManager::addFilter(r.object(), filter), Acad::eOk);
      filter->close();
    }
    Picture p = render(db, "xclip");
    EXPECT_TRUE(near(p.world(30, 40), 0xFF0000));
    if (c.enabled) {
      EXPECT_EQ(p.world(50, 40), 0xFFFFFFu) << "right of the clip";
    } else {
      EXPECT_TRUE(near(p.world(50, 40), 0xFF0000));
    }
  }
}

TEST(RenderEntities, WipeoutHidesWhatIsBelow) {
  AcDbDatabase db(true);
  append(db, solidSquare(20, 20, 80, 80, 1));
  auto* w = new AcDbWipeout();
  w->setImageSize(AcGeVector2d(1, 1));
  ASSERT_TRUE(w->setOrientation({40, 40, 0}, {20, 0, 0}, {0, 20, 0}));
  append(db, w);
  Picture p = render(db, "wipeout");
  EXPECT_EQ(p.world(50, 50), 0xFFFFFFu);
  EXPECT_TRUE(near(p.world(30, 30), 0xFF0000));
}

TEST(RenderEntities, RasterImageShowsItsFileUpright) {
  // A 4 x 4 picture: top half red, bottom half blue.
  const std::string png =
      (fs::path(testing::TempDir()) / ("vq_render_ents_" + std::to_string(getpid()) + "_img.png")).string();
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 4, 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 2, 4, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  AcDbDatabase db(true);
  auto* def = new AcDbRasterImageDef();
  ASSERT_EQ(def->setSourceFileName(fromUtf8(png).c_str()), Acad::eOk);
  AcDbObjectId defId;
  ASSERT_EQ(db.addAcDbObject(defId, def), Acad::eOk);
  def->close();
  auto* img = new AcDbRasterImage();
  ASSERT_EQ(img->setImageDefId(defId), Acad::eOk);
  img->setImageSize(AcGeVector2d(4, 4));
  ASSERT_TRUE(img->setOrientation({20, 20, 0}, {60, 0, 0}, {0, 60, 0}));
  append(db, img);
  Picture p = render(db, "raster");
  fs::remove(png);
  EXPECT_TRUE(near(p.world(50, 70), 0xFF0000, 40));
  EXPECT_TRUE(near(p.world(50, 30), 0x0000FF, 40));
  EXPECT_EQ(p.world(10, 50), 0xFFFFFFu);
}

TEST(RenderEntities, BlockReferenceDrawsItsBlockByBlock) {
  AcDbDatabase db(true);
  AcDbObjectId blk = addBlock(db, "SQ");
  append(db, solidSquare(0, 0, 10, 10, 0), blk);  // by block
  auto* ref = new AcDbBlockReference({30, 30, 0}, blk);
  ref->setColorIndex(1);
  ref->setScaleFactors(AcGeVector3d(2.0, 2.0, 2.0));
  append(db, ref);
  Picture p = render(db, "block");
  EXPECT_TRUE(near(p.world(40, 40), 0xFF0000));
  EXPECT_EQ(p.world(55, 55), 0xFFFFFFu) << "the square is 20 units wide after the scale";
}

// A multiple insert of 2 x 2 cells whose block holds a red square and a
// nested reference of a blue one, with a visible attribute, all clipped by one
// boundary: nothing of any cell, the nested block or the attribute shows
// outside it.
TEST(RenderEntities, ClippedMultipleInsertCellsNestedBlocksAndAttributesStayInside) {
  AcDbDatabase db(true);
  AcDbObjectId inner = addBlock(db, "INNER");
  append(db, solidSquare(0, 0, 4, 4, 5), inner);
  AcDbObjectId blk = addBlock(db, "CELL");
  append(db, solidSquare(0, 0, 10, 10, 1), blk);
  append(db, new AcDbBlockReference({12, 6, 0}, inner), blk);
  auto* ref = new AcDbMInsertBlock({10, 10, 0}, blk, 2, 2, 40.0, 40.0);
  append(db, ref);
  {
    AcDbObjectPointer<AcDbBlockReference> r(ref->objectId(), AcDb::kForWrite);
    auto* att = new AcDbAttribute();
    att->setPosition({10, 60, 0});
    att->setHeight(8.0);
    att->setTextString(L"TAG");
    ASSERT_EQ(r->appendAttribute(att), Acad::eOk);
    att->close();
    // Block coordinates: the world square (15,15)-(65,65) less the insertion point.
    auto* filter = new AcDbSpatialFilter();
    AcGePoint2dArray pts;
    pts.append({5, 5}).append({55, 5}).append({55, 55}).append({5, 55});
    ASSERT_EQ(filter->setDefinition(pts, AcGeVector3d::kZAxis, 0.0, ACDB_INFINITE_XCLIP_DEPTH,
                                    -ACDB_INFINITE_XCLIP_DEPTH, true),
              Acad::eOk);
    ASSERT_EQ(AcDbIndexFilterManager::addFilter(r.object(), filter), Acad::eOk);
    filter->close();
  }
  Picture p = render(db, "minsertclip");
  EXPECT_TRUE(near(p.world(17, 17), 0xFF0000)) << "cell (0,0) inside";
  EXPECT_TRUE(near(p.world(55, 55), 0xFF0000)) << "cell (1,1) inside";
  EXPECT_TRUE(near(p.world(24, 17), 0x0000FF)) << "nested block inside";
  EXPECT_EQ(p.world(12, 12), 0xFFFFFFu) << "cell (0,0) outside";
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double wx = x / 2.0, wy = (200 - y) / 2.0;
      // Away from the boundary and the frame by more than a pixel.
      const bool inside = wx > 14 && wx < 66 && wy > 14 && wy < 66;
      const bool frame = wx < 1.5 || wx > 98.5 || wy < 1.5 || wy > 98.5;
      if (!inside && !frame) {
        ASSERT_EQ(p.px[static_cast<size_t>(y) * p.w + x] & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
      }
    }
}

// A multiline of a style with two coloured elements, a fill and round caps:
// the fill and each element in its own colour, the caps closing the ends.
TEST(RenderEntities, MultilineDrawsItsStyle) {
  AcDbDatabase db(true);
  AcDbObjectId styleId;
  {
    AcDbObjectPointer<AcDbDictionary> nod(db.namedObjectsDictionaryId(), AcDb::kForRead);
    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(nod->getAt(L"ACAD_MLINESTYLE", styles, AcDb::kForWrite), Acad::eOk);
    auto* st = new AcDbMlineStyle();
    st->setName(L"WALL");
    st->elements()[0].color.setColorIndex(1);
    st->elements()[1].color.setColorIndex(5);
    st->setFlags(AcDbMlineStyle::kFill | AcDbMlineStyle::kStartRoundCap | AcDbMlineStyle::kEndSquareCap);
    AcCmColor fill;
    fill.setColorIndex(3);
    st->setFillColor(fill);
    ASSERT_EQ(styles->setAt(L"WALL", st, styleId), Acad::eOk);
    st->close();
    styles->close();
  }
  auto* m = new AcDbMline();
  m->setLineWeight(AcDb::kLnWt050);
  append(db, m);
  {
    AcDbObjectPointer<AcDbMline> w(m->objectId(), AcDb::kForWrite);
    w->setStyle(styleId);
    w->setJustification(Mline::kZero);
    w->setScale(20.0);
    w->appendSeg({30.25, 50.25, 0});
    w->appendSeg({70.25, 50.25, 0});
  }
  Picture p = render(db, "mline");
  EXPECT_TRUE(near(p.world(50, 50.25), 0x00FF00)) << "filled";
  EXPECT_TRUE(near(p.world(50, 60.25), 0xFF0000)) << "element +0.5 red";
  EXPECT_TRUE(near(p.world(50, 40.25), 0x0000FF)) << "element -0.5 blue";
  EXPECT_TRUE(near(p.world(23.18, 57.32), 0xFF0000, 60)) << "round start cap, upper quarter red";
  EXPECT_TRUE(near(p.world(23.18, 43.18), 0x0000FF, 60)) << "round start cap, lower quarter blue";
  EXPECT_TRUE(near(p.world(24, 50.25), 0x00FF00)) << "the fill runs into the round cap";
  EXPECT_TRUE(near(p.world(70.25, 55), 0xFF0000)) << "square end cap, upper half red";
  EXPECT_EQ(p.world(74, 50), 0xFFFFFFu) << "nothing beyond the square cap";
  EXPECT_EQ(p.world(18, 50), 0xFFFFFFu) << "nothing beyond the round cap";
}

// Writes a JPEG of w x h pixels: the top half red, the bottom half blue.
void writeJpeg(const std::string& path, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      row[static_cast<size_t>(x) * 3] = y < h / 2 ? 255 : 0;
      row[static_cast<size_t>(x) * 3 + 1] = 0;
      row[static_cast<size_t>(x) * 3 + 2] = y < h / 2 ? 0 : 255;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// A JPEG named relative to the drawing's folder, clipped to a triangle: shown
// upright inside the clip, nothing outside it; a file that is missing (or not
// a picture) is drawn as its frame, clipped as well.
TEST(RenderEntities, JpegImagesAreFoundBesideTheDrawingAndClipped) {
  const fs::path folder = fs::path(testing::TempDir()) / ("vq_render_jpeg_" + std::to_string(getpid()));
  fs::create_directories(folder);
  writeJpeg((folder / "pic.jpg").string(), 32, 32);
  std::ofstream(folder / "broken.jpg") << "\xFF\xD8\xFF not really a picture";
  struct Case {
    const char* file;
    bool shows;
  } cases[] = {{"pic.jpg", true}, {"missing.jpg", false}, {"broken.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AcDbDatabase db(true);
    db.setFileName((folder / "drawing.dxf").string());
    auto* def = new AcDbRasterImageDef();
    ASSERT_EQ(def->setSourceFileName(fromUtf8(c.file).c_str()), Acad::eOk);
    AcDbObjectId defId;
    ASSERT_EQ(db.addAcDbObject(defId, def), Acad::eOk);
    def->close();
    auto* img = new AcDbRasterImage();
    ASSERT_EQ(img->setImageDefId(defId), Acad::eOk);
    img->setImageSize(AcGeVector2d(32, 32));
    ASSERT_TRUE(img->setOrientation({20, 20, 0}, {60, 0, 0}, {0, 60, 0}));
    // Pixels (-0.5,-0.5) upper left, (31.5,31.5) lower right: the triangle
    // upper left, upper right, lower left, closed.
    ASSERT_EQ(img->setClipBoundary(AcDbRasterImage::kPoly,
                                   AcGePoint2dArray{{-0.5, -0.5}, {31.5, -0.5}, {-0.5, 31.5}, {-0.5, -0.5}}),
              Acad::eOk);
    append(db, img);
    Picture p = render(db, "jpeg");
    if (c.shows) {
      EXPECT_TRUE(near(p.world(30, 70), 0xFF0000, 40)) << "top half red";
      EXPECT_TRUE(near(p.world(30, 35), 0x0000FF, 40)) << "bottom half blue";
    } else {
      EXPECT_NE(p.world(20.25, 50), 0xFFFFFFu) << "the frame's left side";
    }
    EXPECT_EQ(p.world(70, 30), 0xFFFFFFu) << "outside the clip";
    EXPECT_EQ(p.world(79.75, 21), 0xFFFFFFu) << "the frame is clipped too";
  }
  fs::remove_all(folder);
}

}  // namespace
