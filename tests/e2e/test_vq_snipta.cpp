// vq_snipta run inside drafthost: scripts on small drawings, the whole
// transcript compared, and the written drawing and settings file checked where
// the run could have changed them. Every run also asks drafthost to list the
// objects left open when the commands are over; there must be none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_kit.h"

using namespace e2ekit;

namespace {

// A square closed polyline B1 (0,0)-(10,10) with nothing inside, a line A1 far
// away, and a current UCS that is not the world's (origin 3,4, x axis along
// world y), so that a run that leaves the view's UCS behind shows in the
// written file. Points typed in scripts are in that UCS: (1,-7) is the world
// point (10,5).
const char* kBoxDrawing =
    "0\nSECTION\n2\nHEADER\n"
    "9\n$UCSORG\n10\n3.0\n20\n4.0\n30\n0.0\n"
    "9\n$UCSXDIR\n10\n0.0\n20\n1.0\n30\n0.0\n"
    "9\n$UCSYDIR\n10\n-1.0\n20\n0.0\n30\n0.0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\nA1\n8\n0\n10\n100.0\n20\n100.0\n30\n0.0\n11\n140.0\n21\n130.0\n31\n0.0\n"
    "0\nLWPOLYLINE\n5\nB1\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n0.0\n10\n10.0\n20\n0.0\n10\n10.0\n20\n10.0\n10\n0.0\n20\n10.0\n"
    "0\nENDSEC\n0\nEOF\n";

// One of each kind that cannot serve as a contour (world UCS): a line A1
// (100,100)-(140,130), a text C1 at (50,50), a block reference D1 at (70,70)
// whose block holds a line to (+5,+5), a closed polyline E1 drawn as a figure
// eight and an open polyline F1 whose ends do not meet.
const char* kKindsDrawing =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\nBX\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nBX\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n5.0\n21\n5.0\n31\n0.0\n"
    "0\nENDBLK\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\nA1\n8\n0\n10\n100.0\n20\n100.0\n30\n0.0\n11\n140.0\n21\n130.0\n31\n0.0\n"
    "0\nTEXT\n5\nC1\n8\n0\n10\n50.0\n20\n50.0\n30\n0.0\n40\n2.5\n1\nHELLO\n"
    "0\nINSERT\n5\nD1\n8\n0\n2\nBX\n10\n70.0\n20\n70.0\n30\n0.0\n"
    "0\nLWPOLYLINE\n5\nE1\n8\n0\n90\n4\n70\n1\n"
    "10\n0.0\n20\n20.0\n10\n10.0\n20\n30.0\n10\n10.0\n20\n20.0\n10\n0.0\n20\n30.0\n"
    "0\nLWPOLYLINE\n5\nF1\n8\n0\n90\n3\n70\n0\n10\n30.0\n20\n0.0\n10\n40.0\n20\n0.0\n10\n40.0\n20\n10.0\n"
    "0\nENDSEC\n0\nEOF\n";

}  // namespace

// What the contour prompt does with each reply, short of a usable contour.
TEST_F(SniptaE2E, ContourPromptReplies) {
  const std::string en = kPromptEn, ru = kPromptRu;
  const std::string dlgEn = dialogText(kEn, kDefaults) + "dlg key esc\n";
  const std::string dlgRu = dialogText(kRu, kDefaults) + "dlg key esc\n";
  const std::vector<TranscriptCase> cases = {
      {"esc", kBoxDrawing, kEn, "vq_snipta\n^C\n", kStart + en + "*Cancel*\n" + kEnd},
      {"esc ru", kBoxDrawing, kRu, "vq_snipta\n^C\n", kStart + ru + "*Cancel*\n" + kEnd},
      // The end of the script counts as ESC.
      {"end of input", kBoxDrawing, kEn, "vq_snipta\n", kStart + en + "*Cancel*\n" + kEnd},
      // An empty reply ends the run as an error reply does.
      {"enter", kBoxDrawing, kEn, "vq_snipta\n\n", kStart + en + "\n" + kEnd},
      // Judged by the first character alone; the dialog comes back each time.
      {"options words", kBoxDrawing, kEn, "vq_snipta\nOptions\ndlg key esc\nO\ndlg key esc\nOpt\ndlg key esc\n^C\n",
       kStart + en + "Options\n" + dlgEn + en + "O\n" + dlgEn + en + "Opt\n" + dlgEn + en + "*Cancel*\n" + kEnd},
      // A lower-case keyword is the keyword; other text is compared exactly.
      {"lower case", kBoxDrawing, kEn, "vq_snipta\no\ndlg key esc\noptions\n^C\n",
       kStart + en + "o\n" + dlgEn + en + "options\n" + en + "*Cancel*\n" + kEnd},
      {"neither letter", kBoxDrawing, kEn, "vq_snipta\nxyz\nP\n^C\n",
       kStart + en + "xyz\n" + en + "P\n" + en + "*Cancel*\n" + kEnd},
      {"options ru", kBoxDrawing, kRu, "vq_snipta\nН\ndlg key esc\nНастройки\ndlg key esc\n^C\n",
       kStart + ru + "Н\n" + dlgRu + ru + "Настройки\n" + dlgRu + ru + "*Cancel*\n" + kEnd},
      // Latin look-alikes of the Russian keywords are no keywords.
      {"latin C and O ru", kBoxDrawing, kRu, "vq_snipta\nC\nO\nOptions\n^C\n",
       kStart + ru + "C\n" + ru + "O\n" + ru + "Options\n" + ru + "*Cancel*\n" + kEnd},
      // English keywords mean nothing under the Russian locale and vice versa.
      {"cyrillic under en", kBoxDrawing, kEn, "vq_snipta\nС\nН\n^C\n",
       kStart + en + "С\n" + en + "Н\n" + en + "*Cancel*\n" + kEnd},
      // A pick that hits nothing is asked again by the host.
      {"missed pick", kBoxDrawing, kEn, "vq_snipta\n500,500\n^C\n",
       kStart + en + "500,500\nNothing selected.\n" + en + "*Cancel*\n" + kEnd},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun r = run(c.drawing, c.script, c.locale);
    EXPECT_EQ(r.out, c.transcript);
    expectNoTrace(r, c.drawing);
  }
}

