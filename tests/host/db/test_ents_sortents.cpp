// Draw-order tables: round trip, moves, and the order entities are drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ents_area_testkit.h"
#include "host/db/curves/dbline.h"
#include "host/db/ents/ents_sortents.h"

using namespace areakit;

namespace {
const char* kLines = R"(
0 LINE
5 A1
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 0
30 0
11 1
21 0
31 0
0 LINE
5 A2
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 1
30 0
11 1
21 1
31 0
0 LINE
5 A3
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 2
30 0
11 1
21 2
31 0
0 LINE
5 A4
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 3
30 0
11 1
21 3
31 0
)";

struct Fixture {
  Drawing d;
  AcDbSortentsTable* table = nullptr;
  AcDbObjectId id(uint64_t h) const { return d.db->idFromHandle(h); }
  std::vector<uint64_t> order() const {
    std::vector<uint64_t> o;
    EXPECT_EQ(table->drawOrder(o), Acad::eOk);
    return o;
  }
};

}  // namespace

// The model space handle of a drawing read without tables is the reader's
// choice: learn it first, then read the table naming it.
static Fixture loadFor(const std::string& pairs) {
  Fixture probe;
  probe.d = readDrawing("AC1027", kLines);
  EXPECT_TRUE(probe.d.ok) << probe.d.error;
  char ms[20];
  std::snprintf(ms, sizeof ms, "%llX",
                static_cast<unsigned long long>(probe.d.db->modelSpaceId().handle().value()));
  Fixture f;
  f.d = readDrawing("AC1027", kLines,
                    std::string("0 SORTENTSTABLE\n5 B0\n330 0\n100 AcDbSortentsTable\n330 ") + ms + "\n" + pairs);
  EXPECT_TRUE(f.d.ok) << f.d.error;
  f.table = objectByHandle<AcDbSortentsTable>(f.d.db.get(), 0xB0);
  return f;
}

TEST(EntsSortents, RoundTripsPairsAndGivesDrawOrder) {
  Fixture f = loadFor("331 A1\n5 A4\n331 A4\n5 A1\n");
  ASSERT_NE(f.table, nullptr);
  EXPECT_EQ(f.table->blockId(), f.d.db->modelSpaceId());
  Tags got = fromSubclass(written(f.table, AcDb::kDHL_1027), "AcDbSortentsTable");
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[2], Tag(331, "A1"));
  EXPECT_EQ(got[3], Tag(5, "A4"));
  EXPECT_EQ(f.order(), (std::vector<uint64_t>{0xA4, 0xA2, 0xA3, 0xA1}));
  AcDbHandle sh;
  f.table->getSortHandle(f.id(0xA2), sh);
  EXPECT_EQ(sh.value(), 0xA2u);
}

