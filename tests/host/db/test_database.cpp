// The database core: ids and handles, the open protocol, classes, tables,
// dictionaries and deep clone.
#include <gtest/gtest.h>

#include <sstream>

#include "host/db/curves/db2dpolyline.h"
#include "host/db/curves/db3dpolyline.h"
#include "host/db/curves/dbpolyfacemesh.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_minsert.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/idmapping.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"
#include "host/dxf/document_common.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"

namespace {

using Tag = std::pair<int, std::string>;
using Tags = std::vector<Tag>;

// The tags of an ASCII drawing file.
Tags parseDxf(const std::string& text) {
  Tags out;
  std::istringstream in(text);
  std::string code, value;
  // A tag is two lines, code and then value, so a code without a value at the end of the text is
  // dropped. stoi copes with blanks before the code and a carriage return after it, while the
  // value needs its own trimming.
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    out.emplace_back(std::stoi(code), value);
  }
  return out;
}

// The "0" types of the ENTITIES section, in order.
std::vector<std::string> entitySectionTypes(const Tags& t) {
  std::vector<std::string> types;
  bool inside = false;
  // Stopping one short keeps t[i + 1] in range, and the tag left out is the closing EOF.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // The tag after SECTION names the section, so entering any other section also clears the flag.
    if (t[i] == Tag{0, "SECTION"}) inside = t[i + 1] == Tag{2, "ENTITIES"};
    else if (inside && t[i] == Tag{0, "ENDSEC"}) inside = false;
    else if (inside && t[i].first == 0) types.push_back(t[i].second);
  }
  return types;
}

// Walks the database's slots, passing over empty ones, and so counts objects wherever they are
// owned, not just those in model space.
int countObjects(const AcDbDatabase& db, std::string_view dxfName) {
  int n = 0;
  for (uint32_t s = 0; s < db.slotCount(); ++s)
    if (const AcDbObject* o = db.objectAt(s); o && dxfName == o->dxfName()) ++n;
  return n;
}

// Records what one object writes, as text.
class TextSink : public DxfTagSink {
 public:
  // In the order written. Numbers become text so that they compare with literal tags: a real gets
  // six decimals, and a handle is decimal here, not hexadecimal.
  Tags tags;
  void text(int code, std::string_view v) override { tags.emplace_back(code, std::string(v)); }
  void real(int code, double v) override { tags.emplace_back(code, std::to_string(v)); }
  void integer(int code, int64_t v) override { tags.emplace_back(code, std::to_string(v)); }
  void handle(int code, uint64_t v) override { tags.emplace_back(code, std::to_string(v)); }
};

// Adds a small entity to model space and returns its id with nothing left open. It uses EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
AcDbObjectId appendProxy(AcDbDatabase& db, const char* layer = "0") {
  AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
  auto* e = new AcDbProxyEntity();
  e->setLayerName(layer);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
  // An appended entity stays open for write. Without this close the callers' own opens would be
  // refused.
  e->close();
  return id;
}

TEST(Database, NewDrawingHasItsStructure) {
  AcDbDatabase db;
  EXPECT_FALSE(db.modelSpaceId().isNull());
  EXPECT_FALSE(db.paperSpaceId().isNull());
  EXPECT_FALSE(db.recordId(db.layerTableId(), "0").isNull());
  EXPECT_FALSE(db.recordId(db.linetypeTableId(), "CONTINUOUS").isNull()) << "lookup ignores case";
  EXPECT_FALSE(db.recordId(db.textStyleTableId(), "Standard").isNull());
  EXPECT_FALSE(dictionaryLookup(db.namedObjectsDictionaryId(), "ACAD_GROUP").isNull());
  AcDbObjectId layouts = db.layoutDictionaryId();
  EXPECT_FALSE(dictionaryLookup(layouts, "Model").isNull());
  EXPECT_FALSE(dictionaryLookup(layouts, "Layout1").isNull());
  AcDbObjectId styles = dictionaryLookup(db.namedObjectsDictionaryId(), "ACAD_MLINESTYLE");
  EXPECT_FALSE(dictionaryLookup(styles, "Standard").isNull());
  EXPECT_EQ(db.currentSpaceId(), db.modelSpaceId());
  // Tilemode 0 makes paper space the current space, so currentSpaceId must follow the variable.
  db.setTilemode(0);
  EXPECT_EQ(db.currentSpaceId(), db.paperSpaceId());
  // Neither building the drawing nor the lookups above may leave an object open.
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, HandlesAreUniqueAndFollowTheSeed) {
  AcDbDatabase db;
  // The seed is the next handle to be given out. Read before the two appends, it predicts both:
  // with a seed of 0x30 they get 0x30 and 0x31, and the seed moves to 0x32.
  uint64_t seed = db.handseed();
  AcDbObjectId a = appendProxy(db), b = appendProxy(db);
  EXPECT_EQ(a.handle().value(), seed);
  EXPECT_EQ(b.handle().value(), seed + 1);
  EXPECT_EQ(db.handseed(), seed + 2);
  EXPECT_EQ(db.idFromHandle(b.handle().value()), b);
  auto* o = new AcDbProxyObject();
  AcDbObjectId id;
  // Asking for a handle that is taken is refused, and the object stays with the caller, who must
  // delete it.
  EXPECT_EQ(db.addAcDbObject(id, o, a.handle().value()), Acad::eHandleInUse);
  delete o;
}

