// The database core: ids and handles, the open protocol, classes, tables,
// dictionaries and deep clone.
#include <gtest/gtest.h>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/idmapping.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"

namespace {

AcDbObjectId appendProxy(AcDbDatabase& db, const char* layer = "0") {
  AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
  auto* e = new AcDbProxyEntity();
  e->setLayerName(layer);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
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
  db.setTilemode(0);
  EXPECT_EQ(db.currentSpaceId(), db.paperSpaceId());
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, HandlesAreUniqueAndFollowTheSeed) {
  AcDbDatabase db;
  uint64_t seed = db.handseed();
  AcDbObjectId a = appendProxy(db), b = appendProxy(db);
  EXPECT_EQ(a.handle().value(), seed);
  EXPECT_EQ(b.handle().value(), seed + 1);
  EXPECT_EQ(db.handseed(), seed + 2);
  EXPECT_EQ(db.idFromHandle(b.handle().value()), b);
  auto* o = new AcDbProxyObject();
  AcDbObjectId id;
  EXPECT_EQ(db.addAcDbObject(id, o, a.handle().value()), Acad::eHandleInUse);
  delete o;
}

TEST(Database, OpenProtocolAsTheHostAnswers) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
  AcDbEntity *w = nullptr, *r1 = nullptr, *r2 = nullptr;
  ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
  AcDbEntity* again = nullptr;
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForWrite), Acad::eWasOpenForWrite);
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForRead), Acad::eWasOpenForWrite);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(db.openObjects().length(), 1);
  EXPECT_EQ(w->downgradeOpen(), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(r1, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(acdbOpenObject(again, id, AcDb::kForWrite), Acad::eWasOpenForRead);
  EXPECT_EQ(r1->upgradeOpen(), Acad::eHadMultipleReaders) << "two readers cannot upgrade";
  r1->close();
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
  EXPECT_TRUE(btr->isA()->isDerivedFrom(AcDbObject::desc()));
  EXPECT_FALSE(btr->isKindOf(AcDbEntity::desc()));
  btr->close();
  AcDbLayerTableRecord* layer = nullptr;
  EXPECT_EQ(acdbOpenObject(layer, db.modelSpaceId(), AcDb::kForRead), Acad::eNotThatKindOfClass);
  EXPECT_TRUE(db.openObjects().isEmpty()) << "a refused class test closes again";
  EXPECT_EQ(AcRxClass::byDxfName("LAYER"), AcDbLayerTableRecord::desc());
}

TEST(Database, ErasedObjectsOpenOnlyWhenAsked) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
  {
    AcDbEntityPointer e(id, AcDb::kForWrite);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->erase(), Acad::eOk);
  }
  EXPECT_TRUE(id.isErased());
  AcDbEntityPointer gone(id, AcDb::kForRead);
  EXPECT_EQ(gone.openStatus(), Acad::eWasErased);
  AcDbEntityPointer seen(id, AcDb::kForRead, true);
  EXPECT_EQ(seen.openStatus(), Acad::eOk);
  seen.close();
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead, true), Acad::eOk);
  EXPECT_EQ(e->erase(false), Acad::eNotOpenForWrite) << "erasing needs a write open";
  e->close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, PointerClosesOnEveryPath) {
  AcDbDatabase db;
  AcDbObjectId id = appendProxy(db);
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
  rec->close();
  auto* dup = new AcDbLayerTableRecord();
  dup->setName(L"стены");
  EXPECT_EQ(lt->add(dup), Acad::eDuplicateRecordName) << "Cyrillic names compare without case";
  delete dup;
  EXPECT_TRUE(lt->has(L"СТЕНЫ"));
  lt->close();
  EXPECT_EQ(db.recordId(db.layerTableId(), "стены"), id);
}

TEST(Database, EntityPropertiesAndDefaults) {
  AcDbDatabase db;
  db.setHeaderString("$CLAYER", 8, "0");
  db.setHeaderInt("$CECOLOR", 62, 5);
  db.setHeaderReal("$CELTSCALE", 40, 2.5);
  AcDbProxyEntity e;
  e.setDatabaseDefaults(&db);
  EXPECT_EQ(e.colorIndex(), 5);
  EXPECT_DOUBLE_EQ(e.linetypeScale(), 2.5);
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
  AcDbIdMapping map;
  AcDbObjectIdArray ids{src};
  ASSERT_EQ(db.deepCloneObjects(ids, db.modelSpaceId(), map), Acad::eOk);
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
  AcDbObjectId copiedEntry = dictionaryLookup(c->extensionDictionary(), "MINE");
  ASSERT_FALSE(copiedEntry.isNull());
  EXPECT_NE(copiedEntry, entry);
  c.close();
  s.close();
  AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForRead);
  EXPECT_EQ(ms->entityIds().last(), copy) << "the clone joins the owner block";
  ms.close();
  EXPECT_TRUE(db.openObjects().isEmpty());
}

TEST(Database, HeaderVariablesKeepTheirTags) {
  AcDbDatabase db;
  db.setHeaderPoint("$INSBASE", 10, AcGePoint3d(1.5, -2, 0));
  EXPECT_TRUE(db.headerPoint("$INSBASE").isEqualTo(AcGePoint3d(1.5, -2, 0)));
  db.setHeaderReal("$LTSCALE", 40, 0.1);
  EXPECT_EQ(db.headerVar("$LTSCALE")->front().value, "0.1");
  EXPECT_EQ(db.headerInt("$MISSING", 7), 7);
}

}  // namespace
