// 3D solids and bodies with their modeler data, and the ACDSDATA section of
// R2013+ drawings: kept byte for byte when nothing changes, following copies,
// erasures and moves when something does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "host/db/database.h"
#include "host/db/ents/ents_modeler.h"
#include "host/db/modeler/sat_document.h"
#include "host/db/symtab.h"
#include "modeler_testkit.h"

using namespace modelerkit;
namespace fs = std::filesystem;

namespace {

// The first entity of the class in model space.
template <class T>
AcDbObjectId firstOf(AcDbDatabase& db) {
  // The scan runs over the slots of the whole database in slot order, whoever owns the object.
  // Erased objects can still sit in their slots, so they are passed over by hand, and a null id
  // comes back when nothing fits; callers then stop at their ASSERT_TRUE on the opened pointer.
  for (uint32_t s = 0; s < db.slotCount(); ++s) {
    AcDbObject* o = db.objectAt(s);
    if (o && !o->isErased() && T::cast(o)) return o->objectId();
  }
  return {};
}

// The same accessor is checked on both storage forms: payload() gives decoded text for the R2000
// drawing and the raw bytes for the R2018 one.
TEST(ModelerEntities, SolidsAreReadWithTheirDataInEitherForm) {
  auto text = readDrawing(corpus("libredwg/test/test-data/example_2000.dxf"));
  AcDbObjectPointer<AcDb3dSolid> s(firstOf<AcDb3dSolid>(*text), AcDb::kForRead);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->modelerData().binary().empty());
  // rfind with position 0 is a prefix test. The decoded text has to start with its version number,
  // 400.
  EXPECT_EQ(s->modelerData().payload().rfind("400 ", 0), 0u);
  s.close();

  auto binary = readDrawing(corpus("libredwg/test/test-data/example_2018.dxf"));
  AcDbObjectPointer<AcDb3dSolid> b(firstOf<AcDb3dSolid>(*binary), AcDb::kForRead);
  ASSERT_TRUE(b);
  // The tests below expect the same 8798 bytes in ezdxf's report on this solid after it has been
  // copied or moved to a new drawing.
  EXPECT_EQ(b->modelerData().binary().size(), 8798u);
  EXPECT_TRUE(satIsBinary(b->modelerData().payload()));
}

TEST(ModelerEntities, UntouchedDrawingsWriteTheirModelerDataBackExactly) {
  for (const char* file : {"libredwg/test/test-data/example_2018.dxf", "ezdxf/examples_dxf/uncommon.dxf",
                           "libredwg/test/test-data/example_2007.dxf", "libredwg/test/test-data/example_2000.dxf"}) {
    auto db = readDrawing(corpus(file));
    std::string out = tempPath("untouched.dxf");
    writeDrawing(*db, out);
    EXPECT_EQ(sectionTags(out, "ACDSDATA"), sectionTags(corpus(file), "ACDSDATA")) << file;
    for (const char* kind : {"REGION", "3DSOLID"}) {
      std::vector<StoredData> a = storedData(corpus(file), kind), b = storedData(out, kind);
      // The loop indexes b by a's length, so unequal counts have to end the test here.
      ASSERT_EQ(a.size(), b.size()) << file << " " << kind;
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].tags, b[i].tags) << file << " " << kind << " " << a[i].handle;
        // Compared with == inside EXPECT_TRUE, so that a mismatch does not print kilobytes of
        // binary data.
        EXPECT_TRUE(a[i].sab == b[i].sab) << file << " " << kind << " " << a[i].handle;
      }
    }
    fs::remove(out);
  }
}

// The clone is appended first and the original erased afterwards, within one scope, so both are
// closed before the drawing is written and just the copy should reach the file.
TEST(ModelerEntities, ACopiedSolidTakesItsDataAlongAndAnErasedOneLeavesNoRecord) {
  auto db = readDrawing(corpus("libredwg/test/test-data/example_2018.dxf"));
  AcDbObjectId orig = firstOf<AcDb3dSolid>(*db);
  std::string bytes;
  uint64_t copyHandle = 0;
  {
    AcDbObjectPointer<AcDb3dSolid> s(orig, AcDb::kForWrite);
    ASSERT_TRUE(s);
    bytes = s->modelerData().binary();
    // The unique_ptr owns the clone until the append has succeeded; a failed ASSERT before
    // release() still frees it.
    std::unique_ptr<AcDbObject> copy(s->cloneObject());
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, static_cast<AcDbEntity*>(copy.get())), Acad::eOk);
    // The handle is taken once the append has put the copy into the database, and before release()
    // gives the pointer up.
    copyHandle = copy->handle().value();
    copy.release()->close();
    ASSERT_EQ(s->erase(), Acad::eOk);
  }
  std::string out = tempPath("copied.dxf");
  writeDrawing(*db, out);
  std::vector<StoredData> solids = storedData(out, "3DSOLID");
  ASSERT_EQ(solids.size(), 1u);
  // Handles stand in the file as hexadecimal text, hence base 16.
  EXPECT_EQ(std::stoull(solids[0].handle, nullptr, 16), copyHandle);
  EXPECT_TRUE(solids[0].sab == bytes);
  // The section holds one record for a solid: the copy's.
  int solidRecords = 0;
  for (const auto& [code, value] : sectionTags(out, "ACDSDATA"))
    if (code == 320 && value == solids[0].handle) ++solidRecords;
  EXPECT_EQ(solidRecords, 1);
  std::string report = ezdxfModelerReport(out);
  EXPECT_EQ(report.rfind("ok\n", 0), 0u) << report;
  // Searched for rather than compared whole, because this drawing holds regions too and they have
  // lines of their own in the report.
  EXPECT_NE(report.find("3DSOLID sab 8798 ASM BinaryFile4"), std::string::npos) << report;
  fs::remove(out);
}

