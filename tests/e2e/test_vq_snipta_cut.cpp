// vq_snipta cutting a fragment and placing it: the transcript of the whole run,
// where the pieces end up, their draw order, the cancel paths that must leave
// the drawing and the settings file as they were, and the written drawing
// opened by another program.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "e2e_kit.h"

using namespace e2ekit;

namespace {

// The contour C0 is the square (0,0)-(10,10). A line A1 on layer WALLS runs
// across it at y = 5, a circle A2 about (0,5) crosses its left edge, a 3D face
// A3 lies inside, a line A9 lies far away.
const std::string kPlan =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWALLS\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n5\nC0\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
    "0\nLINE\n5\nA1\n8\nWALLS\n10\n-5.0\n20\n5.0\n30\n0.0\n11\n15.0\n21\n5.0\n31\n0.0\n"
    "0\nCIRCLE\n5\nA2\n8\n0\n10\n0.0\n20\n5.0\n30\n0.0\n40\n3.0\n"
    "0\n3DFACE\n5\nA3\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n11\n2.0\n21\n1.0\n31\n0.0\n"
    "12\n2.0\n22\n2.0\n32\n0.0\n13\n1.0\n23\n2.0\n33\n0.0\n"
    "0\nLINE\n5\nA9\n8\n0\n10\n100.0\n20\n100.0\n30\n0.0\n11\n140.0\n21\n130.0\n31\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

const std::string kOtherEn = "\n*** \"Other objects\", were just copied without trimming.";
const std::string kOtherRu = "\n*** Объекты, не предусмотренные програмой, были взяты полностью.";
const std::string kOk = "ОК";

class SniptaCut : public SniptaE2E {
 protected:
  // Entities of the written drawing that the input did not hold.
  std::vector<std::string> added(const HostRun& r) {
    std::vector<std::string> before = entitiesOf(kPlan), out;
    for (const std::string& e : entitiesOf(r.drawing))
      if (std::find(before.begin(), before.end(), e) == before.end()) out.push_back(e);
    return out;
  }
};

TEST_F(SniptaCut, CancelPathsLeaveTheDrawingAndSettingsAsTheyWere) {
  const std::string head = kStart + kPromptEn + "#C0\n" + kWaitEn + kOk;
  const std::vector<TranscriptCase> cases = {
      // ESC noticed by the engine between two objects.
      {"esc while cutting", nullptr, kEn, "vq_snipta\n#C0\n^C\n",
       head + "\nINFO: Canceled by user..." + kEnd},
      {"esc while cutting ru", nullptr, kRu, "vq_snipta\n#C0\n^C\n",
       kStart + kPromptRu + "#C0\n" + kWaitRu + kOk + "\nИНФО: Прервано пользователем..." + kEnd},
      // The cursor line lets the cut finish; the drag then gets the ESC.
      {"esc at the insertion point", nullptr, kEn, "vq_snipta\n#C0\n~20,5\n^C\n",
       head + kOtherEn + "\nInsert point: *Cancel*\n" + kEnd},
      {"esc at the rotation", nullptr, kEn, "vq_snipta\n#C0\n30,5\n~31,6\n^C\n",
       head + kOtherEn + "\nInsert point: 30,5\n\nRotate : *Cancel*\n" + kEnd},
      {"esc at the scale factor", nullptr, kEn, "vq_snipta\n#C0\n30,5\n90\n^C\n",
       head + kOtherEn + "\nInsert point: 30,5\n\nRotate : 90\n\nScale factor: <1.0> *Cancel*\n" + kEnd},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settingsPath());
    HostRun r = run(kPlan, c.script, c.locale);
    EXPECT_EQ(r.out, c.transcript);
    expectNoTrace(r, kPlan);
  }
}

