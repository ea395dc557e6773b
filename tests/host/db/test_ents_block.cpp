// Block references and multiple inserts: attributes as sub-entities, the block
// transform, composition with transformations, explode and extents.
#include <cmath>

#include "ents_text_testkit.h"
#include "host/db/ents/ents_block_minsert.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_point.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attdef.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/idmapping.h"

using namespace entskit;

namespace {

// Reads an INSERT and the ATTRIB / SEQEND that follow it, as the document
// reader does, into model space.
AcDbBlockReference* readInsertWithAttributes(AcDbDatabase* db, const Tags& insert, const std::vector<Tags>& attribs,
                                             uint64_t firstHandle) {
  // Handles are dealt out in sequence from firstHandle: the reference takes it, the attributes the
  // ones after it, and the SEQEND the last. With 0x500 and two attributes that gives 0x500, 0x501,
  // 0x502 and 0x503, which the tests rely on when they name handles outright.
  auto* ref = new AcDbBlockReference();
  EXPECT_EQ(readInto(ref, insert, db), "");
  uint64_t h = firstHandle;
  auto* ms = at<AcDbBlockTableRecord>(db, db->modelSpaceId());
  ref->setOwnerHandle(ms->handle().value());
  AcDbObjectId id;
  EXPECT_EQ(db->addObjectClosed(id, ref, h), Acad::eOk);
  // Model space is told of the reference by hand, through its handle list. The attributes below
  // are not entered there: their owner is the reference, and they are reached through it.
  ms->entityHandles().push_back(h);
  const uint64_t refHandle = h++;
  // A reference has to say that it accepts sub-entities before any are handed to it; the 66 flag
  // in the tags it has just read announces them.
  EXPECT_TRUE(ref->dxfTakesSubEntities());
  for (const Tags& t : attribs) {
    auto* a = new AcDbAttribute();
    EXPECT_EQ(readInto(a, t, db), "");
    a->setOwnerHandle(refHandle);
    EXPECT_EQ(db->addObjectClosed(id, a, h), Acad::eOk);
    // The flag tells an attribute (false) from the closing SEQEND (true). Both end up among the
    // sub-entity handles, but only attributes count in attributeIds().
    ref->dxfAddSubEntity(h++, false);
  }
  AcDbEntity* se = vqents::newSequenceEnd();
  se->setOwnerHandle(refHandle);
  EXPECT_EQ(db->addObjectClosed(id, se, h), Acad::eOk);
  ref->dxfAddSubEntity(h, true);
  return ref;
}

// The tags stand in the order the writer gives them, since the round trip compares the whole list.
const Tags kInsert = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {66, "1"}, {2, "FLAG"},
                      {10, "3.0"}, {20, "4.0"}, {30, "0.0"}, {41, "2.0"}, {42, "2.0"}, {43, "2.0"}, {50, "90.0"}};
// Attribute data is split over two subclass sections, the text in AcDbText and the tag name in
// AcDbAttribute. The value is Cyrillic, so a test that reads it back also covers text outside
// ASCII.
const Tags kAttrib = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "3.0"}, {20, "5.0"}, {30, "0.0"},
                      {40, "0.5"}, {1, "Флаг"}, {100, "AcDbAttribute"}, {2, "NAME"}, {70, "0"}};

TEST(EntsBlock, InsertTakesAttributesAndWritesThemBack) {
  AcDbDatabase db;
  makeBlock(&db, "FLAG", AcGePoint3d(), {new AcDbPoint(AcGePoint3d(1, 0, 0))});
  AcDbBlockReference* ref = readInsertWithAttributes(&db, kInsert, {kAttrib, kAttrib}, 0x500);
  std::vector<uint64_t> subs;
  ref->subEntityHandles(subs);
  // Three handles for two attributes: the SEQEND at 0x503 is listed too.
  EXPECT_EQ(subs, (std::vector<uint64_t>{0x501, 0x502, 0x503}));
  EXPECT_EQ(ref->attributeIds().length(), 2);
  EXPECT_EQ(ref->blockTableRecord(), db.recordId(db.blockTableId(), "FLAG"));
  expectNear(ref->position(), {3, 4, 0});
  EXPECT_NEAR(ref->rotation(), M_PI / 2, 1e-12);
  EXPECT_EQ(written(ref), normalized(kInsert));
  // Without live attributes the flag goes.
  for (AcDbObjectId id : ref->attributeIds()) db.objectAt(id.slot())->dbSetErased(true);
  Tags out = written(ref);
  // Group 66 was the first tag after the subclass marker. With both attributes erased the block
  // name moves up into that place, although the reference still holds the handles of the erased
  // attributes.
  EXPECT_EQ(section(out, "AcDbBlockReference")[0], (Tag{2, "FLAG"}));
  EXPECT_TRUE(db.openObjects().isEmpty());
}

