// Malformed drawing files: each gives a false return and "<file>:<line>: <message>".
#include <gtest/gtest.h>

#include "document_test_util.h"

using namespace doctest_util;

namespace {

// An entity with a vertex count, as the polyline classes check theirs.
class VqTestCounted : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(VqTestCounted)
 public:
  int announced = 0;
  int read = 0;
  // Returning true marks the tag as taken. A failure is reported through in.fail() alone, so the
  // absurd count also returns true. Tags other than 90 and 10 go to the base class.
  bool dxfInField(AcDbDxfIn& in) override {
    if (in.code() == 90) {
      announced = in.integer();
      if (announced > 1000000) in.fail("vertex count " + std::to_string(announced) + " is absurd");
      return true;
    }
    if (in.code() == 10) {
      ++read;
      return true;
    }
    return AcDbEntity::dxfInField(in);
  }
  // Runs once the object's tags are used up. With 90 = 2 and a single 10 tag it reports "2
  // vertices announced, 1 read", and the expected line is that of the object's last tag (11), not
  // of the ENDSEC that follows (13).
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override {
    if (announced != read)
      in.fail(std::to_string(announced) + " vertices announced, " + std::to_string(read) + " read");
    return Acad::eOk;
  }
};
ACRX_DEFINE_MEMBERS(VqTestCounted, AcDbEntity, "VQTESTCOUNTED")

struct BadFile {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* name;
  std::string content;
  // Counted from 1.
  int line;
  std::string message;
};

Dxf section(const std::string& name) { return Dxf()(0, "SECTION")(2, name); }

