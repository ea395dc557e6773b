// vq_snipta on the example plan with one host operation made to fail, one
// call at a time (the host's fault-injection mode, VQ_FAULT): the n-th open,
// clone, append, split, explode or boolean, ESC as the answer to the n-th
// prompt, ESC noticed at the n-th item of the engine's walk. After each run:
// it ended and left nothing open, the user's objects and layers are as they
// were, no temporary is left, the host variables and the UCS are back, and the
// settings file exists only when the run completed.
//
// By default a sample of the calls of each kind runs (the first, the last and
// some between); VQ_FAULT_STRIDE=1 runs every call (scripts/fault_sweep.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_kit.h"
#include "host/db/database.h"
#include "host/db/dbcurve.h"
#include "host/db/symtab.h"
#include "host/dxf/document_common.h"
#include "host/dxf/document_test_util.h"

using namespace e2ekit;

namespace {

// The user works in a UCS turned a quarter (x along the world's y), so that
// the run's own UCS, parallel to the plan view, differs from it. The contour
// of scripts/demo.sh is drawn in that UCS: world (X, Y) is (Y, -X) there. The
// fragment goes to world (40000, 3000), once the UCS is the view's. PICKBOX
// and PLINECONVERTMODE are set away from their defaults first, and read back
// after the run.
const std::string kBefore = "SETVAR\npickbox\n5\nSETVAR\nplineconvertmode\n1\n";
const std::string kContour =
    "vq_snipta\nC\n2500,-1500\n~1200,-9000\n1200,-9000\n~1200,-10000\n1200,-10000\n~9000,-10000\n"
    "9000,-10000\n~7000,-1500\n7000,-1500\nC\n~40000,3000\n40000,3000\n";
const std::string kAfter = "SETVAR\npickbox\n\nSETVAR\nplineconvertmode\n\nSETVAR\ncmdecho\n\n";
const std::string kCancelled = "\nINFO: Canceled by user...";
// The transcript's end: the variables read back as the script set them.
const std::string kVariablesAfter =
    "\nCommand: SETVAR\nEnter variable name: pickbox\nEnter new value for PICKBOX <5>: \n"
    "\nCommand: SETVAR\nEnter variable name: plineconvertmode\nEnter new value for PLINECONVERTMODE <1>: \n"
    "\nCommand: SETVAR\nEnter variable name: cmdecho\nEnter new value for CMDECHO <1>: \n\nCommand: \n";
// The fragment lies beyond this x; the plan ends before 12100.
constexpr double kFragmentX = 20000.0;
const std::string kNotCut = "ERROR: can't trim ";

struct Box {
  double minX, maxX, minY, maxY;
};

// A whole run the sweep repeats with one fault each time.
struct Sweep {
  const char* name;
  std::string script;
  std::string settings;   // the settings file before the run; empty: none
  bool toClipboard;       // the fragment leaves the drawing for the clipboard
  std::string completed;  // what only a run that placed its fragment echoes
  // Where the placed contour lies: what was cut at it lies within, what could
  // not be cut says so and is taken whole.
  Box placed;
};

const Sweep kSweeps[] = {
    // Placed in the drawing, turned a quarter and doubled about the contour's
    // middle (5750, 5100), which went to (40000, 3000).
    {"placed", kBefore + kContour + "90\n2\n" + kAfter, "", false, "\nScale factor: <1.0> 2\n",
     {32200, 47800, -5500, 11500}},
    // Neither turned nor scaled, put on the clipboard and erased from the drawing.
    {"clipboard", kBefore + kContour + kAfter,
     "[TKZ_COPY]\ndimensionTrim=1\nblockTrim=1\nimageTrim=1\nlinesegTrim=1\nhatchTrim=1\nregionTrim=1\n"
     "solidTrim=1\nmlineTrim=1\npointInclude=1\ntextInclude=1\nmtextInclude=1\ndimensionInclude=1\n"
     "blockInclude=1\nimageInclude=1\nlinesegInclude=1\nhatchInclude=1\nregionInclude=1\nsolidInclude=1\n"
     "mlineInclude=1\neeInclude=1\nrotate=0\nscale=0\ntobuffer=1\n",
     true, "\n* Objects have been copied to the clipboard *", {35750, 44250, -900, 6900}},
};

// The example plan with the user's UCS turned a quarter.
std::string planInTurnedUcs() {
  std::string plan = slurp(fs::path(VQ_SOURCE_DIR) / "examples/floorplan.dxf");
  auto replace = [&plan](const std::string& from, const std::string& to) {
    size_t at = plan.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) plan.replace(at, from.size(), to);
  };
  replace("$UCSXDIR\n 10\n1.0\n 20\n0.0\n", "$UCSXDIR\n 10\n0.0\n 20\n1.0\n");
  replace("$UCSYDIR\n 10\n0.0\n 20\n1.0\n", "$UCSYDIR\n 10\n-1.0\n 20\n0.0\n");
  return plan;
}

