// Block references nested so that drawing them all would cost far more than
// the drawing's size (each level inserting the one below ten times): a
// picture draws at most a budget of entities, linear in the drawing's size.
#include <gtest/gtest.h>

#include <string>

#include "host/db/database.h"
#include "host/dxf/document_reader.h"
#include "host/render/scene.h"

namespace {

// Counts the strokes that reach the canvas.
class CountingCanvas : public vqrender::Canvas {
 public:
  long strokes = 0;
  double pixelsPerUnit() const override { return 1.0; }
  void stroke(const vqrender::Path2d&, bool, const vqrender::Pen&) override { ++strokes; }
  void fill(const std::vector<vqrender::Path2d>&, uint32_t) override {}
  void text(const cairo_matrix_t&, const std::string&, uint32_t) override {}
  void image(const std::string&, vqrender::Pt, vqrender::Pt, vqrender::Pt, const vqrender::Path2d&,
             const vqrender::Pen&) override {}
  void pushClip(const vqrender::Path2d&) override {}
  void popClip() override {}
};

std::string tag(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

// `levels` blocks: L0 holds one line, each L<k> inserts L<k-1> `fanOut` times;
// model space inserts the top one. An R12 file: no handles, no block records.
std::string fanOutDrawing(int levels, int fanOut) {
  std::string s = tag(0, "SECTION") + tag(2, "HEADER") + tag(9, "$ACADVER") + tag(1, "AC1009") + tag(0, "ENDSEC");
  s += tag(0, "SECTION") + tag(2, "BLOCKS");
  for (int k = 0; k < levels; ++k) {
    s += tag(0, "BLOCK") + tag(8, "0") + tag(2, "L" + std::to_string(k)) + tag(70, "0") + tag(10, "0") +
         tag(20, "0") + tag(30, "0");
    if (k == 0) {
      s += tag(0, "LINE") + tag(8, "0") + tag(10, "0") + tag(20, "0") + tag(30, "0") + tag(11, "1") + tag(21, "1") +
           tag(31, "0");
    } else {
      for (int i = 0; i < fanOut; ++i)
        s += tag(0, "INSERT") + tag(8, "0") + tag(2, "L" + std::to_string(k - 1)) + tag(10, std::to_string(i)) +
             tag(20, "0") + tag(30, "0");
    }
    s += tag(0, "ENDBLK") + tag(8, "0");
  }
  s += tag(0, "ENDSEC") + tag(0, "SECTION") + tag(2, "ENTITIES");
  s += tag(0, "INSERT") + tag(8, "0") + tag(2, "L" + std::to_string(levels - 1)) + tag(10, "0") + tag(20, "0") +
       tag(30, "0");
  s += tag(0, "ENDSEC") + tag(0, "EOF");
  return s;
}

TEST(RenderNesting, FanOutIsCutAtTheBudget) {
  AcDbDatabase db(false);
  DxfDocumentReader reader(&db);
  ASSERT_TRUE(reader.readBuffer(fanOutDrawing(8, 10), "fanout.dxf")) << reader.error();
  CountingCanvas canvas;
  vqrender::SceneDrawer drawer(&db, &canvas);
  drawer.setDrawBudget(5000);
  drawer.drawSpace(db.modelSpaceId());
  EXPECT_FALSE(drawer.complete());
  // Every entity drawn counts, references included: a block of ten lines
  // costs twenty (ten references, ten lines), so about 5000 * 10/21 lines, not 10^7.
  EXPECT_GT(canvas.strokes, 2300);
  EXPECT_LT(canvas.strokes, 5000);
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(RenderNesting, ModestNestingIsDrawnWhole) {
  AcDbDatabase db(false);
  DxfDocumentReader reader(&db);
  ASSERT_TRUE(reader.readBuffer(fanOutDrawing(3, 10), "fanout.dxf")) << reader.error();
  CountingCanvas canvas;
  vqrender::SceneDrawer drawer(&db, &canvas);
  drawer.drawSpace(db.modelSpaceId());
  EXPECT_TRUE(drawer.complete());
  EXPECT_EQ(canvas.strokes, 100);
}

}  // namespace
