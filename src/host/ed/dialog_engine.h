// The host's modal dialogs. A dialog template is data (controls with id, kind,
// position and size in dialog units); the engine shows it as text on the
// command line and takes its input from the same place as every prompt:
//   dlg click ID      clicks a button or toggles a check box (and focuses it)
//   dlg set ID 0|1    sets a check box (and focuses it)
//   dlg key enter     the Enter key: clicks the focused push button, else IDOK
//   dlg key esc       the ESC key: IDCANCEL (also at the end of the input)
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr unsigned BM_GETCHECK = 0x00F0;
constexpr unsigned BM_SETCHECK = 0x00F1;

enum class DialogControlKind { kPushButton, kCheckBox, kStaticText, kEtchedLine, kOwnerDrawButton };

struct DialogControlTemplate {
  int id = -1;  // -1: no id (etched lines)
  DialogControlKind kind = DialogControlKind::kStaticText;
  int x = 0, y = 0, width = 0, height = 0;
  std::wstring text;
  bool tabStop = false;
};

struct DialogTemplate {
  int id = 0;
  std::wstring title;
  int width = 0, height = 0;
  std::wstring font;
  int pointSize = 8;
  std::vector<DialogControlTemplate> controls;
};

// A control of a running dialog.
class CWnd {
 public:
  explicit CWnd(const DialogControlTemplate& t) : mTemplate(t), mText(t.text) {}
  int id() const { return mTemplate.id; }
  DialogControlKind kind() const { return mTemplate.kind; }
  const DialogControlTemplate& layout() const { return mTemplate; }
  void SetWindowText(const std::wstring& text) { mText = text; }
  const std::wstring& GetWindowText() const { return mText; }
  long SendMessage(unsigned message, unsigned long wParam = 0, long lParam = 0);
  int GetCheck() const { return mChecked ? BST_CHECKED : BST_UNCHECKED; }
  void SetCheck(int state) { mChecked = state == BST_CHECKED; }

 private:
  DialogControlTemplate mTemplate;
  std::wstring mText;
  bool mChecked = false;
};
using CButton = CWnd;

class CAcUiDialog {
 public:
  CAcUiDialog(const DialogTemplate& dialogTemplate, void* parent);
  virtual ~CAcUiDialog() = default;
  CAcUiDialog(const CAcUiDialog&) = delete;
  CAcUiDialog& operator=(const CAcUiDialog&) = delete;

  // Runs the dialog until it ends; IDOK, IDCANCEL or what EndDialog was given.
  int DoModal();
  void EndDialog(int result);

  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A WM_COMMAND from control id; true when a handler took it.
  virtual bool OnCommand(int id);

  void SetWindowText(const std::wstring& title) { mTitle = title; }
  const std::wstring& title() const { return mTitle; }
  CWnd* GetDlgItem(int id);
  void CenterWindow() {}
  void SetIcon(int /*iconId*/, bool /*big*/) {}
  void CheckDlgButton(int id, int state);
  int IsDlgButtonChecked(int id);
  int focusedControl() const { return mFocus; }
  void* parent() const { return mParent; }
  const DialogTemplate& dialogTemplate() const { return mTemplate; }
  // The dialog as text, as the command line shows it.
  std::wstring describe() const;

 private:
  void handleLine(const std::string& line);
  DialogTemplate mTemplate;
  void* mParent;
  std::wstring mTitle;
  std::vector<std::unique_ptr<CWnd>> mControls;
  int mFocus = -1;
  bool mEnded = false;
  int mResult = IDCANCEL;
};

// A button that shows the bitmap named before the "|" of its text.
class CAcUiBitmapButton {
 public:
  void SetAutoSizeToBitmap(bool on) { mAutoSize = on; }
  bool AutoLoad(int id, CAcUiDialog* dialog);
  const std::wstring& bitmapName() const { return mBitmap; }

 private:
  bool mAutoSize = true;
  std::wstring mBitmap;
};

// Observer for tests: every dialog that opens, with its text form.
void setDialogObserver(void (*fn)(const CAcUiDialog&));
