// Copying entities between drawings: what they refer to comes along (layers,
// linetypes, styles, nested blocks, dimension blocks, image definitions),
// records the target has are used as they are, the source is left alone.
#include <gtest/gtest.h>

#include "ents_area_testkit.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbline.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_dim.h"
#include "host/db/ents/ents_image.h"
#include "host/db/ents/ents_text_attdef.h"
#include "host/db/ents/ents_text_attrib.h"
#include "host/db/wblock_clone.h"

using areakit::dxfText;
using areakit::parse;

namespace {

// A line on layer WALLS (linetype DASHED); an insert of OUTER (which holds an
// insert of INNER and an attribute definition in style NOTES) with an
// attribute; an aligned dimension drawn by *D1 in style ARCH (whose text
// style DIMS it names by handle); an image of the definition "photo".
// Layer UNUSED and style UNUSEDSTYLE are referred to by nothing copied.
const char* kSource = R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $HANDSEED
5 1000
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LTYPE
5 5
330 0
100 AcDbSymbolTable
70 1
0 LTYPE
5 14
330 5
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 DASHED
70 0
3 Dashes
72 65
73 2
40 0.75
49 0.5
74 0
49 -0.25
74 0
0 ENDTAB
0 TABLE
2 LAYER
5 2
330 0
100 AcDbSymbolTable
70 3
0 LAYER
5 10
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
0 LAYER
5 11
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 WALLS
70 0
62 1
6 DASHED
0 LAYER
5 12
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 UNUSED
70 0
62 3
6 Continuous
0 ENDTAB
0 TABLE
2 STYLE
5 3
330 0
100 AcDbSymbolTable
70 3
0 STYLE
5 15
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 NOTES
70 0
40 0
41 1
50 0
71 0
42 2.5
3 romans.shx
4 
0 STYLE
5 16
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 DIMS
70 0
40 0
41 1
50 0
71 0
42 2.5
3 simplex.shx
4 
0 STYLE
5 17
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 UNUSEDSTYLE
70 0
40 0
41 1
50 0
71 0
42 2.5
3 txt
4 
0 ENDTAB
0 TABLE
2 DIMSTYLE
5 A
330 0
100 AcDbSymbolTable
70 1
100 AcDbDimStyleTable
71 0
0 DIMSTYLE
105 1A
330 A
100 AcDbSymbolTableRecord
100 AcDbDimStyleTableRecord
2 ARCH
70 0
140 0.18
340 16
0 ENDTAB
0 TABLE
2 BLOCK_RECORD
5 1
330 0
100 AcDbSymbolTable
70 5
0 BLOCK_RECORD
5 1F
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
0 BLOCK_RECORD
5 1B
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
0 BLOCK_RECORD
5 20
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 INNER
0 BLOCK_RECORD
5 21
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 OUTER
0 BLOCK_RECORD
5 22
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *D1
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 30
330 1F
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *Model_Space
70 0
10 0
20 0
30 0
3 *Model_Space
1 
0 ENDBLK
5 31
330 1F
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 32
330 1B
100 AcDbEntity
67 1
8 0
100 AcDbBlockBegin
2 *Paper_Space
70 0
10 0
20 0
30 0
3 *Paper_Space
1 
0 ENDBLK
5 33
330 1B
100 AcDbEntity
67 1
8 0
100 AcDbBlockEnd
0 BLOCK
5 34
330 20
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 INNER
70 0
10 0
20 0
30 0
3 INNER
1 
0 CIRCLE
5 35
330 20
100 AcDbEntity
8 WALLS
100 AcDbCircle
10 0
20 0
30 0
40 1
0 ENDBLK
5 36
330 20
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 37
330 21
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 OUTER
70 2
10 1
20 1
30 0
3 OUTER
1 
0 INSERT
5 38
330 21
100 AcDbEntity
8 0
100 AcDbBlockReference
2 INNER
10 5
20 0
30 0
0 ATTDEF
5 39
330 21
100 AcDbEntity
8 0
100 AcDbText
10 0
20 -1
30 0
40 0.5
1 ?
7 NOTES
100 AcDbAttributeDefinition
3 Value
2 VAR
70 0
0 ENDBLK
5 3A
330 21
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 3B
330 22
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *D1
70 1
10 0
20 0
30 0
3 *D1
1 
0 LINE
5 3C
330 22
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 0
30 0
11 10
21 0
31 0
0 ENDBLK
5 3D
330 22
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 40
330 1F
100 AcDbEntity
8 WALLS
6 DASHED
100 AcDbLine
10 1.25
20 2
30 0
11 4
21 6.5
31 0
0 INSERT
5 41
330 1F
100 AcDbEntity
8 0
100 AcDbBlockReference
66 1
2 OUTER
10 20
20 0
30 0
0 ATTRIB
5 42
330 41
100 AcDbEntity
8 0
100 AcDbText
10 20
20 -1
30 0
40 0.5
1 hello
7 NOTES
100 AcDbAttribute
2 VAR
70 0
0 SEQEND
5 43
330 41
100 AcDbEntity
8 0
0 DIMENSION
5 44
330 1F
100 AcDbEntity
8 0
100 AcDbDimension
2 *D1
10 10
20 0
30 0
11 5
21 1
31 0
70 33
1 
3 ARCH
100 AcDbAlignedDimension
13 0
23 0
33 0
14 10
24 0
34 0
0 IMAGE
5 45
330 1F
100 AcDbEntity
8 0
100 AcDbRasterImage
90 0
10 10
20 20
30 0
11 0.5
21 0
31 0
12 0
22 0.5
32 0
13 100
23 50
340 50
70 7
280 0
281 50
282 50
283 0
360 51
71 1
91 2
14 -0.5
24 -0.5
14 99.5
24 49.5
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
3 ACAD_IMAGE_DICT
350 52
0 DICTIONARY
5 52
102 {ACAD_REACTORS
330 C
102 }
330 C
100 AcDbDictionary
281 1
3 photo
350 50
0 IMAGEDEF
5 50
102 {ACAD_REACTORS
330 52
330 51
102 }
330 52
100 AcDbRasterImageDef
90 0
1 ./photo.png
10 100
20 50
11 1
21 1
280 1
281 0
0 IMAGEDEF_REACTOR
5 51
330 45
100 AcDbRasterImageDefReactor
90 2
330 45
0 ENDSEC
0 EOF
)";

