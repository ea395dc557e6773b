// COPYBASE and PASTECLIP: drafthost runs a script on a drawing with a
// clipboard file; the clipboard is a drawing of its own that other programs
// read, and pasting it into another drawing moves it to the point given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cmd/command.h"
#include "host/cmd/hostcommands.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/symtab.h"
#include "host/ed/adsnames.h"
#include "host/ed/editor.h"
#include "host/ed/sysvars.h"
#include "host/ed/transcript.h"
#include "host/ed/ucs.h"

namespace fs = std::filesystem;

namespace {

// "code value" lines -> drawing-file text.
std::string dxf(const std::string& pairs) {
  // Splits each line at the first blank after the code: "2 HEADER" becomes "2" and "HEADER" on
  // lines of their own.
  std::istringstream in(pairs);
  std::string line, out;
  while (std::getline(in, line)) {
    size_t a = line.find_first_not_of(' ');
    // Skips empty lines, such as the one right after the opening of each raw string.
    if (a == std::string::npos) continue;
    size_t b = line.find(' ', a);
    // The value keeps any further blanks. A code with no value, like the "1 " in the block, still
    // gets an empty line, since a reader takes the lines in pairs and would otherwise be one line
    // off from there on.
    out += line.substr(a, b - a) + "\n" + (b == std::string::npos ? "" : line.substr(b + 1)) + "\n";
  }
  return out;
}

// An R2004 drawing: a line (40) on WALLS, linetype DASHED; an insert (41) of B,
// whose circle is on WALLS too; a circle (42) on UNUSED that is not copied.
const std::string kSource = dxf(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1018
9 $INSUNITS
70 4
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
70 2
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
2 BLOCK_RECORD
5 1
330 0
100 AcDbSymbolTable
70 1
0 BLOCK_RECORD
5 20
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 B
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 34
330 20
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 B
70 0
10 0
20 0
30 0
3 B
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
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 40
100 AcDbEntity
8 WALLS
100 AcDbLine
10 1.25
20 2
30 0
11 4
21 6.5
31 0
0 INSERT
5 41
100 AcDbEntity
8 0
100 AcDbBlockReference
2 B
10 20
20 0
30 0
0 CIRCLE
5 42
100 AcDbEntity
8 UNUSED
100 AcDbCircle
10 7
20 7
30 0
40 2
0 ENDSEC
0 EOF
)");

// Another drawing: a line on its own WALLS (colour 5).
const std::string kTarget = dxf(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LAYER
5 2
330 0
100 AcDbSymbolTable
70 1
0 LAYER
5 11
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 WALLS
70 0
62 5
6 Continuous
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 40
100 AcDbEntity
8 WALLS
100 AcDbLine
10 0
20 0
30 0
11 1
21 0
31 0
0 ENDSEC
0 EOF
)");

// Binary mode keeps line ends as they are, so two results can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// exitCode stays -1 when the host did not end by itself, for example when a signal killed it.
struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

// Finds the object through the slot of its id and casts it to the class asked for. A null id gives
// a null pointer, so callers check the result before they use it.
template <typename T>
T* at(AcDbDatabase* db, AcDbObjectId id) {
  return id.isNull() ? nullptr : T::cast(db->objectAt(id.slot()));
}

// Keeps the order of the model space's own id list, which the tests rely on when they index the
// result. The pointers belong to the database, so it must outlive them.
std::vector<AcDbEntity*> modelEntities(AcDbDatabase* db) {
  std::vector<AcDbEntity*> out;
  for (const AcDbObjectId& id : at<AcDbBlockTableRecord>(db, db->modelSpaceId())->entityIds())
    out.push_back(at<AcDbEntity>(db, id));
  return out;
}

void expectPoint(const AcGePoint3d& p, double x, double y, double z = 0.0) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test name and process id together keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() /
          ("clipboard_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    source = write("source.dxf", kSource);
    target = write("target.dxf", kTarget);
    // Just a path: the file comes into being when COPYBASE writes it.
    clip = dir / "clip.dxf";
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Inside single quotes the shell leaves blanks and dollar signs alone. The path itself must not
  // contain a single quote.
  static std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

  // drafthost on a drawing with a script; the host's own commands only.
  HostRun run(const fs::path& drawing, const std::string& script, const std::string& more) {
    // Each run reuses these three names, so the output is copied into the HostRun before another
    // run can replace it.
    fs::path s = write("script.txt", script), out = dir / "stdout.txt", err = dir / "stderr.txt";
    // Input comes from /dev/null, so a host that runs out of script finds end of file instead of
    // waiting for a keyboard.
    std::string cmd = std::string("'") + VQ_BIN_DIR + "/drafthost' --no-module --open-objects " + q(drawing) +
                      " -s " + q(s) + " " + more + " </dev/null >" + q(out) + " 2>" + q(err);
    int status = std::system(cmd.c_str());
    HostRun r;
    // system() returns a wait status, not the exit code, so it has to be decoded first.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  // Reads a drawing the host wrote.
  std::unique_ptr<AcDbDatabase> read(const fs::path& p) {
    // With false the database starts without a default drawing, as reading a file into it
    // requires.
    auto db = std::make_unique<AcDbDatabase>(false);
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(db->readDxfFile(p.string(), &error), Acad::eOk) << error;
    return db;
  }

  // ezdxf's verdict on a drawing: "<audit errors> <model space entities>".
  std::string ezdxfVerdict(const fs::path& p) {
    fs::path out = dir / "ezdxf.txt";
    // Error output goes into the same file, so if Python or ezdxf fails, its message becomes the
    // verdict and shows up in the failed comparison.
    std::string cmd = "/usr/bin/python3 -c 'import sys, ezdxf; doc = ezdxf.readfile(sys.argv[1]); "
                      "a = doc.audit(); print(len(a.errors), len(doc.modelspace()))' " +
                      q(p) + " >" + q(out) + " 2>&1";
    std::system(cmd.c_str());
    std::string s = slurp(out);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

  // COPYBASE of the line and the insert (picked insert first) at base (10, 20).
  HostRun copyLineAndInsert(const std::string& more = "") {
    // The script answers the base point, picks two objects by handle and ends the selection with
    // an empty line. The insert is picked first so that the test can tell pick order from drawing
    // order.
    return run(source, "COPYBASE\n10,20\n#41\n#40\n\n", "--clipboard " + q(clip) + " " + more);
  }

  fs::path dir, source, target, clip;
};

}  // namespace

TEST_F(ClipboardTest, CopybaseWritesTheObjectsAsADrawingOfTheirOwn) {
  // An empty script gives the drawing as the host itself writes it. Comparing after.dxf with this,
  // not with source.dxf, leaves the copy as the one difference between the two runs.
  HostRun before = run(source, "", "-o " + q(dir / "before.dxf"));
  ASSERT_EQ(before.exitCode, 0) << before.err;
  HostRun r = copyLineAndInsert("-o " + q(dir / "after.dxf"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Command: COPYBASE\nSpecify base point: 10,20\nSelect objects: #41\n1 found\n"
            "Select objects: #40\n1 found\nSelect objects: \n\nCommand: \n");
  // The drawing the objects came from is written as it would be without the copy.
  EXPECT_EQ(slurp(dir / "after.dxf"), slurp(dir / "before.dxf"));

  auto db = read(clip);
  EXPECT_EQ(db->headerString("$ACADVER"), "AC1018");
  EXPECT_EQ(db->headerInt("$INSUNITS"), 4);
  // The base point is stored in the header and the objects keep their coordinates; PASTECLIP needs
  // both to work out the move.
  expectPoint(db->headerPoint("$INSBASE"), 10, 20);
  std::vector<AcDbEntity*> ents = modelEntities(db.get());
  // Stops the test here if the count is wrong, as the next lines index both entries.
  ASSERT_EQ(ents.size(), 2u);
  // In the order the drawing has them, with their coordinates.
  auto* line = AcDbLine::cast(ents[0]);
  auto* ref = AcDbBlockReference::cast(ents[1]);
  ASSERT_TRUE(line && ref);
  expectPoint(line->startPoint(), 1.25, 2);
  expectPoint(line->endPoint(), 4, 6.5);
  expectPoint(ref->position(), 20, 0);
  // The layer has to arrive with its colour and linetype, and the linetype's own record with it,
  // or the clipboard would name a linetype it does not define.
  auto* walls = at<AcDbLayerTableRecord>(db.get(), line->layerId());
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->color().colorIndex(), 1);
  EXPECT_EQ(walls->linetypeName(), "DASHED");
  EXPECT_FALSE(db->recordId(db->linetypeTableId(), "DASHED").isNull());
  // Just what the copied objects need comes along; UNUSED belongs to the circle that was not
  // picked.
  EXPECT_TRUE(db->recordId(db->layerTableId(), "UNUSED").isNull());
  auto* b = at<AcDbBlockTableRecord>(db.get(), ref->blockTableRecord());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "B");
  ASSERT_EQ(b->entityIds().length(), 1);
  // The circle inside the block and the line share one WALLS record, so the layer was not copied
  // twice.
  EXPECT_EQ(at<AcDbCircle>(db.get(), b->entityIds()[0])->layerId(), walls->objectId());

  // No audit errors and two model space entities; the circle inside B does not count.
  EXPECT_EQ(ezdxfVerdict(clip), "0 2");
}

TEST_F(ClipboardTest, PasteclipMovesTheClipboardFromItsBasePointToThePointGiven) {
  ASSERT_EQ(copyLineAndInsert().exitCode, 0);
  fs::path pasted = dir / "pasted.dxf";
  // Copy and paste are separate processes on different drawings, so the clipboard file is all that
  // links them.
  HostRun r = run(target, "PASTECLIP\n100,50\n", "--clipboard " + q(clip) + " -o " + q(pasted));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Command: PASTECLIP\nSpecify insertion point: 100,50\n\nCommand: \n");

  auto db = read(pasted);
  std::vector<AcDbEntity*> ents = modelEntities(db.get());
  // The target's own line comes first and the two pasted objects follow in clipboard order.
  ASSERT_EQ(ents.size(), 3u);
  auto* own = AcDbLine::cast(ents[0]);
  auto* line = AcDbLine::cast(ents[1]);
  auto* ref = AcDbBlockReference::cast(ents[2]);
  ASSERT_TRUE(own && line && ref);
  // The line already in the drawing must not move with the pasted ones.
  expectPoint(own->endPoint(), 1, 0);
  // Moved by (100, 50) - (10, 20).
  expectPoint(line->startPoint(), 91.25, 32);
  // The move is (90, 30), so the end (4, 6.5) lands on (94, 36.5) and the insert goes from (20, 0)
  // to (110, 30).
  expectPoint(line->endPoint(), 94, 36.5);
  expectPoint(ref->position(), 110, 30);
  // WALLS is the drawing's own, as it was (the clipboard's linetype DASHED is
  // not needed then); the block it lacked came with the objects.
  EXPECT_EQ(line->layerId(), own->layerId());
  // Colour 5 is the target's and 1 the clipboard's, so this tells which WALLS won.
  EXPECT_EQ(at<AcDbLayerTableRecord>(db.get(), line->layerId())->color().colorIndex(), 5);
  EXPECT_TRUE(db->recordId(db->linetypeTableId(), "DASHED").isNull());
  auto* b = at<AcDbBlockTableRecord>(db.get(), ref->blockTableRecord());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "B");
  // The block must bring its circle along, not just its name.
  EXPECT_EQ(b->entityIds().length(), 1);

