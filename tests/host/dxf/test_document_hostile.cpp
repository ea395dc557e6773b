// Damaged and hostile drawing files, each from a fault a fuzzer found or a
// file built to cost more than its size: the host reads them into a drawing
// it can draw and write (or refuses them with a message), never crashing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document_test_util.h"
#include "host/db/dictionary.h"
#include "host/db/layout.h"
#include "host/db/mlinestyle.h"
#include "host/db/symtab.h"
#include "host/dxf/document_reader.h"

using namespace doctest_util;

namespace {

Dxf head(const std::string& version = "AC1015") {
  return Dxf()(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, version)(0, "ENDSEC");
}

// Reads `text`; the drawing must then write and read back.
void readWriteRead(const std::string& text, AcDbDatabase& db) {
  DxfDocumentReader reader(&db);
  ASSERT_TRUE(reader.readBuffer(text, "in.dxf")) << reader.error();
  DxfDocumentWriter writer(&db);
  ASSERT_TRUE(writer.build()) << writer.error();
  AcDbDatabase again(false);
  DxfDocumentReader back(&again);
  EXPECT_TRUE(back.readBuffer(writer.data(), "out.dxf")) << back.error();
}

template <typename T>
T* entryOf(AcDbDatabase& db, AcDbObjectId dictId, const char* name) {
  auto* dict = AcDbDictionary::cast(dictId.isNull() ? nullptr : db.objectAt(dictId.slot()));
  if (!dict) return nullptr;
  AcDbObjectId id;
  if (dict->getAt(std::string_view(name), id) != Acad::eOk) return nullptr;
  return T::cast(db.objectAt(id.slot()));
}

// The root dictionary names an object of the wrong kind (an XRECORD) where the
// host expects a dictionary of layouts, of multiline styles or of groups, or
// where the styles dictionary expects its "Standard" style.
struct WrongKind {
  const char* name;
  const char* entry;
};

class WrongKindEntry : public ::testing::TestWithParam<WrongKind> {};

TEST_P(WrongKindEntry, IsReplacedAndTheWrongObjectKept) {
  const WrongKind& c = GetParam();
  Dxf d = head();
  d(0, "SECTION")(2, "OBJECTS")(0, "DICTIONARY")(5, "C")(330, "0")(100, "AcDbDictionary");
  if (std::string(c.entry) == "Standard") {
    d(3, "ACAD_MLINESTYLE")(350, "E")(0, "DICTIONARY")(5, "E")(330, "C")(100, "AcDbDictionary")(3, "Standard")(350,
                                                                                                             "D");
  } else {
    d(3, c.entry)(350, "D");
  }
  d(0, "XRECORD")(5, "D")(330, "C")(100, "AcDbXrecord")(1, "not what the host expects")(0, "ENDSEC")(0, "EOF");
  AcDbDatabase db(false);
  readWriteRead(d.text, db);
  AcDbObjectId root = db.namedObjectsDictionaryId();
  EXPECT_NE(entryOf<AcDbDictionary>(db, root, "ACAD_LAYOUT"), nullptr);
  EXPECT_NE(entryOf<AcDbDictionary>(db, root, "ACAD_GROUP"), nullptr);
  auto* styles = entryOf<AcDbDictionary>(db, root, "ACAD_MLINESTYLE");
  ASSERT_NE(styles, nullptr);
  EXPECT_NE(entryOf<AcDbMlineStyle>(db, styles->objectId(), "Standard"), nullptr);
  // Both spaces have their layouts.
  for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
    auto* btr = AcDbBlockTableRecord::cast(db.objectAt(space.slot()));
    ASSERT_NE(btr, nullptr);
    EXPECT_NE(AcDbLayout::cast(objectByHandle(db, btr->layoutHandle())), nullptr);
  }
  EXPECT_NE(objectByHandle(db, 0xD), nullptr) << "the object of the wrong kind is still in the drawing";
}

INSTANTIATE_TEST_SUITE_P(Table, WrongKindEntry,
                         ::testing::Values(WrongKind{"Layouts", "ACAD_LAYOUT"},
                                           WrongKind{"MlineStyles", "ACAD_MLINESTYLE"},
                                           WrongKind{"Groups", "ACAD_GROUP"}, WrongKind{"StandardStyle", "Standard"}),
                         [](const auto& i) { return std::string(i.param.name); });

