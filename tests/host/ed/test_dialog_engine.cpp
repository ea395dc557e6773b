// The host's modal dialogs driven by "dlg" input lines.
#include <gtest/gtest.h>

#include "host/ed/dialog_engine.h"
#include "host/ed/editor.h"
#include "host/ed/transcript.h"

namespace {

DialogTemplate smallTemplate() {
  DialogTemplate t;
  t.id = 7;
  t.title = L"Test";
  t.controls = {{10, DialogControlKind::kPushButton, 0, 50, 40, 14, L"Apply", true},
                {IDCANCEL, DialogControlKind::kPushButton, 50, 50, 40, 14, L"Exit", true},
                {20, DialogControlKind::kCheckBox, 0, 10, 40, 10, L"first", false},
                {21, DialogControlKind::kCheckBox, 0, 22, 40, 10, L"", false},
                {-1, DialogControlKind::kEtchedLine, 0, 5, 90, 1, L"", false}};
  return t;
}

// A dialog whose button 10 stores the boxes and closes; OnOK does nothing.
class Probe : public CAcUiDialog {
 public:
  Probe() : CAcUiDialog(smallTemplate(), nullptr) {}
  bool OnInitDialog() override {
    CheckDlgButton(20, BST_CHECKED);
    return true;
  }
  void OnOK() override { ++okCalls; }
  bool OnCommand(int id) override {
    if (id == 10) {
      first = IsDlgButtonChecked(20);
      second = IsDlgButtonChecked(21);
      EndDialog(IDOK);
      return true;
    }
    return CAcUiDialog::OnCommand(id);
  }
  int first = -1, second = -1, okCalls = 0;
};

class DialogEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    vqed::resetEditor();
    vqed::setTranscriptSink([this](std::string_view s) { transcript += s; });
  }
  void TearDown() override { vqed::setTranscriptSink(nullptr); }
  int run(Probe& d, const char* lines) {
    vqed::setLineSource(vqed::stringLineSource(lines));
    return d.DoModal();
  }
  std::string transcript;
};

TEST_F(DialogEngine, InputLinesDriveTheControls) {
  struct Case {
    const char* lines;
    int result, first, second, okCalls;
    const char* what;
  } cases[] = {
      {"dlg click 10\n", IDOK, 1, 0, 0, "Enter-free apply keeps the initial state"},
      {"dlg set 21 1\ndlg click 20\ndlg click 10\n", IDOK, 0, 1, 0, "set and toggle"},
      {"dlg key enter\n", IDOK, 1, 0, 0, "Enter clicks the first tab-stop button"},
      {"dlg set 21 1\ndlg key enter\ndlg key esc\n", IDCANCEL, -1, -1, 1, "Enter on a check box sends IDOK"},
      {"dlg click 2\n", IDCANCEL, -1, -1, 0, "Exit"},
      {"dlg key esc\n", IDCANCEL, -1, -1, 0, "ESC"},
      {"dlg click 99\nnonsense\n", IDCANCEL, -1, -1, 0, "end of input cancels"},
  };
  for (const Case& c : cases) {
    Probe d;
    EXPECT_EQ(run(d, c.lines), c.result) << c.what;
    EXPECT_EQ(d.first, c.first) << c.what;
    EXPECT_EQ(d.second, c.second) << c.what;
    EXPECT_EQ(d.okCalls, c.okCalls) << c.what;
  }
}

TEST_F(DialogEngine, ShowsItselfRowByRow) {
  Probe d;
  run(d, "dlg key esc\n");
  EXPECT_EQ(transcript.substr(0, transcript.find("dlg")),
            "\n[Test]\n  20 [x] first\n  21 [ ]\n  10 <Apply> | 2 <Exit>\n");
}

}  // namespace