// Checks the order of steps in the block transform: subtract the block's base point, scale, turn
// about the normal, then move to the position. Any other order fails on the rows that combine a
// base point, uneven scales and a turn.
TEST(EntsBlock, BlockTransformMapsBlockPoints) {
  struct Case {
    AcGePoint3d position;
    double rotationDeg;
    AcGeVector3d scale, normal;
    AcGePoint3d origin, in, out;
  };
  // Second row traced: (2,1) less the base point (1,1) is (1,0), scaled by (2,3) it is (2,0),
  // turned 90 degrees (0,2), and moved by (10,20) it gives (10,22). In the last row the normal is
  // world +x, so the block's z of 1, doubled, runs along +x from (1,1,1) to (3,1,1).
  const Case cases[] = {
      {{10, 20, 0}, 0, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {2, 1, 0}, {12, 21, 0}},
      {{10, 20, 0}, 90, {2, 3, 1}, {0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {10, 22, 0}},
      {{10, 20, 0}, 90, {2, 3, 1}, {0, 0, 1}, {1, 1, 0}, {1, 2, 0}, {7, 20, 0}},
      {{0, 0, 0}, 0, {-1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {2, 1, 0}, {-2, 1, 0}},
      {{5, 5, 0}, 180, {1, -2, 1}, {0, 0, 1}, {0, 0, 0}, {1, 1, 0}, {4, 7, 0}},
      // The plane with normal -z has the world's -x as its x axis.
      {{0, 0, 0}, 0, {1, 1, 1}, {0, 0, -1}, {0, 0, 0}, {1, 2, 3}, {-1, 2, -3}},
      {{1, 1, 1}, 0, {1, 1, 2}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {3, 1, 1}},
  };
  for (const Case& c : cases) {
    AcDbDatabase db;
    AcDbObjectId blk = makeBlock(&db, "B", c.origin, {});
    AcDbBlockReference ref(c.position, blk);
    ref.setRotation(c.rotationDeg * M_PI / 180.0);
    ref.setScaleFactors(c.scale);
    ref.setNormal(c.normal);
    SCOPED_TRACE(c.rotationDeg);
    expectNear(c.in.transformedBy(ref.blockTransform()), c.out);
    // setBlockTransform takes the same transform back.
    AcDbBlockReference other(AcGePoint3d(), blk);
    // Both references use the same block, so the same base point is taken out and put back.
    // Matrices are compared rather than the single fields because different fields can give one
    // matrix: scale (-1,1,1) unturned equals scale (1,-1,1) turned 180 degrees.
    ASSERT_EQ(other.setBlockTransform(ref.blockTransform()), Acad::eOk);
    expectMatrixNear(other.blockTransform(), ref.blockTransform());
  }
}

// Group 10 is given in the plane of the normal, while position() is in world coordinates. For
// normal -z the plane's x axis is world -x and its y axis stays world +y, so (5,1,2) becomes
// (-5,1,-2). Writing has to convert back, or the coordinates would flip on each round trip.
TEST(EntsBlock, OcsPositionOfTheFileIsWorldInMemory) {
  AcDbBlockReference ref;
  const Tags tags = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {2, "B"}, {10, "5.0"}, {20, "1.0"},
                     {30, "2.0"}, {210, "0.0"}, {220, "0.0"}, {230, "-1.0"}};
  ASSERT_EQ(readInto(&ref, tags), "");
  expectNear(ref.position(), {-5, 1, -2});
  EXPECT_EQ(written(&ref), normalized(tags));
}

TEST(EntsBlock, TransformByComposesIntoTheBlockTransform) {
  // Each of these keeps perpendicular axes perpendicular, so the result can still be stated as
  // position, rotation, scales and normal. The mirrors reverse handedness, and the turn about x
  // tilts the normal out of world z.
  const AcGeMatrix3d ms[] = {
      AcGeMatrix3d::translation({3, -4, 1}),
      AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, {2, 3, 0}),
      AcGeMatrix3d::scaling(2.5, {1, 1, 0}),
      AcGeMatrix3d::mirroring({1, 0, 0}, {1, 0, 0}),
      AcGeMatrix3d::mirroring({0, 2, 0}, AcGeVector3d(1, 1, 0).normal()),
      AcGeMatrix3d::rotation(0.5, AcGeVector3d(1, 0, 0)),
      AcGeMatrix3d::mirroring({0, 0, 1}, {0, 0, 1}),
  };
  struct Start {
    double rotation;
    AcGeVector3d scale;
  };
  // Uneven and negative scales are included because a transformation must carry them through, not
  // just the position and the angle.
  const Start starts[] = {{0.0, {1, 1, 1}}, {0.3, {2, 0.5, 1}}, {1.0, {1, -1, 1}}, {2.0, {-2, 3, 4}}};
  for (const Start& s : starts)
    for (const auto& m : ms) {
      AcDbDatabase db;
      // The base point is off the origin, so a transformBy that moved the position without regard
      // to it would show up in the matrix.
      AcDbObjectId blk = makeBlock(&db, "B", AcGePoint3d(1, 2, 0), {});
      AcDbBlockReference ref(AcGePoint3d(4, 5, 6), blk);
      ref.setRotation(s.rotation);
      ref.setScaleFactors(s.scale);
      // Taken before the call, since transformBy changes the reference in place. The new matrix
      // stands on the left: block points go to world first and are transformed there.
      const AcGeMatrix3d expected = m * ref.blockTransform();
      ASSERT_EQ(ref.transformBy(m), Acad::eOk);
      expectMatrixNear(ref.blockTransform(), expected);
    }
  // Axis-aligned stretch of an unrotated reference is a scale change...
  AcGeMatrix3d stretch;
  // The matrix starts as identity, so this triples world x and leaves y and z alone.
  stretch.entry[0][0] = 3.0;
  AcDbBlockReference plain(AcGePoint3d(1, 1, 0), AcDbObjectId::kNull);
  ASSERT_EQ(plain.transformBy(stretch), Acad::eOk);
  EXPECT_NEAR(plain.scaleFactors().x, 3.0, 1e-12);
  // ...but it would shear a rotated one: refused, nothing changed.
  AcDbBlockReference turned(AcGePoint3d(1, 1, 0), AcDbObjectId::kNull);
  // Turned by 0.5, the block's axes (cos, sin) and (-sin, cos) would become (3cos, sin) and
  // (-3sin, cos). Their dot product is -8 sin cos, about -3.4 and not zero, so no rotation and
  // scales can describe the result.
  turned.setRotation(0.5);
  EXPECT_EQ(turned.transformBy(stretch), Acad::eNotApplicable);
  // Zero tolerance on purpose: a refused transformation must leave the angle exactly as it was,
  // not recomputed.
  EXPECT_NEAR(turned.rotation(), 0.5, 0.0);
  expectNear(turned.position(), {1, 1, 0});
}

