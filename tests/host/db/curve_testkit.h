// Test helpers for the curve entities: feed tags to an object as the document
// reader does, collect what it writes, compare tag lists with numbers compared
// by value, and a recording drawer.
#pragma once
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/dxfio.h"
#include "host/db/gi.h"

namespace curvetest {

using Tag = std::pair<int, std::string>;
using Tags = std::vector<Tag>;

// Turns each typed value into text, so that written tags have the same form as the lists given to
// readTags.
class Sink : public DxfTagSink {
 public:
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override {
    char buf[40];
    // Gives the shortest text that reads back to the same double (0.5 becomes "0.5"), whatever the
    // locale. No zero byte is added, so `r.ptr` marks the end.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    tags.emplace_back(code, std::string(buf, r.ptr));
  }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  void handle(int code, uint64_t v) override {
    char buf[20];
    // Base 16 in lower case without a prefix: 255 becomes "ff". An expected "FF" does not match,
    // as sameValue compares such text exactly.
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    tags.emplace_back(code, std::string(buf, r.ptr));
  }
};

// The object's tags as the document reader hands them over (0/5/330 are the
// reader's; 100 sets the subclass). Returns the error the object reported.
inline std::string readTags(AcDbObject* obj, const Tags& tags, AcDb::AcDbDwgVersion ver = AcDb::kDHL_1015) {
  AcDbDxfIn in(nullptr, ver);
  int line = 1;
  for (const auto& [code, value] : tags) {
    line += 2;
    if (code == 0 || code == 5 || code == 330) continue;
    if (code == 100) {
      in.setSubclass(value);
      continue;
    }
    in.setTag(code, value, line);
    // A tag the object does not take is kept under the current subclass, and writeTags passes
    // these kept tags to the output.
    if (!obj->dxfInField(in)) obj->keepTag(in.subclass(), code, value);
    if (in.failed()) return in.error();
  }
  // Reached only when no tag failed; an error raised in this last step is returned as well.
  obj->dxfInEnd(in);
  return in.error();
}

inline Tags writeTags(const AcDbObject* obj, AcDb::AcDbDwgVersion ver = AcDb::kDHL_1015) {
  Sink sink;
  AcDbDxfOut out(sink, nullptr, ver);
  out.beginObject(&obj->keptTags());
  obj->dxfOutFields(out);
  out.endObject();
  return sink.tags;
}

// Equal text matches at once; otherwise both must be numbers, so "1" matches "1.0".
inline bool sameValue(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* ea = nullptr;
  char* eb = nullptr;
  double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
  // Empty text, or text with something after the number such as "12a", is not a number.
  if (ea == a.c_str() || eb == b.c_str() || *ea || *eb) return false;
  // The tolerance is absolute near zero and relative for large values: 1e-12 at 0, about 1e-9 at
  // 1000.
  return std::fabs(x - y) <= 1e-12 * (1.0 + std::fabs(x));
}

inline ::testing::AssertionResult sameTags(const Tags& got, const Tags& want) {
  // Runs to the longer length, so a list that is too short or too long fails at the first tag
  // without a partner. Codes must agree exactly and in order.
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i >= got.size()) return ::testing::AssertionFailure() << "missing tag " << i << ": " << want[i].first;
    if (i >= want.size())
      return ::testing::AssertionFailure() << "extra tag " << i << ": " << got[i].first << " " << got[i].second;
    if (got[i].first != want[i].first || !sameValue(got[i].second, want[i].second))
      return ::testing::AssertionFailure() << "tag " << i << ": got " << got[i].first << " '" << got[i].second
                                           << "', want " << want[i].first << " '" << want[i].second << "'";
  }
  return ::testing::AssertionSuccess();
}

// Keeps only the points of polylines; the closed flag and the other drawing calls are dropped, so
// a test cannot see them here.
class RecordingDraw : public AcGiWorldDraw {
 public:
  std::vector<AcGePoint3dArray> polylines;
  void polyline(const AcGePoint3dArray& pts, bool = false) override { polylines.push_back(pts); }
  void fill(const AcArray<AcGePoint3dArray>&) override {}
  void text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const std::string&,
            const AcGiTextStyle&) override {}
  void image(const std::string&, const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&,
             const AcGePoint3dArray&) override {}
  void block(AcDbObjectId, const AcGeMatrix3d&) override {}
  // Fixed, so that a curve which asks for it gets the same value in each test.
  double deviation() const override { return 1e-3; }
  void setColor(const AcCmColor&) override {}
};

// Each axis is checked on its own, so a failure names the coordinate that is off.
inline void expectNear(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace curvetest