class DocumentMalformed : public DocTempDir, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DocumentMalformed, FailsWithFileLineAndMessage) {
  const BadFile& c = GetParam();
  std::string path = write("bad.dxf", c.content);
  // The database must start empty, since reading into a filled one is refused before the file's
  // content matters.
  AcDbDatabase db(false);
  std::string err;
  EXPECT_NE(db.readDxfFile(path, &err), Acad::eOk);
  EXPECT_EQ(err, path + ":" + std::to_string(c.line) + ": " + c.message);
  // Many of the files break off in the middle of an object, and the reader must close that object
  // on the failing path too.
  EXPECT_TRUE(db.openObjects().isEmpty()) << "no object left open";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentMalformed,
    ::testing::Values(
        BadFile{"EmptyFile", "", 1, "empty file"},
        BadFile{"NotASection", Dxf()(0, "LINE")(8, "0").text, 1, "expected SECTION, found 'LINE'"},
        BadFile{"StrayTagAtTop", Dxf()(8, "0").text, 1, "expected SECTION, found group code 8"},
        BadFile{"SectionWithoutName", Dxf()(0, "SECTION")(8, "0").text, 3, "section without a name"},
        BadFile{"TruncatedInSection", section("ENTITIES")(0, "LINEISH")(8, "0").text, 8,
                "unterminated section ENTITIES"},
        BadFile{"SectionInsideSection", section("ENTITIES")(0, "SECTION")(2, "OBJECTS")(0, "ENDSEC")(0, "EOF").text,
                5, "unterminated section ENTITIES"},
        BadFile{"EofInsideSection", section("TABLES")(0, "EOF").text, 5, "unterminated section TABLES"},
        BadFile{"UnterminatedKeptSection", section("ACDSDATA")(70, "2")(0, "EOF").text, 7,
                "unterminated section ACDSDATA"},
        BadFile{"MissingEof", section("ENTITIES")(0, "ENDSEC").text, 6, "missing EOF"},
        BadFile{"OddLineCount", "0\nSECTION\n2\n", 3, "unexpected end of file after group code 2"},
        BadFile{"BadGroupCode", section("ENTITIES").text + "x1\nLINE\n", 5, "bad group code 'x1'"},
        BadFile{"BadNumber", section("ENTITIES")(0, "LINEISH")(10, "abc").text, 8,
                "bad number 'abc' for group code 10"},
        BadFile{"DuplicateHandle",
                section("ENTITIES")(0, "LINEISH")(5, "1F")(0, "LINEISH")(5, "1f")(0, "ENDSEC")(0, "EOF").text, 11,
                "duplicate handle 1F"},
        BadFile{"DuplicateHandleAcrossSections",
                section("TABLES")(0, "TABLE")(2, "LAYER")(5, "2")(0, "ENDTAB")(0, "ENDSEC")
                    .tags({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "2"}, {0, "ENDSEC"}, {0, "EOF"}})
                    .text,
                21, "duplicate handle 2"},
        BadFile{"HeaderTagOutsideVariable", section("HEADER")(70, "1").text, 5,
                "group code 70 outside a header variable"},
        BadFile{"ClassesWithoutClass", section("CLASSES")(0, "LINE").text, 5,
                "expected CLASS in section CLASSES, found 'LINE'"},
        BadFile{"TablesWithoutTable", section("TABLES")(0, "LAYER")(2, "0").text, 5,
                "expected TABLE in section TABLES, found 'LAYER'"},
        BadFile{"UnknownTable", section("TABLES")(0, "TABLE")(2, "FOO")(0, "ENDTAB").text, 5, "unknown table FOO"},
        BadFile{"TableWithoutName", section("TABLES")(0, "TABLE")(70, "0")(0, "ENDTAB").text, 5,
                "table without a name"},
        BadFile{"MissingEndtab", section("TABLES")(0, "TABLE")(2, "LAYER")(0, "ENDSEC")(0, "EOF").text, 9,
                "missing ENDTAB for table LAYER"},
        BadFile{"EndblkWithoutBlock", section("BLOCKS")(0, "ENDBLK")(8, "0").text, 5, "ENDBLK without BLOCK"},
        BadFile{"EntityOutsideBlock", section("BLOCKS")(0, "LINEISH")(8, "0").text, 5,
                "LINEISH outside a block definition"},
        BadFile{"MissingEndblk", section("BLOCKS")(0, "BLOCK")(2, "B")(0, "ENDSEC")(0, "EOF").text, 9,
                "missing ENDBLK for block B"},
        BadFile{"AbsurdCountFromClass", section("ENTITIES")(0, "VQTESTCOUNTED")(5, "A")(90, "1000000000").text, 9,
                "vertex count 1000000000 is absurd"},
        BadFile{"CountMismatchFromClass",
                section("ENTITIES")(0, "VQTESTCOUNTED")(90, "2")(10, "1.0")(8, "0")(0, "ENDSEC").text, 11,
                "2 vertices announced, 1 read"},
        BadFile{"EmptyTypeName", section("ENTITIES")(0, "LINEISH")(8, "0")(0, "")(8, "0")(0, "ENDSEC")(0, "EOF").text,
                9, "object without a type name"},
        BadFile{"BlankTypeNameInTable",
                section("TABLES")(0, "TABLE")(2, "LAYER")(0, "  ")(2, "A")(0, "ENDTAB")(0, "ENDSEC")(0, "EOF").text, 9,
                "object without a type name"},
        BadFile{"NotADrawingFile", "hello world\nthis is text\n", 1, "bad group code 'hello world'"}),
    [](const ::testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

// Two refusals that do not depend on the file's content, so the first message has a path but no
// line number.
TEST_F(DocTempDir, MissingFileAndNonEmptyDatabase) {
  AcDbDatabase db(false);
  std::string err;
  EXPECT_EQ(db.readDxfFile(dir + "/nope.dxf", &err), Acad::eFileNotFound);
  EXPECT_EQ(err, dir + "/nope.dxf: no such file");
  // This file is well formed, so the refusal below can come only from the state of the database.
  std::string path = write("ok.dxf", section("ENTITIES")(0, "ENDSEC")(0, "EOF").text);
  // Built with true, the database already holds the objects of a new drawing.
  AcDbDatabase full(true);
  EXPECT_EQ(full.readDxfFile(path, &err), Acad::eInvalidInput);
}

}  // namespace