// Group 5 handles, in hex, of the four entities that kSource puts straight into model space. The
// attribute 42 and the SEQEND 43 are left out because they hang on the insert 41 and are expected
// to come along with it.
constexpr uint64_t kLine = 0x40, kInsert = 0x41, kDim = 0x44, kImage = 0x45;

// Gives each test its own source drawing, built from kSource. The caller owns it and must keep it
// alive as long as ids taken from it are in use. It is constructed with false, like the database
// that reads the copy back, because a reader fills both; the target databases use the default
// constructor and have a model space and a layer 0 at once.
std::unique_ptr<AcDbDatabase> readSource() {
  auto db = std::make_unique<AcDbDatabase>(false);
  DxfDocumentReader reader(db.get());
  // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot stand in a
  // function that returns one. After a failed read the test therefore goes on with whatever was
  // read.
  EXPECT_TRUE(reader.readBuffer(dxfText(parse(kSource)), "source.dxf")) << reader.error();
  return db;
}

// Borrows an object without opening it, so there is nothing to close. Only the slot of the id is
// used, so db must be the database the id belongs to. The result is null for a null id and for an
// object that is not a T, which lets one null check cover both presence and class.
template <typename T>
T* at(AcDbDatabase* db, AcDbObjectId id) {
  return id.isNull() ? nullptr : T::cast(db->objectAt(id.slot()));
}
template <typename T>
T* byHandle(AcDbDatabase* db, uint64_t h) {
  return at<T>(db, db->idFromHandle(h));
}

// Keeps the order of the handles. The tests rely on it: they pick the copies out of model space by
// their position in this list.
AcDbObjectIdArray idsOf(AcDbDatabase* db, std::initializer_list<uint64_t> handles) {
  AcDbObjectIdArray ids;
  for (uint64_t h : handles) ids.append(db->idFromHandle(h));
  return ids;
}

// Lists the entities in the order the model space record holds them, so those of a later copy
// follow those of an earlier one. An entry is null if its object is not an entity.
std::vector<AcDbEntity*> modelEntities(AcDbDatabase* db) {
  std::vector<AcDbEntity*> out;
  for (const AcDbObjectId& id : at<AcDbBlockTableRecord>(db, db->modelSpaceId())->entityIds())
    out.push_back(at<AcDbEntity>(db, id));
  return out;
}