TEST(EntsSortents, MovesKeepTheRestInOrder) {
  struct Case {
    const char* name;
    int op;  // 0 below, 1 above, 2 top, 3 bottom
    std::vector<uint64_t> moving;
    uint64_t target;
    std::vector<uint64_t> want;
  };
  const std::vector<Case> cases = {
      {"below", 0, {0xA4}, 0xA2, {0xA1, 0xA4, 0xA2, 0xA3}},
      {"above", 1, {0xA1}, 0xA3, {0xA2, 0xA3, 0xA1, 0xA4}},
      {"two below", 0, {0xA4, 0xA3}, 0xA1, {0xA3, 0xA4, 0xA1, 0xA2}},
      {"top", 2, {0xA2}, 0, {0xA1, 0xA3, 0xA4, 0xA2}},
      {"bottom", 3, {0xA3}, 0, {0xA3, 0xA1, 0xA2, 0xA4}},
  };
  for (const Case& c : cases) {
    Fixture f = loadFor("");
    ASSERT_NE(f.table, nullptr);
    AcDbObjectIdArray ids;
    for (uint64_t h : c.moving) ids.append(f.id(h));
    AcDbObjectPointer<AcDbSortentsTable> t(f.table->objectId(), AcDb::kForWrite);
    Acad::ErrorStatus es = c.op == 0   ? t->moveBelow(ids, f.id(c.target))
                           : c.op == 1 ? t->moveAbove(ids, f.id(c.target))
                           : c.op == 2 ? t->moveToTop(ids)
                                       : t->moveToBottom(ids);
    ASSERT_EQ(es, Acad::eOk) << c.name;
    EXPECT_EQ(f.order(), c.want) << c.name;
    // Every sort handle stays one of the block's handles, each used once.
    std::vector<uint64_t> keys;
    for (uint64_t h : f.order()) {
      AcDbHandle k;
      t->getSortHandle(f.id(h), k);
      keys.push_back(k.value());
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << c.name;
  }
}

// Moves in a row, with an entity erased between them, give the order of moves
// made one at a time; the draw order is read only at the end.
TEST(EntsSortents, MovesInARowComposeAsTheyWereAsked) {
  Fixture f = loadFor("331 A1\n5 A4\n331 A4\n5 A1\n");  // A4 A2 A3 A1
  ASSERT_NE(f.table, nullptr);
  AcDbObjectPointer<AcDbSortentsTable> t(f.table->objectId(), AcDb::kForWrite);
  ASSERT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA1)}, f.id(0xA2)), Acad::eOk);  // A4 A1 A2 A3
  ASSERT_EQ(t->moveAbove(AcDbObjectIdArray{f.id(0xA4)}, f.id(0xA2)), Acad::eOk);  // A1 A2 A4 A3
  {
    AcDbObjectPointer<AcDbEntity> gone(f.id(0xA2), AcDb::kForWrite);
    ASSERT_EQ(gone->erase(), Acad::eOk);
  }
  ASSERT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA3)}, f.id(0xA1)), Acad::eOk);  // A3 A1 A4
  ASSERT_EQ(t->moveToTop(AcDbObjectIdArray{f.id(0xA1), f.id(0xA3)}), Acad::eOk);  // A4 A3 A1
  EXPECT_EQ(f.order(), (std::vector<uint64_t>{0xA4, 0xA3, 0xA1}));
}

// A copy put below a temporary piece that is erased before the order is read
// stays where the piece was: below the piece's own source.
TEST(EntsSortents, AMoveKeepsItsPlaceWhenItsTargetIsErasedLater) {
  Fixture f = loadFor("");  // A1 A2 A3 A4
  ASSERT_NE(f.table, nullptr);
  AcDbObjectPointer<AcDbSortentsTable> t(f.table->objectId(), AcDb::kForWrite);
  ASSERT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA2)}, f.id(0xA3)), Acad::eOk);  // the piece below its source
  ASSERT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA4)}, f.id(0xA2)), Acad::eOk);  // the copy below the piece
  {
    AcDbObjectPointer<AcDbEntity> piece(f.id(0xA2), AcDb::kForWrite);
    ASSERT_EQ(piece->erase(), Acad::eOk);
  }
  t.close();
  EXPECT_EQ(f.order(), (std::vector<uint64_t>{0xA1, 0xA4, 0xA3}));
}

TEST(EntsSortents, MoveBelowItselfOrAStrangerIsRefused) {
  Fixture f = loadFor("");
  ASSERT_NE(f.table, nullptr);
  AcDbObjectPointer<AcDbSortentsTable> t(f.table->objectId(), AcDb::kForWrite);
  EXPECT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA1)}, f.id(0xA1)), Acad::eInvalidInput);
  EXPECT_EQ(t->moveBelow(AcDbObjectIdArray{f.id(0xA1)}, AcDbObjectId::kNull), Acad::eInvalidInput);
  EXPECT_EQ(t->moveBelow(AcDbObjectIdArray{}, f.id(0xA2)), Acad::eInvalidInput);
  t.close();
  EXPECT_EQ(f.order(), (std::vector<uint64_t>{0xA1, 0xA2, 0xA3, 0xA4}));
}

