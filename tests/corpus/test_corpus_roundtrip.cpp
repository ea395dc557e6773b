// Every drawing file of the corpus: read, write, read back; the same entities
// in the same places with the same tags, and ezdxf accepts what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/db/symtab.h"
#include "host/dxf/document_common.h"
#include "host/dxf/document_writer.h"
#include "host/dxf/tag_types.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = VQ_CORPUS_DIR;

// Corpus files that are broken themselves: the reader must refuse them with
// this message (after "<file>:<line>: ").
const std::map<std::string, std::string> kBrokenFiles = {
    // Sections closed that were never opened; only a recovering reader guesses.
    {"ezdxf/integration_tests/data/recover01.dxf", "expected SECTION, found group code 9"},
};

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(kCorpus, ec)) return {"<no corpus>"};
  for (auto it = fs::recursive_directory_iterator(kCorpus, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".dxf" || ext == ".dxfb") files.push_back(fs::relative(it->path(), kCorpus).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

using Tags = std::vector<std::pair<int, std::string>>;

class RecordingSink : public DxfTagSink {
 public:
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    tags.emplace_back(code, b);
  }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  void handle(int code, uint64_t v) override {
    char b[24];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(v));
    tags.emplace_back(code, b);
  }
};

Tags tagsOf(const AcDbObject* o) {
  RecordingSink s;
  dxfWriteObjectTags(o, s, AcDb::kDHL_1015);
  return s.tags;
}

bool sameValue(int code, const std::string& a, const std::string& b) {
  if (a == b) return true;
  DxfValueType t = dxfValueType(code);
  if (t == DxfValueType::Double || t == DxfValueType::Int16 || t == DxfValueType::Int32 ||
      t == DxfValueType::Int64 || t == DxfValueType::Bool) {
    char* ea = nullptr;
    char* eb = nullptr;
    double x = std::strtod(a.c_str(), &ea);
    double y = std::strtod(b.c_str(), &eb);
    if (ea == a.c_str() || eb == b.c_str()) return false;
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
  }
  return false;
}

// The first difference between two objects' tags, or "".
std::string tagDifference(const Tags& a, const Tags& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i].first != b[i].first || !sameValue(a[i].first, a[i].second, b[i].second)) {
      std::ostringstream s;
      s << "tag " << i << ": (" << a[i].first << ", '" << a[i].second << "') became (" << b[i].first << ", '"
        << b[i].second << "')";
      return s.str();
    }
  if (a.size() != b.size()) return "tag count " + std::to_string(a.size()) + " became " + std::to_string(b.size());
  return {};
}

AcDbObject* byHandle(const AcDbDatabase& db, uint64_t h) {
  AcDbObjectId id = db.idFromHandle(h);
  return id.isNull() ? nullptr : db.objectAt(id.slot());
}

// Each space ("model", "paper <name>", "block <name>") with its entities in order.
std::map<std::string, std::vector<const AcDbEntity*>> spaces(const AcDbDatabase& db) {
  std::map<std::string, std::vector<const AcDbEntity*>> out;
  auto* table = AcDbSymbolTable::cast(db.objectAt(db.blockTableId().slot()));
  for (uint64_t rh : table->recordHandles()) {
    auto* rec = AcDbBlockTableRecord::cast(byHandle(db, rh));
    if (!rec || rec->isErased()) continue;
    std::string key = rec->isModelSpace() ? "model" : (rec->isPaperSpace() ? "paper " : "block ") + rec->name();
    auto& list = out[key];
    for (uint64_t h : rec->entityHandles())
      if (auto* e = AcDbEntity::cast(byHandle(db, h)); e && !e->isErased()) list.push_back(e);
  }
  return out;
}

std::map<std::string, std::map<std::string, int>> countsBySpace(const AcDbDatabase& db) {
  std::map<std::string, std::map<std::string, int>> out;
  for (const auto& [space, ents] : spaces(db))
    for (const AcDbEntity* e : ents) ++out[space][dxfDocumentTypeName(e)];
  return out;
}

std::string runCommand(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return "cannot run: " + cmd;
  }
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  status = pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vq_corpus_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_P(CorpusRoundTrip, ReadWriteReadAndEzdxfAccepts) {
  if (GetParam() == "<no corpus>") GTEST_SKIP() << "corpus folder " << kCorpus << " not found";
  const std::string rel = GetParam();
  const std::string in = (kCorpus / rel).string();
  AcDbDatabase db1(false);
  std::string err;
  Acad::ErrorStatus es = db1.readDxfFile(in, &err);
  auto broken = kBrokenFiles.find(rel);
  if (broken != kBrokenFiles.end()) {
    EXPECT_NE(es, Acad::eOk) << rel << " is broken and must not read";
    EXPECT_NE(err.find(": " + broken->second), std::string::npos) << err;
    std::cout << "[ corpus   ] " << rel << ": refused as expected: " << err << std::endl;
    return;
  }
  ASSERT_EQ(es, Acad::eOk) << "[ corpus   ] " << rel << ": " << err;

  const std::string out = dir + "/out.dxf";
  ASSERT_EQ(db1.writeDxfFile(out, &err), Acad::eOk) << err;
  AcDbDatabase db2(false);
  ASSERT_EQ(db2.readDxfFile(out, &err), Acad::eOk) << "written file does not read back: " << err;

  EXPECT_EQ(countsBySpace(db1), countsBySpace(db2));
  auto s1 = spaces(db1);
  auto s2 = spaces(db2);
  int reported = 0;
  for (const auto& [space, ents] : s1) {
    const auto& other = s2[space];
    if (ents.size() != other.size()) continue;  // the count comparison above reports it
    for (size_t i = 0; i < ents.size() && reported < 5; ++i) {
      std::vector<const AcDbObject*> a{ents[i]}, b{other[i]};
      std::vector<uint64_t> subA, subB;
      ents[i]->subEntityHandles(subA);
      other[i]->subEntityHandles(subB);
      for (uint64_t h : subA) a.push_back(byHandle(db1, h));
      for (uint64_t h : subB) b.push_back(byHandle(db2, h));
      if (a.size() != b.size()) {
        ADD_FAILURE() << space << " entity " << i << ": " << subA.size() << " sub-entities became " << subB.size();
        ++reported;
        continue;
      }
      for (size_t k = 0; k < a.size(); ++k) {
        if (!a[k] || !b[k]) continue;
        std::string d = tagDifference(tagsOf(a[k]), tagsOf(b[k]));
        if (!d.empty()) {
          ADD_FAILURE() << space << " entity " << i << " (" << dxfDocumentTypeName(a[k]) << " "
                        << std::hex << a[k]->handle().value() << std::dec << "): " << d;
          ++reported;
        }
      }
    }
  }

  int status = 0;
  std::string verdict = runCommand("/usr/bin/python3 " + quoted(std::string(VQ_SOURCE_DIR) +
                                                                "/tests/corpus/ezdxf_check.py") +
                                       " " + quoted(in) + " " + quoted(out) + " 2>&1",
                                   status);
  std::cout << "[ corpus   ] " << rel << ": " << verdict << std::endl;
  EXPECT_EQ(status, 0) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n;
                           for (char c : i.param) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n + "_" + std::to_string(i.index);
                         });

}  // namespace
