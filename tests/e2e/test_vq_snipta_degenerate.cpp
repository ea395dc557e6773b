// vq_snipta on geometry that is degenerate or very large: zero-length lines
// and segments, zero radii, a spline whose control points all coincide, a
// contour with repeated vertices, a contour of 100,000 vertices. Each is cut,
// taken or left out by the usual rules; none stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e_kit.h"

using namespace e2ekit;

namespace {

std::string line(const char* handle, double x1, double y1, double x2, double y2) {
  return "0\nLINE\n5\n" + std::string(handle) + "\n8\n0\n10\n" + std::to_string(x1) + "\n20\n" +
         std::to_string(y1) + "\n30\n0.0\n11\n" + std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n31\n0.0\n";
}

// A cubic spline on four control points.
std::string spline(const char* handle, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4) {
  std::string s = "0\nSPLINE\n5\n" + std::string(handle) + "\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n";
  for (int k : {0, 0, 0, 0, 1, 1, 1, 1}) s += "40\n" + std::to_string(k) + ".0\n";
  const double pts[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  for (const auto& p : pts) s += "10\n" + std::to_string(p[0]) + "\n20\n" + std::to_string(p[1]) + "\n30\n0.0\n";
  return s;
}

// The contour A0 is the square (0,0)-(100,100) with two vertices repeated
// (zero-length segments). Inside or on it: a zero-length line A2 inside and
// A3 on the right edge, an arc A4 and a circle A5 of radius 0, a spline A6
// whose control points all lie at (60,60), a spline A7 along y = 50 from 90 to
// 110 with its end control points doubled, a polyline A8 along y = 70 from -10
// to 110 with a zero-length segment at x = 50, a line A9 along y = 30 from -10
// to 110.
const std::string kDegenerate =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nA0\n8\n0\n90\n6\n70\n1\n10\n0.0\n20\n0.0\n10\n100.0\n20\n0.0\n10\n100.0\n20\n0.0\n"
    "10\n100.0\n20\n100.0\n10\n0.0\n20\n100.0\n10\n0.0\n20\n100.0\n" +
    line("A2", 50, 50, 50, 50) + line("A3", 100, 50, 100, 50) +
    "0\nARC\n5\nA4\n8\n0\n10\n50.0\n20\n20.0\n30\n0.0\n40\n0.0\n50\n0.0\n51\n90.0\n"
    "0\nCIRCLE\n5\nA5\n8\n0\n10\n20.0\n20\n20.0\n30\n0.0\n40\n0.0\n" +
    spline("A6", 60, 60, 60, 60, 60, 60, 60, 60) + spline("A7", 90, 50, 90, 50, 110, 50, 110, 50) +
    "0\nLWPOLYLINE\n5\nA8\n8\n0\n90\n4\n70\n0\n10\n-10.0\n20\n70.0\n10\n50.0\n20\n70.0\n10\n50.0\n20\n70.0\n"
    "10\n110.0\n20\n70.0\n" +
    line("A9", -10, 30, 110, 30) + "0\nENDSEC\n0\nEOF\n";

// The run's transcript when the contour is picked by handle and the fragment
// dropped at `at`, neither turned nor scaled.
std::string placedTranscript(const std::string& contour, const std::string& at) {
  return kStart + kPromptEn + contour + "\n" + kWaitEn + "ОК" + "\nInsert point: " + at + "\n\nRotate : \n" +
         "\nScale factor: <1.0> \n" + kEnd;
}

// Type and the first and last point (groups 10/20, or 11/21 for a line's end,
// or the last 10/20 of a polyline or spline) of each entity the run added, in
// the file's order, with its tags. Each file is parsed once: the drawings
// here are large.
struct Piece {
  std::string type;
  double x1, y1, x2, y2;
  std::vector<std::pair<std::string, std::string>> tags;
};

std::vector<Piece> addedPieces(const std::string& before, const std::string& after) {
  std::vector<std::string> old = entitiesOf(before);
  std::sort(old.begin(), old.end());
  std::vector<std::vector<std::pair<std::string, std::string>>> entities;
  bool inEntities = false;
  for (auto& tag : dxfTags(after)) {
    if (tag.first == "2" && tag.second == "ENTITIES") inEntities = true;
    if (!inEntities) continue;
    if (tag.first == "0") {
      if (tag.second == "ENDSEC") break;
      entities.emplace_back();
    }
    if (!entities.empty()) entities.back().push_back(std::move(tag));
  }
  std::vector<Piece> out;
  for (auto& tags : entities) {
    const std::string type = tags.front().second;
    std::string handle;
    for (const auto& [code, value] : tags)
      if (code == "5") handle = value;
    if (std::binary_search(old.begin(), old.end(), type + " " + handle)) continue;
    std::vector<double> xs = groupValues(tags, "10"), ys = groupValues(tags, "20");
    if (type == "LINE") {
      xs.push_back(groupValues(tags, "11").at(0));
      ys.push_back(groupValues(tags, "21").at(0));
    }
    out.push_back({type, xs.front(), ys.front(), xs.back(), ys.back(), std::move(tags)});
  }
  return out;
}

}  // namespace

TEST_F(SniptaE2E, DegenerateGeometryIsCutTakenOrLeftOut) {
  // The contour's middle (50,50) goes to (500,50): everything moves by 450.
  HostRun r = run(kDegenerate, "vq_snipta\n#A0\n500,50\n\n\n", kEn);
  EXPECT_EQ(r.out, placedTranscript("#A0", "500,50"));
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  // In the order of the drawing: A2 taken; A3, lying on the contour, has
  // nothing inside; the radius-0 arc and circle and the collapsed spline are
  // taken where they lie; A7, A8 and A9 are cut at x = 100 and x = 0; the
  // contour's copy comes last.
  struct Want {
    std::string type;
    double x1, y1, x2, y2;
  };
  const std::vector<Want> want = {
      {"LINE", 500, 50, 500, 50},   {"ARC", 500, 20, 500, 20},    {"CIRCLE", 470, 20, 470, 20},
      {"SPLINE", 510, 60, 510, 60}, {"SPLINE", 540, 50, 550, 50}, {"LWPOLYLINE", 450, 70, 550, 70},
      {"LINE", 450, 30, 550, 30},   {"LWPOLYLINE", 450, 0, 450, 100},
  };
  std::vector<Piece> got = addedPieces(kDegenerate, r.drawing);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_NEAR(got[i].x1, want[i].x1, 1e-9);
    EXPECT_NEAR(got[i].y1, want[i].y1, 1e-9);
    EXPECT_NEAR(got[i].x2, want[i].x2, 1e-9);
    EXPECT_NEAR(got[i].y2, want[i].y2, 1e-9);
  }
  // The cut polyline keeps its zero-length segment: (0,70) (50,70) (50,70) (100,70).
  EXPECT_EQ(groupValues(got[5].tags, "10"), (std::vector<double>{450, 500, 500, 550}));
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

// A picked contour of 100,000 vertices on a circle of radius 1000: a line
// along y = 0.5 is cut where it meets the polygon, a circle inside is taken,
// and the contour's copy keeps every vertex.
TEST_F(SniptaE2E, AContourOfAHundredThousandVertices) {
  constexpr int kVertices = 100000;
  const double kPi = std::acos(-1.0);
  std::string drawing = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n5\nB0\n8\n0\n90\n" + std::to_string(kVertices) +
                        "\n70\n1\n";
  drawing.reserve(size_t{48} * kVertices);
  char buf[96];
  for (int i = 0; i < kVertices; ++i) {
    const double a = 2 * kPi * i / kVertices;
    std::snprintf(buf, sizeof buf, "10\n%.17g\n20\n%.17g\n", 1000 * std::cos(a), 1000 * std::sin(a));
    drawing += buf;
  }
  drawing += line("B1", -2000, 0.5, 2000, 0.5) + "0\nCIRCLE\n5\nB2\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n500.0\n" +
             "0\nENDSEC\n0\nEOF\n";
  HostRun r = run(drawing, "vq_snipta\n#B0\n5000,0\n\n\n", kEn);
  EXPECT_EQ(r.out, placedTranscript("#B0", "5000,0"));
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  std::vector<Piece> got = addedPieces(drawing, r.drawing);
  ASSERT_EQ(got.size(), 3u);
  // The polygon's chords lie within 1000 (1 - cos(pi / 100000)), about 5e-7,
  // inside the circle the vertices lie on.
  const double x = std::sqrt(1000.0 * 1000.0 - 0.25);
  EXPECT_EQ(got[0].type, "LINE");
  EXPECT_NEAR(got[0].x1, 5000 - x, 1e-6);
  EXPECT_NEAR(got[0].x2, 5000 + x, 1e-6);
  EXPECT_EQ(got[0].y1, 0.5);
  EXPECT_EQ(got[0].y2, 0.5);
  EXPECT_EQ(got[1].type, "CIRCLE");
  EXPECT_EQ(got[1].x1, 5000);
  EXPECT_EQ(got[1].y1, 0);
  EXPECT_EQ(groupValues(got[1].tags, "40"), std::vector<double>{500});
  EXPECT_EQ(got[2].type, "LWPOLYLINE");
  EXPECT_EQ(groupValues(got[2].tags, "10").size(), size_t{kVertices});
}

// A contour with a vertex at x = 1e300, beyond what crossings can be computed
// in, gives no polygon: the run says so and changes nothing.
TEST_F(SniptaE2E, AContourWithAVertexOutOfRangeIsRefused) {
  const std::string drawing =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLWPOLYLINE\n5\nE2\n8\n0\n90\n3\n70\n1\n10\n200.0\n20\n0.0\n10\n1e300\n20\n0.0\n10\n200.0\n20\n10.0\n" +
      line("A1", 300, 2, 400, 2) + "0\nENDSEC\n0\nEOF\n";
  HostRun r = run(drawing, "vq_snipta\n#E2\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#E2\n" + kWaitEn + "\nContour approximation failed" + kEnd);
  expectNoTrace(r, drawing);
}