TEST_F(SniptaCut, FragmentIsCutMovedRotatedAndScaled) {
  HostRun r = run(kPlan, "vq_snipta\n#C0\n~3,3\n30,5\n~31,6\n90\n0\n-1\n2\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + kOk + kOtherEn + "\nInsert point: 30,5\n" +
                       "\nRotate : 90\n" + "\nScale factor: <1.0> 0\nValue must be nonzero.\n" +
                       "\nScale factor: <1.0> -1\nValue must be positive.\n" + "\nScale factor: <1.0> 2\n" + kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  EXPECT_TRUE(fs::exists(settingsPath()));

  // The base point is the middle of the contour, (5,5); it goes to (30,5),
  // then everything turns a quarter about it and doubles in size. A point
  // (x,y) of the source thus lands on (30 - 2(y-5), 5 + 2(x-5)).
  auto place = [](double x, double y) { return std::pair<double, double>(30 - 2 * (y - 5), 5 + 2 * (x - 5)); };
  struct Expected {
    std::string type;
    std::vector<std::pair<double, double>> points;  // groups 10/20, 11/21, ...
  };
  std::vector<std::string> fresh = added(r);
  ASSERT_EQ(fresh.size(), 4u) << ::testing::PrintToString(fresh);
  std::map<std::string, Expected> want = {
      {"LINE", {"LINE", {place(0, 5), place(10, 5)}}},
      {"ARC", {"ARC", {place(0, 5)}}},
      {"3DFACE", {"3DFACE", {place(1, 1), place(2, 1), place(2, 2), place(1, 2)}}},
      {"LWPOLYLINE", {"LWPOLYLINE", {place(0, 0), place(10, 0), place(10, 10), place(0, 10)}}},
  };
  for (const std::string& e : fresh) {
    const std::string type = e.substr(0, e.find(' ')), handle = e.substr(e.find(' ') + 1);
    ASSERT_TRUE(want.count(type)) << e;
    auto tags = entityTags(r.drawing, handle);
    std::vector<double> xs, ys;
    if (type == "LWPOLYLINE") {
      xs = groupValues(tags, "10");
      ys = groupValues(tags, "20");
    } else {
      for (const char* c : {"10", "11", "12", "13"}) {
        std::vector<double> x = groupValues(tags, c), y = groupValues(tags, std::string("2") + (c + 1));
        if (!x.empty()) xs.push_back(x[0]), ys.push_back(y[0]);
      }
    }
    const auto& pts = want[type].points;
    ASSERT_EQ(xs.size(), pts.size()) << e;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(xs[i], pts[i].first, 1e-9) << e << " point " << i;
      EXPECT_NEAR(ys[i], pts[i].second, 1e-9) << e << " point " << i;
    }
    if (type == "ARC") {
      // Radius 3 doubled; the piece inside ran from -90 to 90 degrees and turned a quarter.
      EXPECT_NEAR(groupValues(tags, "40")[0], 6.0, 1e-9);
      EXPECT_NEAR(groupValues(tags, "50")[0], 0.0, 1e-9);
      EXPECT_NEAR(groupValues(tags, "51")[0], 180.0, 1e-9);
    }
    if (type == "LINE") {
      std::vector<std::pair<std::string, std::string>> layer;
      for (const auto& t : tags)
        if (t.first == "8") layer.push_back(t);
      EXPECT_EQ(layer, (std::vector<std::pair<std::string, std::string>>{{"8", "WALLS"}}));
    }
  }
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

TEST_F(SniptaCut, EachPieceSitsDirectlyBelowItsSource) {
  HostRun r = run(kPlan, "vq_snipta\n#C0\n30,5\n0\n\n", kEn);
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> order = drawOrderOf(r.drawing);
  auto handleOf = [&](const std::string& type) {
    for (const std::string& e : added(r))
      if (e.rfind(type + " ", 0) == 0) return e.substr(type.size() + 1);
    return std::string();
  };
  auto at = [&](const std::string& h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  const std::pair<const char*, const char*> pieces[] = {{"LINE", "A1"}, {"ARC", "A2"}, {"3DFACE", "A3"}};
  for (const auto& [type, source] : pieces) {
    const std::string h = handleOf(type);
    ASSERT_FALSE(h.empty()) << type;
    EXPECT_EQ(at(h) + 1, at(source)) << type << " below " << source;
  }
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

TEST_F(SniptaCut, OptionsLeaveKindsOutOfTheFragment) {
  // Other objects, rotation and scaling off (keys missing from the file turn
  // their fields off too): the cut line and arc and the contour copy, placed
  // by the drag alone.
  write("module/copyProps.ini",
        "[TKZ_COPY]\nlinesegInclude=1\nlinesegTrim=1\neeInclude=0\nrotate=0\nscale=0\ntobuffer=0\n");
  HostRun r = run(kPlan, "vq_snipta\n#C0\n30,5\n", kEn);
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + kOk + "\nInsert point: 30,5\n" + kEnd);
  std::vector<std::string> types;
  for (const std::string& e : added(r)) types.push_back(e.substr(0, e.find(' ')));
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"ARC", "LINE", "LWPOLYLINE"}));
}