TEST(ModelerEntities, ANewR2018DrawingGetsASectionOfItsOwn) {
  // The bytes are copied out so that the source drawing can be closed and destroyed before the new
  // one is built.
  std::string bytes;
  {
    auto src = readDrawing(corpus("libredwg/test/test-data/example_2018.dxf"));
    AcDbObjectPointer<AcDb3dSolid> s(firstOf<AcDb3dSolid>(*src), AcDb::kForRead);
    bytes = s->modelerData().binary();
  }
  AcDbDatabase db;
  db.setOriginalFileVersion(AcDb::kDHL_1032);
  {
    // The database takes the new solid over with the append; from then on it is closed, not
    // deleted.
    auto* s = new AcDb3dSolid();
    s->modelerData().setBinary(bytes);
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, s), Acad::eOk);
    s->close();
  }
  std::string out = tempPath("new.dxf");
  writeDrawing(db, out);
  std::string report = ezdxfModelerReport(out);
  // Compared whole: the new drawing holds this one solid, so any further line in the report is an
  // error.
  EXPECT_EQ(report, "ok\n3DSOLID sab 8798 ASM BinaryFile4\n");
  auto back = readDrawing(out);
  AcDbObjectPointer<AcDb3dSolid> s(firstOf<AcDb3dSolid>(*back), AcDb::kForRead);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->modelerData().binary() == bytes);
  fs::remove(out);
}

// The body's transform record of the data, as a matrix.
bool bodyTransform(const std::string& data, AcGeMatrix3d& m) {
  SatDocument doc;
  std::string err;
  if (!satRead(data, doc, err)) return false;
  for (size_t i = 0; i < doc.records.size(); ++i) {
    // The first transform record decides. Without one the function ends in false, so false means
    // either unreadable data or no transform.
    if (doc.records[i].type != "transform") continue;
    SatCursor c(doc, static_cast<int>(i));
    int64_t p, id;
    double rows[4][3], scale = 0.0;
    // The integer after the leading pointer exists from version 700 on. The test must come before
    // the call, since c.integer() would otherwise consume the first matrix number of a version 400
    // record.
    if (!c.pointer(p) || (doc.header.version >= 700 && !c.integer(id))) return false;
    for (auto& r : rows)
      if (!c.triple(r)) return false;
    if (!c.real(scale)) return false;
    for (int a = 0; a < 3; ++a) {
      // The record stores images of the axes as rows, while AcGe matrices hold them as columns,
      // hence the swapped indices. The scale applies to these nine numbers and not to the
      // translation. With a first row of 0 1 0 and scale 2, entry[1][0] becomes 2, so the x axis
      // maps to (0, 2, 0).
      for (int b = 0; b < 3; ++b) m.entry[a][b] = scale * rows[b][a];
      m.entry[a][3] = rows[3][a];
    }
    return true;
  }
  return false;
}

TEST(ModelerEntities, SolidsFollowSimilaritiesThroughTheirBodysTransform) {
  // The rightmost factor acts first: scale by 2, turn by 0.5 radians about z, then shift.
  AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(100, -20, 5)) *
                      AcGeMatrix3d::rotation(0.5, AcGeVector3d(0, 0, 1)) * AcGeMatrix3d::scaling(2.0);
  struct Case {
    const char* file;
    bool hadTransform;
  } cases[] = {{"libredwg/test/test-data/example_2000.dxf", false}, {"ezdxf/examples_dxf/uncommon.dxf", true}};
  for (const Case& c : cases) {
    auto db = readDrawing(corpus(c.file));
    AcDbObjectPointer<AcDb3dSolid> s(firstOf<AcDb3dSolid>(*db), AcDb::kForWrite);
    ASSERT_TRUE(s);
    std::string before = s->modelerData().payload();
    // bodyTransform leaves its matrix alone when it finds no record, so for example_2000 this
    // stays the identity and the expected result is move itself.
    AcGeMatrix3d old;
    EXPECT_EQ(bodyTransform(before, old), c.hadTransform) << c.file;
    // A map the modeler cannot hold leaves the data alone.
    AcGeMatrix3d stretch;
    stretch.entry[0][0] = 3.0;
    EXPECT_EQ(s->transformBy(stretch), Acad::eNotApplicable);
    EXPECT_EQ(s->modelerData().payload(), before);
    ASSERT_EQ(s->transformBy(move), Acad::eOk);
    AcGeMatrix3d now;
    ASSERT_TRUE(bodyTransform(s->modelerData().payload(), now)) << c.file;
    // The new map goes on the left because it acts after the transform the body already had.
    AcGeMatrix3d want = move * old;
    // The bottom row is left out, as the record does not carry it.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(now.entry[i][j], want.entry[i][j], 1e-9) << c.file << " " << i << j;
    // Still the same encoding, and a drawing that reads back.
    EXPECT_EQ(satIsBinary(s->modelerData().payload()), satIsBinary(before));
    s.close();
    std::string out = tempPath("moved.dxf");
    writeDrawing(*db, out);
    auto back = readDrawing(out);
    AcDbObjectPointer<AcDb3dSolid> b(firstOf<AcDb3dSolid>(*back), AcDb::kForRead);
    ASSERT_TRUE(b);
    AcGeMatrix3d again;
    ASSERT_TRUE(bodyTransform(b->modelerData().payload(), again)) << c.file;
    EXPECT_NEAR(again.entry[0][3], want.entry[0][3], 1e-9);
    fs::remove(out);
  }
}

}  // namespace