// Objects that cannot be a contour: the run ends with its message after the
// wait message and leaves the drawing as it was.
TEST_F(SniptaE2E, ContourThatIsRefused) {
  struct Case {
    const char* reply;
    std::string locale;
    std::string message;  // what follows the wait message
  };
  const std::string approxEn = "\nContour approximation failed";
  const std::string approxRu = "\nНе получилось обработать контур";
  const std::string badEn = "\nContour has self intersections";
  const std::string badRu = "\nРамка либо с самопересечением, либо не замкнута";
  const Case cases[] = {
      // A line gives no points to flatten.
      {"#A1", kEn, approxEn},
      {"120,115", kEn, approxEn},
      {"120,115", kRu, approxRu},
      // A text or a block reference is no curve: the message ends its line.
      {"#C1", kEn, "Error\n"},
      {"51,51", kEn, "Error\n"},
      {"#D1", kEn, "Error\n"},
      {"72,72", kRu, "Ошибка\n"},
      // A figure eight and an open polyline.
      {"#E1", kEn, badEn},
      {"5,25", kRu, badRu},
      {"#F1", kEn, badEn},
      {"35,0", kEn, badEn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reply) + " " + c.locale);
    HostRun r = run(kKindsDrawing, std::string("vq_snipta\n") + c.reply + "\n", c.locale);
    const std::string& wait = c.locale == kRu ? kWaitRu : kWaitEn;
    EXPECT_EQ(r.out, kStart + promptOf(c.locale) + c.reply + "\n" + wait + c.message + kEnd);
    expectNoTrace(r, kKindsDrawing);
  }
}

// A good contour around nothing: "ОК" on the wait line, then the run ends
// silently; the temporary contour is gone, the UCS is the drawing's again.
TEST_F(SniptaE2E, ClosedContourAroundNothing) {
  const struct {
    const char* reply;
    std::string locale;
  } cases[] = {{"#B1", kEn}, {"1,-7", kEn}, {"#B1", kRu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reply) + " " + c.locale);
    HostRun r = run(kBoxDrawing, std::string("vq_snipta\n") + c.reply + "\n", c.locale);
    const std::string& wait = c.locale == kRu ? kWaitRu : kWaitEn;
    EXPECT_EQ(r.out, kStart + promptOf(c.locale) + c.reply + "\n" + wait + "ОК" + kEnd);
    expectNoTrace(r, kBoxDrawing);
  }
  // The UCS of the fixture really is not the world's: the check above would
  // otherwise not see a run that leaves the view's UCS behind.
  EXPECT_EQ(headerUcs(kBoxDrawing).at("$UCSORG/10"), "3.0");
  EXPECT_EQ(headerUcs(kBoxDrawing).at("$UCSXDIR/20"), "1.0");
}