using doctest_util::Tags;

// What a run must not change: every entity, wherever it lies, and every symbol
// table record but the block records (whose extension dictionary a draw-order
// table may join), by handle, as the drawing file holds them.
std::map<uint64_t, Tags> userObjects(const AcDbDatabase& db) {
  std::map<uint64_t, Tags> out;
  for (uint32_t s = 0; s < db.slotCount(); ++s) {
    AcDbObject* o = db.objectAt(s);
    if (!o || o->isErased()) continue;
    if (!AcDbEntity::cast(o) && !AcDbSymbolTableRecord::cast(o)) continue;
    if (AcDbBlockTableRecord::cast(o)) continue;
    Tags tags = doctest_util::writtenTags(o);
    // The view's aspect (41) is the host window's once anything zooms; the
    // run zooms to the contour and back.
    if (AcDbViewportTableRecord::cast(o))
      std::erase_if(tags, [](const doctest_util::Tag& t) { return t.first == 41; });
    out[o->handle().value()] = std::move(tags);
  }
  return out;
}

// The calls of each kind in the "vqfault:" line of a run's stderr.
std::map<std::string, long> callCounts(const std::string& err) {
  std::map<std::string, long> c;
  size_t at = err.find("vqfault:");
  if (at == std::string::npos) return c;
  std::istringstream line(err.substr(at + 8, err.find('\n', at) - at - 8));
  std::string item;
  while (line >> item) {
    size_t eq = item.find('=');
    if (eq != std::string::npos && item.compare(0, eq, "failed") != 0)
      c[item.substr(0, eq)] = std::atol(item.c_str() + eq + 1);
  }
  return c;
}

// New model-space entities of a drawing (the user's, or the clipboard's when
// `userObjects` is null), checked where they lie: never on the plan (a
// temporary left behind would), and, when cut at the contour, within the box
// of the placed contour. The user's drawing gains no table record. Empty when
// sound, else why not.
std::string checkFragment(const AcDbDatabase& db, const std::map<uint64_t, Tags>* userObjects, const Box& placed,
                          bool excused, int& added) {
  added = 0;
  for (uint32_t slot = 0; slot < db.slotCount(); ++slot) {
    AcDbObject* o = db.objectAt(slot);
    if (!o || o->isErased() || (userObjects && userObjects->count(o->handle().value()))) continue;
    if (userObjects && AcDbSymbolTableRecord::cast(o) && !AcDbBlockTableRecord::cast(o))
      return "a new " + dxfDocumentTypeName(o) + " record";
    auto* e = AcDbEntity::cast(o);
    if (!e || e->ownerId() != db.modelSpaceId()) continue;
    ++added;
    const std::string type = dxfDocumentTypeName(e);
    double minX = 1e300;
    AcDbExtents ext;
    AcGePoint3dArray pts;
    if (e->getGeomExtents(ext) == Acad::eOk) minX = ext.minPoint().x;
    else if (e->getStretchPoints(pts) == Acad::eOk)
      for (const AcGePoint3d& p : pts) minX = std::min(minX, p.x);
    if (!(minX > kFragmentX)) return "a new " + type + " lies on the plan (x " + std::to_string(minX) + ")";
    const bool cutKind = AcDbCurve::cast(e) || type == "HATCH" || type == "REGION";
    if (cutKind && !excused && e->getGeomExtents(ext) == Acad::eOk) {
      const double slack = 1.0;
      if (ext.minPoint().x < placed.minX - slack || ext.maxPoint().x > placed.maxX + slack ||
          ext.minPoint().y < placed.minY - slack || ext.maxPoint().y > placed.maxY + slack)
        return "a new " + type + " " + std::to_string(o->handle().value()) + " reaches beyond the contour";
    }
  }
  return {};
}

class FaultSweep : public SniptaE2E, public ::testing::WithParamInterface<std::tuple<int, std::string>> {
 protected:
  void SetUp() override {
    SniptaE2E::SetUp();
    plan = planInTurnedUcs();
    fs::path in = write("plan.dxf", plan);
    std::string err;
    ASSERT_EQ(before.readDxfFile(in.string(), &err), Acad::eOk) << err;
    beforeObjects = userObjects(before);
    if (const char* s = std::getenv("VQ_FAULT_STRIDE")) stride = std::max(1, std::atoi(s));
  }

  HostRun runWith(const Sweep& sweep, const std::string& fault) {
    fs::remove(settingsPath());
    fs::remove(clipboardPath());
    if (!sweep.settings.empty()) write("module/copyProps.ini", sweep.settings);
    ::setenv("VQ_FAULT", fault.c_str(), 1);
    HostRun r = run(plan, sweep.script, kEn, "--clipboard '" + clipboardPath().string() + "'");
    ::unsetenv("VQ_FAULT");
    return r;
  }

  fs::path clipboardPath() const { return dir / "clipboard.dxf"; }

