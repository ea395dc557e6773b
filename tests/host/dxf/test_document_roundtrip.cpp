// Drawing files read, written and read again: structure, kept tags, encodings,
// sub-entities, R12 input, atomic replacement.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "document_test_util.h"
#include "host/db/dictionary.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"
#include "host/dxf/document_common.h"
#include "host/dxf/document_reader.h"

using namespace doctest_util;

namespace {

// An entity that takes the VERTEX entities and SEQEND after it, as polylines do.
class VqTestChain : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(VqTestChain)
 public:
  // Handles in file order, with that of the SEQEND among them. The objects themselves live in the
  // database.
  std::vector<uint64_t> subs;
  bool sawSeqend = false;
  bool dxfTakesSubEntities() const override { return true; }
  void dxfAddSubEntity(uint64_t h, bool isSeqEnd) override {
    subs.push_back(h);
    // Once set it stays set, whatever is added later.
    sawSeqend = sawSeqend || isSeqEnd;
  }
  // Appends to `out` without clearing it. The order given here is the order in which the writer
  // puts the sub-entities after their entity.
  void subEntityHandles(std::vector<uint64_t>& out) const override { out.insert(out.end(), subs.begin(), subs.end()); }
};
ACRX_DEFINE_MEMBERS(VqTestChain, AcDbEntity, "VQTESTCHAIN")

// A class with no drawing-file name: the writer cannot write it.
class VqNameless : public AcDbObject {
  ACRX_DECLARE_MEMBERS(VqNameless)
};
// The empty name is what makes a write fail in OutputReplacedAtomically.
ACRX_DEFINE_MEMBERS(VqNameless, AcDbObject, "")

std::string cp1251(const std::string& utf8) {
  // "Стены" and "Привет" in code page 1251.
  if (utf8 == "Стены") return "\xD1\xF2\xE5\xED\xFB";
  if (utf8 == "Привет") return "\xCF\xF0\xE8\xE2\xE5\xF2";
  // Other text passes through unchanged, which is right only for ASCII.
  return utf8;
}

// The owner is fixed at "1", the handle r2000Drawing gives its BLOCK_RECORD table.
Tags blockRecord(const std::string& h, const std::string& name) {
  return {{0, "BLOCK_RECORD"}, {5, h}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
          {2, name}};
}
// `owner` is the handle of the block's record, and both BLOCK and ENDBLK carry it. `body` goes
// between them unchanged, so its entities must name the same owner themselves. The base point is
// (1, 2, 0) for each block, which the tests later expect as the record's origin.
Tags blockDef(const std::string& h, const std::string& endH, const std::string& owner, const std::string& name,
              const Tags& body) {
  Tags t{{0, "BLOCK"}, {5, h},    {330, owner}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
         {2, name},    {70, "0"}, {10, "1.0"},  {20, "2.0"},         {30, "0.0"}, {3, name}, {1, ""}};
  t.insert(t.end(), body.begin(), body.end());
  Tags e{{0, "ENDBLK"}, {5, endH}, {330, owner}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}};
  t.insert(t.end(), e.begin(), e.end());
  return t;
}

// An unknown entity kind, exactly as the writer writes it back.
const Tags kFoobar = {{0, "FOOBAR"},    {5, "40"},   {330, "1F"},   {100, "AcDbEntity"}, {8, "0"},
                      {100, "AcDbFooBar"}, {10, "3.0"}, {20, "4.25"}, {30, "0.0"},         {1, "hinge"},
                      {40, "1e-07"},    {1001, "ACAD"}, {1000, "kept"}};
// Owned by the paper space record 1B and marked with 67 = 1, since paper and model space entities
// share the ENTITIES section.
const Tags kPaperFoobar = {{0, "FOOBAR"}, {5, "41"}, {330, "1B"}, {100, "AcDbEntity"}, {67, "1"},
                           {8, "0"},      {100, "AcDbFooBar"}, {10, "0.5"}};
