// Temporary folders and whole-file byte I/O for the settings tests.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

// A fresh folder under /tmp, removed with everything in it at the end of a test.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/vq_settings_XXXXXX";
    mPath = ::mkdtemp(name);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return mPath + "/" + name; }
  const std::string& path() const { return mPath; }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mPath)) names.insert(e.path().filename().string());
    return names;
  }

 private:
  std::string mPath;
};

// ASCII paths only; tests with other letters spell both forms out.
inline std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::optional<std::string> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