// The nested drawing that the explode, extents and drawing tests each build afresh. The entity
// order in OUTER matters: explode returns its pieces in that order, and one test picks the nested
// reference by index 2.
struct Drawing {
  AcDbDatabase db;
  AcDbObjectId inner, outer;
  // INNER: a point at (1, 0). OUTER: points at (0,0) and (2,1), INNER at (5,0)
  // turned 90 degrees, a variable and a constant attribute definition.
  Drawing() {
    // INNER has to exist first, as the nested reference is built from its id.
    inner = makeBlock(&db, "INNER", AcGePoint3d(), {new AcDbPoint(AcGePoint3d(1, 0, 0))});
    auto* nested = new AcDbBlockReference(AcGePoint3d(5, 0, 0), inner);
    nested->setRotation(M_PI / 2);
    auto* var = new AcDbAttributeDefinition(AcGePoint3d(0, -1, 0), L"?", L"VAR", L"Value");
    auto* fixed = new AcDbAttributeDefinition(AcGePoint3d(0, -2, 0), L"CONST", L"FIX", L"");
    // Only the constant definition shows as text of the block itself. The variable one is a
    // template whose value comes from an attribute on the reference, so it gives no piece when
    // exploded.
    fixed->setConstant(true);
    outer = makeBlock(&db, "OUTER", AcGePoint3d(),
                      {new AcDbPoint(AcGePoint3d(0, 0, 0)), new AcDbPoint(AcGePoint3d(2, 1, 0)), nested, var, fixed});
  }
};