  // Empty when the run left the drawing and the host sound, else why not.
  std::string verdict(const Sweep& sweep, const HostRun& r, const std::string& fault, const std::string& kind) {
    if (r.exitCode != 0) return "exit code " + std::to_string(r.exitCode) + ": " + r.err;
    if (r.err.find("drafthost: 0 objects left open\n") == std::string::npos) return "left open: " + r.err;
    if (!fault.empty() && r.err.find("failed=" + fault + "\n") == std::string::npos)
      return "the fault was not met: " + r.err;
    if (!r.out.ends_with(kVariablesAfter))
      return "host variables after the run: " + r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
    if (headerUcs(r.drawing) != headerUcs(plan)) return "the UCS changed";

    AcDbDatabase after(false);
    std::string err;
    if (after.readDxfFile((dir / "out.dxf").string(), &err) != Acad::eOk) return "the drawing written: " + err;
    std::map<uint64_t, Tags> afterObjects = userObjects(after);
    for (const auto& [h, tags] : beforeObjects) {
      auto it = afterObjects.find(h);
      if (it == afterObjects.end()) return "object " + std::to_string(h) + " is gone";
      if (it->second != tags) return "object " + std::to_string(h) + " changed";
    }
    // What is new is the fragment, only after a run that completed (a
    // cancelled one erases it) and never when it went to the clipboard.
    const bool excused = r.out.find(kNotCut) != std::string::npos;
    int added = 0;
    std::string why = checkFragment(after, &beforeObjects, sweep.placed, excused, added);
    if (!why.empty()) return why;
    bool completed = added > 0;
    if (sweep.toClipboard) {
      // A fragment the host could not put on the clipboard stays in the
      // drawing; one that went there leaves the drawing.
      const bool onClipboard = fs::exists(clipboardPath());
      if (onClipboard && added > 0) return std::to_string(added) + " new entities left in the drawing";
      if (!onClipboard && r.out.find(sweep.completed) != std::string::npos)
        return "the clipboard said filled when it was not";
      completed = completed || onClipboard;
      if (onClipboard) {
        AcDbDatabase clip(false);
        if (clip.readDxfFile(clipboardPath().string(), &err) != Acad::eOk) return "the clipboard: " + err;
        why = checkFragment(clip, nullptr, sweep.placed, excused, added);
        if (!why.empty()) return "on the clipboard: " + why;
        if (added == 0) return "an empty clipboard";
      }
    }
    const bool untouched = sweep.settings.empty() ? !fs::exists(settingsPath())
                                                  : slurp(settingsPath()) == sweep.settings;
    if (untouched == completed)
      return completed ? "a fragment given without writing the settings" : "settings written with no fragment given";
    // ESC ends the run wherever it is given; in the walk it says so.
    if (kind == "prompt" && completed) return "the run went on after ESC at a prompt";
    if (kind == "break" && (completed || r.out.find(kCancelled) == std::string::npos))
      return "ESC in the walk did not cancel the run";
    return {};
  }

  std::string plan;
  AcDbDatabase before{false};
  std::map<uint64_t, Tags> beforeObjects;
  int stride = 0;  // 0: a sample
};

}  // namespace

TEST_P(FaultSweep, EveryFailureLeavesTheDrawingSound) {
  const Sweep& sweep = kSweeps[std::get<0>(GetParam())];
  const std::string kind = std::get<1>(GetParam());
  HostRun base = runWith(sweep, "count");
  ASSERT_NE(base.out.find(sweep.completed), std::string::npos) << base.out;
  ASSERT_EQ(verdict(sweep, base, "", ""), "");
  const long calls = callCounts(base.err)[kind];
  ASSERT_GT(calls, 0) << base.err;

  // The calls to fail: every stride-th; by default the first, the last and
  // about four between.
  std::vector<long> picked;
  const long step = stride > 0 ? stride : std::max(1L, calls / 5);
  for (long n = 1; n <= calls; n += step) picked.push_back(n);
  if (picked.back() != calls) picked.push_back(calls);

  int bad = 0;
  for (long n : picked) {
    const std::string fault = kind + ":" + std::to_string(n);
    const std::string why = verdict(sweep, runWith(sweep, fault), fault, kind);
    if (!why.empty()) {
      ++bad;
      ADD_FAILURE() << sweep.name << " " << fault << ": " << why;
    }
  }
  std::printf("[ faults   ] %-9s %-8s calls %6ld  runs %5zu  lost or changed data %d\n", sweep.name, kind.c_str(),
              calls, picked.size(), bad);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSweep,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kSweeps))),
                                            ::testing::Values("open", "clone", "append", "split", "explode",
                                                              "boolean", "break", "prompt")),
                         [](const ::testing::TestParamInfo<std::tuple<int, std::string>>& info) {
                           return std::string(kSweeps[std::get<0>(info.param)].name) + "_" +
                                  std::get<1>(info.param);
                         });