// The first 330 is inside the reactors group and the second is the owner. Only the 102 braces tell
// them apart, so both must come back in the same places.
const Tags kThing = {{0, "VQTHING"},    {5, "50"},   {102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"},
                     {330, "C"},        {100, "AcDbVqThing"}, {90, "7"}, {1, "some text"}, {100, "AcDbVqMore"},
                     {91, "8"}};

// A small complete drawing with handles chosen by hand: tables 1 and 2, block records 1F, 1B and
// 30, root dictionary C. The cross-references rely on these numbers, and $HANDSEED 100 lies above
// all of them. `layerName` and `text` go in as raw bytes, so the caller must pass them in the
// encoding that `version` and `codepage` announce.
std::string r2000Drawing(const std::string& version, const std::string& codepage, const std::string& layerName,
                         const std::string& text) {
  Dxf d;
  d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, version)(9, "$DWGCODEPAGE")(3, codepage)(9, "$HANDSEED")(5, "100");
  // A variable the host does not know, given as a point without a 30 tag. It is expected back as
  // (1.5, 2.5, 0).
  d(9, "$VQCUSTOM")(10, "1.5")(20, "2.5")(0, "ENDSEC");
  d(0, "SECTION")(2, "CLASSES")(0, "CLASS")(1, "VQTHING")(2, "AcDbVqThing")(3, "VqApp")(90, "0")(280, "0")(281, "0");
  d(0, "ENDSEC");
  d(0, "SECTION")(2, "TABLES");
  // The 70 value is the number of records that follow, two here and three in the BLOCK_RECORD
  // table below.
  d(0, "TABLE")(2, "LAYER")(5, "2")(330, "0")(100, "AcDbSymbolTable")(70, "2");
  d(0, "LAYER")(5, "10")(330, "2")(100, "AcDbSymbolTableRecord")(100, "AcDbLayerTableRecord")(2, "0")(70, "0");
  d(62, "7")(6, "Continuous");
  d(0, "LAYER")(5, "11")(330, "2")(100, "AcDbSymbolTableRecord")(100, "AcDbLayerTableRecord")(2, layerName);
  d(70, "0")(62, "1")(6, "Continuous");
  d(0, "ENDTAB");
  d(0, "TABLE")(2, "BLOCK_RECORD")(5, "1")(330, "0")(100, "AcDbSymbolTable")(70, "3");
  d.tags(blockRecord("1F", "*Model_Space")).tags(blockRecord("1B", "*Paper_Space")).tags(blockRecord("30", "Door"));
  d(0, "ENDTAB")(0, "ENDSEC");
  d(0, "SECTION")(2, "BLOCKS");
  // Both spaces have empty definitions here, because their entities stand in the ENTITIES section.
  // Door keeps its entity inside its own definition.
  d.tags(blockDef("20", "21", "1F", "*Model_Space", {}));
  d.tags(blockDef("1C", "1D", "1B", "*Paper_Space", {}));
  d.tags(blockDef("31", "33", "30", "Door",
                  {{0, "FOOBAR"}, {5, "32"}, {330, "30"}, {100, "AcDbEntity"}, {8, layerName},
                   {100, "AcDbFooBar"}, {10, "1.5"}}));
  d(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES").tags(kFoobar).tags(kPaperFoobar);
  // Carries both encoded strings, the layer name under 8 and the text under 1, so the encoding
  // test needs to look at this one object only.
  d(0, "TEXTLIKE")(5, "42")(330, "1F")(100, "AcDbEntity")(8, layerName)(100, "AcDbTextLike")(1, text);
  d(0, "ENDSEC");
  d(0, "SECTION")(2, "OBJECTS");
  // Owner 0 marks this as the root dictionary. Each 3 tag names an entry and the 350 after it
  // gives the handle, so VQ_THING leads to object 50.
  d(0, "DICTIONARY")(5, "C")(330, "0")(100, "AcDbDictionary")(281, "1")(3, "ACAD_GROUP")(350, "D")(3, "VQ_THING");
  d(350, "50");
  d(0, "DICTIONARY")(5, "D")(102, "{ACAD_REACTORS")(330, "C")(102, "}")(330, "C")(100, "AcDbDictionary")(281, "1");
  d.tags(kThing);
  d(0, "ENDSEC");
  // A section the host does not interpret but must keep. The thumbnail after it is expected to be
  // dropped on writing.
  d(0, "SECTION")(2, "ACDSDATA")(70, "2")(71, "6")(0, "ACDSSCHEMA")(90, "0")(1, "AcDb3DSolid_ASM_Data")(0, "ENDSEC");
  d(0, "SECTION")(2, "THUMBNAILIMAGE")(90, "3")(310, "AABBCC")(0, "ENDSEC");
  d(0, "EOF");
  return d.text;
}

class DocumentRoundTrip : public DocTempDir {
 protected:
  // Reads `path` into a fresh database; fails the test on an error.
  std::unique_ptr<AcDbDatabase> read(const std::string& path) {
    // EXPECT is used because ASSERT works only in functions that return void. After a failed read
    // the caller still gets a database, in whatever state the reader left it.
    auto db = std::make_unique<AcDbDatabase>(false);
    std::string err;
    EXPECT_EQ(db->readDxfFile(path, &err), Acad::eOk) << err;
    return db;
  }
  // Returns the full path, ready to be passed to read().
  std::string writeOut(AcDbDatabase& db, const std::string& name) {
    std::string out = dir + "/" + name;
    std::string err;
    EXPECT_EQ(db.writeDxfFile(out, &err), Acad::eOk) << err;
    return out;
  }
  // `btrId` must name an existing block record, as the cast result is used directly. Sub-entities
  // such as VERTEX do not show up in the list, only the entities the block itself holds.
  static std::vector<std::string> entityTypes(AcDbDatabase& db, AcDbObjectId btrId) {
    std::vector<std::string> out;
    auto* btr = AcDbBlockTableRecord::cast(db.objectAt(btrId.slot()));
    for (uint64_t h : btr->entityHandles()) out.push_back(dxfDocumentTypeName(objectByHandle(db, h)));
    return out;
  }
};

TEST_F(DocumentRoundTrip, StructureAndUnknownKindsSurviveTagForTag) {
  std::string in = write("in.dxf", r2000Drawing("AC1015", "ANSI_1252", "Walls", "plain"));
  auto db1 = read(in);
  EXPECT_EQ(db1->originalFileVersion(), AcDb::kDHL_1015);
  // ENTITIES held three entities in one run. They must be split by space while keeping their
  // order.
  EXPECT_EQ(entityTypes(*db1, db1->modelSpaceId()), (std::vector<std::string>{"FOOBAR", "TEXTLIKE"}));
  EXPECT_EQ(entityTypes(*db1, db1->paperSpaceId()), (std::vector<std::string>{"FOOBAR"}));
  AcDbObjectId door = db1->recordId(db1->blockTableId(), "Door");
  ASSERT_FALSE(door.isNull());
  EXPECT_EQ(entityTypes(*db1, door), (std::vector<std::string>{"FOOBAR"}));
  auto* doorRec = AcDbBlockTableRecord::cast(db1->objectAt(door.slot()));
  EXPECT_EQ(doorRec->origin(), AcGePoint3d(1, 2, 0));
  // The BLOCK tag group becomes an object of its own, owned by the block's record and not by the
  // table.
  EXPECT_EQ(objectByHandle(*db1, doorRec->blockBeginHandle())->ownerHandle(), 0x30u);
  // The dictionary from the file must become the root, instead of one made by the host beside it.
  EXPECT_EQ(db1->namedObjectsDictionaryId(), db1->idFromHandle(0xC));
  EXPECT_EQ(db1->classes().size(), 1u);
  ASSERT_NE(db1->headerVar("$VQCUSTOM"), nullptr);
  EXPECT_EQ(db1->headerPoint("$VQCUSTOM"), AcGePoint3d(1.5, 2.5, 0));

  std::string out = writeOut(*db1, "out.dxf");
  Tags written = readTags(out);
  // Compared tag by tag, so a changed order, a reformatted number such as 1e-07 or lost extended
  // data would fail here.
  EXPECT_EQ(objectTags(written, "FOOBAR", "40"), kFoobar);
  EXPECT_EQ(objectTags(written, "FOOBAR", "41"), kPaperFoobar);
  EXPECT_EQ(objectTags(written, "VQTHING", "50"), kThing);
  // Section order; ACDSDATA kept after OBJECTS, THUMBNAILIMAGE dropped.
  std::vector<std::string> sections;
  // The section's name is the tag after its 0 tag, hence the bound of i + 1.
  for (size_t i = 0; i + 1 < written.size(); ++i)
    if (written[i] == Tag{0, "SECTION"}) sections.push_back(written[i + 1].second);
  EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS",
                                                "ACDSDATA"}));
  EXPECT_EQ(written.back(), (Tag{0, "EOF"}));
  // The header keeps what it read and names the version first.
  ASSERT_GE(written.size(), 4u);
  // Tags 0 and 1 are SECTION and HEADER, so the version is the first variable.
  EXPECT_EQ(written[2], (Tag{9, "$ACADVER"}));
  EXPECT_EQ(written[3], (Tag{1, "AC1015"}));

  // The first file shows what the writer keeps. Reading it again shows that the reader understands
  // what was written.
  auto db2 = read(out);
  EXPECT_EQ(entityTypes(*db2, db2->modelSpaceId()), (std::vector<std::string>{"FOOBAR", "TEXTLIKE"}));
  EXPECT_EQ(entityTypes(*db2, db2->paperSpaceId()), (std::vector<std::string>{"FOOBAR"}));
  EXPECT_EQ(entityTypes(*db2, db2->recordId(db2->blockTableId(), "Door")), (std::vector<std::string>{"FOOBAR"}));
  // Every object that was read writes the same tags the second time.
  for (uint32_t s = 0; s < db1->slotCount(); ++s) {
    AcDbObject* o1 = db1->objectAt(s);
    // The holder of kept sections takes a new handle at each reading, so it has no partner under
    // the same handle in db2.
    if (DxfKeptSections::cast(o1)) continue;
    AcDbObject* o2 = objectByHandle(*db2, o1->handle().value());
    ASSERT_NE(o2, nullptr) << "handle " << std::hex << o1->handle().value();
    EXPECT_EQ(writtenTags(o1), writtenTags(o2)) << o1->isA()->name();
  }
  // Writing the second reading again gives the same file, but for $HANDSEED:
  // the holder of the kept ACDSDATA section takes a handle at each reading.
  std::string out2 = writeOut(*db2, "out2.dxf");
  Tags again = readTags(out2);
  // Must stop the test on a difference, as the loop below indexes both lists with one counter.
  ASSERT_EQ(again.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    // Skips the value that follows the $HANDSEED name. The name itself is still compared.
    if (i > 0 && written[i - 1] == Tag{9, "$HANDSEED"}) continue;
    EXPECT_EQ(written[i], again[i]) << "tag " << i;
  }
}