TEST(EntsBlock, ExplodeGivesTransformedCopiesAndAttributesAsTexts) {
  Drawing d;
  // This reference maps a block point (x, y) to (10 - 2y, 10 + 2x), which gives the expected
  // positions below: (2,1) goes to (8,14) and (0,-2) to (14,10).
  auto* ref = new AcDbBlockReference(AcGePoint3d(10, 10, 0), d.outer);
  ref->setRotation(M_PI / 2);
  ref->setScaleFactors(AcGeVector3d(2, 2, 2));
  AcDbObjectId rid = addToModel(&d.db, ref);
  AcDbBlockReference* r = at<AcDbBlockReference>(&d.db, rid);
  r->dbSetOpen(0, true);
  auto* att = new AcDbAttribute(AcGePoint3d(10, 8, 0), L"значение", L"VAR");
  ASSERT_EQ(r->appendAttribute(att), Acad::eOk);
  // An appended attribute stays open for its caller, so it is closed here as well as the
  // reference; the check for open objects at the end depends on both.
  att->close();
  r->close();
  std::vector<uint64_t> subs;
  r->subEntityHandles(subs);
  ASSERT_EQ(subs.size(), 2u);  // the attribute and a SEQEND made for it

  Pieces p;
  ASSERT_EQ(r->explode(p.items), Acad::eOk);
  // Two points, the nested reference, the constant text and the attribute's text. The variable
  // definition and the SEQEND yield nothing.
  ASSERT_EQ(p.size(), 5);
  expectNear(AcDbPoint::cast(p[0])->position(), {10, 10, 0});
  expectNear(AcDbPoint::cast(p[1])->position(), {8, 14, 0});
  auto* nested = AcDbBlockReference::cast(p[2]);
  ASSERT_NE(nested, nullptr);
  EXPECT_FALSE(nested->isDatabaseResident());
  // The nested reference is not exploded in turn; it comes out one level deep with the outer
  // transform applied after its own.
  expectMatrixNear(nested->blockTransform(), r->blockTransform() * at<AcDbBlockReference>(&d.db, d.db.idFromHandle(
      at<AcDbBlockTableRecord>(&d.db, d.outer)->entityHandles()[2]))->blockTransform());
  auto* constant = AcDbText::cast(p[3]);
  ASSERT_NE(constant, nullptr);
  EXPECT_FALSE(constant->isKindOf(AcDbAttributeDefinition::desc()));
  EXPECT_EQ(constant->textUtf8(), "CONST");
  expectNear(constant->position(), {14, 10, 0});
  auto* fromAttribute = AcDbText::cast(p[4]);
  ASSERT_NE(fromAttribute, nullptr);
  // The cast alone would also accept an attribute, which is a kind of text, so the exact class is
  // compared.
  EXPECT_EQ(fromAttribute->isA(), AcDbText::desc());
  EXPECT_EQ(fromAttribute->textUtf8(), "значение");
  // Pieces are new objects and must not point at a dictionary that belongs to their source.
  for (int i = 0; i < p.size(); ++i) EXPECT_EQ(p[i]->extensionDictionaryHandle(), 0u);
  EXPECT_TRUE(d.db.openObjects().isEmpty());
}

