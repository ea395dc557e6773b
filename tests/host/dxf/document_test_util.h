// Helpers for the drawing-file document tests: fixtures built tag by tag,
// temporary folders, and the tags of one object in a written file.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/db/database.h"
#include "host/dxf/document_writer.h"
#include "host/dxf/tag_reader.h"

namespace doctest_util {

using Tag = std::pair<int, std::string>;
using Tags = std::vector<Tag>;

// Builds drawing-file text: Dxf()(0, "SECTION")(2, "HEADER")...
struct Dxf {
  std::string text;
  Dxf& operator()(int code, const std::string& value) {
    text += std::to_string(code) + "\n" + value + "\n";
    return *this;
  }
  Dxf& tags(const Tags& t) {
    for (const auto& [c, v] : t) (*this)(c, v);
    return *this;
  }
};

// Gives an empty list when the file does not open. The loop stops at the first false from next(),
// so the result alone does not tell a read error from the end of the file.
inline Tags readTags(const std::string& path) {
  DxfTagReader r;
  Tags out;
  if (!r.open(path)) return out;
  DxfTag t;
  while (r.next(t)) out.emplace_back(t.code, std::string(t.value));
  return out;
}

// The encoding must be set before the first next(). With utf8 set, `codepage` is ignored.
inline Tags readTagsCp(const std::string& path, const std::string& codepage, bool utf8) {
  DxfTagReader r;
  Tags out;
  if (!r.open(path)) return out;
  if (utf8) r.setUtf8(true);
  else r.setCodepage(codepage);
  DxfTag t;
  while (r.next(t)) out.emplace_back(t.code, std::string(t.value));
  return out;
}

// The tags of the object "0 type" whose handle (5 or 105) is `handle`, up to the next 0.
inline Tags objectTags(const Tags& all, const std::string& type, const std::string& handle) {
  // Handles are compared as text, so "1f" does not find "1F". The first match wins, and the slice
  // runs from the object's own 0 tag to just before the next one.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].first != 0 || all[i].second != type) continue;
    size_t j = i + 1;
    while (j < all.size() && all[j].first != 0) ++j;
    for (size_t k = i + 1; k < j; ++k)
      if ((all[k].first == 5 || all[k].first == 105) && all[k].second == handle)
        return Tags(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(j));
  }
  return {};
}

// Records what an object writes.
class RecordingSink : public DxfTagSink {
 public:
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override {
    std::ostringstream s;
    // 17 significant digits keep any two different doubles apart, at the price of long forms: 0.1
    // becomes 0.10000000000000001.
    s.precision(17);
    s << v;
    tags.emplace_back(code, s.str());
  }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  void handle(int code, uint64_t v) override {
    std::ostringstream s;
    s << std::uppercase << std::hex << v;
    tags.emplace_back(code, s.str());
  }
};

// Bypasses the file and its encoding, so two objects can be compared directly.
inline Tags writtenTags(const AcDbObject* obj, AcDb::AcDbDwgVersion v = AcDb::kDHL_1015) {
  RecordingSink s;
  dxfWriteObjectTags(obj, s, v);
  return s.tags;
}

class DocTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/vq_dxf_doc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& content) {
    std::string p = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string dir;
};

// An unknown handle gives null.
inline AcDbObject* objectByHandle(AcDbDatabase& db, uint64_t h) {
  AcDbObjectId id = db.idFromHandle(h);
  return id.isNull() ? nullptr : db.objectAt(id.slot());
}

}  // namespace doctest_util