  EXPECT_EQ(ezdxfVerdict(pasted), "0 3");
}

TEST_F(ClipboardTest, CancelledOrImpossibleCopiesAndPastesChangeNothing) {
  // Puts good content on the clipboard first, so that the last checks can show that no failed
  // command changed it.
  ASSERT_EQ(copyLineAndInsert().exitCode, 0);
  const std::string clipboard = slurp(clip);
  fs::path bad = write("bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n0\nENDSEC\n0\nEOF\n");
  fs::path missing = dir / "missing.dxf";
  // The folder does not exist, so the write must fail, and the failure must not create the folder
  // either.
  fs::path unwritable = dir / "no-such-folder" / "clip.dxf";
  struct Case {
    const char* script;
    std::string options;
    std::string transcript;  // the part after "Command: " and the command's name
  } cases[] = {
      {"PASTECLIP\n^C\n", "--clipboard " + q(clip), "PASTECLIP\nSpecify insertion point: *Cancel*\n"},
      {"PASTECLIP\n", "", "PASTECLIP\nThe clipboard is not available.\n"},
      {"COPYBASE\n", "", "COPYBASE\nThe clipboard is not available.\n"},
      {"PASTECLIP\n", "--clipboard " + q(missing),
       "PASTECLIP\nThe clipboard cannot be read: " + missing.string() + ": no such file\n"},
      {"PASTECLIP\n", "--clipboard " + q(bad), "PASTECLIP\nThe clipboard cannot be read: " + bad.string() + ":8: "},
      {"COPYBASE\n0,0\n#40\n\n", "--clipboard " + q(unwritable),
       "COPYBASE\nSpecify base point: 0,0\nSelect objects: #40\n1 found\nSelect objects: \n"
       "The clipboard cannot be written: " + unwritable.string()},
      {"COPYBASE\n0,0\n^C\n", "--clipboard " + q(clip),
       "COPYBASE\nSpecify base point: 0,0\nSelect objects: *Cancel*\n"},
  };
  for (const Case& c : cases) {
    fs::path out = dir / "out.dxf";
    // Without this, a run that wrote nothing would be judged by the previous case's output.
    fs::remove(out);
    HostRun r = run(target, c.script, c.options + " -o " + q(out));
    // A cancelled or refused command is not a failure of the host: the script goes on and the
    // drawing is still written.
    EXPECT_EQ(r.exitCode, 0) << c.script << r.err;
    // Compares just the beginning, with 9 for the length of "Command: ", because some expected
    // texts stop before the detailed reason.
    EXPECT_EQ(r.out.substr(0, 9 + c.transcript.size()), "Command: " + c.transcript) << c.script;
    // The last 11 characters are the empty prompt, which shows that the host was ready for another
    // command afterwards.
    EXPECT_EQ(r.out.substr(r.out.size() - 11), "\nCommand: \n") << r.out;
    auto db = read(out);
    // The target's single line is still alone, so nothing was half pasted.
    EXPECT_EQ(modelEntities(db.get()).size(), 1u) << c.script;
  }
  EXPECT_EQ(slurp(clip), clipboard);
  EXPECT_FALSE(fs::exists(unwritable.parent_path()));
}