TEST(EntsSortents, NewTableInADefaultDrawingOrdersNewEntities) {
  AcDbDatabase db;
  AcDbObjectId a = addToModel(&db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectId b = addToModel(&db, new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
  AcDbObjectId c = addToModel(&db, new AcDbLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0)));
  AcDbObjectId tid;
  auto* t = new AcDbSortentsTable();
  ASSERT_EQ(db.addAcDbObject(tid, t), Acad::eOk);
  ASSERT_EQ(t->setBlockId(db.modelSpaceId()), Acad::eOk);
  // Each new piece goes directly below its source, as the trimming builders do.
  ASSERT_EQ(t->moveBelow(AcDbObjectIdArray{c}, a), Acad::eOk);
  std::vector<uint64_t> o;
  ASSERT_EQ(t->drawOrder(o), Acad::eOk);
  EXPECT_EQ(o, (std::vector<uint64_t>{c.handle().value(), a.handle().value(), b.handle().value()}));
  t->close();
}

// Many moves of every kind, some with several ids (repeats included) and with
// entities erased along the way, read back now and then: the order is the one
// a plain list gives when each move is carried out as it is asked.
TEST(EntsSortents, RandomMovesGiveThePlainListsOrder) {
  AcDbDatabase db;
  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < 40; ++i)
    ids.push_back(addToModel(&db, new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(1, i, 0))));
  AcDbObjectId tid;
  auto* table = new AcDbSortentsTable();
  ASSERT_EQ(db.addAcDbObject(tid, table), Acad::eOk);
  ASSERT_EQ(table->setBlockId(db.modelSpaceId()), Acad::eOk);
  table->close();

  std::vector<AcDbObjectId> plain = ids;  // every entity placed, erased ones too
  std::vector<bool> erased(ids.size(), false);
  auto indexOf = [&](AcDbObjectId id) { return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin()); };
  std::mt19937 rng(20261216);
  for (int step = 0; step < 400; ++step) {
    const int kind = static_cast<int>(rng() % 5);  // 0 bottom, 1 top, 2 below, 3 above, 4 erase
    AcDbObjectId pick = ids[rng() % ids.size()];
    if (kind == 4) {
      if (erased[indexOf(pick)]) continue;
      AcDbObjectPointer<AcDbEntity> e(pick, AcDb::kForWrite);
      ASSERT_EQ(e->erase(), Acad::eOk);
      erased[indexOf(pick)] = true;
      continue;
    }
    AcDbObjectIdArray moving;
    const size_t count = 1 + rng() % 4;
    for (size_t k = 0; k < count; ++k) moving.append(ids[rng() % ids.size()]);
    AcDbObjectId target = kind >= 2 ? pick : AcDbObjectId::kNull;
    bool valid = true;
    for (const AcDbObjectId& m : moving) valid = valid && !erased[indexOf(m)] && m != target;
    if (kind >= 2) valid = valid && !erased[indexOf(target)];

    AcDbObjectPointer<AcDbSortentsTable> t(tid, AcDb::kForWrite);
    Acad::ErrorStatus es = kind == 0   ? t->moveToBottom(moving)
                           : kind == 1 ? t->moveToTop(moving)
                           : kind == 2 ? t->moveBelow(moving, target)
                                       : t->moveAbove(moving, target);
    ASSERT_EQ(es, valid ? Acad::eOk : Acad::eInvalidInput) << "step " << step;
    if (valid) {
      // The moved keep their order among themselves.
      std::vector<AcDbObjectId> moved, rest;
      for (const AcDbObjectId& p : plain)
        (std::find(moving.begin(), moving.end(), p) != moving.end() ? moved : rest).push_back(p);
      auto at = kind == 0   ? rest.begin()
                : kind == 1 ? rest.end()
                : kind == 2 ? std::find(rest.begin(), rest.end(), target)
                            : std::next(std::find(rest.begin(), rest.end(), target));
      rest.insert(at, moved.begin(), moved.end());
      plain = rest;
    }
    if (step % 37 == 0 || step == 399) {
      std::vector<uint64_t> got, want;
      ASSERT_EQ(t->drawOrder(got), Acad::eOk);
      for (const AcDbObjectId& p : plain)
        if (!erased[indexOf(p)]) want.push_back(p.handle().value());
      ASSERT_EQ(got, want) << "step " << step;
    }
  }
}