// With tobuffer the fragment goes to the clipboard at the picked point and
// leaves the drawing; a second run pastes it into another drawing.
TEST_F(SniptaCut, ToClipboardAndPastedIntoAnotherDrawing) {
  write("module/copyProps.ini",
        "[TKZ_COPY]\nlinesegInclude=1\nlinesegTrim=1\neeInclude=0\nrotate=0\nscale=0\ntobuffer=1\n");
  const fs::path clip = dir / "clip.dxf";
  HostRun r = run(kPlan, "vq_snipta\n#C0\n30,5\n", kEn, "--clipboard '" + clip.string() + "'");
  EXPECT_EQ(r.out, kStart + kPromptEn + "#C0\n" + kWaitEn + kOk + "\nInsert point: 30,5\n" +
                       "\n* Objects have been copied to the clipboard *\nIf block \"trim flag\" was set, do not "
                       "forget to set a system variable XCLIPFRAME = 0 and UCS \"View\" for the new drawing file" +
                       kEnd);
  EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
  EXPECT_EQ(entitiesOf(r.drawing), entitiesOf(kPlan)) << "the drawing ends as it was";

  // The clipboard holds the fragment where the drag left it, based at the
  // picked point: the line's piece (0,5)-(10,5) moved by (25,0).
  const std::string clipText = slurp(clip);
  std::vector<std::string> types;
  std::string lineHandle;
  for (const std::string& e : entitiesOf(clipText)) {
    types.push_back(e.substr(0, e.find(' ')));
    if (types.back() == "LINE") lineHandle = e.substr(e.find(' ') + 1);
  }
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"ARC", "LINE", "LWPOLYLINE"}));
  auto lineTags = entityTags(clipText, lineHandle);
  EXPECT_EQ(groupValues(lineTags, "10"), (std::vector<double>{25}));
  EXPECT_EQ(groupValues(lineTags, "11"), (std::vector<double>{35}));
  std::map<std::string, std::string> insbase;
  std::string var;
  for (const auto& [code, value] : dxfTags(clipText)) {
    if (code == "9") var = value;
    else if (var == "$INSBASE" && (code == "10" || code == "20")) insbase[code] = value;
  }
  EXPECT_EQ(std::stod(insbase["10"]), 30.0);
  EXPECT_EQ(std::stod(insbase["20"]), 5.0);
  EXPECT_EQ(ezdxfVerdict(clip), "ok");

  // Pasted at (100,100) into the other drawing: the line lands on
  // (95,100)-(105,100), on the layer it was cut from.
  const std::string other =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n5\nB1\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
      "0\nENDSEC\n0\nEOF\n";
  HostRun p = run(other, "PASTECLIP\n100,100\n", kEn, "--clipboard '" + clip.string() + "'");
  EXPECT_EQ(p.out, "Command: PASTECLIP\nSpecify insertion point: 100,100\n\nCommand: \n");
  std::string pastedLine;
  for (const std::string& e : entitiesOf(p.drawing))
    if (e.rfind("LINE ", 0) == 0 && e != "LINE B1") pastedLine = e.substr(5);
  ASSERT_FALSE(pastedLine.empty());
  auto tags = entityTags(p.drawing, pastedLine);
  EXPECT_EQ(groupValues(tags, "10"), (std::vector<double>{95}));
  EXPECT_EQ(groupValues(tags, "20"), (std::vector<double>{100}));
  EXPECT_EQ(groupValues(tags, "11"), (std::vector<double>{105}));
  bool onWalls = false;
  for (const auto& t : tags) onWalls = onWalls || (t.first == "8" && t.second == "WALLS");
  EXPECT_TRUE(onWalls);
  EXPECT_EQ(ezdxfVerdict(dir / "out.dxf"), "ok");
}

TEST_F(SniptaCut, TimingReportNamesEveryPhaseOfTheRun) {
  // The bench scripts read this line: each phase with its seconds, the
  // engine's meter with the number of objects it walks, then the peak memory.
  // The transcript and the drawing are those of a run without it.
  HostRun r = run(kPlan, "vq_snipta\n#C0\n30,5\n0\n1\n", kEn, "--timing");
  HostRun plain = run(kPlan, "vq_snipta\n#C0\n30,5\n0\n1\n", kEn);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.drawing, plain.drawing);
  const std::regex line(
      "drafthost: 0 objects left open\n"
      "drafthost: timing: read [0-9.]+ s; select [0-9.]+ s; meter \"[^\"]+\" [1-9][0-9]* items [0-9.]+ s; "
      "commands [0-9.]+ s; after the last meter [0-9.]+ s; write [0-9.]+ s; peak memory [0-9.]+ MB\n");
  EXPECT_TRUE(std::regex_match(r.err, line)) << r.err;
}

}  // namespace