// Counts records that are really there and not just the length of the handle list, because a table
// may list a handle that has no record.
int recordCount(AcDbDatabase* db, AcDbObjectId table) {
  int n = 0;
  for (uint64_t h : at<AcDbSymbolTable>(db, table)->recordHandles())
    if (byHandle<AcDbSymbolTableRecord>(db, h)) ++n;
  return n;
}

// Writes the whole drawing as DXF text. The text serves both to compare the source before and
// after a copy and to read a copy back in.
std::string written(AcDbDatabase* db) {
  DxfDocumentWriter w(db);
  EXPECT_TRUE(w.build()) << w.error();
  return w.data();
}

// The record a handle in a kept group of a record names.
uint64_t keptHandle(const AcDbObject* o, int code) {
  // Takes the first tag with the code, in stored order, and reads its value as hex: in the source
  // the style ARCH holds 340 with "16", which gives 0x16, the handle of DIMS.
  for (const DxfKeptGroup& g : o->keptTags())
    for (const DxfStoredTag& t : g.tags)
      if (t.code == code) return std::strtoull(t.value.c_str(), nullptr, 16);
  // Zero means that no kept tag has this code.
  return 0;
}
}  // namespace

TEST(WblockClone, CopiesEntitiesWithEverythingTheyReferTo) {
  auto src = readSource();
  // Both marks are taken before the copy. The text shows a changed object, and the slot count
  // shows an added one even if the writer would leave it out.
  const std::string sourceBefore = written(src.get());
  const uint32_t sourceSlots = src->slotCount();

  AcDbDatabase dst;
  AcDbIdMapping map;
  std::string error;
  // The order of the handles here fixes the order of ents below: line, insert, dimension, image.
  ASSERT_EQ(wblockCloneObjects(idsOf(src.get(), {kLine, kInsert, kDim, kImage}), &dst, dst.modelSpaceId(), map,
                               &error),
            Acad::eOk)
      << error;
  // The copy must close every object it opened, in the source as well as in the target.
  EXPECT_TRUE(acdbOpenObjectsReport().empty());

  std::vector<AcDbEntity*> ents = modelEntities(&dst);
  // Four and not more: the attribute belongs to the insert, and the contents of the blocks stay in
  // their blocks, so none of them may turn up in model space.
  ASSERT_EQ(ents.size(), 4u);
  auto* line = AcDbLine::cast(ents[0]);
  auto* ref = AcDbBlockReference::cast(ents[1]);
  auto* dim = AcDbDimension::cast(ents[2]);
  auto* img = AcDbRasterImage::cast(ents[3]);
  // The casts give null for another class, so the test has to stop here before the pointers are
  // used.
  ASSERT_TRUE(line && ref && dim && img);
  for (AcDbEntity* e : ents) EXPECT_EQ(e->ownerId(), dst.modelSpaceId());

  // The line keeps its place and its layer and linetype, with their records.
  EXPECT_EQ(line->startPoint(), AcGePoint3d(1.25, 2, 0));
  EXPECT_EQ(line->endPoint(), AcGePoint3d(4, 6.5, 0));
  EXPECT_EQ(line->layerName(), "WALLS");
  EXPECT_EQ(line->linetypeName(), "DASHED");
  auto* walls = at<AcDbLayerTableRecord>(&dst, line->layerId());
  ASSERT_NE(walls, nullptr);
  // Colour 1 is the group 62 value of WALLS in the source, so the record came with its data and
  // not just its name.
  EXPECT_EQ(walls->color().colorIndex(), 1);
  auto* dashed = at<AcDbLinetypeTableRecord>(&dst, line->linetypeId());
  ASSERT_NE(dashed, nullptr);
  // The two dashes are the 49 groups of DASHED, 0.5 and -0.25.
  EXPECT_EQ(dashed->dashes().size(), 2u);
  EXPECT_EQ(dashed->ownerId(), dst.linetypeTableId());
  // Both names are in the source tables, but nothing copied refers to them: the copy follows
  // references and does not take over whole tables.
  EXPECT_TRUE(dst.recordId(dst.layerTableId(), "UNUSED").isNull());
  EXPECT_TRUE(dst.recordId(dst.textStyleTableId(), "UNUSEDSTYLE").isNull());

  // The insert: OUTER with its nested INNER, the attribute with its style.
  auto* outer = at<AcDbBlockTableRecord>(&dst, ref->blockTableRecord());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->name(), "OUTER");
  EXPECT_EQ(outer->origin(), AcGePoint3d(1, 1, 0));
  EXPECT_TRUE(outer->hasAttributeDefinitions());
  AcDbObjectIdArray outerEnts = outer->entityIds();
  // The nested insert 38 and the attribute definition 39, in that order. The BLOCK and ENDBLK that
  // frame them are not counted among the entities.
  ASSERT_EQ(outerEnts.length(), 2);
  auto* nested = at<AcDbBlockReference>(&dst, outerEnts[0]);
  auto* attdef = at<AcDbAttributeDefinition>(&dst, outerEnts[1]);
  ASSERT_TRUE(nested && attdef);
  EXPECT_EQ(nested->ownerId(), outer->objectId());
  auto* inner = at<AcDbBlockTableRecord>(&dst, nested->blockTableRecord());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->name(), "INNER");
  ASSERT_EQ(inner->entityIds().length(), 1);
  auto* circle = at<AcDbCircle>(&dst, inner->entityIds()[0]);
  ASSERT_NE(circle, nullptr);
  // WALLS is reached twice, from the line and from the circle inside INNER, and both must end at
  // the same record.
  EXPECT_EQ(circle->layerId(), walls->objectId());
  AcDbObjectIdArray atts = ref->attributeIds();
  ASSERT_EQ(atts.length(), 1);
  auto* att = at<AcDbAttribute>(&dst, atts[0]);
  ASSERT_NE(att, nullptr);
  EXPECT_EQ(att->textUtf8(), "hello");
  EXPECT_EQ(att->ownerId(), ref->objectId());
  EXPECT_FALSE(dst.recordId(dst.textStyleTableId(), "NOTES").isNull());

  // The dimension: its block under a name of the same kind, its style, and the
  // text style the style names by handle.
  auto* dimBlock = at<AcDbBlockTableRecord>(&dst, dim->dimBlockId());
  ASSERT_NE(dimBlock, nullptr);
  // Just the prefix is compared, since the number in an anonymous name may change when the target
  // already uses it.
  EXPECT_EQ(dimBlock->name().substr(0, 2), "*D");
  EXPECT_TRUE(dimBlock->isAnonymous());
  EXPECT_EQ(dimBlock->entityIds().length(), 1);
  auto* arch = at<AcDbDimStyleTableRecord>(&dst, dim->dimensionStyle());
  ASSERT_NE(arch, nullptr);
  EXPECT_EQ(arch->name(), "ARCH");
  // The style keeps its text style as a bare handle in a stored tag. In the source that is 16; the
  // copy must hold the handle DIMS received in the target, so the tag is followed there.
  auto* dims = byHandle<AcDbTextStyleTableRecord>(&dst, keptHandle(arch, 340));
  ASSERT_NE(dims, nullptr);
  EXPECT_EQ(dims->name(), "DIMS");
  EXPECT_EQ(dims->ownerId(), dst.textStyleTableId());

  // The image: its definition entered in the image dictionary under its name,
  // and the reactor object that ties the two, owned by the image.
  auto* def = at<AcDbRasterImageDef>(&dst, img->imageDefId());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->sourceFileNameUtf8(), "./photo.png");
  AcDbObjectId imageDict = dictionaryLookup(dst.namedObjectsDictionaryId(), "ACAD_IMAGE_DICT");
  // In the source the name "photo" stands only as the key of the image dictionary and not in the
  // definition itself, so the copy has to carry the key over as well.
  EXPECT_EQ(dictionaryLookup(imageDict, "photo"), def->objectId());
  EXPECT_EQ(def->ownerId(), imageDict);
  AcDbObject* reactor = byHandle<AcDbObject>(&dst, img->reactorHandle());
  ASSERT_NE(reactor, nullptr);
  EXPECT_EQ(reactor->ownerId(), img->objectId());
  // In the source the reactor names the image twice, as its owner and in its own 330 group. The
  // line above checks the first, this one the second.
  EXPECT_EQ(keptHandle(reactor, 330), img->handle().value());
  // The whole list is compared, so a leftover source handle or a wrong order fails too. The order
  // is that of the source, where 52, the dictionary, comes before 51, the reactor object.
  EXPECT_EQ(def->reactorHandles(), (std::vector<uint64_t>{imageDict.handle().value(), img->reactorHandle()}));

  // The map: the given entities are primary copies; layer 0 was matched.
  AcDbIdPair p(src->idFromHandle(kInsert), AcDbObjectId::kNull, false);
  // The pair goes in with only its key, the source id; compute looks that up and fills in the
  // value and the flags.
  ASSERT_TRUE(map.compute(p));
  EXPECT_TRUE(p.isCloned() && p.isPrimary());
  EXPECT_EQ(p.value(), ref->objectId());
  AcDbIdPair layer0(src->idFromHandle(0x10), AcDbObjectId::kNull, false);
  ASSERT_TRUE(map.compute(layer0));
  // Handle 10 is the source's layer 0. The target had a layer of that name already, so the map
  // leads to that record and does not mark it as cloned.
  EXPECT_FALSE(layer0.isCloned());
  EXPECT_EQ(layer0.value(), dst.recordId(dst.layerTableId(), "0"));

  // Every handle the copy writes names an object of the copy: it reads back.
  AcDbDatabase back(false);
  DxfDocumentReader reader(&back);
  ASSERT_TRUE(reader.readBuffer(written(&dst), "copy.dxf")) << reader.error();

  // The source is as it was.
  EXPECT_EQ(src->slotCount(), sourceSlots);
  EXPECT_EQ(written(src.get()), sourceBefore);
}