TEST(EntsBlock, ExtentsOfAnInsertIncludeNestedInserts) {
  Drawing d;
  AcDbBlockReference ref(AcGePoint3d(10, 10, 0), d.outer);
  ref.setRotation(M_PI / 2);
  ref.setScaleFactors(AcGeVector3d(2, 2, 2));
  // Block points (0,0), (2,1), nested (5,1) and the constant text at (0,-2)
  // with its box up to (0.6 x 5, -1); turned 90 degrees, doubled, moved.
  AcDbExtents e;
  ASSERT_EQ(ref.getGeomExtents(e), Acad::eOk);
  AcDbExtents expected;
  for (AcGePoint3d p : {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 1, 0), AcGePoint3d(5, 1, 0), AcGePoint3d(0, -2, 0),
                        AcGePoint3d(3, -1, 0)})
    expected.addPoint(p.transformBy(ref.blockTransform()));
  // In numbers, the five points map to (10,10), (8,14), (8,20), (14,10) and (12,16), so the box
  // runs from (8,10) to (14,20). The 20 comes from the nested point alone, and the 14 from the
  // constant text.
  expectNear(e.minPoint(), expected.minPoint());
  expectNear(e.maxPoint(), expected.maxPoint());
  // A block inserting itself does not recurse for ever.
  AcDbBlockTableRecord* inner = at<AcDbBlockTableRecord>(&d.db, d.inner);
  inner->dbSetOpen(0, true);
  // From here INNER contains a reference to itself, a cycle that a plain walk over nested blocks
  // would never leave.
  ASSERT_EQ(inner->appendAcDbEntity(new AcDbBlockReference(AcGePoint3d(1, 1, 0), d.inner)), Acad::eOk);
  d.db.objectAt(d.db.idFromHandle(inner->entityHandles().back()).slot())->close();
  inner->close();
  AcDbBlockReference loop(AcGePoint3d(), d.inner);
  // The result is not compared; what matters is that the call returns.
  loop.getGeomExtents(e);
}