// The options dialog: Apply takes the boxes into the run's record, Exit and
// ESC leave it, Enter on a check box does nothing; the record starts from the
// settings file, and the file is not written by a run that does not complete.
TEST_F(SniptaE2E, OptionsDialog) {
  struct Case {
    const char* name;
    std::string locale;
    const char* settingsFile;  // nullptr: none
    std::string script;        // after "vq_snipta"
    std::string transcript;    // after kStart
  };
  const std::string en = kPromptEn, ru = kPromptRu;
  // 101 and 123 changed from the defaults.
  const std::string changed = "x xxxxxxxxxxxxxxxxxxxxx";
  // The file names two keys of the section: the others read as 0.
  const char* file = "[TKZ_COPY]\npointInclude=0\ntobuffer=1\nrotate=1\n";
  const std::string fromFile = "                    x x";
  const Case cases[] = {
      {"apply then reopen", kEn, nullptr,
       "O\ndlg set 101 0\ndlg click 123\ndlg click 120\nO\ndlg key esc\n^C\n",
       en + "O\n" + dialogText(kEn, kDefaults) + "dlg set 101 0\ndlg click 123\ndlg click 120\n" + en + "O\n" +
           dialogText(kEn, changed) + "dlg key esc\n" + en + "*Cancel*\n"},
      {"exit keeps the record", kEn, nullptr,
       "O\ndlg set 101 0\ndlg click 123\ndlg click 2\nO\ndlg key esc\n^C\n",
       en + "O\n" + dialogText(kEn, kDefaults) + "dlg set 101 0\ndlg click 123\ndlg click 2\n" + en + "O\n" +
           dialogText(kEn, kDefaults) + "dlg key esc\n" + en + "*Cancel*\n"},
      {"esc keeps the record", kEn, nullptr, "O\ndlg click 101\ndlg click 123\ndlg key esc\nO\n^C\n^C\n",
       en + "O\n" + dialogText(kEn, kDefaults) + "dlg click 101\ndlg click 123\ndlg key esc\n" + en + "O\n" +
           dialogText(kEn, kDefaults) + "*Cancel*\n" + en + "*Cancel*\n"},
      // Enter with a check box focused leaves the dialog open; later Apply
      // still takes what the boxes show.
      {"enter on a check box", kEn, nullptr,
       "O\ndlg click 101\ndlg key enter\ndlg click 123\ndlg click 120\nO\ndlg key esc\n^C\n",
       en + "O\n" + dialogText(kEn, kDefaults) + "dlg click 101\ndlg key enter\ndlg click 123\ndlg click 120\n" +
           en + "O\n" + dialogText(kEn, changed) + "dlg key esc\n" + en + "*Cancel*\n"},
      // The focus starts on Apply: Enter at once applies what the record held.
      {"enter on apply", kEn, nullptr, "O\ndlg key enter\nO\ndlg click 120\n^C\n",
       en + "O\n" + dialogText(kEn, kDefaults) + "dlg key enter\n" + en + "O\n" + dialogText(kEn, kDefaults) +
           "dlg click 120\n" + en + "*Cancel*\n"},
      // Help keeps the dialog open.
      {"help", kRu, nullptr, "Н\ndlg click 124\ndlg click 101\ndlg click 123\ndlg click 120\nН\ndlg key esc\n^C\n",
       ru + "Н\n" + dialogText(kRu, kDefaults) + "dlg click 124\ndlg click 101\ndlg click 123\ndlg click 120\n" +
           ru + "Н\n" + dialogText(kRu, changed) + "dlg key esc\n" + ru + "*Cancel*\n"},
      {"from the file", kRu, file, "Н\ndlg click 100\ndlg click 120\nН\ndlg key esc\n^C\n",
       ru + "Н\n" + dialogText(kRu, fromFile) + "dlg click 100\ndlg click 120\n" + ru + "Н\n" +
           dialogText(kRu, "x" + fromFile.substr(1)) + "dlg key esc\n" + ru + "*Cancel*\n"},
      // The dialog open at the end of the script closes as with ESC.
      {"end of input in the dialog", kEn, file, "O\ndlg click 100\n",
       en + "O\n" + dialogText(kEn, fromFile) + "dlg click 100\n*Cancel*\n" + en + "*Cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settingsPath());
    if (c.settingsFile) write("module/copyProps.ini", c.settingsFile);
    HostRun r = run(kBoxDrawing, "vq_snipta\n" + c.script, c.locale);
    EXPECT_EQ(r.out, kStart + c.transcript + kEnd);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
    EXPECT_EQ(entitiesOf(r.drawing), entitiesOf(kBoxDrawing));
    if (c.settingsFile) EXPECT_EQ(slurp(settingsPath()), c.settingsFile);
    else EXPECT_FALSE(fs::exists(settingsPath()));
  }
}

// The Create keyword: the contour drawn with the jig. Whatever way the run
// ends, the drawn polyline is gone from the drawing.
TEST_F(SniptaE2E, DrawnContour) {
  const std::string en = kPromptEn, ru = kPromptRu;
  const std::string start = "\nSpecify start point: ";
  const std::string next = "\nSpecify next point or [Arc/Close/Undo]: ";
  const std::string arc = "\nSpecify endpoint of arc [Second pt/Line/CLose/Undo]: ";
  const std::string arcEnd = "\nSpecify end point of arc: ";
  const std::string second = "\nSpecify second point on arc: ";
  const std::string startRu = "\nНачальная точка: ";
  const std::string nextRu = "\nСледующая точка или [Дуга/Замкнуть/Отменить]: ";
  const std::string arcRu = "\nКонечная точка дуги или [Вторая/Линейный/Замкнуть/Отменить]: ";
  const std::string arcEndRu = "\nКонечная точка дуги: ";
  const std::string secondRu = "\nВторая точка дуги: ";
  const std::string ok = kWaitEn + "ОК";
  const std::string bad = kWaitEn + "\nContour has self intersections";
  struct Case {
    const char* name;
    std::string locale;
    std::string script;      // after "vq_snipta"
    std::string transcript;  // after kStart
  };
  const Case cases[] = {
      {"triangle closed", kEn, "C\n20,20\n~30,20\n30,20\n~30,30\n30,30\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "30,30\n" + next + "C\n" + ok},
      // Cursor moves are not echoed; a click where the moving vertex already
      // is adds nothing and asks again.
      {"click without a move", kEn, "C\n20,20\n~30,20\n30,20\n30,20\n~30,30\n30,30\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "30,20\n" + next + "30,30\n" + next + "C\n" +
           ok},
      // Four points drawn as a Z close into a figure eight ...
      {"figure eight", kEn, "C\n20,20\n30,20\n20,30\n30,30\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "20,30\n" + next + "30,30\n" + next + "C\n" +
           bad},
      // ... and undoing the last one leaves a triangle.
      {"undo", kEn, "C\n20,20\n30,20\n20,30\n30,30\nUN\n~25,25\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "20,30\n" + next + "30,30\n" + next + "UN\n" +
           next + "C\n" + ok},
      // Arc mode with a tangent arc, undo, back to lines.
      {"arc undo line", kEn,
       "C\n20,20\n~30,20\n30,20\n~30,30\n30,30\n~25,35\nA\n~20,40\n20,40\nUN\n~22,38\nL\n~20,35\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "30,30\n" + next + "A\n" + arc + "20,40\n" +
           arc + "UN\n" + arc + "L\n" + next + "C\n" + ok},
      // A three-point arc, then CLose from arc mode.
      {"three point arc", kEn, "C\n20,20\n30,20\nA\nS\n~32,25\n32,25\n~30,30\n30,30\nCL\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "A\n" + arc + "S\n" + second + "32,25\n" +
           arcEnd + "30,30\n" + arc + "CL\n" + ok},
      {"russian prompts", kRu, "С\n20,20\n30,20\nД\nВ\n32,25\n30,30\nЛ\n20,30\nЗ\n",
       ru + "С\n" + startRu + "20,20\n" + nextRu + "30,20\n" + nextRu + "Д\n" + arcRu + "В\n" + secondRu +
           "32,25\n" + arcEndRu + "30,30\n" + arcRu + "Л\n" + nextRu + "20,30\n" + nextRu + "З\n" + kWaitRu + "ОК"},
      // Ends without a usable contour: silent.
      {"esc while drawing", kEn, "C\n20,20\n30,20\n~30,30\n^C\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "*Cancel*\n"},
      {"esc in arc mode", kEn, "C\n20,20\n30,20\nA\n~30,30\n^C\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "A\n" + arc + "*Cancel*\n"},
      {"esc at the start point", kEn, "C\n^C\n", en + "C\n" + start + "*Cancel*\n"},
      {"close after the start point", kEn, "C\n20,20\nC\n", en + "C\n" + start + "20,20\n" + next + "C\n"},
      // Two vertices closed: there and back again along the same segment.
      {"one segment", kEn, "C\n20,20\n30,20\nC\n",
       en + "C\n" + start + "20,20\n" + next + "30,20\n" + next + "C\n" + bad},
      {"end of input while drawing", kEn, "C\n20,20\n30,20\n", en + "C\n" + start + "20,20\n" + next + "30,20\n" +
                                                                   next + "*Cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun r = run(kBoxDrawing, "vq_snipta\n" + c.script, c.locale);
    EXPECT_EQ(r.out, kStart + c.transcript + kEnd);
    expectNoTrace(r, kBoxDrawing);
  }
}