TEST(WblockClone, RecordsTheTargetHasAreUsedAndAnonymousBlocksRenamed) {
  auto src = readSource();
  AcDbDatabase dst;
  // One map for each copy, so that what the second one says about the image definition comes from
  // the second call alone.
  AcDbIdMapping first, second;
  const AcDbObjectIdArray ids = idsOf(src.get(), {kLine, kInsert, kDim, kImage});
  ASSERT_EQ(wblockCloneObjects(ids, &dst, dst.modelSpaceId(), first), Acad::eOk);
  // The target's own WALLS and OUTER differ from the source's from now on.
  AcDbObjectId walls = dst.recordId(dst.layerTableId(), "WALLS");
  AcCmColor green;
  // The source has colour 1 for WALLS. If the second copy overwrote the record, the 3 set here
  // would be gone.
  green.setColorIndex(3);
  at<AcDbLayerTableRecord>(&dst, walls)->setColor(green);
  AcDbObjectId outer = dst.recordId(dst.blockTableId(), "OUTER");
  const size_t outerCount = at<AcDbBlockTableRecord>(&dst, outer)->entityHandles().size();
  // Counted after the first copy, which brought in all the records the entities need; any growth
  // from here on is the work of the second.
  const int layers = recordCount(&dst, dst.layerTableId()), blocks = recordCount(&dst, dst.blockTableId()),
            styles = recordCount(&dst, dst.textStyleTableId());

  ASSERT_EQ(wblockCloneObjects(ids, &dst, dst.modelSpaceId(), second), Acad::eOk);
  EXPECT_TRUE(acdbOpenObjectsReport().empty());
  std::vector<AcDbEntity*> ents = modelEntities(&dst);
  // Places 0 to 3 hold the first copy and 4 to 7 the second, each in the order line, insert,
  // dimension, image.
  ASSERT_EQ(ents.size(), 8u);
  EXPECT_EQ(ents[4]->layerId(), walls);
  EXPECT_EQ(at<AcDbLayerTableRecord>(&dst, walls)->color().colorIndex(), 3);
  EXPECT_EQ(AcDbBlockReference::cast(ents[5])->blockTableRecord(), outer);
  // A second copy of OUTER's contents put into the existing block would raise this count, even
  // though the insert refers to the right record.
  EXPECT_EQ(at<AcDbBlockTableRecord>(&dst, outer)->entityHandles().size(), outerCount);
  EXPECT_EQ(recordCount(&dst, dst.layerTableId()), layers);
  EXPECT_EQ(recordCount(&dst, dst.textStyleTableId()), styles);
  // One block more: the second dimension's own anonymous block.
  EXPECT_EQ(recordCount(&dst, dst.blockTableId()), blocks + 1);
  auto* d1 = AcDbDimension::cast(ents[2]);
  auto* d2 = AcDbDimension::cast(ents[6]);
  ASSERT_TRUE(d1 && d2);
  EXPECT_NE(d1->dimBlockId(), d2->dimBlockId());
  EXPECT_EQ(at<AcDbBlockTableRecord>(&dst, d1->dimBlockId())->name(), "*D1");
  EXPECT_EQ(at<AcDbBlockTableRecord>(&dst, d2->dimBlockId())->name(), "*D2");
  // The first dimension's block still holds its single line, so the second drawing of the
  // dimension did not end up in it.
  EXPECT_EQ(at<AcDbBlockTableRecord>(&dst, d1->dimBlockId())->entityIds().length(), 1);
  // Both images share the definition the first copy entered; it lists both reactors.
  auto* i1 = AcDbRasterImage::cast(ents[3]);
  auto* i2 = AcDbRasterImage::cast(ents[7]);
  ASSERT_TRUE(i1 && i2);
  EXPECT_EQ(i1->imageDefId(), i2->imageDefId());
  const std::vector<uint64_t>& reactors = at<AcDbRasterImageDef>(&dst, i1->imageDefId())->reactorHandles();
  // Here only membership counts, not the place in the list: each image has its own reactor object,
  // and the shared definition must name both.
  EXPECT_NE(std::find(reactors.begin(), reactors.end(), i1->reactorHandle()), reactors.end());
  EXPECT_NE(std::find(reactors.begin(), reactors.end(), i2->reactorHandle()), reactors.end());
  AcDbIdPair def(src->idFromHandle(0x50), AcDbObjectId::kNull, false);
  ASSERT_TRUE(second.compute(def));
  // The first copy had entered "photo" in the target's image dictionary, so the second one maps
  // handle 50 to that definition instead of making another.
  EXPECT_FALSE(def.isCloned());
}

