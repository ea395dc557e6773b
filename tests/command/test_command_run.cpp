// The command run in the test's own process: what it leaves in the host's
// state (command echo, UCS, open objects, help requests) on the ways out that
// the drawing file does not show.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command/command_run.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/symtab.h"
#include "host/ed/app.h"
#include "host/ed/dialog_engine.h"
#include "host/ed/editor.h"
#include "host/ed/sysvars.h"
#include "host/ed/transcript.h"
#include "host/ed/ucs.h"

namespace {

struct SetVarCall {
  std::wstring name;
  int value;
};

class CommandRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vqed::resetEditor();
    vqed::resetAppRecords();
    vqed::setProductLocale(L"en-US");
    db = std::make_unique<AcDbDatabase>(true);
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    vqed::setTranscriptSink([this](std::string_view s) { out += s; });
  }
  void TearDown() override {
    vqed::setSysVarObserver(nullptr);
    setDialogObserver(nullptr);
    vqed::setTranscriptSink(nullptr);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    vqed::resetEditor();
    vqed::setProductLocale(L"en-US");
  }

  // A closed polyline of model space through the points; its handle as a pick.
  std::string addPolyline(std::vector<AcGePoint2d> points, bool closed) {
    auto* pl = new AcDbPolyline();
    for (unsigned i = 0; i < points.size(); ++i) pl->addVertexAt(i, points[i]);
    pl->setClosed(closed);
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForWrite);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
    pl->close();
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%llX", static_cast<unsigned long long>(id.handle().value()));
    return buf;
  }

  int modelSpaceCount() {
    AcDbObjectPointer<AcDbBlockTableRecord> ms(db->modelSpaceId(), AcDb::kForRead);
    int n = 0;
    for (const AcDbObjectId& id : ms->entityIds())
      if (!id.isErased()) ++n;
    return n;
  }

  // Runs the command on the script, starting with CMDECHO 0 and a UCS that is
  // not parallel to the view; records every variable the run sets.
  void runCommand(const std::string& script) {
    vqed::setShortVar("CMDECHO", 0);
    ASSERT_EQ(acedSetCurrentUCS(userUcs), Acad::eOk);
    vqed::setSysVarObserver([this](const std::wstring& name, const resbuf& rb) {
      setVars.push_back({name, rb.restype == RTSHORT ? rb.resval.rint : -1});
    });
    vqed::setLineSource(vqed::stringLineSource(script));
    vqSniptaCommand();
    vqed::setSysVarObserver(nullptr);
  }

  std::string out;
  std::unique_ptr<AcDbDatabase> db;
  std::vector<SetVarCall> setVars;
  const AcGeMatrix3d userUcs = AcGeMatrix3d::rotation(0.5, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin) *
                               AcGeMatrix3d::translation(AcGeVector3d(3.0, 4.0, 0.0));
};

// Command echo is off from the selection on and on again afterwards, whatever
// it was before; a run that ends before the selection touches no variable.
// The UCS is the user's again on every way out, and nothing stays open.
TEST_F(CommandRunTest, HostStateAfterEachWayOut) {
  const std::string square = addPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  const std::string eight = addPolyline({{0, 20}, {10, 30}, {10, 20}, {0, 30}}, true);
  const int entities = modelSpaceCount();
  const struct {
    const char* name;
    std::string script;
    std::vector<int> cmdechoSets;  // values given to CMDECHO, in order
    const char* ending;            // how the transcript ends
  } cases[] = {
      {"esc at the prompt", "^C\n", {}, "*Cancel*\n"},
      {"options dialog closed", "O\ndlg key esc\n^C\n", {}, "*Cancel*\n"},
      {"figure eight", eight + "\n", {}, "\nContour has self intersections"},
      {"contour around nothing", square + "\n", {0, 1}, "...\u041e\u041a"},
      {"drawn contour around nothing", "C\n20,20\n30,20\n30,30\nC\n", {0, 1}, "...\u041e\u041a"},
      {"esc while drawing", "C\n20,20\n30,20\n^C\n", {}, "*Cancel*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setVars.clear();
    out.clear();
    runCommand(c.script);
    EXPECT_TRUE(out.ends_with(c.ending)) << out;
    std::vector<int> cmdecho;
    for (const SetVarCall& s : setVars) {
      EXPECT_EQ(s.name, L"CMDECHO");  // the host names variables in capitals
      cmdecho.push_back(s.value);
    }
    EXPECT_EQ(cmdecho, c.cmdechoSets) << out;
    EXPECT_EQ(vqed::getShortVar("CMDECHO", -1), c.cmdechoSets.empty() ? 0 : 1);
    AcGeMatrix3d ucs;
    ASSERT_EQ(acedGetCurrentUCS(ucs), Acad::eOk);
    EXPECT_TRUE(ucs.isEqualTo(userUcs));
    EXPECT_EQ(acdbOpenObjectsReport(), std::vector<std::string>());
    // Neither the temporary contour nor a drawn one is left.
    EXPECT_EQ(modelSpaceCount(), entities);
  }
}

// The help page is registered for the command at every run, and the dialog's
// Help button asks for the page of the run's locale; the button's text names
// its bitmap before the bar.
TEST_F(CommandRunTest, HelpPageAndHelpButton) {
  static std::vector<std::wstring> seen;  // title and Help button text of each dialog shown
  setDialogObserver([](const CAcUiDialog& d) {
    seen.push_back(d.title());
    CWnd* help = const_cast<CAcUiDialog&>(d).GetDlgItem(124);
    seen.push_back(help ? help->GetWindowText() : L"(none)");
  });
  const struct {
    const wchar_t* locale;
    const char* options;
    const wchar_t* title;
    const wchar_t* helpText;
  } cases[] = {
      {L"en-US", "O", L"Options", L"HELP_ST|Help"},
      {L"ru-RU", "Н", L"Настройки", L"HELP_ST|Справка"},
      {L"de-DE", "O", L"Options", L"HELP_ST|Help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.locale[0] == L'r' ? " ru" : " other"));
    vqed::resetAppRecords();
    vqed::setProductLocale(c.locale);
    seen.clear();
    runCommand(std::string(c.options) + "\ndlg click 124\ndlg click 124\ndlg key esc\n^C\n");
    const std::wstring page = helpFolderPath(c.locale) + L"/vq_sniptaHelp.htm";
    EXPECT_NE(helpFolderPath(c.locale).find(std::wstring(L"/Resources/") + c.locale), std::wstring::npos);
    const auto& requests = vqed::helpRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].registration);
    EXPECT_EQ(requests[0].function, L"vq_snipta");
    EXPECT_EQ(requests[0].file, page);
    EXPECT_EQ(requests[0].topic, L"");
    EXPECT_EQ(requests[0].command, 0);
    // Help does not close the dialog: the second click asks again.
    for (int i : {1, 2}) {
      EXPECT_FALSE(requests[i].registration);
      EXPECT_EQ(requests[i].file, page);
      EXPECT_EQ(requests[i].topic, L"");
      EXPECT_EQ(requests[i].command, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{c.title, c.helpText}));
  }
}

}  // namespace
