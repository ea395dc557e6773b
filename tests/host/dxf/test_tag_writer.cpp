// Tag writer (layout, reals, text encoding, round trip) and atomic file replacement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/dxf/atomic_file.h"
#include "host/dxf/tag_reader.h"
#include "host/dxf/tag_writer.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vq_dxf_writer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// ------------------------------------------------------------------ layout

TEST(TagWriter, GroupCodesRightAlignedWithCrlf) {
  DxfTagWriter w;
  w.tag(0, "SECTION");
  w.tag(10, 1.5);
  w.tag(100, "AcDbEntity");
  w.tag(1001, "ACAD");
  w.tag(-1, "x");
  w.tag(70, 6);
  w.tag(90, int64_t{-100000});
  w.tag(290, true);
  w.handle(5, 0x1F);
  w.handle(330, 0);
  w.handle(1005, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(w.data(),
            "  0\r\nSECTION\r\n 10\r\n1.5\r\n100\r\nAcDbEntity\r\n1001\r\nACAD\r\n -1\r\nx\r\n"
            " 70\r\n6\r\n 90\r\n-100000\r\n290\r\n1\r\n  5\r\n1F\r\n330\r\n0\r\n1005\r\nFFFFFFFFFFFFFFFF\r\n");
  EXPECT_EQ(w.errorCount(), 0);

  DxfTagWriter lf;
  lf.setCrlf(false);
  lf.point(10, 1.0, 2.0);
  lf.point(11, 0.5, -0.5, 3.0);
  EXPECT_EQ(lf.data(), " 10\n1.0\n 20\n2.0\n 11\n0.5\n 21\n-0.5\n 31\n3.0\n");
}

TEST(TagWriter, RealsAreShortestAndAlwaysLookReal) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e-300, "1.0E-300"},
      {123456789.123456789, "123456789.12345679"},
      {100000.0, "100000.0"},
      {1e22, "1.0E+22"},
      {2.5e-5, "0.000025"},
      {1e-6, "1.0E-06"},
      {-1234567890123456.0, "-1234567890123456.0"},
      {1e16, "1.0E+16"},
      {-3.25, "-3.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {4.9406564584124654e-324, "5.0E-324"},
  };
  for (auto [v, text] : cases) {
    DxfTagWriter w;
    w.setCrlf(false);
    w.tag(40, v);
    EXPECT_EQ(w.data(), std::string(" 40\n") + text + "\n") << text;
  }
}

TEST(TagWriter, NonFiniteRealsBecomeZeroAndCount) {
  DxfTagWriter w;
  w.setCrlf(false);
  w.tag(40, std::numeric_limits<double>::infinity());
  w.tag(41, std::nan(""));
  w.tag(42, 2.0);
  EXPECT_EQ(w.data(), " 40\n0.0\n 41\n0.0\n 42\n2.0\n");
  EXPECT_EQ(w.errorCount(), 2);
  EXPECT_EQ(w.error(), "non-finite value for group code 40 written as 0.0");
}

TEST(TagWriter, LineBreakInValueCannotShiftTags) {
  DxfTagWriter w;
  w.setCrlf(false);
  w.tag(1, "two\r\nlines");
  EXPECT_EQ(w.data(), "  1\ntwo  lines\n");
  EXPECT_EQ(w.errorCount(), 1);
}

TEST(TagWriter, TextEncoding) {
  DxfTagWriter cp;
  cp.setCrlf(false);
  ASSERT_TRUE(cp.setCodepage("ANSI_1251"));
  cp.tag(1, "Привет ✓");
  EXPECT_EQ(cp.data(), "  1\n\xCF\xF0\xE8\xE2\xE5\xF2 \\U+2713\n");

  DxfTagWriter utf;
  utf.setCrlf(false);
  utf.setUtf8(true);
  utf.tag(1, "Привет ✓");
  EXPECT_EQ(utf.data(), "  1\nПривет ✓\n");

  DxfTagWriter latin;  // default ANSI_1252
  latin.setCrlf(false);
  latin.tag(1, "Grüß Ж");
  EXPECT_EQ(latin.data(), "  1\nGr\xFC\xDF \\U+0416\n");
}

// ------------------------------------------------------------------ round trip

struct Written {
  int code;
  std::string text;  // for strings
  double real;
  int64_t integer;
  enum Kind { Text, Real, Int, Handle } kind;
};