TEST(WblockClone, RefusesBadArgumentsAndLeavesTheTargetAlone) {
  auto src = readSource();
  AcDbDatabase dst;
  // A line of the target's own, needed for the two cases that expect eWrongDatabase.
  AcDbObjectId dstLine;
  {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(dst.modelSpaceId(), AcDb::kForWrite);
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    // Appending hands the line over to the database but leaves it open, so it is closed by hand
    // below. The block record is closed by its smart pointer at the end of the scope, before any
    // copy needs it.
    ASSERT_EQ(ms->appendAcDbEntity(dstLine, l), Acad::eOk);
    l->close();
  }
  // Taken after the line was added, so the target's own line is part of the count.
  const uint32_t slots = dst.slotCount();
  struct Case {
    const char* what;
    AcDbObjectIdArray ids;
    AcDbObjectId owner;
    // An unsuitable owner gives eInvalidInput even when it is a block of another drawing;
    // eWrongDatabase is for entities that lie in the target or in two drawings.
    Acad::ErrorStatus expected;
  } cases[] = {
      {"an image definition is no entity", idsOf(src.get(), {kLine, 0x50}), dst.modelSpaceId(), Acad::eInvalidInput},
      {"an attribute without its insert", idsOf(src.get(), {0x42}), dst.modelSpaceId(), Acad::eInvalidInput},
      {"an owner that is no block", idsOf(src.get(), {kLine}), dst.layerTableId(), Acad::eInvalidInput},
      {"an owner of the source", idsOf(src.get(), {kLine}), src->modelSpaceId(), Acad::eInvalidInput},
      {"an entity of the target itself", AcDbObjectIdArray{dstLine}, dst.modelSpaceId(), Acad::eWrongDatabase},
      {"entities of two drawings", AcDbObjectIdArray{src->idFromHandle(kLine), dstLine}, dst.modelSpaceId(),
       Acad::eWrongDatabase},
  };
  for (const Case& c : cases) {
    // Map and message are new for each case, so an empty map and a filled message can only come
    // from this call.
    AcDbIdMapping map;
    std::string error;
    EXPECT_EQ(wblockCloneObjects(c.ids, &dst, c.owner, map, &error), c.expected) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(dst.slotCount(), slots) << c.what;
    EXPECT_EQ(map.size(), 0u) << c.what;
  }
  AcDbIdMapping map;
  // An empty list is no error: the call succeeds and adds nothing.
  EXPECT_EQ(wblockCloneObjects(AcDbObjectIdArray(), &dst, dst.modelSpaceId(), map), Acad::eOk);
  EXPECT_EQ(dst.slotCount(), slots);
}