TEST(EntsBlock, MultipleInsertResolverGridExplodeAndDrawing) {
  DxfClassResolver resolve = dxfClassResolver("INSERT");
  ASSERT_NE(resolve, nullptr);
  // The first argument decides the class: 3 gives the multiple insert, while 0 and 1 give the
  // plain reference.
  EXPECT_EQ(resolve(3, nullptr), AcDbMInsertBlock::desc());
  EXPECT_EQ(resolve(0, nullptr), AcDbBlockReference::desc());
  EXPECT_EQ(resolve(1, nullptr), AcDbBlockReference::desc());

  AcDbDatabase db;
  AcDbObjectId blk = makeBlock(&db, "CELL", AcGePoint3d(), {new AcDbPoint(AcGePoint3d(1, 0, 0))});
  const Tags grid = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMInsertBlock"}, {2, "CELL"}, {10, "0.0"}, {20, "0.0"},
                     {30, "0.0"}, {50, "90.0"}, {70, "3"}, {71, "2"}, {44, "10.0"}, {45, "5.0"}};
  AcDbMInsertBlock m;
  ASSERT_EQ(readInto(&m, grid, &db), "");
  EXPECT_EQ(m.columns(), 3);
  EXPECT_EQ(m.rows(), 2);
  EXPECT_EQ(written(&m, AcDb::kDHL_1015, &db), normalized(grid));
  Pieces p;
  ASSERT_EQ(m.explode(p.items), Acad::eOk);
  // Three columns by two rows. The last piece is two column steps of 10 and one row step of 5 away
  // from the first; with the 90 degree turn that is +20 in y and -5 in x.
  ASSERT_EQ(p.size(), 6);
  // Columns run along the turned x axis (world +y), rows along world -x.
  expectNear(AcDbBlockReference::cast(p[5])->position(), {-5, 20, 0});
  // The pieces must be plain references, or each one would carry the whole grid again.
  EXPECT_FALSE(p[5]->isKindOf(AcDbMInsertBlock::desc()));
  EXPECT_EQ(markers(written(p[5], AcDb::kDHL_1015, &db))[1], "AcDbBlockReference");
  AcDbExtents e;
  // The block's point (1,0) turns to (0,1) in the first cell. Over the grid x runs from 0 to -5
  // and y from 1 to 21.
  ASSERT_EQ(m.getGeomExtents(e), Acad::eOk);
  expectNear(e.minPoint(), {-5, 1, 0});
  expectNear(e.maxPoint(), {0, 21, 0});
  RecordingDraw wd;
  m.worldDraw(&wd);
  // One block draw for each cell, all with the same block record.
  ASSERT_EQ(wd.blocks.size(), 6u);
  EXPECT_EQ(wd.blocks[0].first, blk);

  // One column and several rows: the resolver chose a plain reference, which
  // keeps and writes its rows.
  const Tags column = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMInsertBlock"}, {2, "CELL"}, {10, "0.0"},
                       {20, "0.0"}, {30, "0.0"}, {70, "1"}, {71, "3"}, {45, "2.0"}};
  AcDbBlockReference r;
  // The plain class has to accept the AcDbMInsertBlock marker too, because that is what these tags
  // carry.
  ASSERT_EQ(readInto(&r, column, &db), "");
  EXPECT_EQ(written(&r, AcDb::kDHL_1015, &db), normalized(column));
  Pieces q;
  ASSERT_EQ(r.explode(q.items), Acad::eOk);
  // Rows multiply the plain reference as well: the third lies two steps of 2.0 up the unturned y
  // axis, at (0,4).
  ASSERT_EQ(q.size(), 3);
  expectNear(AcDbBlockReference::cast(q[2])->position(), {0, 4, 0});

  // A single reference with spacings, as some writers give: drawn once, and the
  // spacings are written back.
  const Tags single = {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"}, {2, "CELL"}, {10, "1.0"},
                       {20, "0.0"}, {30, "0.0"}, {44, "1.0"}, {45, "1.5"}};
  AcDbBlockReference one;
  ASSERT_EQ(readInto(&one, single, &db), "");
  EXPECT_EQ(written(&one, AcDb::kDHL_1015, &db), normalized(single));
  RecordingDraw once;
  one.worldDraw(&once);
  // Spacings without row or column counts do not repeat the block.
  EXPECT_EQ(once.blocks.size(), 1u);
}

TEST(EntsBlock, DrawsTheBlockThenVisibleAttributes) {
  Drawing d;
  auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 0), d.outer);
  AcDbObjectId rid = addToModel(&d.db, ref);
  AcDbBlockReference* r = at<AcDbBlockReference>(&d.db, rid);
  r->dbSetOpen(0, true);
  auto* shown = new AcDbAttribute(AcGePoint3d(0, 0, 0), L"shown", L"A");
  auto* hidden = new AcDbAttribute(AcGePoint3d(0, 0, 0), L"hidden", L"B");
  hidden->setInvisible(true);
  r->appendAttribute(shown);
  r->appendAttribute(hidden);
  shown->close();
  hidden->close();
  r->close();
  RecordingDraw wd;
  r->worldDraw(&wd);
  // The block goes out as one call with its transform, not entity by entity, so the constant text
  // inside OUTER is not among the recorded texts.
  ASSERT_EQ(wd.blocks.size(), 1u);
  EXPECT_EQ(wd.blocks[0].first, d.outer);
  expectMatrixNear(wd.blocks[0].second, r->blockTransform());
  // Attributes belong to the reference and not to the block, so worldDraw has to add them itself,
  // leaving out invisible ones.
  ASSERT_EQ(wd.texts.size(), 1u);
  EXPECT_EQ(wd.texts[0].text, "shown");
}