void roundTrip(const std::string& path, bool crlf, const char* page, bool utf8) {
  std::mt19937_64 rng(20261215);
  std::vector<Written> tags = {
      {0, "SECTION", 0, 0, Written::Text},
      {2, "ENTITIES", 0, 0, Written::Text},
      {1, "Привет, мир ✓ 😀", 0, 0, Written::Text},
      {1, "  leading and trailing  ", 0, 0, Written::Text},
      {1, "", 0, 0, Written::Text},
      {1, "back\\slash", 0, 0, Written::Text},
      {40, "", 0.1, 0, Written::Real},
      {41, "", 1e-300, 0, Written::Real},
      {42, "", -0.0, 0, Written::Real},
      {43, "", 123456789.123456789, 0, Written::Real},
      {44, "", std::numeric_limits<double>::max(), 0, Written::Real},
      {45, "", std::numeric_limits<double>::denorm_min(), 0, Written::Real},
      {70, "", 0, -32768, Written::Int},
      {90, "", 0, 2147483647, Written::Int},
      {160, "", 0, INT64_MIN, Written::Int},
      {5, "", 0, 0x2AF, Written::Handle},
      {330, "", 0, 0, Written::Handle},
  };
  // Random bit patterns over the whole range of finite doubles.
  for (int i = 0; i < 2000; ++i) {
    double d;
    do {
      uint64_t b = rng();
      std::memcpy(&d, &b, sizeof d);
    } while (!std::isfinite(d));
    tags.push_back({10 + i % 3 * 10, "", d, 0, Written::Real});
  }
  DxfTagWriter w;
  w.setCrlf(crlf);
  if (utf8) {
    w.setUtf8(true);
  } else {
    ASSERT_TRUE(w.setCodepage(page));
  }
  for (const auto& t : tags) {
    switch (t.kind) {
      case Written::Text: w.tag(t.code, t.text); break;
      case Written::Real: w.tag(t.code, t.real); break;
      case Written::Int: w.tag(t.code, t.integer); break;
      case Written::Handle: w.handle(t.code, static_cast<uint64_t>(t.integer)); break;
    }
  }
  ASSERT_TRUE(w.save(path)) << w.error();
  EXPECT_EQ(w.errorCount(), 0) << w.error();

  DxfTagReader r;
  ASSERT_TRUE(r.open(path)) << r.error();
  if (utf8) {
    r.setUtf8(true);
  } else {
    ASSERT_TRUE(r.setCodepage(page));
  }
  DxfTag t;
  for (size_t i = 0; i < tags.size(); ++i) {
    ASSERT_TRUE(r.next(t)) << i << " " << r.error();
    const Written& x = tags[i];
    ASSERT_EQ(t.code, x.code) << i;
    EXPECT_EQ(t.line, static_cast<int>(2 * i + 1));
    switch (x.kind) {
      case Written::Text: EXPECT_EQ(t.value, x.text) << i; break;
      case Written::Real: EXPECT_EQ(bits(DxfTagReader::asDouble(t)), bits(x.real)) << t.value; break;
      case Written::Int: EXPECT_EQ(DxfTagReader::asInt64(t), x.integer); break;
      case Written::Handle: EXPECT_EQ(DxfTagReader::asHandle(t), static_cast<uint64_t>(x.integer)); break;
    }
  }
  EXPECT_FALSE(r.next(t));
  EXPECT_TRUE(r.ok()) << r.error();
}

TEST_F(TempDir, RoundTripCp1251Crlf) { roundTrip(dir + "/a.dxf", true, "ANSI_1251", false); }
TEST_F(TempDir, RoundTripUtf8Lf) { roundTrip(dir + "/b.dxf", false, nullptr, true); }
TEST_F(TempDir, RoundTripGbk) { roundTrip(dir + "/c.dxf", true, "ANSI_936", false); }

// ------------------------------------------------------------------ atomic file

TEST_F(TempDir, AtomicFileCreatesAndReplaces) {
  std::string path = dir + "/drawing.dxf";
  AtomicFile f(path);
  ASSERT_TRUE(f.write("first")) << f.error();
  EXPECT_EQ(slurp(path), "first");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(f.write("second, longer")) << f.error();
  EXPECT_EQ(slurp(path), "second, longer");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
  EXPECT_EQ(listDir(dir), std::vector<std::string>{"drawing.dxf"});
}

TEST_F(TempDir, AtomicFileMissingFolder) {
  std::string path = dir + "/no/such/folder/drawing.dxf";
  AtomicFile f(path);
  EXPECT_FALSE(f.write("content"));
  EXPECT_EQ(f.error(), path + ": cannot create a temporary file in '" + dir +
                           "/no/such/folder/': No such file or directory");
  EXPECT_TRUE(listDir(dir).empty());
}

TEST_F(TempDir, AtomicFileFailedRenameRemovesTemporary) {
  // The target is a folder: the rename fails after the temporary was written.
  std::string target = dir + "/drawing.dxf";
  fs::create_directory(target);
  std::ofstream(target + "/inside") << "keep";
  AtomicFile f(target);
  EXPECT_FALSE(f.write("content"));
  EXPECT_EQ(f.error(), target + ": cannot replace the file: Is a directory");
  EXPECT_EQ(listDir(dir), std::vector<std::string>{"drawing.dxf"});
  EXPECT_EQ(slurp(target + "/inside"), "keep");
}

TEST_F(TempDir, AtomicFileFailedWriteKeepsOldFile) {
  std::string path = dir + "/drawing.dxf";
  std::ofstream(path) << "old content";
  // Make the write itself fail: a file size limit below the content's size.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  DxfTagWriter w;
  for (int i = 0; i < 2000; ++i) w.tag(1, "a value long enough to pass the limit");
  bool saved = w.save(path);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(w.error(), path + ": cannot write the temporary file: File too large");
  EXPECT_EQ(slurp(path), "old content");
  EXPECT_EQ(listDir(dir), std::vector<std::string>{"drawing.dxf"});
}

TEST_F(TempDir, AtomicFileRefusesOverlongPath) {
  std::string path = dir + "/" + std::string(PATH_MAX, 'x');
  AtomicFile f(path);
  EXPECT_FALSE(f.write("content"));
  EXPECT_NE(f.error().find("path longer than PATH_MAX"), std::string::npos) << f.error();
  EXPECT_EQ(f.error().rfind(dir, 0), 0u) << "the message starts with the path";
  EXPECT_TRUE(listDir(dir).empty());
}

}  // namespace
