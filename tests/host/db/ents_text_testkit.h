// Test helpers for the annotation and block entities: feed tags to an object
// as the document reader does, collect what it writes, a recording drawer,
// and small drawings with blocks.
#pragma once
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/db/database.h"
#include "host/db/dxfio.h"
#include "host/db/ents/ents_block_util.h"
#include "host/db/gi.h"
#include "host/db/symtab.h"

namespace entskit {

using Tag = std::pair<int, std::string>;
using Tags = std::vector<Tag>;

// Group codes whose values are compared as numbers rather than text. A code outside these ranges,
// and outside the integer ranges in normalized(), keeps its spelling, so an expected tag must then
// match the written text exactly.
inline bool isRealCode(int c) {
  return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
         (c >= 1010 && c <= 1059);
}

// Without a format argument, to_chars gives the shortest text that reads back to the same double,
// so "2.50" and "2.5" both end as "2.5". It writes no terminating null, which is why the string is
// cut at r.ptr.
inline std::string realText(double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Reals in one spelling, so that written and expected tags compare as text.
inline Tags normalized(Tags tags) {
  // Integer codes go through strtoll, which drops padding and leading zeros: " 07" becomes "7".
  // Codes in neither group, such as names and handles, are left alone.
  for (auto& [c, v] : tags)
    if (isRealCode(c)) v = realText(std::strtod(v.c_str(), nullptr));
    else if ((c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
             (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459))
      v = std::to_string(std::strtoll(v.c_str(), nullptr, 10));
  return tags;
}

// Keeps the written groups in order as text. Reals pass through the same realText() as
// normalized(), so expected tags compare equal once they are normalized.
class RecordingSink : public DxfTagSink {
 public:
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override { tags.emplace_back(code, realText(v)); }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  // Handles are written in hexadecimal without leading zeros and with lower-case letters: 255 is
  // recorded as "ff".
  void handle(int code, uint64_t v) override {
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    tags.emplace_back(code, std::string(buf, r.ptr));
  }
};

// The object's own tags as the document reader gives them: 0, 5, 330 and 102
// groups are the reader's; 100 sets the subclass. Returns the reader's error.
inline std::string readInto(AcDbObject* obj, const Tags& tags, AcDbDatabase* db = nullptr,
                            AcDb::AcDbDwgVersion ver = AcDb::kDHL_1015) {
  AcDbDxfIn in(db, ver);
  int line = 0;
  bool inAppGroup = false;
  for (const auto& [code, value] : tags) {
    line += 2;
    if (code == 102) {
      // A value starting with "{" opens an application group and another value closes it;
      // everything between is skipped.
      inAppGroup = !value.empty() && value[0] == '{';
      continue;
    }
    if (inAppGroup || code == 0 || code == 5 || code == 330) continue;
    if (code == 100) {
      in.setSubclass(value);
      continue;
    }
    in.setTag(code, value, line);
    // A group the object does not take is kept under its current subclass, and written() hands it
    // back to the writer through keptTags().
    if (!obj->dxfInField(in)) obj->keepTag(in.subclass(), code, value);
    if (in.failed()) return in.error();
  }
  // Runs only when no tag failed. It can still set an error of its own, so the error is read again
  // afterwards.
  obj->dxfInEnd(in);
  return in.error();
}

inline Tags written(const AcDbObject* obj, AcDb::AcDbDwgVersion ver = AcDb::kDHL_1015, AcDbDatabase* db = nullptr) {
  RecordingSink sink;
  AcDbDxfOut out(sink, db ? db : obj->database(), ver);
  out.beginObject(&obj->keptTags());
  obj->dxfOutFields(out);
  out.endObject();
  return sink.tags;
}

// Tags of one subclass as written (between its marker and the next).
inline Tags section(const Tags& tags, const std::string& subclass, int occurrence = 0) {
  Tags out;
  bool in = false;
  for (const auto& t : tags) {
    if (t.first == 100) {
      if (in) break;
      // The count goes down only when the name matches, because && stops before it otherwise. With
      // occurrence 1 the first matching section is passed over and the second is collected.
      if (t.second == subclass && occurrence-- == 0) in = true;
      continue;
    }
    if (in) out.push_back(t);
  }
  return out;
}

inline std::vector<std::string> markers(const Tags& tags) {
  std::vector<std::string> m;
  for (const auto& t : tags)
    if (t.first == 100) m.push_back(t.second);
  return m;
}

inline void expectNear(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

inline void expectMatrixNear(const AcGeMatrix3d& a, const AcGeMatrix3d& b, double tol = 1e-9) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.entry[r][c], b.entry[r][c], tol) << "entry " << r << "," << c;
}

struct DrawnText {
  AcGePoint3d position;
  AcGeVector3d direction, up;
  std::string text;
  AcGiTextStyle style;
};

// Polylines, texts and block references are recorded; fills, images and colours are dropped, so a
// test cannot draw conclusions about those from this class.
class RecordingDraw : public AcGiWorldDraw {
 public:
  std::vector<AcGePoint3dArray> polylines;
  std::vector<DrawnText> texts;
  std::vector<std::pair<AcDbObjectId, AcGeMatrix3d>> blocks;
  void polyline(const AcGePoint3dArray& p, bool) override { polylines.push_back(p); }
  void fill(const AcArray<AcGePoint3dArray>&) override {}
  void text(const AcGePoint3d& p, const AcGeVector3d& d, const AcGeVector3d& u, const std::string& s,
            const AcGiTextStyle& st) override {
    texts.push_back({p, d, u, s, st});
  }
  void image(const std::string&, const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&,
             const AcGePoint3dArray&) override {}
  void block(AcDbObjectId id, const AcGeMatrix3d& m) override { blocks.emplace_back(id, m); }
  double deviation() const override { return 0.01; }
  void setColor(const AcCmColor&) override {}
};

// A new block record of that name and origin; entities are appended closed.
inline AcDbObjectId makeBlock(AcDbDatabase* db, const std::string& name, const AcGePoint3d& origin,
                              const std::vector<AcDbEntity*>& ents) {
  AcDbBlockTable* table = nullptr;
  // EXPECT is used because an ASSERT returns without a value and would not compile in a function
  // that returns an id.
  EXPECT_EQ(acdbOpenObject(table, db->blockTableId(), AcDb::kForWrite), Acad::eOk);
  auto* btr = new AcDbBlockTableRecord();
  btr->setNameUtf8(name);
  btr->setOrigin(origin);
  AcDbObjectId id;
  // The record joins the table before it receives entities, and it stays open until they are all
  // appended.
  EXPECT_EQ(table->add(id, btr), Acad::eOk);
  table->close();
  for (AcDbEntity* e : ents) {
    EXPECT_EQ(btr->appendAcDbEntity(e), Acad::eOk);
    e->close();
  }
  btr->close();
  return id;
}

// Appends an entity to model space, closed; its id.
inline AcDbObjectId addToModel(AcDbDatabase* db, AcDbEntity* e) {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
  e->close();
  ms->close();
  return id;
}

template <typename T>
T* at(AcDbDatabase* db, AcDbObjectId id) {
  // The object is looked up without being opened, so there is nothing to close afterwards.
  return T::cast(db->objectAt(id.slot()));
}
template <typename T>
T* atHandle(AcDbDatabase* db, uint64_t h) {
  AcDbObjectId id = db->idFromHandle(h);
  return id.isNull() ? nullptr : T::cast(db->objectAt(id.slot()));
}

// Frees the pieces of an explode.
struct Pieces {
  // The pieces belong to this struct: pointers from operator[] are borrowed and end with it.
  AcDbVoidPtrArray items;
  ~Pieces() {
    for (void* p : items) delete static_cast<AcDbEntity*>(p);
  }
  AcDbEntity* operator[](int i) const { return static_cast<AcDbEntity*>(items[i]); }
  int size() const { return items.length(); }
};

}  // namespace entskit
