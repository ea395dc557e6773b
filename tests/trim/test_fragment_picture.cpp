// The picture of a fragment: clipped block references (a plain one, a turned
// and scaled one, a multiple insert, nested blocks) and a clipped image show
// nothing outside the contour, also where the image spans a notch of the
// contour and so lies inside it in two separate parts. The engine runs in
// this process, everything but the fragment is erased, and every pixel of the
// picture away from the contour's outline is compared with the background.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>

#include "host/db/curves/dbline.h"
#include "host/render/render.h"
#include "trim_testkit.h"

namespace fs = std::filesystem;

namespace {

using Polygon = std::vector<std::pair<double, double>>;

// Contours inside the frame (0,0)-(100,100): a pentagon, and a U whose notch
// (40..60, 40..90) the image spans.
const Polygon kPentagon = {{20, 15}, {85, 25}, {80, 80}, {40, 90}, {10, 50}};
const Polygon kU = {{10, 10}, {90, 10}, {90, 90}, {60, 90}, {60, 40}, {40, 40}, {40, 90}, {10, 90}};

std::string contourEntity(const Polygon& contour) {
  std::string s = "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n" + std::to_string(contour.size()) + "\n70\n1\n";
  for (auto [x, y] : contour) s += "10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
  return s;
}

// An image of 60 x 30 pixels, one unit each, at (20,55), of the given file.
std::string imageEntity(const std::string& file) {
  return "0\nIMAGE\n5\nA4\n8\n0\n100\nAcDbEntity\n100\nAcDbRasterImage\n90\n0\n10\n20.0\n20\n55.0\n30\n0.0\n"
         "11\n1.0\n21\n0.0\n31\n0.0\n12\n0.0\n22\n1.0\n32\n0.0\n13\n60.0\n23\n30.0\n340\nE1\n70\n7\n"
         "280\n0\n281\n50\n282\n50\n283\n0\n360\n0\n71\n1\n91\n2\n14\n-0.5\n24\n-0.5\n14\n59.5\n24\n29.5\n"
         "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
         "0\nDICTIONARY\n5\nD0\n330\n0\n100\nAcDbDictionary\n3\nACAD_IMAGE_DICT\n350\nD6\n"
         "0\nDICTIONARY\n5\nD6\n330\nD0\n100\nAcDbDictionary\n3\nPIC\n350\nE1\n"
         "0\nIMAGEDEF\n5\nE1\n330\nD6\n100\nAcDbRasterImageDef\n90\n0\n1\n" + file +
         "\n10\n60.0\n20\n30.0\n11\n1.0\n21\n1.0\n280\n1\n281\n0\n";
}

// A PNG file of one colour.
void writePicture(const std::string& path, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.0, 0.6, 0.2);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// A solid square hatch from (0,0) to (s,s) in colour c, inside a block.
std::string solidSquare(double s, int c) {
  const std::string v = std::to_string(s);
  return "0\nHATCH\n8\n0\n62\n" + std::to_string(c) +
         "\n100\nAcDbEntity\n100\nAcDbHatch\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n2\nSOLID\n"
         "70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n0.0\n20\n0.0\n10\n" +
         v + "\n20\n0.0\n10\n" + v + "\n20\n" + v + "\n10\n0.0\n20\n" + v +
         "\n97\n0\n75\n0\n76\n1\n98\n0\n";
}

const std::string kBlocks =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\nIN\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nIN\n" + solidSquare(10, 5) + "0\nENDBLK\n8\n0\n" +
    "0\nBLOCK\n8\n0\n2\nSQ\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nSQ\n" + solidSquare(30, 1) +
    "0\nINSERT\n8\n0\n2\nIN\n10\n25.0\n20\n25.0\n30\n0.0\n0\nENDBLK\n8\n0\n" + "0\nENDSEC\n";

const std::string kEntities =
    // Across the lower left edge; turned and scaled across the top; a 2 x 2
    // multiple insert across the right.
    "0\nINSERT\n5\nA1\n8\n0\n2\nSQ\n10\n0.0\n20\n10.0\n30\n0.0\n"
    "0\nINSERT\n5\nA2\n8\n0\n2\nSQ\n10\n40.0\n20\n60.0\n30\n0.0\n41\n1.5\n42\n0.8\n50\n20.0\n"
    "0\nINSERT\n5\nA3\n8\n0\n100\nAcDbEntity\n100\nAcDbMInsertBlock\n2\nSQ\n10\n55.0\n20\n20.0\n30\n0.0\n"
    "70\n2\n71\n2\n44\n20.0\n45\n30.0\n";

bool insidePolygon(const Polygon& contour, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
    auto [xi, yi] = contour[i];
    auto [xj, yj] = contour[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

double distanceToOutline(const Polygon& contour, double x, double y) {
  double best = 1e300;
  for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
    auto [ax, ay] = contour[j];
    auto [bx, by] = contour[i];
    double dx = bx - ax, dy = by - ay;
    double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

class FragmentPicture : public trimkit::EngineTest {
 protected:
  void expectNothingOutside(const AcDbObjectIdArray& result, const Polygon& contour);
};

void FragmentPicture::expectNothingOutside(const AcDbObjectIdArray& result, const Polygon& contour) {
  // Only the fragment stays, with frame lines that fix the picture's extents.
  for (const AcDbObjectId& e : modelSpace())
    if (!result.contains(e)) {
      AcDbObjectPointer<AcDbEntity> w(e, AcDb::kForWrite);
      w->erase();
    }
  {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    const double c[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      auto* l = new AcDbLine(AcGePoint3d(c[i][0], c[i][1], 0), AcGePoint3d(c[i + 1][0], c[i + 1][1], 0));
      ASSERT_EQ(ms->appendAcDbEntity(l), Acad::eOk);
      l->close();
    }
  }
  RenderOptions opt;
  opt.path = (fs::path(testing::TempDir()) / ("vq_fragment_" + std::to_string(getpid()) + ".png")).string();
  opt.widthPx = 400;
  opt.marginFraction = 0.0;
  std::string err;
  ASSERT_TRUE(renderDrawing(db.get(), opt, &err)) << err;
  cairo_surface_t* s = cairo_image_surface_create_from_png(opt.path.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 400);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int inked = 0, strays = 0, picture = 0;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      const uint32_t rgb = reinterpret_cast<const uint32_t*>(data + py * stride)[px] & 0xFFFFFF;
      // The pixel's centre in the world: 4 pixels a unit, y up.
      const double x = (px + 0.5) / 4.0, y = (h - py - 0.5) / 4.0;
      const bool nearFrame = x < 0.75 || x > 99.25 || y < 0.75 || y > 99.25;
      if (nearFrame || distanceToOutline(contour, x, y) < 0.75) continue;
      if (insidePolygon(contour, x, y)) {
        inked += rgb != 0xFFFFFF;
        picture += rgb == 0x009933;
      } else if (rgb != 0xFFFFFF) {
        if (strays++ < 5) {
          ADD_FAILURE() << "ink outside the contour at (" << x << ", " << y << ")";
        }
      }
    }
  cairo_surface_destroy(s);
  fs::remove(opt.path);
  EXPECT_EQ(strays, 0);
  EXPECT_GT(inked, 5000) << "the clipped blocks show inside";
  EXPECT_GT(picture, 2000) << "the clipped image shows inside";
}

TEST_F(FragmentPicture, NothingShowsOutsideTheContour) {
  const std::string tag = std::to_string(getpid());
  const std::string picture = (fs::path(testing::TempDir()) / ("vq_picture_" + tag + ".png")).string();
  writePicture(picture, 60, 30);
  struct Case {
    const char* name;
    Polygon contour;
    int copies;  // the U holds two parts of the image, each its own copy
  } cases[] = {{"pentagon", kPentagon, 4}, {"U", kU, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(kBlocks + "0\nSECTION\n2\nENTITIES\n" + contourEntity(c.contour) + kEntities + imageEntity(picture) +
         "0\nENDSEC\n0\nEOF\n");
    TrimCopySettings settings;
    settings.imageInclude = 1;
    settings.imageTrim = 1;
    AcDbObjectIdArray result = run({"A1", "A2", "A3", "A4"}, settings);
    ASSERT_EQ(result.length(), c.copies);
    expectNothingOutside(result, c.contour);
  }
  fs::remove(picture);
}

}  // namespace
