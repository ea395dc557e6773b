#include "host/ed/dialog_engine.h"

#include <algorithm>
#include <sstream>

#include "host/ed/editor.h"

namespace {
void (*gObserver)(const CAcUiDialog&) = nullptr;
}

void setDialogObserver(void (*fn)(const CAcUiDialog&)) { gObserver = fn; }

long CWnd::SendMessage(unsigned message, unsigned long wParam, long) {
  if (message == BM_SETCHECK) {
    SetCheck(static_cast<int>(wParam));
    return 0;
  }
  if (message == BM_GETCHECK) return GetCheck();
  return 0;
}

CAcUiDialog::CAcUiDialog(const DialogTemplate& t, void* parent) : mTemplate(t), mParent(parent), mTitle(t.title) {
  for (const auto& c : t.controls) mControls.push_back(std::make_unique<CWnd>(c));
}

CWnd* CAcUiDialog::GetDlgItem(int id) {
  for (auto& c : mControls)
    if (c->id() == id) return c.get();
  return nullptr;
}

void CAcUiDialog::CheckDlgButton(int id, int state) {
  if (CWnd* c = GetDlgItem(id)) c->SetCheck(state);
}

int CAcUiDialog::IsDlgButtonChecked(int id) {
  CWnd* c = GetDlgItem(id);
  return c ? c->GetCheck() : BST_UNCHECKED;
}

void CAcUiDialog::EndDialog(int result) {
  mEnded = true;
  mResult = result;
}

bool CAcUiDialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

std::wstring CAcUiDialog::describe() const {
  // One line per row of the template (controls whose tops are within a few
  // dialog units), left to right, so the text reads like the dialog looks.
  struct Item {
    int x, y;
    std::wstring text;
  };
  std::vector<Item> items;
  for (const auto& c : mControls) {
    std::wstring t;
    const std::wstring& label = c->GetWindowText();
    switch (c->kind()) {
      case DialogControlKind::kStaticText:
        t = label;
        break;
      case DialogControlKind::kCheckBox:
        t = std::to_wstring(c->id()) + L" [" + (c->GetCheck() ? L"x" : L" ") + L"]";
        if (!label.empty()) t += L" " + label;
        break;
      case DialogControlKind::kPushButton:
      case DialogControlKind::kOwnerDrawButton: {
        // A bitmap button's text names its bitmap before the bar.
        size_t bar = label.find(L'|');
        t = std::to_wstring(c->id()) + L" <" + (bar == std::wstring::npos ? label : label.substr(bar + 1)) + L">";
        break;
      }
      case DialogControlKind::kEtchedLine:
        continue;
    }
    items.push_back({c->layout().x, c->layout().y, t});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y < b.y; });
  std::wostringstream out;
  out << L"\n[" << mTitle << L"]";
  int rowY = -1000;
  std::vector<Item> row;
  auto flush = [&] {
    if (row.empty()) return;
    std::stable_sort(row.begin(), row.end(), [](const Item& a, const Item& b) { return a.x < b.x; });
    out << L"\n  ";
    for (size_t k = 0; k < row.size(); ++k) out << (k ? L" | " : L"") << row[k].text;
    row.clear();
  };
  for (const Item& i : items) {
    if (i.y - rowY > 4) {
      flush();
      rowY = i.y;
    }
    row.push_back(i);
  }
  flush();
  out << L"\n";
  return out.str();
}

void CAcUiDialog::handleLine(const std::string& line) {
  std::istringstream in(line);
  std::string word, what;
  in >> word >> what;
  if (word != "dlg") return;  // not for a dialog: ignored while it is open
  if (what == "key") {
    std::string key;
    in >> key;
    if (key == "esc") {
      OnCommand(IDCANCEL);
    } else if (key == "enter") {
      CWnd* focus = GetDlgItem(mFocus);
      if (focus && (focus->kind() == DialogControlKind::kPushButton)) OnCommand(focus->id());
      else OnCommand(IDOK);
    }
    return;
  }
  int id = 0;
  if (!(in >> id)) return;
  CWnd* c = GetDlgItem(id);
  if (!c) return;
  mFocus = id;
  if (what == "set" && c->kind() == DialogControlKind::kCheckBox) {
    int state = 0;
    in >> state;
    c->SetCheck(state ? BST_CHECKED : BST_UNCHECKED);
  } else if (what == "click") {
    if (c->kind() == DialogControlKind::kCheckBox) c->SetCheck(c->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
    else OnCommand(id);
  }
}

int CAcUiDialog::DoModal() {
  mEnded = false;
  mResult = IDCANCEL;
  OnInitDialog();
  // The dialog manager focuses the first control that takes the focus.
  for (const auto& c : mControls)
    if (c->layout().tabStop) {
      mFocus = c->id();
      break;
    }
  if (gObserver) gObserver(*this);
  vqed::promptWrite(describe());
  while (!mEnded) {
    vqed::Reply r = vqed::readReply(false);
    vqed::echoReply(r);
    if (r.kind == vqed::Reply::kCancel) {
      OnCommand(IDCANCEL);
      if (!mEnded || r.endOfInput) EndDialog(IDCANCEL);  // nothing more will come
      continue;
    }
    if (r.kind == vqed::Reply::kText) handleLine(r.text);
  }
  return mResult;
}

bool CAcUiBitmapButton::AutoLoad(int id, CAcUiDialog* dialog) {
  CWnd* c = dialog ? dialog->GetDlgItem(id) : nullptr;
  if (!c) return false;
  const std::wstring& text = c->GetWindowText();
  size_t bar = text.find(L'|');
  mBitmap = bar == std::wstring::npos ? text : text.substr(0, bar);
  return true;
}
