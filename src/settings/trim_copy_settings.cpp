// Settings record: defaults, reading from and writing to the settings file.
#include "settings/trim_copy_settings.h"

#include <array>
#include <climits>

#include "settings/ini_document.h"

namespace {

// Ties a key in the file to the byte it sets; an entry's position in kFields is the field index.
struct FieldInfo {
  const wchar_t* key;
  unsigned char TrimCopySettings::*member;
};

// Key and member come from one token: blockTrim yields L"blockTrim" and
// &TrimCopySettings::blockTrim. Renaming a member therefore renames its key in the file.
#define VQ_WIDE(s) L##s
#define VQ_FIELD(name) FieldInfo{VQ_WIDE(#name), &TrimCopySettings::name}
// This order must match kBoxForField in the options dialog, or ticks would land on the wrong
// fields.
const std::array<FieldInfo, TrimCopySettings::kFieldCount> kFields = {
    VQ_FIELD(dimensionTrim),  VQ_FIELD(blockTrim),      VQ_FIELD(imageTrim),
    VQ_FIELD(linesegTrim),    VQ_FIELD(hatchTrim),      VQ_FIELD(regionTrim),
    VQ_FIELD(solidTrim),      VQ_FIELD(mlineTrim),      VQ_FIELD(pointInclude),
    VQ_FIELD(textInclude),    VQ_FIELD(mtextInclude),   VQ_FIELD(dimensionInclude),
    VQ_FIELD(blockInclude),   VQ_FIELD(imageInclude),   VQ_FIELD(linesegInclude),
    VQ_FIELD(hatchInclude),   VQ_FIELD(regionInclude),  VQ_FIELD(solidInclude),
    VQ_FIELD(mlineInclude),   VQ_FIELD(eeInclude),      VQ_FIELD(rotate),
    VQ_FIELD(scale),          VQ_FIELD(tobuffer),
};
#undef VQ_FIELD
#undef VQ_WIDE

const TrimCopySettings kDefaults{};

bool isCSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

// at() throws std::out_of_range for an index above 22.
unsigned char& TrimCopySettings::field(std::size_t index) { return this->*kFields.at(index).member; }

unsigned char TrimCopySettings::field(std::size_t index) const { return this->*kFields.at(index).member; }

// The result points into this record, so it is valid only as long as the record is.
unsigned char* TrimCopySettings::findField(const std::wstring& key) {
  const std::wstring trimmed = iniTrimName(key);
  for (const FieldInfo& f : kFields) {
    if (iniCompareNames(trimmed, f.key) == 0) return &(this->*f.member);
  }
  return nullptr;
}

const wchar_t* trimCopySettingsKey(std::size_t index) { return kFields.at(index).key; }

unsigned char trimCopySettingsDefault(std::size_t index) { return kDefaults.field(index); }

// For example, "  -12abc" gives -12 and a lone "-" gives 0.
int wtoiLike(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long magnitude = 0;
  // INT_MIN is widened before it is negated, since 2147483648 does not fit an int. The check after
  // each digit keeps magnitude far below the range of long long.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - L'0');
    if (magnitude > limit) return negative ? INT_MIN : INT_MAX;  // saturates as _wtoi does
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

void loadSettings(TrimCopySettings& settings, IniDocument& document, const std::wstring& path) {
  settings = TrimCopySettings{};
  // The path stays with the document, and saveSettings later writes there.
  document.setPath(path);
  document.clear();
  if (!document.load()) return;
  // Returning here keeps the defaults. The loop below overwrites every field, and a missing key
  // counts as 0, even where the default is 1.
  if (document.findSection(kTrimCopySection) == nullptr) return;
  // Any nonzero number becomes 1, so "2" and "-1" turn a field on while "yes" turns it off.
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i) {
    settings.field(i) = wtoiLike(document.getValue(kTrimCopySection, kFields[i].key)) != 0 ? 1 : 0;
  }
}

bool saveSettings(const TrimCopySettings& settings, IniDocument& document) {
  // Dropping the section first also drops keys the record does not know and
  // restores the table's spelling of every key.
  document.removeSection(kTrimCopySection);
  IniSection& section = document.getOrCreateSection(kTrimCopySection);
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i) {
    section.getOrCreateKey(kFields[i].key).setValue(std::to_wstring(static_cast<int>(settings.field(i))));
  }
  return document.save();
}
