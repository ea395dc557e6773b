// drafthost as a program: arguments, reading and writing drawings, the
// transcript of a script.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/db/symtab.h"

namespace fs = std::filesystem;

namespace {

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class DrafthostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("drafthost_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs drafthost with the arguments (already quoted where needed); the
  // host's own commands only, unless the arguments name a module.
  HostRun run(const std::string& args, bool hostOnly = true) {
    fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    std::string cmd = std::string("'") + VQ_BIN_DIR + "/drafthost' " + (hostOnly ? "--no-module " : "") + args +
                      " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    int status = std::system(cmd.c_str());
    HostRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  fs::path dir;
};

// A line from (0,0) to (40,30) and the view record the host keeps its view in.
const char* kDrawing =
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nVPORT\n70\n1\n"
    "0\nVPORT\n2\n*Active\n70\n0\n12\n0.0\n22\n0.0\n40\n1.0\n41\n1.0\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n40.0\n21\n30.0\n31\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

const char* kZoomPrompt =
    "Specify corner of window, enter a scale factor (nX or nXP), or\n"
    "[All/Extents/Previous/Scale/Window] <real time>: ";

// The value of the first tag with this code after "*Active" in a DXF text.
std::string activeViewTag(const std::string& dxf, const std::string& code) {
  size_t at = dxf.find("*Active");
  if (at == std::string::npos) return {};
  std::istringstream in(dxf.substr(dxf.find('\n', at) + 1));
  std::string c, v;
  while (std::getline(in, c) && std::getline(in, v)) {
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \r"));
      s.erase(s.find_last_not_of(" \r") + 1);
      return s;
    };
    if (trim(c) == code) return trim(v);
    if (trim(c) == "0") break;
  }
  return {};
}
}  // namespace

TEST_F(DrafthostTest, HelpAndBadArguments) {
  HostRun r = run("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("Usage: drafthost", 0), 0u) << r.out;
  r = run("--frobnicate");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.rfind("drafthost: unknown option --frobnicate\n", 0), 0u) << r.err;
  r = run("--module '" + (dir / "missing.so").string() + "'", false);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.rfind("drafthost: ", 0), 0u) << r.err;
}

TEST_F(DrafthostTest, MalformedDrawingIsRefusedAndNothingWritten) {
  fs::path bad = write("bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n0\nENDSEC\n0\nEOF\n");
  fs::path script = write("s.txt", "ZOOM _E\n");
  fs::path out = dir / "out.dxf";
  HostRun r = run("'" + bad.string() + "' -s '" + script.string() + "' -o '" + out.string() + "'");
  EXPECT_EQ(r.exitCode, 2);
  // "drafthost: FILE:LINE: message"
  std::string prefix = "drafthost: " + bad.string() + ":";
  ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(r.err[prefix.size()]))) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(DrafthostTest, ZoomExtentsScriptAndOutputThatReadsBack) {
  fs::path in = write("in.dxf", kDrawing);
  fs::path script = write("s.txt", "ZOOM _E\n");
  fs::path out = dir / "out.dxf";
  HostRun r = run("'" + in.string() + "' -s '" + script.string() + "' -o '" + out.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string("Command: ZOOM\n") + kZoomPrompt + "_E\n\nCommand: \n");
  EXPECT_EQ(slurp(in), kDrawing);  // the input is never touched

  AcDbDatabase back(false);
  std::string error;
  ASSERT_EQ(back.readDxfFile(out.string(), &error), Acad::eOk) << error;
  AcDbObjectPointer<AcDbBlockTableRecord> ms(back.modelSpaceId(), AcDb::kForRead);
  ASSERT_TRUE(ms);
  EXPECT_EQ(ms->entityIds().length(), 1);
  ms.close();
  // The zoomed view went into the drawing's active viewport.
  std::string written = slurp(out);
  EXPECT_EQ(std::stod(activeViewTag(written, "12")), 20.0);
  EXPECT_EQ(std::stod(activeViewTag(written, "22")), 15.0);
  EXPECT_EQ(std::stod(activeViewTag(written, "40")), 30.0);
}