// A block record that names as its layout an object that is no layout.
TEST(HostileDocument, BlockRecordNamingANonLayoutGetsALayout) {
  Dxf d = head();
  d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "BLOCK_RECORD")(5, "1")(330, "0")(100, "AcDbSymbolTable")(70, "1");
  d(0, "BLOCK_RECORD")(5, "1F")(330, "1")(100, "AcDbSymbolTableRecord")(100, "AcDbBlockTableRecord")(2,
                                                                                                   "*Model_Space");
  d(340, "1F")(0, "ENDTAB")(0, "ENDSEC")(0, "EOF");
  AcDbDatabase db(false);
  readWriteRead(d.text, db);
  auto* btr = AcDbBlockTableRecord::cast(db.objectAt(db.modelSpaceId().slot()));
  ASSERT_NE(btr, nullptr);
  EXPECT_NE(AcDbLayout::cast(objectByHandle(db, btr->layoutHandle())), nullptr);
}

// Numbers out of the range of what they are read into: lineweights outside
// their enumeration, integers and reals beyond what a field holds.
TEST(HostileDocument, LineweightsOutsideTheEnumerationTakeTheNearest) {
  struct Case {
    const char* value;
    AcDb::LineWeight expected;
  };
  const Case cases[] = {{"-1", AcDb::kLnWtByLayer}, {"-2", AcDb::kLnWtByBlock}, {"-3", AcDb::kLnWtByLwDefault},
                        {"-4", AcDb::kLnWtByLayer}, {"-32768", AcDb::kLnWtByLayer}, {"7", AcDb::kLnWt005},
                        {"8", AcDb::kLnWt009},      {"211", AcDb::kLnWt211},   {"32767", AcDb::kLnWt211},
                        {"1000", AcDb::kLnWt211}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Dxf d = head();
    d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(0, "LAYER")(5, "10")(100, "AcDbSymbolTableRecord")(
        100, "AcDbLayerTableRecord")(2, "L")(70, "0")(62, "1")(6, "Continuous")(370, c.value)(0, "ENDTAB")(0,
                                                                                                       "ENDSEC");
    d(0, "SECTION")(2, "ENTITIES")(0, "LINE")(5, "20")(100, "AcDbEntity")(8, "L")(370, c.value)(100, "AcDbLine")(
        10, "0")(20, "0")(30, "0")(11, "1")(21, "0")(31, "0")(0, "ENDSEC")(0, "EOF");
    AcDbDatabase db(false);
    readWriteRead(d.text, db);
    auto* line = AcDbEntity::cast(objectByHandle(db, 0x20));
    auto* layer = AcDbLayerTableRecord::cast(objectByHandle(db, 0x10));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(line->lineWeight(), c.expected);
    EXPECT_EQ(layer->lineWeight(), c.expected);
  }
}

TEST(HostileDocument, IntegersBeyondTheirFieldAreClampedNotConverted) {
  // A real too large for any integer in integer fields (colour, flags), and a
  // header integer beyond int.
  Dxf d = head();
  d(0, "SECTION")(2, "HEADER")(9, "$CELWEIGHT")(370, "1e300")(9, "$TILEMODE")(70, "-1e30")(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES")(0, "CIRCLE")(5, "20")(100, "AcDbEntity")(8, "0")(62, "1e30")(100, "AcDbCircle")(
      10, "0")(20, "0")(30, "0")(40, "1")(0, "LWPOLYLINE")(5, "21")(100, "AcDbEntity")(8, "0")(100,
                                                                                            "AcDbPolyline")(
      90, "2")(70, "-9.9e99")(10, "0")(20, "0")(10, "1")(20, "1")(0, "ENDSEC")(0, "EOF");
  AcDbDatabase db(false);
  readWriteRead(d.text, db);
  EXPECT_NE(objectByHandle(db, 0x20), nullptr);
  EXPECT_EQ(db.headerInt("$TILEMODE", 1), std::numeric_limits<int>::min());
}

// A count is checked against what follows, whatever its size: 2^32 + 2 is no 2.
TEST(HostileDocument, CountBeyond32BitsIsNoSmallCount) {
  Dxf d = head();
  d(0, "SECTION")(2, "ENTITIES")(0, "LWPOLYLINE")(5, "21")(100, "AcDbEntity")(8, "0")(100, "AcDbPolyline")(
      90, "4294967298")(10, "0")(20, "0")(10, "1")(20, "1")(0, "ENDSEC")(0, "EOF");
  AcDbDatabase db(false);
  DxfDocumentReader reader(&db);
  EXPECT_FALSE(reader.readBuffer(d.text, "in.dxf"));
  EXPECT_EQ(reader.error(), "in.dxf:33: LWPOLYLINE declares 2147483647 vertices but has 2");
}

}  // namespace
