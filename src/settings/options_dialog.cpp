/*
 * Builds the options dialog from a template held in code and moves the flags between its check
 * boxes and a TrimCopySettings record. The caller must set settings and catalog before the dialog
 * opens, because OnInitDialog reads through both pointers. Opening fills the captions from the
 * catalog and the ticks from the record; from then on the ticks live in the controls alone until
 * Apply copies them back. kBoxForField joins the two sides by field index in both directions.
 */
#include "settings/options_dialog.h"

#include "host/ed/aced.h"

namespace {

constexpr int kApply = 120;
constexpr int kExit = IDCANCEL;
constexpr int kHelp = 124;

// Field order of TrimCopySettings (trim flags 0-7, include flags 8-19, output
// 20-22) mapped to the template's check boxes.
constexpr int kBoxForField[TrimCopySettings::kFieldCount] = {
    104, 106, 108, 110, 112, 114, 116, 118,                 // dimension ... mline trim
    100, 101, 102, 103, 105, 107, 109, 111, 113, 115, 117,  // point ... mline include
    119,                                                    // other objects
    121, 122, 123};                                         // rotate, scale, tobuffer

DialogControlTemplate box(int id, int x, int y, int w, int h, const wchar_t* text = L"") {
  return {id, DialogControlKind::kCheckBox, x, y, w, h, text, false};
}

// Control captions stay empty here and are filled by id in OnInitDialog, so an id changed here
// must also change in kBoxForField or the label list. A trim box has the id after the include box
// of its row: 103 and 104 both sit at y 72.
DialogTemplate makeTemplate() {
  DialogTemplate t;
  t.id = 102;
  t.title = L"\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438";  // replaced when the dialog opens
  t.width = 159;
  t.height = 257;
  t.font = L"MS Shell Dlg";
  t.pointSize = 8;
  auto& c = t.controls;
  c.push_back({kApply, DialogControlKind::kPushButton, 64, 240, 45, 14, L"", true});
  c.push_back({IDCANCEL, DialogControlKind::kPushButton, 111, 240, 45, 14, L"", true});
  c.push_back({125, DialogControlKind::kStaticText, 11, 7, 95, 17, L"", false});
  c.push_back({126, DialogControlKind::kStaticText, 120, 11, 30, 13, L"", false});
  c.push_back(box(100, 8, 30, 56, 10));
  c.push_back(box(101, 8, 44, 100, 10));
  c.push_back(box(102, 8, 58, 101, 10));
  c.push_back(box(103, 8, 72, 56, 10));
  c.push_back(box(104, 130, 72, 10, 10));
  c.push_back(box(105, 8, 86, 42, 10));
  c.push_back(box(106, 130, 86, 10, 10));
  c.push_back(box(107, 8, 100, 53, 10));
  c.push_back(box(108, 130, 100, 10, 10));
  c.push_back(box(109, 8, 114, 91, 10));
  c.push_back(box(110, 130, 114, 10, 10));
  c.push_back(box(111, 8, 128, 60, 10));
  c.push_back(box(112, 130, 128, 10, 10));
  c.push_back(box(113, 8, 142, 55, 10));
  c.push_back(box(114, 130, 142, 10, 10));
  c.push_back(box(115, 8, 156, 67, 10));
  c.push_back(box(116, 130, 156, 10, 10));
  c.push_back(box(117, 8, 170, 73, 10));
  c.push_back(box(118, 130, 170, 9, 10));
  c.push_back(box(119, 8, 184, 103, 10));
  c.push_back(box(121, 3, 205, 153, 10));
  c.push_back(box(122, 3, 215, 153, 10));
  c.push_back(box(123, 3, 225, 153, 10));
  c.push_back({kHelp, DialogControlKind::kOwnerDrawButton, 46, 240, 16, 14, L"", true});
  // From y 27 on the lines lie 14 units apart, one above each row of boxes: the row at 30 is 10
  // high and ends before the line at 41.
  for (int y : {3, 27, 41, 55, 69, 83, 97, 111, 125, 139, 153, 167, 181, 195})
    c.push_back({-1, DialogControlKind::kEtchedLine, 3, y, 153, 1, L"", false});
  c.push_back({-1, DialogControlKind::kEtchedLine, 3, 3, 1, 194, L"", false});
  c.push_back({-1, DialogControlKind::kEtchedLine, 113, 4, 1, 193, L"", false});
  c.push_back({-1, DialogControlKind::kEtchedLine, 154, 3, 1, 194, L"", false});
  return t;
}

}  // namespace

const DialogTemplate& optionsDialogTemplate() {
  static const DialogTemplate t = makeTemplate();
  return t;
}

// The index is not checked, unlike in TrimCopySettings::field, so it must be 0 to 22. Index 1,
// blockTrim, gives box 106.
int optionsCheckBoxId(std::size_t fieldIndex) { return kBoxForField[fieldIndex]; }

CTrimNCopyOptions::CTrimNCopyOptions(void* parent) : CAcUiDialog(optionsDialogTemplate(), parent) {}

bool CTrimNCopyOptions::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  CenterWindow();
  SetIcon(105, false);
  const MessageCatalog& m = *catalog;
  SetWindowText(m.optionsTitle);
  // The pairs point at the catalog's strings instead of copying them. Trim boxes have no entry and
  // keep their empty caption.
  const std::pair<int, const std::wstring*> labels[] = {
      {100, &m.pointsLabel},  {101, &m.textsLabel},   {102, &m.mtextsLabel},    {103, &m.dimensionsLabel},
      {105, &m.blocksLabel},  {107, &m.rastersLabel}, {109, &m.linearLabel},    {111, &m.hatchesLabel},
      {113, &m.regionsLabel}, {115, &m.solidsLabel},  {117, &m.mlinesLabel},    {119, &m.otherLabel},
      {121, &m.rotateLabel},  {122, &m.scaleLabel},   {123, &m.clipboardLabel}, {kApply, &m.applyLabel},
      {kExit, &m.exitLabel},  {125, &m.includeHeader}, {126, &m.trimHeader}};
  for (const auto& [id, text] : labels) GetDlgItem(id)->SetWindowText(*text);
  GetDlgItem(kHelp)->SetWindowText(L"HELP_ST|" + m.helpLabel);
  helpButton.SetAutoSizeToBitmap(false);
  helpButton.AutoLoad(kHelp, this);
  // Only the value 1 ticks a box; any other byte shows as clear, and Apply would then store it as
  // 0.
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i)
    GetDlgItem(kBoxForField[i])->SendMessage(BM_SETCHECK, settings->field(i) == 1 ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

// OnCommand sends IDOK here, where it neither stores the ticks nor ends the dialog.
void CTrimNCopyOptions::OnOK() {}

bool CTrimNCopyOptions::OnCommand(int id) {
  switch (id) {
    case kExit: onExit(); return true;
    case kApply: onApply(); return true;
    case kHelp: onHelp(); return true;
    case IDOK: OnOK(); return true;
    default: return false;
  }
}

void CTrimNCopyOptions::onExit() { EndDialog(IDCANCEL); }

// Stores each field as exactly 0 or 1 and reads the controls before EndDialog closes the dialog.
// The result IDOK tells this from onExit, which leaves the record untouched.
void CTrimNCopyOptions::onApply() {
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i)
    settings->field(i) = GetDlgItem(kBoxForField[i])->SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

void CTrimNCopyOptions::onHelp() {
  std::wstring path = helpFolder + L"/vq_sniptaHelp.htm";
  acedHelp(path.c_str(), L"", 0);
}