TEST_F(DocumentRoundTrip, CyrillicInCp1251AndUtf8Files) {
  struct Case {
    const char* version;
    const char* codepage;
    bool utf8;
  };
  // The second case names ANSI_1252 although its text is UTF-8: from AC1021 on, the version
  // decides the encoding and the code page is not used for decoding.
  for (const Case& c : {Case{"AC1015", "ANSI_1251", false}, Case{"AC1021", "ANSI_1252", true}}) {
    SCOPED_TRACE(c.version);
    std::string layer = c.utf8 ? "Стены" : cp1251("Стены");
    std::string text = c.utf8 ? "Привет" : cp1251("Привет");
    std::string in = write("cyr.dxf", r2000Drawing(c.version, c.codepage, layer, text));
    auto db1 = read(in);
    // The file says "Стены" and the lookup asks for "СТЕНЫ", so folding case for ASCII letters
    // alone would not be enough.
    EXPECT_FALSE(db1->recordId(db1->layerTableId(), "СТЕНЫ").isNull()) << "layer names compare case-blind";
    // In memory the text is UTF-8 for both files, so the same literals fit both cases.
    Tags t1 = writtenTags(objectByHandle(*db1, 0x42));
    EXPECT_NE(std::find(t1.begin(), t1.end(), Tag{1, "Привет"}), t1.end());
    EXPECT_NE(std::find(t1.begin(), t1.end(), Tag{8, "Стены"}), t1.end());

    std::string out = writeOut(*db1, "cyr_out.dxf");
    std::string raw = slurp(out);
    // The file holds the text in the drawing's encoding.
    EXPECT_NE(raw.find(text), std::string::npos);
    EXPECT_NE(raw.find(layer), std::string::npos);
    auto db2 = read(out);
    EXPECT_EQ(writtenTags(objectByHandle(*db2, 0x42)), t1);
    Tags decoded = readTagsCp(out, c.codepage, c.utf8);
    Tags layerTags = objectTags(decoded, "LAYER", "11");
    // Index 5 is the name: it follows 0, 5, 330 and the two 100 tags.
    ASSERT_GT(layerTags.size(), 5u);
    EXPECT_EQ(layerTags[5], (Tag{2, "Стены"}));
  }
}

