// Test helpers for the modeler data: the stored data of every REGION (or other
// entity kind) of a drawing file, text or binary, pulled out with the tag reader
// alone so that the tests do not lean on the code under test to find it.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/db/database.h"

#include "host/db/modeler/sat_dxf.h"
#include "host/dxf/tag_reader.h"

namespace modelerkit {

struct StoredData {
  std::string handle;
  DxfTagList tags;  // groups of the AcDbModelerGeometry subclass (text forms)
  std::string sab;  // the ACDSDATA record's bytes (binary forms)
};

inline std::string corpus(const std::string& rel) { return std::string(VQ_CORPUS_DIR) + "/" + rel; }
inline std::string fixture(const std::string& name) {
  return std::string(VQ_SOURCE_DIR) + "/tests/host/db/modeler_fixtures/" + name;
}

// Every entity of type `kind` in file order, with its modeler data.
inline std::vector<StoredData> storedData(const std::string& path, const std::string& kind = "REGION") {
  DxfTagReader r;
  EXPECT_TRUE(r.open(path)) << r.error();
  std::vector<StoredData> out;
  std::map<std::string, std::string> sab;
  DxfTag t;
  StoredData* cur = nullptr;
  bool inModeler = false, inAcds = false, asm_ = false;
  std::string acdsHandle, acdsBytes;
  auto flushAcds = [&] {
    if (asm_ && !acdsHandle.empty()) sab[acdsHandle] = acdsBytes;
    acdsHandle.clear();
    acdsBytes.clear();
    asm_ = false;
  };
  while (r.next(t)) {
    std::string v(t.value);
    if (t.code == 0) {
      cur = nullptr;
      inModeler = false;
      if (inAcds) flushAcds();
      if (v == kind) {
        out.emplace_back();
        cur = &out.back();
      }
      if (v == "ENDSEC") inAcds = false;
      continue;
    }
    if (t.code == 2 && v == "ACDSDATA") inAcds = true;
    if (inAcds) {
      if (t.code == 320) acdsHandle = v;
      if (t.code == 2 && v == "ASM_Data") asm_ = true;
      if (t.code == 310 && asm_) satAppendHex(v, acdsBytes);
      continue;
    }
    if (!cur) continue;
    if (t.code == 5) cur->handle = v;
    if (t.code == 100) inModeler = v == "AcDbModelerGeometry";
    else if (inModeler) cur->tags.push_back({static_cast<int16_t>(t.code), v});
  }
  for (StoredData& d : out)
    if (sab.count(d.handle)) d.sab = sab[d.handle];
  return out;
}

}  // namespace modelerkit

namespace modelerkit {

// A file name in the test's temporary folder.
inline std::string tempPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / ("vq_modeler_" + std::to_string(getpid()) + "_" + name))
      .string();
}

inline std::unique_ptr<AcDbDatabase> readDrawing(const std::string& path) {
  auto db = std::make_unique<AcDbDatabase>(false);
  std::string err;
  EXPECT_EQ(db->readDxfFile(path, &err), Acad::eOk) << err;
  return db;
}

inline void writeDrawing(AcDbDatabase& db, const std::string& path) {
  std::string err;
  ASSERT_EQ(db.writeDxfFile(path, &err), Acad::eOk) << err;
}

// The tags of a section ("ACDSDATA") as the tag reader gives them.
inline std::vector<std::pair<int, std::string>> sectionTags(const std::string& path, const std::string& name) {
  DxfTagReader r;
  EXPECT_TRUE(r.open(path)) << r.error();
  std::vector<std::pair<int, std::string>> out;
  DxfTag t;
  bool in = false, named = false;
  while (r.next(t)) {
    if (t.code == 0 && t.value == "SECTION") {
      named = true;
      continue;
    }
    if (named) {
      in = t.code == 2 && t.value == name;
      named = false;
      continue;
    }
    if (t.code == 0 && t.value == "ENDSEC") in = false;
    if (in) out.emplace_back(t.code, std::string(t.value));
  }
  return out;
}

// What ezdxf reads of drawings' modeler entities (see ezdxf_modeler.py), one
// report a drawing: one run of ezdxf for all of them.
inline std::vector<std::string> ezdxfModelerReports(const std::vector<std::string>& paths) {
  std::string cmd = "/usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) + "/tests/host/db/modeler_fixtures/ezdxf_modeler.py'";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  cmd += " 2>&1";
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return std::vector<std::string>(paths.size(), "cannot run ezdxf");
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  if (paths.size() == 1) return {out};
  std::vector<std::string> reports;
  size_t at = 0;
  while ((at = out.find("== ", at)) != std::string::npos) {
    size_t body = out.find('\n', at);
    size_t next = out.find("\n== ", body);
    reports.push_back(out.substr(body + 1, next == std::string::npos ? std::string::npos : next + 1 - (body + 1)));
    at = next == std::string::npos ? out.size() : next + 1;
  }
  reports.resize(paths.size(), "no report: " + out);
  return reports;
}

inline std::string ezdxfModelerReport(const std::string& path) { return ezdxfModelerReports({path})[0]; }

}  // namespace modelerkit