// The module's own call: the base point comes in the current UCS, the objects
// as a selection set, and the command runs quietly.
TEST_F(ClipboardTest, CommandsTakeTheirArgumentsFromTheModuleInTheCurrentUcs) {
  vqed::resetEditor();
  std::string transcript;
  vqed::setTranscriptSink([&](std::string_view s) { transcript += s; });
  AcDbDatabase db;
  // The commands below run inside this process and work on the current working database, not on a
  // file given as an argument.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  // The editor is left as the other tests expect it, also when one fails.
  struct Restore {
    // restore is declared after db and transcript, so it is destroyed before them. The sink and
    // the working database are thus let go while the locals they refer to still exist.
    ~Restore() {
      vqed::setClipboardFile(nullptr);
      vqed::setTranscriptSink(nullptr);
      acdbHostApplicationServices()->setWorkingDatabase(nullptr);
      vqed::resetEditor();
    }
  } restore;
  AcDbObjectId lineId;
  {
    // The inner scope closes the model space again before COPYBASE has to open it.
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db.modelSpaceId(), AcDb::kForWrite);
    auto* l = new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(3, 1, 0));
    // After a successful append the database owns the line, so it is closed and not deleted.
    ASSERT_EQ(ms->appendAcDbEntity(lineId, l), Acad::eOk);
    l->close();
  }
  // A UCS turned a quarter turn about z, its origin at (100, 0, 0).
  AcGeMatrix3d ucs = AcGeMatrix3d::translation(AcGeVector3d(100, 0, 0)) *
                     AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin);
  ASSERT_EQ(acedSetCurrentUCS(ucs), Acad::eOk);
  vqed::setClipboardFile(clip.string().c_str());
  // With CMDECHO at 0 commands called from code do not echo their prompts, hence the empty
  // transcripts below.
  vqed::setShortVar("CMDECHO", 0);
  ads_name en, ss;
  acdbGetAdsName(en, lineId);
  // A null set as second argument makes a new set holding the line; it has to be freed after the
  // command.
  acedSSAdd(en, nullptr, ss);
  ads_point base = {2, 3, 0};  // world (97, 2, 0)
  // Arguments are pairs of type and value, ended by RTNONE. The empty string stands for Enter and
  // closes the selection.
  EXPECT_EQ(acedCommandS(RTSTR, L"_copybase", RT3DPOINT, base, RTPICKS, ss, RTSTR, L"", RTNONE), RTNORM);
  acedSSFree(ss);
  EXPECT_EQ(transcript, "");
  {
    auto clipDb = read(clip);
    // The UCS point (2, 3) turns to (-3, 2) and shifts by 100 in x. The file holds this world
    // point, so a paste under another UCS still starts from the right place.
    expectPoint(clipDb->headerPoint("$INSBASE"), 97, 2);
  }
  ads_point at = {0, 0, 0};  // world (100, 0, 0): the line moves by (3, -2)
  EXPECT_EQ(acedCommandS(RTSTR, L"_pasteclip", RT3DPOINT, at, RTNONE), RTNORM);
  EXPECT_EQ(transcript, "");
  std::vector<AcDbEntity*> ents = modelEntities(&db);
  ASSERT_EQ(ents.size(), 2u);
  auto* pasted = AcDbLine::cast(ents[1]);
  ASSERT_NE(pasted, nullptr);
  // (1, 1) plus (3, -2) gives (4, -1). The objects are shifted but not turned, although the UCS
  // is.
  expectPoint(pasted->startPoint(), 4, -1);
  expectPoint(pasted->endPoint(), 6, -1);
  // The original stays where it was.
  expectPoint(AcDbLine::cast(ents[0])->startPoint(), 1, 1);
  // Both commands must have closed every object they opened.
  EXPECT_TRUE(acdbOpenObjectsReport().empty());
}