// Files write handles in either case and with stray blanks; anything else must
// read as missing rather than as part of a number.
TEST(Database, HandleTextReadsAsFilesWriteIt) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  // A blank inside the digits, a letter beyond F or a sign makes the whole text read as 0, not as
  // its leading digits. Sixteen F's are the largest value that fits in 64 bits.
  const Case cases[] = {{"1A2f", 0x1A2F}, {" 2F\r", 0x2F}, {"\t0", 0},  {"", 0},
                        {"12 34", 0},     {"xyz", 0},      {"-1", 0},   {"FFFFFFFFFFFFFFFF", ~0ull}};
  for (const Case& c : cases) EXPECT_EQ(AcDbHandle::fromText(c.text).value(), c.value) << '"' << c.text << '"';
  // Written handles are in upper case without leading zeros, and the next line checks that the
  // largest one survives the round trip.
  EXPECT_EQ(AcDbHandle(0xabc12).text(), "ABC12");
  EXPECT_EQ(AcDbHandle::fromText(AcDbHandle(~0ull).text()).value(), ~0ull);
}

TEST(Database, OpenProtocolAsTheHostAnswers) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
  // w is the first opener, r1 and r2 are readers, and again receives the opens that must fail.
  AcDbEntity *w = nullptr, *r1 = nullptr, *r2 = nullptr;
  ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
  AcDbEntity* again = nullptr;
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForWrite), Acad::eWasOpenForWrite);
  // A writer shuts out readers as well as other writers.
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForRead), Acad::eWasOpenForWrite);
  // A refused open leaves the caller's pointer null and, as the next line shows, adds nothing to
  // the open list.
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(db.openObjects().length(), 1);
  // As a reader, w can share the object with r1, though a new writer is still refused.
  EXPECT_EQ(w->downgradeOpen(), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(r1, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForWrite), Acad::eWasOpenForRead);
  EXPECT_EQ(r1->upgradeOpen(), Acad::eHadMultipleReaders) << "two readers cannot upgrade";
  r1->close();
  // With r1 closed, w is the sole reader, so the same kind of upgrade that failed two lines up now
  // works.
  EXPECT_EQ(w->upgradeOpen(), Acad::eOk);
  w->close();
  ASSERT_EQ(acdbOpenObject(r2, id, AcDb::kForRead), Acad::eOk);
  r2->close();
  EXPECT_TRUE(db.openObjects().isEmpty());
  EXPECT_TRUE(acdbOpenObjectsReport().empty());
}