// R12: no handles, no BLOCK_RECORD table, no OBJECTS; written as R2000 with all
// of them.
TEST_F(DocumentRoundTrip, R12InputIsWrittenAsCompleteR2000) {
  Dxf d;
  // A 999 comment ahead of the first section must be skipped, not reported as a stray tag.
  d(999, "written by a test")(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1009")(9, "$HANDLING")(70, "0");
  d(0, "ENDSEC");
  d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(70, "1")(0, "LAYER")(2, "EDGES")(70, "0")(62, "3")(6, "CONTINUOUS");
  d(0, "ENDTAB")(0, "ENDSEC");
  d(0, "SECTION")(2, "BLOCKS")(0, "BLOCK")(8, "0")(2, "BOLT")(70, "0")(10, "5.0")(20, "6.0")(30, "0.0")(3, "BOLT");
  d(0, "CIRCLEISH")(8, "EDGES")(10, "0.0")(20, "0.0")(40, "1.0")(0, "ENDBLK")(8, "0");
  // The old spelling of the model space name, given as an ordinary block. It must be merged into
  // the model space and not become a second one.
  d(0, "BLOCK")(8, "0")(2, "$MODEL_SPACE")(70, "0")(10, "0.0")(20, "0.0")(30, "0.0")(3, "$MODEL_SPACE")(0, "ENDBLK");
  d(8, "0")(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES")(0, "LINEISH")(8, "EDGES")(10, "0.0")(20, "0.0")(11, "1.0")(21, "1.0");
  // With no owner handles in the file, 67 = 1 is the only sign that this entity belongs to paper
  // space.
  d(0, "LINEISH")(8, "0")(67, "1")(10, "2.0")(20, "2.0")(11, "3.0")(21, "3.0")(0, "ENDSEC")(0, "EOF");
  std::string in = write("r12.dxf", d.text);
  auto db1 = read(in);
  EXPECT_EQ(db1->originalFileVersion(), AcDb::kDHL_1009);
  // The file has a LAYER table only, so the others must have been added during the read.
  for (AcDbObjectId t : {db1->viewportTableId(), db1->linetypeTableId(), db1->layerTableId(), db1->textStyleTableId(),
                         db1->viewTableId(), db1->UCSTableId(), db1->regAppTableId(), db1->dimStyleTableId(),
                         db1->blockTableId()})
    EXPECT_FALSE(t.isNull());
  EXPECT_EQ(entityTypes(*db1, db1->modelSpaceId()), (std::vector<std::string>{"LINEISH"}));
  EXPECT_EQ(entityTypes(*db1, db1->paperSpaceId()), (std::vector<std::string>{"LINEISH"}));
  AcDbObjectId bolt = db1->recordId(db1->blockTableId(), "BOLT");
  ASSERT_FALSE(bolt.isNull());
  EXPECT_EQ(AcDbBlockTableRecord::cast(db1->objectAt(bolt.slot()))->origin(), AcGePoint3d(5, 6, 0));
  EXPECT_EQ(entityTypes(*db1, bolt), (std::vector<std::string>{"CIRCLEISH"}));
  // One model space: "$MODEL_SPACE" is the R12 spelling of it.
  int models = 0;
  auto* blocks = AcDbSymbolTable::cast(db1->objectAt(db1->blockTableId().slot()));
  for (uint64_t h : blocks->recordHandles())
    models += AcDbBlockTableRecord::cast(objectByHandle(*db1, h))->isModelSpace() ? 1 : 0;
  // Would be 2 if $MODEL_SPACE had been kept beside the model space the host sets up.
  EXPECT_EQ(models, 1);

  std::string out = writeOut(*db1, "r12_out.dxf");
  Tags written = readTags(out);
  ASSERT_GE(written.size(), 4u);
  // Tag 3 is the value of $ACADVER. The writer does not go back to the version of the input.
  EXPECT_EQ(written[3], (Tag{1, "AC1015"}));
  auto db2 = read(out);
  EXPECT_EQ(db2->originalFileVersion(), AcDb::kDHL_1015);
  EXPECT_EQ(entityTypes(*db2, db2->modelSpaceId()), (std::vector<std::string>{"LINEISH"}));
  EXPECT_EQ(entityTypes(*db2, db2->paperSpaceId()), (std::vector<std::string>{"LINEISH"}));
  EXPECT_EQ(entityTypes(*db2, db2->recordId(db2->blockTableId(), "BOLT")), (std::vector<std::string>{"CIRCLEISH"}));
  // Layouts for both spaces, and every object with a handle and a real owner.
  AcDbObjectId layouts = db2->layoutDictionaryId();
  ASSERT_FALSE(layouts.isNull());
  // At least one layout for each of the two spaces. More are allowed.
  EXPECT_GE(AcDbDictionary::cast(db2->objectAt(layouts.slot()))->numEntries(), 2);
  for (uint32_t s = 0; s < db2->slotCount(); ++s) {
    AcDbObject* o = db2->objectAt(s);
    EXPECT_NE(o->handle().value(), 0u);
    // Symbol tables, the root dictionary and the holder of kept sections are left out of the owner
    // check. The handle check above still covers them.
    if (AcDbSymbolTable::cast(o) || o->objectId() == db2->namedObjectsDictionaryId() || DxfKeptSections::cast(o))
      continue;
    EXPECT_NE(objectByHandle(*db2, o->ownerHandle()), nullptr) << o->isA()->name() << " " << o->handle().value();
  }
  // A file written from it is complete: the R12 structure did not come back.
  std::vector<std::string> tables;
  for (size_t i = 0; i + 1 < written.size(); ++i)
    if (written[i] == Tag{0, "TABLE"}) tables.push_back(written[i + 1].second);
  // The order matters as well as the set: all nine tables, with BLOCK_RECORD last.
  EXPECT_EQ(tables, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID",
                                              "DIMSTYLE", "BLOCK_RECORD"}));
  EXPECT_NE(std::find(written.begin(), written.end(), Tag{1, "LAYOUT"}), written.end())
      << "the LAYOUT class is declared";
}

