// Looking records up by name after the table changed: records added, renamed,
// erased and listed before they exist, as the reader, deep clone and commands
// do. Lookups go through a name index; each answer here is what a walk over
// the table in file order gives.
#include <gtest/gtest.h>

#include <string>

#include "host/db/database.h"
#include "host/db/symtab.h"

namespace {

AcDbObjectId addLayer(AcDbDatabase& db, const wchar_t* name) {
  AcDbObjectPointer<AcDbLayerTable> table(db.layerTableId(), AcDb::kForWrite);
  auto* rec = new AcDbLayerTableRecord();
  rec->setName(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  rec->close();
  return id;
}

AcDbObjectId lookup(AcDbDatabase& db, const char* name) { return db.recordId(db.layerTableId(), name); }

TEST(SymbolTableLookup, FollowsRenamesErasesAndAdditions) {
  AcDbDatabase db;
  AcDbObjectId walls = addLayer(db, L"Walls");
  AcDbObjectId doors = addLayer(db, L"Двери");
  EXPECT_EQ(lookup(db, "WALLS"), walls);
  EXPECT_EQ(lookup(db, "двери"), doors);

  {  // renamed after the first lookups: found under the new name only
    AcDbObjectPointer<AcDbLayerTableRecord> rec(walls, AcDb::kForWrite);
    ASSERT_EQ(rec->setName(L"Partitions"), Acad::eOk);
  }
  EXPECT_TRUE(lookup(db, "Walls").isNull());
  EXPECT_EQ(lookup(db, "partitions"), walls);

  {  // erased: not found, and its name is free again
    AcDbObjectPointer<AcDbLayerTableRecord> rec(doors, AcDb::kForWrite);
    ASSERT_EQ(rec->erase(), Acad::eOk);
  }
  EXPECT_TRUE(lookup(db, "Двери").isNull());
  AcDbObjectId again = addLayer(db, L"ДВЕРИ");
  EXPECT_EQ(lookup(db, "двери"), again);
  {
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(acdbOpenObject(table, db.layerTableId(), AcDb::kForRead), Acad::eOk);
    AcDbObjectId found;
    EXPECT_EQ(table->getAt(L"двери", found, true), Acad::eOk);
    EXPECT_EQ(found, doors) << "with erased records the first in file order";
    table->close();
  }

  // Many records: each found, none confused with another.
  for (int i = 0; i < 500; ++i) addLayer(db, (L"L" + std::to_wstring(i)).c_str());
  for (int i = 0; i < 500; i += 37) {
    AcDbObjectId id = lookup(db, ("l" + std::to_string(i)).c_str());
    ASSERT_FALSE(id.isNull());
    auto* rec = AcDbLayerTableRecord::cast(db.objectAt(id.slot()));
    EXPECT_EQ(rec->name(), "L" + std::to_string(i));
  }
}

// A table may list a handle before its record is in the database (deep clone
// lists, then adds): the record is found once it is there.
TEST(SymbolTableLookup, HandleListedBeforeItsRecordIsFoundLater) {
  AcDbDatabase db;
  AcDbObjectId first = addLayer(db, L"Early");
  EXPECT_EQ(lookup(db, "Early"), first);
  const uint64_t h = db.handseed() + 100;
  {
    AcDbObjectPointer<AcDbLayerTable> table(db.layerTableId(), AcDb::kForWrite);
    table->recordHandles().push_back(h);
  }
  EXPECT_TRUE(lookup(db, "Late").isNull());
  auto* rec = new AcDbLayerTableRecord();
  rec->setNameUtf8("Late");
  rec->setOwnerHandle(db.layerTableId().handle().value());
  AcDbObjectId id;
  ASSERT_EQ(db.addObjectClosed(id, rec, h), Acad::eOk);
  EXPECT_EQ(lookup(db, "LATE"), id);
  EXPECT_EQ(lookup(db, "Early"), first);
}

}  // namespace