TEST_F(DrafthostTest, EscAndEndOfScriptAtPrompts) {
  fs::path in = write("in.dxf", kDrawing);
  struct Case {
    const char* script;
    std::string transcript;
  } cases[] = {
      {"ZOOM\n^C\n", std::string("Command: ZOOM\n") + kZoomPrompt + "*Cancel*\n\nCommand: \n"},
      {"ZOOM\n", std::string("Command: ZOOM\n") + kZoomPrompt + "*Cancel*\n\nCommand: \n"},
      {"\n^C\nzoom\n\n", std::string("Command: \n\nCommand: *Cancel*\n\nCommand: zoom\n") + kZoomPrompt +
                             "\n\nCommand: \n"},
      {"", "Command: \n"},
  };
  for (const Case& c : cases) {
    fs::path script = write("s.txt", c.script);
    HostRun r = run("'" + in.string() + "' -s '" + script.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << c.script;
    EXPECT_EQ(r.out, c.transcript) << c.script;
  }
}

// SETVAR shows a variable and sets it; Enter keeps it; a name the host does
// not know and a value it refuses are said so.
TEST_F(DrafthostTest, SetvarShowsAndSetsAVariable) {
  fs::path in = write("in.dxf", kDrawing);
  fs::path script = write("s.txt", "SETVAR\npickbox\n7\nSETVAR\nPICKBOX\n\nSETVAR\npickbox\n90\nSETVAR\nnosuch\n");
  HostRun r = run("'" + in.string() + "' -s '" + script.string() + "'");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Command: SETVAR\nEnter variable name: pickbox\nEnter new value for PICKBOX <3>: 7\n"
            "\nCommand: SETVAR\nEnter variable name: PICKBOX\nEnter new value for PICKBOX <7>: \n"
            "\nCommand: SETVAR\nEnter variable name: pickbox\nEnter new value for PICKBOX <7>: 90\nInvalid value.\n"
            "\nCommand: SETVAR\nEnter variable name: nosuch\nUnknown variable name.\n\nCommand: \n");
}

TEST_F(DrafthostTest, NewDrawingWithoutArguments) {
  fs::path script = write("s.txt", "ROTATE\n\n");
  fs::path out = dir / "new.dxf";
  HostRun r = run("-s '" + script.string() + "' -o '" + out.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Command: ROTATE\nSelect objects: \n\nCommand: \n");
  AcDbDatabase back(false);
  std::string error;
  EXPECT_EQ(back.readDxfFile(out.string(), &error), Acad::eOk) << error;
}

// The comparison picture's left half shows the drawing as read even when the
// output replaces the input file; the right half shows it as it ended.
TEST_F(DrafthostTest, ComparePictureShowsTheDrawingAsReadAndAsEnded) {
  fs::path in = write("in.dxf", kDrawing);
  // The line turns a quarter about its start: (0,0)-(40,30) becomes (0,0)-(-30,40).
  fs::path script = write("s.txt", "ROTATE\n20,15\n\n0,0\n90\n");
  fs::path png = dir / "cmp.png";
  HostRun r = run("'" + in.string() + "' -s '" + script.string() + "' -o '" + in.string() + "' --compare '" +
                  png.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  // Dark pixels below the panel titles, per half, as columns relative to the half.
  auto darkColumns = [&](int x0) {
    std::vector<int> cols;
    for (int x = x0; x < x0 + w / 2; ++x)
      for (int y = h / 10; y < h; ++y) {
        uint32_t v = *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4);
        if (((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff) < 300) {
          cols.push_back(x - x0);
          break;
        }
      }
    return cols;
  };
  std::vector<int> before = darkColumns(0), after = darkColumns(w / 2);
  cairo_surface_destroy(s);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  // At one scale the rotated line spans fewer columns (30 wide, not 40) and
  // starts further left (at x = -30, not 0).
  EXPECT_LT(after.back() - after.front(), before.back() - before.front());
  EXPECT_LT(after.front(), before.front());
}