// Files without HEADER and TABLES (and without handles) still read.
TEST_F(DocumentRoundTrip, EntitiesOnlyFile) {
  Dxf d;
  // The second entity has a 5 tag with an empty value. It must count as having no handle and be
  // given one, not be refused or dropped.
  d(0, "SECTION")(2, "ENTITIES")(0, "LINEISH")(8, "0")(10, "1")(20, "2")(0, "LINEISH")(5, "")(8, "0")(0, "ENDSEC");
  d(0, "EOF");
  auto db = read(write("ents.dxf", d.text));
  EXPECT_EQ(entityTypes(*db, db->modelSpaceId()).size(), 2u);
  auto db2 = read(writeOut(*db, "ents_out.dxf"));
  EXPECT_EQ(entityTypes(*db2, db2->modelSpaceId()).size(), 2u);
}

TEST_F(DocumentRoundTrip, SubEntitiesBelongToTheirEntity) {
  // Two chains with a plain entity between them. Without its SEQEND the first chain is ended by
  // LINEISH, and the second is always ended by ENDSEC, so both ways of breaking off are covered.
  auto drawing = [](bool withSeqend) {
    Dxf d;
    d(0, "SECTION")(2, "ENTITIES");
    d(0, "VQTESTCHAIN")(5, "A0")(8, "0")(0, "VERTEX")(5, "A1")(8, "0")(10, "1.0")(0, "VERTEX")(5, "A2")(8, "0");
    d(10, "2.0");
    if (withSeqend) d(0, "SEQEND")(5, "A3")(8, "0");
    d(0, "LINEISH")(5, "B0")(8, "0");
    d(0, "VQTESTCHAIN")(5, "C0")(8, "0")(0, "VERTEX")(5, "C1")(8, "0");  // no SEQEND before ENDSEC
    d(0, "ENDSEC")(0, "EOF");
    return d.text;
  };
  for (bool withSeqend : {true, false}) {
    SCOPED_TRACE(withSeqend ? "with SEQEND" : "without SEQEND");
    auto db = read(write("chain.dxf", drawing(withSeqend)));
    // The vertices are missing from this list on purpose. They are reached through their chain
    // alone.
    EXPECT_EQ(entityTypes(*db, db->modelSpaceId()), (std::vector<std::string>{"VQTESTCHAIN", "LINEISH", "VQTESTCHAIN"}));
    auto* chain = VqTestChain::cast(objectByHandle(*db, 0xA0));
    ASSERT_NE(chain, nullptr);
    // Two vertices and a SEQEND in both variants: when the file has none, the reader makes one and
    // hands it over last.
    ASSERT_EQ(chain->subs.size(), 3u);
    EXPECT_TRUE(chain->sawSeqend);
    EXPECT_EQ(chain->subs[0], 0xA1u);
    EXPECT_EQ(chain->subs[1], 0xA2u);
    // The file gives no owner tags, so the owner must come from the position after the chain.
    for (uint64_t h : chain->subs) EXPECT_EQ(objectByHandle(*db, h)->ownerHandle(), 0xA0u);
    EXPECT_EQ(dxfDocumentTypeName(objectByHandle(*db, chain->subs[2])), "SEQEND");
    auto* last = VqTestChain::cast(objectByHandle(*db, 0xC0));
    // One vertex and the SEQEND that was added at ENDSEC.
    ASSERT_EQ(last->subs.size(), 2u);
    EXPECT_TRUE(last->sawSeqend);

    // Written back in sequence right after their entity.
    Tags written = readTags(writeOut(*db, "chain_out.dxf"));
    std::vector<std::string> kinds;
    // Turns true at the section's name tag, so only the types inside ENTITIES are gathered. The
    // closing ENDSEC is gathered too before the loop stops.
    bool inEntities = false;
    for (size_t i = 0; i + 1 < written.size(); ++i) {
      if (written[i] == Tag{2, "ENTITIES"}) inEntities = true;
      if (inEntities && written[i].first == 0) kinds.push_back(written[i].second);
      if (inEntities && written[i] == Tag{0, "ENDSEC"}) break;
    }
    // The same list for both variants, since the added SEQEND is written like one that was read.
    EXPECT_EQ(kinds, (std::vector<std::string>{"VQTESTCHAIN", "VERTEX", "VERTEX", "SEQEND", "LINEISH",
                                               "VQTESTCHAIN", "VERTEX", "SEQEND", "ENDSEC"}));
  }
}

