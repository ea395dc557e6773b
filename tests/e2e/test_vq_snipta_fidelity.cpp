// vq_snipta leaves the user's drawing as it was beyond the fragment: the layer
// of the contour keeps its state, copies made through temporary pieces sit
// below their source, and a contour is picked only from the current space.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_kit.h"

using namespace e2ekit;

namespace {

// The group codes of the layer record `name` in the TABLES section.
std::map<std::string, std::string> layerRecord(const std::string& dxf, const std::string& name) {
  std::map<std::string, std::string> out;
  auto tags = dxfTags(dxf);
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] != std::make_pair(std::string("0"), std::string("LAYER"))) continue;
    std::map<std::string, std::string> rec;
    for (size_t j = i + 1; j < tags.size() && tags[j].first != "0"; ++j) rec.emplace(tags[j]);
    if (rec["2"] == name) return rec;
  }
  return out;
}

// The contour C0, the square (0,0)-(10,10), lies on layer FRAME, which is in
// the state the test gives; a line A1 on layer 0 crosses it.
std::string framedPlan(int flags, int colour) {
  return "0\nSECTION\n2\nTABLES\n"
         "0\nTABLE\n2\nLAYER\n70\n2\n"
         "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
         "0\nLAYER\n2\nFRAME\n70\n" +
         std::to_string(flags) + "\n62\n" + std::to_string(colour) +
         "\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n"
         "0\nLWPOLYLINE\n5\nC0\n8\nFRAME\n90\n4\n70\n1\n"
         "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
         "0\nLINE\n5\nA1\n8\n0\n10\n-5.0\n20\n5.0\n30\n0.0\n11\n15.0\n21\n5.0\n31\n0.0\n"
         "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

// A contour on a locked, frozen or switched-off layer: the run makes the layer
// usable for its temporary contour and puts it back on every way out.
TEST_F(SniptaE2E, TheContoursLayerKeepsItsState) {
  struct Case {
    const char* name;
    int flags;   // 1 frozen, 4 locked
    int colour;  // negative: off
    const char* script;
  };
  const Case cases[] = {
      {"locked and off, completed", 4, -7, "vq_snipta\n#C0\n30,5\n0\n\n"},
      {"frozen, completed", 1, 7, "vq_snipta\n#C0\n30,5\n0\n\n"},
      {"all three, completed", 5, -7, "vq_snipta\n#C0\n30,5\n0\n\n"},
      {"locked, esc at the insertion point", 4, 7, "vq_snipta\n#C0\n~20,5\n^C\n"},
      {"all three, esc while cutting", 5, -7, "vq_snipta\n#C0\n^C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plan = framedPlan(c.flags, c.colour);
    HostRun r = run(plan, c.script, kEn);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
    std::map<std::string, std::string> frame = layerRecord(r.drawing, "FRAME");
    ASSERT_FALSE(frame.empty()) << r.out;
    EXPECT_EQ(std::stoi(frame["70"]) & 5, c.flags) << "frozen and locked bits";
    EXPECT_EQ(std::stoi(frame["62"]), c.colour) << "on or off";
  }
}

// A dimension across the contour is taken apart into temporary pieces, and a
// leader is replaced by a temporary polyline; what is copied from those ends
// directly below the dimension and the leader, not on top of the drawing.
TEST_F(SniptaE2E, CopiesMadeThroughTemporariesSitBelowTheirSource) {
  const std::string plan =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D1\n"
      "0\nLINE\n8\n0\n10\n-4.0\n20\n5.0\n30\n0.0\n11\n4.0\n21\n5.0\n31\n0.0\n"
      "0\nLINE\n8\n0\n10\n4.0\n20\n-3.0\n30\n0.0\n11\n4.0\n21\n5.5\n31\n0.0\n"
      "0\nTEXT\n8\n0\n10\n0.5\n20\n5.5\n30\n0.0\n40\n1.0\n1\n8\n"
      "0\nENDBLK\n8\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n5\nA0\n8\n0\n10\n2.0\n20\n2.0\n30\n0.0\n11\n3.0\n21\n3.0\n31\n0.0\n"
      "0\nDIMENSION\n5\nA1\n8\n0\n2\n*D1\n10\n4.0\n20\n5.0\n30\n0.0\n11\n0.5\n21\n5.5\n31\n0.0\n70\n32\n"
      "13\n-4.0\n23\n-3.0\n33\n0.0\n14\n4.0\n24\n-3.0\n34\n0.0\n"
      "0\nLEADER\n5\nA2\n8\n0\n71\n1\n72\n0\n76\n3\n"
      "10\n-5.0\n20\n8.0\n30\n0.0\n10\n5.0\n20\n8.0\n30\n0.0\n10\n5.0\n20\n15.0\n30\n0.0\n"
      "0\nLINE\n5\nA3\n8\n0\n10\n1.0\n20\n9.0\n30\n0.0\n11\n2.0\n21\n9.5\n31\n0.0\n"
      "0\nLWPOLYLINE\n5\nA4\n8\n0\n90\n4\n70\n1\n"
      "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
      "0\nENDSEC\n0\nEOF\n";
  HostRun r = run(plan, "vq_snipta\n#A4\n30,5\n0\n\n", kEn);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  const std::vector<std::string> before = entitiesOf(plan);
  std::vector<std::string> order = drawOrderOf(r.drawing);
  auto at = [&](const std::string& h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  // Handles give the drawing's order: the line A0, the dimension A1, the
  // leader A2, the line A3, the contour A4. The copies of the dimension's
  // pieces go between A0 and A1, that of the leader's polyline just below A2.
  int fromDimension = 0, fromLeader = 0;
  for (const std::string& e : entitiesOf(r.drawing)) {
    if (std::find(before.begin(), before.end(), e) != before.end()) continue;
    const std::string type = e.substr(0, e.find(' ')), h = e.substr(e.find(' ') + 1);
    if (type == "LWPOLYLINE" && at(h) == at("A2") - 1) ++fromLeader;
    else if (at(h) < at("A1") && at(h) > at("A0")) ++fromDimension;
  }
  EXPECT_EQ(fromDimension, 3) << "two lines and the text of the dimension";
  EXPECT_EQ(fromLeader, 1);
  // Nothing new sits on top of the drawing but the copy of the contour.
  EXPECT_EQ(at("A4"), static_cast<long>(order.size()) - 2);
}

// A handle at the contour prompt names only an entity of the current space:
// one of paper space is refused as a pick of nothing, and asked again.
TEST_F(SniptaE2E, AContourOfAnotherSpaceIsNotPicked) {
  const std::string plan =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLWPOLYLINE\n5\nB1\n8\n0\n90\n4\n70\n1\n"
      "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
      "0\nLWPOLYLINE\n5\nB2\n67\n1\n8\n0\n90\n4\n70\n1\n"
      "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
      "0\nENDSEC\n0\nEOF\n";
  HostRun r = run(plan, "vq_snipta\n#B2\n^C\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#B2\nNothing selected.\n" + kPromptEn + "*Cancel*\n" + kEnd);
  expectNoTrace(r, plan);
}
