// Every input a fuzz target once failed on is kept in tests/fuzz/regressions/
// <target>/ and goes through that target's check again: each must now be
// handled (refused with a message, or read, drawn, written and read back).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_checks.h"

namespace fs = std::filesystem;

namespace {

struct Kept {
  std::string target;
  fs::path file;
};

std::vector<Kept> keptInputs() {
  std::vector<Kept> out;
  const fs::path root = fs::path(VQ_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
  for (const char* target : {"dxf", "ini", "sat", "script"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / target, ec))
      if (e.is_regular_file()) out.push_back({target, e.path()});
  }
  std::sort(out.begin(), out.end(), [](const Kept& a, const Kept& b) { return a.file < b.file; });
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class FuzzRegression : public ::testing::TestWithParam<Kept> {};

TEST_P(FuzzRegression, IsHandled) {
  const Kept& k = GetParam();
  const std::string bytes = slurp(k.file);
  ASSERT_FALSE(bytes.empty()) << k.file;
  std::string finding;
  if (k.target == "dxf") finding = vqfuzz::checkDrawingFile(bytes);
  else if (k.target == "ini") finding = vqfuzz::checkSettingsFile(bytes);
  else if (k.target == "sat") finding = vqfuzz::checkModelerData(bytes);
  else finding = vqfuzz::checkScript(bytes);
  EXPECT_EQ(finding, "");
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(keptInputs()), [](const auto& i) {
  std::string name = i.param.target + "_" + i.param.file.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