TEST_F(DocumentRoundTrip, OutputReplacedAtomically) {
  std::string in = write("in.dxf", r2000Drawing("AC1015", "ANSI_1252", "Walls", "plain"));
  // The target must exist beforehand, so that this is a replacement and not a first write.
  std::string target = write("target.dxf", "old content\n");
  auto db = read(in);
  std::string err;
  ASSERT_EQ(db->writeDxfFile(target, &err), Acad::eOk) << err;
  std::string first = slurp(target);
  // rfind with position 0 tests for a prefix. Group codes are padded to three columns and lines
  // end in CR LF, whereas the input had neither.
  EXPECT_EQ(first.rfind("  0\r\nSECTION\r\n", 0), 0u);
  EXPECT_EQ(slurp(in), r2000Drawing("AC1015", "ANSI_1252", "Walls", "plain")) << "the input is untouched";

  // An object that cannot be written: the target keeps its content.
  AcDbObjectId id;
  // A single object without a drawing-file name is enough to make the whole write fail.
  ASSERT_EQ(db->addObjectClosed(id, new VqNameless(), 0), Acad::eOk);
  EXPECT_NE(db->writeDxfFile(target, &err), Acad::eOk);
  EXPECT_NE(err.find("of class VqNameless: the class has no drawing-file name"), std::string::npos) << err;
  // Still the first successful write, so a failed one neither empties nor shortens the target.
  EXPECT_EQ(slurp(target), first);
  // A folder that cannot take the file: error names it, nothing is left behind.
  std::string bad = dir + "/missing/out.dxf";
  // A new drawing is used here because `db` now holds an object that would fail for another
  // reason.
  EXPECT_NE(AcDbDatabase(true).writeDxfFile(bad, &err), Acad::eOk);
  EXPECT_NE(err.find(bad), std::string::npos) << err;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  // in.dxf and target.dxf. A temporary left by either failed write would raise the count.
  EXPECT_EQ(files, 2) << "no temporary files left";
}

// A drawing whose ENTITIES are unknown entities with these handles.
std::string entitiesDrawing(const std::vector<uint64_t>& handles) {
  // The shape is fixed: seven tags, or 14 lines, before the first entity and six tags, or 12
  // lines, for each entity. HandlesOfAnyPatternResolve computes a line number from this, so a tag
  // added here changes that sum.
  Dxf d;
  d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1015")(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES");
  // Room for the 16 hex digits of the largest handle and the closing zero.
  char hex[24];
  for (size_t i = 0; i < handles.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(handles[i]));
    d(0, "FOOBAR")(5, hex)(100, "AcDbEntity")(8, "0")(100, "AcDbFooBar")(10, std::to_string(i) + ".5");
  }
  d(0, "ENDSEC")(0, "EOF");
  return d.text;
}

