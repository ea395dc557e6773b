// Raster images and wipeouts clipped at the contour: the clip is the part of
// the visible outline inside the contour, in pixel coordinates and closed;
// separate parts get a copy each; an old clip is cut further; with imageTrim
// off the copy keeps its clip; an image with nothing inside is left out.
#include <gtest/gtest.h>

#include <cmath>

#include "host/db/ents/ents_image.h"
#include "trim_testkit.h"

namespace {

using trimkit::drawing;

// 100 x 60 pixels of `pixel` units at (x, y); clip: none, or a polygon in pixels.
std::string image(const char* handle, const char* type, double x, double y, const std::string& clip = "",
                  double pixel = 0.1) {
  const std::string px = std::to_string(pixel);
  std::string s = "0\n" + std::string(type) + "\n5\n" + handle + "\n8\n0\n100\nAcDbEntity\n100\n" +
                  (std::string(type) == "IMAGE" ? "AcDbRasterImage" : "AcDbWipeout") +
                  "\n90\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) +
                  "\n30\n0.0\n11\n" + px + "\n21\n0.0\n31\n0.0\n12\n0.0\n22\n" + px + "\n32\n0.0\n13\n100.0\n23\n60.0\n"
                  "340\n0\n70\n7\n280\n" + (clip.empty() ? "0" : "1") + "\n281\n50\n282\n50\n283\n0\n360\n0\n71\n" +
                  (clip.empty() ? "1\n91\n2\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n59.5\n" : "2\n" + clip);
  return s;
}

// A U: the square (0,0)-(10,10) less the notch (4,4)-(6,10).
const char* kU =
    "0\nLWPOLYLINE\n5\nC1\n8\n0\n90\n8\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n6.0\n20\n10.0\n"
    "10\n6.0\n20\n4.0\n10\n4.0\n20\n4.0\n10\n4.0\n20\n10.0\n10\n0.0\n20\n10.0\n";

class ClipImage : public trimkit::EngineTest {
 protected:
  // The copy's clip in pixels.
  AcGePoint2dArray clipOf(AcDbObjectId id, bool* clipped = nullptr) {
    AcDbObjectPointer<AcDbRasterImage> img(id, AcDb::kForRead);
    EXPECT_TRUE(img);
    if (!img) return {};
    if (clipped) *clipped = img->isClipped();
    EXPECT_EQ(img->clipBoundaryType(), AcDbRasterImage::kPoly);
    return img->clipBoundary();
  }
};

double area(const AcGePoint2dArray& p) {
  double a = 0;
  for (int i = 0; i + 1 < p.length(); ++i) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return std::fabs(a) / 2.0;
}

// The clip as a closed ring whose corners are exactly the wanted ones, in
// either turning sense, from any start.
void expectRing(const AcGePoint2dArray& got, std::vector<AcGePoint2d> want) {
  ASSERT_EQ(got.length(), static_cast<int>(want.size()) + 1);
  EXPECT_TRUE(got.first().isEqualTo(got.last())) << "closed by its first point";
  for (const AcGePoint2d& w : want) {
    bool found = false;
    for (int i = 0; i + 1 < got.length(); ++i) found = found || got[i].distanceTo(w) < 1e-9;
    EXPECT_TRUE(found) << w.x << "," << w.y;
  }
  AcGePoint2dArray ring;
  for (const AcGePoint2d& w : want) ring.append(w);
  ring.append(want.front());
  EXPECT_NEAR(area(got), area(ring), 1e-9) << "the corners in order";
}

TEST_F(ClipImage, ClipIsTheInsidePartOfTheOutlineInPixels) {
  struct Case {
    const char* name;
    std::string entity;
    std::vector<AcGePoint2d> ring;
  } cases[] = {
      // (5,2)-(15,8): the half left of x = 10 is pixels -0.5 .. 49.5.
      {"half inside", image("A1", "IMAGE", 5, 2), {{-0.5, -0.5}, {49.5, -0.5}, {49.5, 59.5}, {-0.5, 59.5}}},
      {"wipeout", image("A1", "WIPEOUT", 5, 2), {{-0.5, -0.5}, {49.5, -0.5}, {49.5, 59.5}, {-0.5, 59.5}}},
      {"wholly inside", image("A1", "IMAGE", 1, 1, "", 0.05),
       {{-0.5, -0.5}, {99.5, -0.5}, {99.5, 59.5}, {-0.5, 59.5}}},
      // Clipped to its lower left triangle already; the contour takes the
      // part left of x = 10 (pixel 49.5), where the diagonal has fallen to
      // pixel row 59.5 - 60 * 50 / 100 = 29.5.
      {"clipped already",
       image("A1", "IMAGE", 5, 2, "91\n4\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n59.5\n14\n-0.5\n24\n59.5\n14\n-0.5\n24\n-0.5\n"),
       {{-0.5, -0.5}, {49.5, 29.5}, {49.5, 59.5}, {-0.5, 59.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(drawing(c.entity));
    AcDbObjectIdArray result = run({"A1"});
    ASSERT_EQ(result.length(), 1);
    bool clipped = false;
    expectRing(clipOf(result[0], &clipped), c.ring);
    EXPECT_TRUE(clipped);
    EXPECT_TRUE(leftovers(result).isEmpty()) << "the outline polyline is gone";
  }
}

TEST_F(ClipImage, WithImageTrimOffTheCopyKeepsItsClip) {
  load(drawing(image("A1", "IMAGE", 5, 2)));
  TrimCopySettings settings;
  settings.imageTrim = 0;
  AcDbObjectIdArray result = run({"A1"}, settings);
  ASSERT_EQ(result.length(), 1);
  AcDbObjectPointer<AcDbRasterImage> img(result[0], AcDb::kForRead);
  EXPECT_FALSE(img->isClipped());
  EXPECT_EQ(img->clipBoundaryType(), AcDbRasterImage::kRect);
}

TEST_F(ClipImage, SeparatePartsGetACopyEach) {
  // (2,5)-(12,11) across both arms of the U: two parts, x 2 .. 4 and 6 .. 10,
  // y 5 .. 10.
  load(drawing(kU + image("A1", "IMAGE", 2, 5)));
  contour = id("C1");
  AcDbObjectIdArray result = run({"A1"});
  ASSERT_EQ(result.length(), 2);
  std::vector<std::vector<AcGePoint2d>> rings = {{{-0.5, 9.5}, {19.5, 9.5}, {19.5, 59.5}, {-0.5, 59.5}},
                                                 {{39.5, 9.5}, {79.5, 9.5}, {79.5, 59.5}, {39.5, 59.5}}};
  AcGePoint2dArray a = clipOf(result[0]), b = clipOf(result[1]);
  // Which copy holds which part is the host's affair.
  if (a.length() > 0 && a[0].x > 30) std::swap(a, b);
  expectRing(a, rings[0]);
  expectRing(b, rings[1]);
  const std::vector<uint64_t> order = drawOrder();
  auto at = [&](AcDbObjectId i) { return std::find(order.begin(), order.end(), i.handle().value()) - order.begin(); };
  EXPECT_LT(at(result[0]), at(id("A1")));
  EXPECT_LT(at(result[1]), at(id("A1")));
  EXPECT_TRUE(leftovers(result).isEmpty());
}

TEST_F(ClipImage, AnImageWithNothingInsideIsLeftOut) {
  // Inside the U's notch, between its arms: (4.5,6)-(5.5,6.6).
  load(drawing(kU + image("A1", "IMAGE", 4.5, 6, "", 0.01)));
  contour = id("C1");
  EXPECT_TRUE(run({"A1"}).isEmpty());
  EXPECT_TRUE(leftovers({}).isEmpty());
}

}  // namespace