TEST(Database, ClassTestsFollowTheAncestry) {
  AcDbDatabase db;
  AcDbBlockTableRecord* btr = nullptr;
  ASSERT_EQ(acdbOpenObject(btr, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(btr->isKindOf(AcDbSymbolTableRecord::desc()));
  // isKindOf asks the object, while isA gives its class descriptor, which can be questioned in
  // turn. Both climb the same chain of parents.
  EXPECT_TRUE(btr->isA()->isDerivedFrom(AcDbObject::desc()));
  EXPECT_FALSE(btr->isKindOf(AcDbEntity::desc()));
  btr->close();
  AcDbLayerTableRecord* layer = nullptr;
  // The object exists and can be opened, but it is a block record, not a layer, so the typed open
  // must refuse it.
  EXPECT_EQ(acdbOpenObject(layer, db.modelSpaceId(), AcDb::kForRead), Acad::eNotThatKindOfClass);
  EXPECT_TRUE(db.openObjects().isEmpty()) << "a refused class test closes again";
  EXPECT_EQ(AcRxClass::byDxfName("LAYER"), AcDbLayerTableRecord::desc());
}

TEST(Database, ErasedObjectsOpenOnlyWhenAsked) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
  {
    // The inner scope ends the write open before the object is opened again below.
    AcDbEntityPointer e(id, AcDb::kForWrite);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->erase(), Acad::eOk);
  }
  EXPECT_TRUE(id.isErased());
  AcDbEntityPointer gone(id, AcDb::kForRead);
  EXPECT_EQ(gone.openStatus(), Acad::eWasErased);
  // The third argument asks for erased objects too. The open just above leaves it out and gets
  // eWasErased.
  AcDbEntityPointer seen(id, AcDb::kForRead, true);
  EXPECT_EQ(seen.openStatus(), Acad::eOk);
  seen.close();
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead, true), Acad::eOk);
  // erase(false) brings an object back. That is a change like erasing, so a read open is not
  // enough.
  EXPECT_EQ(e->erase(false), Acad::eNotOpenForWrite) << "erasing needs a write open";
  e->close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, PointerClosesOnEveryPath) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
  // Runs the pointer's destructor once after an early return and once at the normal end. An open
  // left behind by either path would show in the list of open objects.
  auto use = [&](bool early) {
    AcDbEntityPointer e(id, AcDb::kForWrite);
    if (early) return;
    e->setColorIndex(3);
  };
  use(true);
  use(false);
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, SymbolTableRefusesDuplicatesAndFindsAnyCase) {
  AcDbDatabase db;
  AcDbLayerTable* lt = nullptr;
  ASSERT_EQ(acdbOpenObject(lt, db.layerTableId(), AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbLayerTableRecord();
  rec->setName(L"Стены");
  AcDbObjectId id;
  ASSERT_EQ(lt->add(id, rec), Acad::eOk);
  // Adding leaves the record open for write, so it is closed before the table is used further.
  rec->close();
  auto* dup = new AcDbLayerTableRecord();
  dup->setName(L"стены");
  // A refused record does not pass to the table, which is why the test deletes it.
  EXPECT_EQ(lt->add(dup), Acad::eDuplicateRecordName) << "Cyrillic names compare without case";
  delete dup;
  EXPECT_TRUE(lt->has(L"СТЕНЫ"));
  lt->close();
  // The same record is found from outside the table, by a narrow string in lower case, though it
  // was stored with a capital.
  EXPECT_EQ(db.recordId(db.layerTableId(), "стены"), id);
}

TEST(Database, EntityPropertiesAndDefaults) {
  AcDbDatabase db;
  db.setHeaderString("$CLAYER", 8, "0");
  // New entities take their colour and linetype scale from these header variables.
  db.setHeaderInt("$CECOLOR", 62, 5);
  db.setHeaderReal("$CELTSCALE", 40, 2.5);
  AcDbProxyEntity e;
  // The entity is not in the database. It only reads the defaults from the one it is given.
  e.setDatabaseDefaults(&db);
  EXPECT_EQ(e.colorIndex(), 5);
  EXPECT_DOUBLE_EQ(e.linetypeScale(), 2.5);
  // A linetype scale of zero is refused, so the 2.5 set above stays in force.
  EXPECT_EQ(e.setLinetypeScale(0.0), Acad::eInvalidInput);
  AcDbProxyEntity other;
  other.setPropertiesFrom(&e);
  EXPECT_EQ(other.colorIndex(), 5);
  EXPECT_EQ(other.layerName(), "0");
}

TEST(Database, DeepCloneCopiesWhatTheObjectOwns) {
  AcDbDatabase db;
  AcDbObjectId src = appendProxy(db);
  {
    AcDbEntityPointer e(src, AcDb::kForWrite);
    ASSERT_EQ(e->createExtensionDictionary(), Acad::eOk);
    e->setColorIndex(2);
  }
  AcDbObjectId entry;
  {
    AcDbEntityPointer e(src, AcDb::kForRead);
    AcDbObjectPointer<AcDbDictionary> d(e->extensionDictionary(), AcDb::kForWrite);
    ASSERT_TRUE(d);
    auto* mine = new AcDbProxyObject();
    ASSERT_EQ(d->setAt(L"MINE", mine, entry), Acad::eOk);
    mine->close();  // a new entry stays open for write until closed
  }
  // Records which clone stands for which source object, and is the only way to learn the new ids.
  AcDbIdMapping map;
  AcDbObjectIdArray ids{src};
  ASSERT_EQ(db.deepCloneObjects(ids, db.modelSpaceId(), map), Acad::eOk);
  // A lookup pair: the source id is the key, the null id is a place for the answer, and compute
  // fills it in.
  AcDbIdPair pair(src, AcDbObjectId(), true);
  ASSERT_TRUE(map.compute(pair));
  AcDbObjectId copy = pair.value();
  ASSERT_NE(copy, src);
  AcDbEntityPointer c(copy, AcDb::kForRead);
  AcDbEntityPointer s(src, AcDb::kForRead);
  EXPECT_EQ(c->colorIndex(), 2);
  EXPECT_EQ(c->ownerId(), db.modelSpaceId());
  ASSERT_FALSE(c->extensionDictionary().isNull());
  EXPECT_NE(c->extensionDictionary(), s->extensionDictionary()) << "the clone owns a dictionary of its own";
  // Cloning must go two levels down: the entity owns the dictionary, and the dictionary owns the
  // entry. If the entry were merely referenced, both dictionaries would name the same object.
  AcDbObjectId copiedEntry = dictionaryLookup(c->extensionDictionary(), "MINE");
  ASSERT_FALSE(copiedEntry.isNull());
  EXPECT_NE(copiedEntry, entry);
  c.close();
  s.close();
  AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForRead);
  // Entities are kept in order of appending, so the newest must be the last.
  EXPECT_EQ(ms->entityIds().last(), copy) << "the clone joins the owner block";
  ms.close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, HeaderVariablesKeepTheirTags) {
  AcDbDatabase db;
  db.setHeaderPoint("$INSBASE", 10, AcGePoint3d(1.5, -2, 0));
  EXPECT_TRUE(db.headerPoint("$INSBASE").isEqualTo(AcGePoint3d(1.5, -2, 0)));
  db.setHeaderReal("$LTSCALE", 40, 0.1);
  // The variable keeps its value as file text. It must be the short "0.1", not a long decimal
  // expansion of the nearest double.
  EXPECT_EQ(db.headerVar("$LTSCALE")->front().value, "0.1");
  // For a variable that is not set, the second argument comes back as the default.
  EXPECT_EQ(db.headerInt("$MISSING", 7), 7);
}

TEST(Database, SubEntitiesBuiltInMemoryJoinTheDatabaseWithTheirEntity) {
  AcDbDatabase db;
  AcDbObjectId blk;
  {
    // A block to insert. The block table must be closed again before the steps below, and the
    // scope sees to that.
    AcDbObjectPointer<AcDbBlockTable> bt(db.blockTableId(), AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord();
    rec->setNameUtf8("TAG");
    ASSERT_EQ(bt->add(blk, rec), Acad::eOk);
    rec->close();
  }
  // The three vertices are made while the polyline belongs to no database, so they have no handles
  // yet.
  auto* pl = new AcDb2dPolyline(AcDb::k2dSimplePoly, AcGePoint3dArray{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 0.0, true);
  auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 0), blk);
  // The reference is not in a drawing either, so its attributes wait inside it until it is
  // appended.
  ASSERT_EQ(ref->appendAttribute(new AcDbAttribute(AcGePoint3d(1, 2, 0), L"v1", L"T1")), Acad::eOk);
  ASSERT_EQ(ref->appendAttribute(new AcDbAttribute(AcGePoint3d(1, 3, 0), L"v2", L"T2")), Acad::eOk);
  {
    // Closes model space at the end of the scope, but pl and ref stay open for write until they
    // are closed further down.
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(id, ref), Acad::eOk);
  }
  // No query in between: appending alone put them in the drawing, closed.
  struct Case {
    AcDbEntity* owner;
    const char* subName;
    size_t subs;
  };
  // Counts the sub-entities without their end marker.
  for (const Case& c : {Case{pl, "VERTEX", 3}, Case{ref, "ATTRIB", 2}}) {
    SCOPED_TRACE(c.subName);
    std::vector<uint64_t> handles;
    c.owner->subEntityHandles(handles);
    // The extra one is the SEQEND: the polyline gives 3 + 1 = 4 handles, the insert 2 + 1 = 3.
    ASSERT_EQ(handles.size(), c.subs + 1);
    for (size_t i = 0; i < handles.size(); ++i) {
      AcDbObjectId id = db.idFromHandle(handles[i]);
      ASSERT_FALSE(id.isNull());
      AcDbObject* o = db.objectAt(id.slot());
      // The order matters as well: the sub-entities come first, and the end marker takes the last
      // place.
      EXPECT_STREQ(o->dxfName(), i < c.subs ? c.subName : "SEQEND");
      // A sub-entity is owned by its polyline or insert, not by model space.
      EXPECT_EQ(o->ownerHandle(), c.owner->handle().value());
      EXPECT_FALSE(o->isReadEnabled());
    }
  }
  // After appending, the waiting list must be empty, or the attributes would exist twice.
  EXPECT_EQ(ref->pendingAttributeCount(), 0);
  pl->close();
  ref->close();
  EXPECT_TRUE(db.openObjects().isEmpty());

  DxfDocumentWriter writer(&db);
  ASSERT_TRUE(writer.build()) << writer.error();
  // The order a drawing file demands: each owner is followed at once by its sub-entities and then
  // by its own SEQEND.
  const std::vector<std::string> chain{"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                       "INSERT",   "ATTRIB", "ATTRIB", "SEQEND"};
  EXPECT_EQ(entitySectionTypes(parseDxf(writer.data())), chain);
  // Reading the file back makes no sub-entity of its own.
  AcDbDatabase again(false);
  DxfDocumentReader reader(&again);
  ASSERT_TRUE(reader.readBuffer(writer.data(), "chain.dxf")) << reader.error();
  // The file brings a SEQEND for each of the two owners. A reader that also built its own would
  // raise this to four.
  EXPECT_EQ(countObjects(again, "SEQEND"), 2);
  EXPECT_EQ(countObjects(again, "VERTEX"), 3);
  EXPECT_EQ(countObjects(again, "ATTRIB"), 2);
  // Writing the loaded drawing again shows that reading kept the sub-entities attached in the same
  // order.
  DxfDocumentWriter rewriter(&again);
  ASSERT_TRUE(rewriter.build()) << rewriter.error();
  EXPECT_EQ(entitySectionTypes(parseDxf(rewriter.data())), chain);
  EXPECT_TRUE(again.openObjects().isEmpty());
}

TEST(Database, KeptTagsOfASubclassTheClassDoesNotWriteKeepTheirMarker) {
  struct Case {
    const char* name;
    bool dictionary;  // a class writing "AcDbDictionary", else one writing no marker
    // Tags read from a file that the class did not understand, grouped by the subclass marker they
    // stood under.
    std::vector<DxfKeptGroup> kept;
    Tags want;
  };
  // Kept tags of a subclass the object writes itself join its own fields, with no second marker:
  // the dictionary's 100 and 281 come first, then the kept 999. Other subclasses follow under
  // their own marker, which is written once even if the kept group already holds it, and also when
  // the group is empty.
  const Case cases[] = {
      {"foreign subclass", false, {{"AcDbFoo", {{1, "a"}}}}, {{100, "AcDbFoo"}, {1, "a"}}},
      {"before any marker, then two subclasses",
       false,
       {{"", {{70, "1"}}}, {"AcDbFoo", {{1, "a"}}}, {"AcDbBar", {}}},
       {{70, "1"}, {100, "AcDbFoo"}, {1, "a"}, {100, "AcDbBar"}}},
      {"group that already leads with its marker", false, {{"AcDbFoo", {{100, "AcDbFoo"}, {1, "a"}}}},
       {{100, "AcDbFoo"}, {1, "a"}}},
      {"own subclass", true, {{"AcDbDictionary", {{999, "x"}}}},
       {{100, "AcDbDictionary"}, {281, "1"}, {999, "x"}}},
      {"own subclass kept with its marker", true, {{"AcDbDictionary", {{100, "AcDbDictionary"}, {999, "x"}}}},
       {{100, "AcDbDictionary"}, {281, "1"}, {999, "x"}}},
      {"foreign after own", true, {{"AcDbFoo", {{1, "a"}}}},
       {{100, "AcDbDictionary"}, {281, "1"}, {100, "AcDbFoo"}, {1, "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbDictionary dict;
    AcDbProxyObject proxy;
    // The cast gives both arms a common base type, so obj refers to dict or proxy itself and not
    // to a copy.
    AcDbObject& obj = c.dictionary ? static_cast<AcDbObject&>(dict) : proxy;
    obj.editKeptTags() = c.kept;
    TextSink sink;
    AcDbDxfOut out(sink, nullptr, AcDb::kDHL_1015);
    // The kept tags are handed over before the fields are written, so the writer knows what to add
    // as it meets each marker. The result is compared only after endObject.
    out.beginObject(&obj.keptTags());
    obj.dxfOutFields(out);
    out.endObject();
    EXPECT_EQ(sink.tags, c.want);
  }
}

TEST(Database, ObjectsAnswerTheNameTheyAreWrittenUnder) {
  auto proxy = std::make_unique<AcDbProxyObject>();
  // A proxy stands in for many types, so its name belongs to the single object and not to its
  // class.
  proxy->setDxfTypeName("VQTHING");
  struct Case {
    std::unique_ptr<AcDbObject> obj;
    const char* name;
  };
  // Several classes share one file name, such as INSERT for single and multiple inserts and VERTEX
  // for a face record. The written name alone therefore does not tell the class.
  Case cases[] = {
      {std::make_unique<AcDbMInsertBlock>(), "INSERT"},
      {std::make_unique<AcDbBlockReference>(), "INSERT"},
      {std::make_unique<AcDb3dPolyline>(), "POLYLINE"},
      {std::make_unique<AcDbPolyFaceMesh>(), "POLYLINE"},
      {std::make_unique<AcDb2dVertex>(), "VERTEX"},
      {std::make_unique<AcDbFaceRecord>(), "VERTEX"},
      {std::make_unique<AcDbPlaceHolder>(), "ACDBPLACEHOLDER"},
      {std::make_unique<AcDbDictionaryWithDefault>(), "ACDBDICTIONARYWDFLT"},
      {std::move(proxy), "VQTHING"},
  };
  for (const Case& c : cases) {
    // The class name tells apart the rows that expect the same file name.
    SCOPED_TRACE(c.obj->isA()->name());
    EXPECT_STREQ(c.obj->dxfName(), c.name);
    EXPECT_EQ(dxfDocumentTypeName(c.obj.get()), c.name) << "the writer takes the object's own answer";
  }
}

TEST(Database, PlotStyleNamesHaveANormalDefault) {
  // Used on a new drawing, a reloaded one and one read from a file without plot styles. The
  // ASSERTs inside leave only the lambda, so the test goes on to its next step after a failure.
  auto check = [](AcDbDatabase& db) {
    AcDbObjectId dictId = dictionaryLookup(db.namedObjectsDictionaryId(), "ACAD_PLOTSTYLENAME");
    // A null id has no slot to look up, so it is turned into a null pointer first, and a wrong
    // class gives null as well.
    auto* dict = dictId.isNull() ? nullptr : AcDbDictionaryWithDefault::cast(db.objectAt(dictId.slot()));
    ASSERT_NE(dict, nullptr);
    AcDbObjectId normal = dictionaryLookup(dictId, "Normal");
    ASSERT_FALSE(normal.isNull());
    EXPECT_NE(AcDbPlaceHolder::cast(db.objectAt(normal.slot())), nullptr);
    EXPECT_EQ(dict->defaultId(), normal);
    EXPECT_EQ(db.objectAt(normal.slot())->ownerHandle(), dict->handle().value());
    // Exactly one placeholder: a reader that added its default beside the one from the file would
    // leave two.
    EXPECT_EQ(countObjects(db, "ACDBPLACEHOLDER"), 1);
  };
  AcDbDatabase db;
  check(db);
  // Written and read back: the file's dictionary is taken, nothing added.
  DxfDocumentWriter writer(&db);
  ASSERT_TRUE(writer.build()) << writer.error();
  AcDbDatabase again(false);
  DxfDocumentReader reader(&again);
  ASSERT_TRUE(reader.readBuffer(writer.data(), "styles.dxf")) << reader.error();
  check(again);
  // A file without any gets them.
  AcDbDatabase bare(false);
  // The buffer holds only an empty ENTITIES section, so whatever check finds was supplied by the
  // reader.
  DxfDocumentReader bareReader(&bare);
  ASSERT_TRUE(bareReader.readBuffer("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "bare.dxf"))
      << bareReader.error();
  check(bare);

  AcDbObjectId dictId = dictionaryLookup(db.namedObjectsDictionaryId(), "ACAD_PLOTSTYLENAME");
  AcDbObjectPointer<AcDbDictionaryWithDefault> dict(dictId, AcDb::kForWrite);
  ASSERT_TRUE(dict);
  // Model space is a valid object but not in this dictionary, so it cannot be the default. A null
  // id gets an error of its own.
  EXPECT_EQ(dict->setDefaultId(db.modelSpaceId()), Acad::eKeyNotFound) << "the default must be an entry";
  EXPECT_EQ(dict->setDefaultId(AcDbObjectId::kNull), Acad::eNullObjectId);
  auto* other = new AcDbPlaceHolder();
  AcDbObjectId otherId;
  // Once it is an entry, the same kind of call that failed above accepts it. The new entry is open
  // for write until it is closed.
  ASSERT_EQ(dict->setAt(L"Other", other, otherId), Acad::eOk);
  other->close();
  EXPECT_EQ(dict->setDefaultId(otherId), Acad::eOk);
  EXPECT_EQ(dict->defaultId(), otherId);
}

TEST(Database, ColourNoneIsAMethodOfItsOwn) {
  struct Case {
    const char* name;
    AcCmColor from;
    AcCmEntityColor::ColorMethod to;
    AcCmEntityColor::ColorMethod method;
    uint16_t index;
    // Compared only when the result is a true colour, so the zeros in the other rows mean nothing.
    uint32_t rgb;
  };
  AcCmColor aci5;
  aci5.setColorIndex(5);
  AcCmColor rgb;
  rgb.setRGB(0, 0, 250);
  // A colour without a set value is by layer, which is index 256, while none is 257. By layer has
  // no number of its own to keep, so turning it into an index gives 7. An index turned into a true
  // colour remembers its number, and (0, 0, 250) falls to 5, the pure blue nearest to it.
  const Case cases[] = {
      {"none", AcCmColor(), AcCmEntityColor::kNone, AcCmEntityColor::kNone, 257, 0},
      {"none to by layer", AcCmColor::none(), AcCmEntityColor::kByLayer, AcCmEntityColor::kByLayer, 256, 0},
      {"by layer to index", AcCmColor(), AcCmEntityColor::kByACI, AcCmEntityColor::kByACI, 7, 0},
      {"index to true colour keeps it", aci5, AcCmEntityColor::kByColor, AcCmEntityColor::kByColor, 5,
       acciToRgb(5)},
      {"true colour to index: the nearest", rgb, AcCmEntityColor::kByACI, AcCmEntityColor::kByACI, 5, 0},
      {"index stays", aci5, AcCmEntityColor::kByACI, AcCmEntityColor::kByACI, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // setColorMethod changes the colour in place, and the table is const, so it works on a copy.
    AcCmColor col = c.from;
    col.setColorMethod(c.to);
    EXPECT_EQ(col.colorMethod(), c.method);
    EXPECT_EQ(col.colorIndex(), c.index);
    if (c.method == AcCmEntityColor::kByColor) {
      EXPECT_EQ(col.rgb(), c.rgb);
    }
  }
  AcCmColor byIndex;
  // None can also be reached through its index, and the result must equal the one made by
  // AcCmColor::none(), method included.
  byIndex.setColorIndex(AcCmColor::kACInone);
  EXPECT_TRUE(byIndex.isNone());
  EXPECT_EQ(byIndex, AcCmColor::none());
  EXPECT_FALSE(AcCmColor::none() == AcCmColor::byLayer());
}

}  // namespace