TEST_F(DocumentRoundTrip, HandlesOfAnyPatternResolve) {
  // Runs of consecutive handles, strides that share low bits, large values.
  std::vector<uint64_t> handles;
  // The four groups do not overlap: they begin at 100, 100000, 1000000 and FFFFFFFF00000007 in
  // hex, and each ends below the next. That makes 6000 distinct handles.
  for (uint64_t k = 0; k < 1500; ++k) handles.push_back(0x100 + k);
  for (uint64_t k = 0; k < 1500; ++k) handles.push_back(0x100000 + 16 * k);
  for (uint64_t k = 1; k <= 1500; ++k) handles.push_back(k << 24);
  for (uint64_t k = 0; k < 1500; ++k) handles.push_back(0xFFFFFFFF00000000ull + 0x10000 * k + 7);
  auto db = read(write("many.dxf", entitiesDrawing(handles)));
  for (uint64_t h : handles) {
    AcDbObject* o = objectByHandle(*db, h);
    ASSERT_NE(o, nullptr) << std::hex << h;
    EXPECT_EQ(o->handle().value(), h);
  }
  // Near misses that a lookup comparing only part of the handle could take for a hit: 6DC is one
  // past the first run, 100008 lies between two strides, 3 << 23 between 1 << 24 and 2 << 24, and
  // the last is one above a used handle.
  for (uint64_t h : {uint64_t{0x100 + 1500}, uint64_t{0x100008}, uint64_t{3} << 23, uint64_t{0xFFFFFFFF00000008}})
    EXPECT_EQ(objectByHandle(*db, h), nullptr) << std::hex << h;
  EXPECT_EQ(entityTypes(*db, db->modelSpaceId()).size(), handles.size());

  // The same handle twice is still an error at its line, however many came before.
  handles.push_back(handles[2000]);
  auto dup = std::make_unique<AcDbDatabase>(false);
  std::string err;
  std::string path = write("dup.dxf", entitiesDrawing(handles));
  EXPECT_NE(dup->readDxfFile(path, &err), Acad::eOk);
  // 14 lines before the first entity, 12 per entity; its handle's group code is the third line.
  const int handleLine = 14 + 12 * static_cast<int>(handles.size() - 1) + 3;
  EXPECT_EQ(err, path + ":" + std::to_string(handleLine) + ": duplicate handle 101F40");
}

TEST_F(DocumentRoundTrip, LargeFileIsStreamedUnchanged) {
  std::vector<uint64_t> handles;
  for (uint64_t k = 0; k < 15000; ++k) handles.push_back(0x100 + k);
  auto db = read(write("big.dxf", entitiesDrawing(handles)));
  // The complete text built in memory serves as the reference for the file that is written in
  // pieces.
  DxfDocumentWriter inMemory(db.get());
  ASSERT_TRUE(inMemory.build()) << inMemory.error();
  ASSERT_GT(inMemory.data().size(), size_t{1} << 20) << "several chunks";
  std::string out = writeOut(*db, "out.dxf");
  // A plain comparison, because EXPECT_EQ would print both texts of more than a megabyte on a
  // difference.
  EXPECT_TRUE(slurp(out) == inMemory.data()) << "the streamed file differs from the built one";

  // A write that fails after some chunks went out: the old file stays, no
  // temporary is left, the error names the file.
  std::string target = write("target.dxf", "old content");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write call fails with "File too large" instead, and the writer can report it.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again afterwards. 600 KiB is less than the
  // file's size of over 1 MiB, so the failure comes partway through.
  small.rlim_cur = 600 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err;
  Acad::ErrorStatus es = db->writeDxfFile(target, &err);
  // Restored before the checks, because limit and signal handling apply to the whole process and
  // would reach later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(es, Acad::eOk);
  EXPECT_EQ(err, target + ": cannot write the temporary file: File too large");
  EXPECT_EQ(slurp(target), "old content");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3) << "big.dxf, out.dxf, target.dxf and no temporary";
}