TEST(EntsBlock, DeepCloneCopiesAttributesOwnedByTheClone) {
  AcDbDatabase db;
  AcDbObjectId blk = makeBlock(&db, "B", AcGePoint3d(), {});
  // The reference gets handle 0x900, its attribute 0x901 and the SEQEND 0x902.
  AcDbBlockReference* ref = readInsertWithAttributes(&db, {{100, "AcDbBlockReference"}, {66, "1"}, {2, "B"}},
                                                     {kAttrib}, 0x900);
  (void)blk;
  AcDbIdMapping map;
  AcDbObjectIdArray ids;
  ids.append(ref->objectId());
  ASSERT_EQ(db.deepCloneObjects(ids, db.modelSpaceId(), map), Acad::eOk);
  // The pair goes in with only the source id as its key; compute() fills in the id of the clone.
  AcDbIdPair pair(ref->objectId(), AcDbObjectId::kNull, true);
  ASSERT_TRUE(map.compute(pair));
  auto* clone = at<AcDbBlockReference>(&db, pair.value());
  ASSERT_NE(clone, nullptr);
  std::vector<uint64_t> subs;
  clone->subEntityHandles(subs);
  ASSERT_EQ(subs.size(), 2u);
  // A clone that still listed 0x901 would share the attribute with its source, and a change to one
  // would show in the other.
  EXPECT_NE(subs[0], 0x901u);
  auto* a = atHandle<AcDbAttribute>(&db, subs[0]);
  ASSERT_NE(a, nullptr);
  // The owner has to be rewritten to the clone, not copied from the source attribute.
  EXPECT_EQ(a->ownerHandle(), clone->handle().value());
  EXPECT_EQ(a->textUtf8(), "Флаг");
  EXPECT_NE(atHandle<AcDbEntity>(&db, subs[1]), nullptr);
}

TEST(EntsBlock, AttributesOfAReferenceOutsideTheDatabaseWaitUntilItIsAdded) {
  AcDbDatabase db;
  AcDbObjectId blk = makeBlock(&db, "B", AcGePoint3d(), {});
  auto* ref = new AcDbBlockReference(AcGePoint3d(), blk);
  // The reference has no handle yet and so cannot own database objects; it holds the attribute
  // itself and counts it as pending.
  ASSERT_EQ(ref->appendAttribute(new AcDbAttribute(AcGePoint3d(), L"v", L"T")), Acad::eOk);
  EXPECT_EQ(ref->pendingAttributeCount(), 1);
  // A transformed copy carries its own attribute copies.
  AcDbEntity* copy = nullptr;
  ASSERT_EQ(ref->getTransformedCopy(AcGeMatrix3d::translation({1, 0, 0}), copy), Acad::eOk);
  EXPECT_EQ(AcDbBlockReference::cast(copy)->pendingAttributeCount(), 1);
  // The copy was never added to the database, so the caller deletes it. The source goes on using
  // its own attribute below, so the two must not share one.
  delete copy;
  AcDbObjectId id = addToModel(&db, ref);
  EXPECT_EQ(ref->pendingAttributeCount(), 0) << "appending added them";
  ASSERT_EQ(ref->attributeIds().length(), 1);
  // The owner can be set only now, once the reference has a handle.
  EXPECT_EQ(at<AcDbAttribute>(&db, ref->attributeIds()[0])->ownerHandle(), ref->handle().value());
  // A transformed copy of a reference in the drawing leaves the drawing's attributes alone.
  ASSERT_EQ(ref->getTransformedCopy(AcGeMatrix3d::translation({0, 5, 0}), copy), Acad::eOk);
  auto* c = AcDbBlockReference::cast(copy);
  EXPECT_EQ(c->pendingAttributeCount(), 1);
  // The copy holds the attribute as a pending copy and lists no handles. If it kept the source's
  // handles, it would lay claim to attributes that another reference owns.
  EXPECT_TRUE(c->attributeHandles().empty());
  // The copy was moved by 5 in y, yet the original attribute is still at the origin.
  expectNear(at<AcDbAttribute>(&db, ref->attributeIds()[0])->position(), {0, 0, 0});
  delete copy;
  (void)id;
  EXPECT_TRUE(db.openObjects().isEmpty());
}

}  // namespace
