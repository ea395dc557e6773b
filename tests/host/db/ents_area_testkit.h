// Test helpers for the area, multiline, image, draw-order and filter classes:
// a drawing built from DXF text and read by the document reader, one object
// written back as tags, a recording drawer.
#pragma once
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/db/database.h"
#include "host/db/dxfio.h"
#include "host/db/gi.h"
#include "host/db/symtab.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"

namespace areakit {

using Tag = std::pair<int, std::string>;
using Tags = std::vector<Tag>;

// "code value" pairs, one per line, blank lines ignored.
inline Tags parse(const std::string& text) {
  Tags out;
  std::istringstream is(text);
  std::string line;
  while (std::getline(is, line)) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    size_t b = line.find_first_of(" \t", a);
    int code = std::atoi(line.substr(a, b - a).c_str());
    std::string v = b == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", b) == std::string::npos
                                                                  ? line.size()
                                                                  : line.find_first_not_of(" \t", b));
    out.emplace_back(code, v);
  }
  return out;
}

inline std::string dxfText(const Tags& tags) {
  std::string s;
  for (const auto& [c, v] : tags) s += std::to_string(c) + "\n" + v + "\n";
  return s;
}

inline bool isRealCode(int c) {
  return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
         (c >= 1010 && c <= 1059);
}

inline std::string realText(double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline bool isIntCode(int c) {
  return (c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
         (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || (c >= 1060 && c <= 1071);
}

class RecordingSink : public DxfTagSink {
 public:
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override { tags.emplace_back(code, realText(v)); }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  void handle(int code, uint64_t v) override {
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    tags.emplace_back(code, s);
  }
};

// Compares tag lists: same codes in the same order, numbers by value (reals to
// a relative 1e-12), text exactly. Reports the first difference.
inline ::testing::AssertionResult sameTags(const Tags& want, const Tags& got) {
  size_t n = std::min(want.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& [wc, wv] = want[i];
    const auto& [gc, gv] = got[i];
    bool ok = wc == gc;
    if (ok && isRealCode(wc)) {
      double a = std::strtod(wv.c_str(), nullptr), b = std::strtod(gv.c_str(), nullptr);
      ok = std::fabs(a - b) <= 1e-12 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    } else if (ok && isIntCode(wc)) {
      ok = std::strtoll(wv.c_str(), nullptr, 10) == std::strtoll(gv.c_str(), nullptr, 10);
    } else if (ok) {
      ok = wv == gv;
    }
    if (!ok)
      return ::testing::AssertionFailure() << "tag " << i << ": want (" << wc << ", " << wv << ") got (" << gc
                                           << ", " << gv << ")";
  }
  if (want.size() != got.size())
    return ::testing::AssertionFailure() << "want " << want.size() << " tags, got " << got.size()
                                         << (got.size() > n ? " next (" + std::to_string(got[n].first) + ", " +
                                                                  got[n].second + ")"
                                                            : std::string());
  return ::testing::AssertionSuccess();
}

// A drawing of the given version holding the entities (each "0 TYPE" ... as
// text) and objects. The reader's error goes to `error` when it fails.
struct Drawing {
  std::unique_ptr<AcDbDatabase> db = std::make_unique<AcDbDatabase>(false);
  std::string error;
  bool ok = false;
};

inline Drawing readDrawing(const std::string& acadver, const std::string& entities,
                           const std::string& objects = std::string()) {
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + acadver +
                     "\n9\n$HANDSEED\n5\nFFFF\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + dxfText(parse(entities)) +
                     "0\nENDSEC\n";
  if (!objects.empty()) text += "0\nSECTION\n2\nOBJECTS\n" + dxfText(parse(objects)) + "0\nENDSEC\n";
  text += "0\nEOF\n";
  Drawing d;
  DxfDocumentReader r(d.db.get());
  d.ok = r.readBuffer(text, "fixture.dxf");
  d.error = r.error();
  return d;
}

template <typename T>
T* objectByHandle(AcDbDatabase* db, uint64_t h) {
  AcDbObjectId id = db->idFromHandle(h);
  return id.isNull() ? nullptr : T::cast(db->objectAt(id.slot()));
}

// The object as the writer puts it in a file of that version.
inline Tags written(const AcDbObject* obj, AcDb::AcDbDwgVersion ver) {
  RecordingSink sink;
  dxfWriteObjectTags(obj, sink, ver);
  return sink.tags;
}

// The tags of `all` from the first marker `subclass` to the end (or the next 1001).
inline Tags fromSubclass(const Tags& all, const std::string& subclass) {
  Tags out;
  bool on = false;
  for (const auto& t : all) {
    if (t.first == 1001) break;
    if (t.first == 100 && t.second == subclass) on = true;
    if (on) out.push_back(t);
  }
  return out;
}

struct DrawCall {
  enum Kind { kPolyline, kFill, kImage } kind;
  AcArray<AcGePoint3dArray> loops;  // polyline: one; fill: its loops; image: the clip
  bool closed = false;
  std::string path;
  AcGePoint3d origin;
  AcGeVector3d u, v;
  AcCmColor color;
};

class RecordingDraw : public AcGiWorldDraw {
 public:
  std::vector<DrawCall> calls;
  double dev = 1e-3;
  AcCmColor color;
  void polyline(const AcGePoint3dArray& pts, bool closed) override {
    DrawCall c{DrawCall::kPolyline, {}, closed, {}, {}, {}, {}, color};
    c.loops.append(pts);
    calls.push_back(c);
  }
  void fill(const AcArray<AcGePoint3dArray>& loops) override {
    calls.push_back({DrawCall::kFill, loops, true, {}, {}, {}, {}, color});
  }
  void text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const std::string&,
            const AcGiTextStyle&) override {}
  void image(const std::string& path, const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v,
             const AcGePoint3dArray& clip) override {
    DrawCall c{DrawCall::kImage, {}, true, path, o, u, v, color};
    c.loops.append(clip);
    calls.push_back(c);
  }
  void block(AcDbObjectId, const AcGeMatrix3d&) override {}
  double deviation() const override { return dev; }
  void setColor(const AcCmColor& c) override { color = c; }
};

inline void expectNear(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Appends an entity to model space of a default drawing, closed.
inline AcDbObjectId addToModel(AcDbDatabase* db, AcDbEntity* e) {
  AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
  e->close();
  return id;
}

}  // namespace areakit