TEST_F(DocumentRoundTrip, UnknownTableRecordIsWrittenOnceWithItsTable) {
  Dxf d;
  d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1015")(9, "$HANDSEED")(5, "100")(0, "ENDSEC");
  d(0, "SECTION")(2, "TABLES");
  d(0, "TABLE")(2, "LAYER")(5, "2")(330, "0")(100, "AcDbSymbolTable")(70, "2");
  d(0, "LAYER")(5, "10")(330, "2")(100, "AcDbSymbolTableRecord")(100, "AcDbLayerTableRecord")(2, "0")(70, "0");
  d(62, "7")(6, "Continuous");
  // An unknown kind placed among the layer records. It is owned by table 2 and must stay with it.
  d(0, "VQLAYERISH")(5, "11")(330, "2")(100, "AcDbSymbolTableRecord")(2, "Odd")(70, "0");
  d(0, "ENDTAB")(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES")(0, "ENDSEC")(0, "EOF");
  auto db1 = read(write("in.dxf", d.text));
  std::string out = writeOut(*db1, "out.dxf");
  Tags written = readTags(out);
  int copies = 0;
  // `section` follows the scan, and `sectionOfCopy` keeps its value from the moment the record was
  // seen.
  std::string sectionOfCopy, section;
  for (size_t i = 0; i + 1 < written.size(); ++i) {
    if (written[i] == Tag{0, "SECTION"}) section = written[i + 1].second;
    if (written[i] == Tag{0, "VQLAYERISH"}) {
      ++copies;
      sectionOfCopy = section;
    }
  }
  // A second copy would mean that the record was also written as a loose object elsewhere, and
  // reading the file back would then meet its handle twice.
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(sectionOfCopy, "TABLES");
  EXPECT_EQ(objectTags(written, "VQLAYERISH", "11"),
            (Tags{{0, "VQLAYERISH"}, {5, "11"}, {330, "2"}, {100, "AcDbSymbolTableRecord"}, {2, "Odd"}, {70, "0"}}));
  auto db2 = read(out);
  ASSERT_NE(objectByHandle(*db2, 0x11), nullptr);
  EXPECT_EQ(objectByHandle(*db2, 0x11)->ownerHandle(), 0x2u);
}

TEST_F(DocumentRoundTrip, R12ViewportViewMovesIntoItsFields) {
  Dxf d;
  d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1009")(0, "ENDSEC");
  d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(70, "2");
  d(0, "LAYER")(2, "0")(70, "0")(62, "7")(6, "CONTINUOUS")(0, "LAYER")(2, "Hidden")(70, "0")(62, "1");
  d(6, "CONTINUOUS")(0, "ENDTAB")(0, "ENDSEC");
  d(0, "SECTION")(2, "ENTITIES")(0, "VIEWPORT")(5, "4A")(67, "1")(8, "0")(10, "17.2")(20, "11.5")(30, "0.0");
  d(40, "36.3")(41, "27.1")(68, "1")(69, "2");
  // The view is stored as a list whose values are known by their place, since the same codes
  // repeat. The test uses distinct numbers at the places it checks.
  d(1001, "ACAD")(1000, "MVIEW")(1002, "{")(1070, "16")(1010, "1.0")(1020, "2.0")(1030, "0.0")(1010, "0.0");
  d(1020, "0.0")(1030, "1.0")(1040, "0.0")(1040, "27.5")(1040, "17.0")(1040, "11.0")(1040, "50.0")(1040, "0.0");
  d(1040, "0.0")(1070, "0")(1070, "500")(1070, "1")(1070, "3")(1070, "1")(1070, "0")(1070, "0")(1070, "0");
  d(1040, "0.0")(1040, "0.25")(1040, "0.5")(1040, "0.5")(1040, "0.5")(1040, "2.0")(1040, "2.0")(1070, "0");
  // The inner braces hold a list of layer names. The layer is named here, while the written
  // viewport refers to it by handle.
  d(1002, "{")(1003, "Hidden")(1002, "}")(1002, "}");
  d(0, "ENDSEC")(0, "EOF");
  auto db = read(write("in.dxf", d.text));
  Tags vp = objectTags(readTags(writeOut(*db, "out.dxf")), "VIEWPORT", "4A");
  auto value = [&](int code) {
    for (const Tag& t : vp)
      if (t.first == code) return t.second;
    return std::string("<none>");
  };
  // The second, third and fourth 1040 values, 27.5, 17.0 and 11.0, come out under 45, 12 and 22.
  // The first 1010 and 1020 become 17 and 27.
  EXPECT_EQ(value(12), "17.0");
  EXPECT_EQ(value(22), "11.0");
  EXPECT_EQ(value(45), "27.5");
  EXPECT_EQ(value(17), "1.0");
  EXPECT_EQ(value(27), "2.0");
  EXPECT_EQ(value(72), "500");
  EXPECT_EQ(value(13), "0.25");
  EXPECT_EQ(value(14), "0.5");
  EXPECT_EQ(value(15), "2.0");
  // UCS icon on at the origin, fast zoom, snap, and the bit newer versions always set.
  EXPECT_EQ(value(90), std::to_string(32 | 64 | 128 | 256 | 32768));
  AcDbObjectId hidden = db->recordId(db->layerTableId(), "Hidden");
  char h[24];
  // Formatted as upper-case hex without leading zeros, to match the text of the handle in the
  // file.
  std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(hidden.handle().value()));
  EXPECT_EQ(value(331), h);
  EXPECT_EQ(value(1001), "<none>") << "the list is not written twice";
}

TEST_F(DocumentRoundTrip, NewDrawingWritesAndReadsBack) {
  // Nothing is read first, so everything in the output comes from what the constructor sets up and
  // the writer adds.
  AcDbDatabase db(true);
  std::string out = writeOut(db, "new.dxf");
  auto back = read(out);
  EXPECT_EQ(back->headerString("$DWGCODEPAGE"), "ANSI_1252");
  EXPECT_FALSE(back->modelSpaceId().isNull());
  EXPECT_FALSE(back->layoutDictionaryId().isNull());
  std::string seed = back->headerString("$HANDSEED");
  // The seed is stored as hex text, hence base 16. handseed() is asked after the write, so handles
  // given out while writing would be counted on both sides.
  EXPECT_EQ(std::stoull(seed, nullptr, 16), db.handseed());
}

}  // namespace
