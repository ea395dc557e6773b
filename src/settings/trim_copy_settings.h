// The user's choices of what a run copies and how it places the copy, and
// their home in the settings file (section "TKZ_COPY", one key per field).
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

class IniDocument;

// 23 one-byte flags, 0 off and 1 on, each named as its key in the file. The
// order is part of the interface: the trimming engine and the options dialog
// address the fields by index, and the engine receives a copy of all 23 bytes.
struct TrimCopySettings {
  unsigned char dimensionTrim = 1;
  unsigned char blockTrim = 1;
  unsigned char imageTrim = 1;
  unsigned char linesegTrim = 1;
  unsigned char hatchTrim = 1;
  unsigned char regionTrim = 1;
  unsigned char solidTrim = 1;
  unsigned char mlineTrim = 1;
  unsigned char pointInclude = 1;
  unsigned char textInclude = 1;
  unsigned char mtextInclude = 1;
  unsigned char dimensionInclude = 1;
  unsigned char blockInclude = 1;
  unsigned char imageInclude = 1;
  unsigned char linesegInclude = 1;
  unsigned char hatchInclude = 1;
  unsigned char regionInclude = 1;
  unsigned char solidInclude = 1;
  unsigned char mlineInclude = 1;
  unsigned char eeInclude = 1;
  unsigned char rotate = 1;
  unsigned char scale = 1;
  unsigned char tobuffer = 0;

  static constexpr std::size_t kFieldCount = 23;

  // Field by record order, 0..22.
  unsigned char& field(std::size_t index);
  unsigned char field(std::size_t index) const;
  // Field by key name (trimmed, ASCII case ignored); nullptr for an unknown key.
  unsigned char* findField(const std::wstring& key);
};

static_assert(sizeof(TrimCopySettings) == TrimCopySettings::kFieldCount);
static_assert(std::is_trivially_copyable_v<TrimCopySettings>);
static_assert(std::is_standard_layout_v<TrimCopySettings>);

// The section of the settings file that holds the record.
inline constexpr const wchar_t* kTrimCopySection = L"TKZ_COPY";

// The key of field `index` (0..22) as spelled in the file, e.g. L"blockTrim".
const wchar_t* trimCopySettingsKey(std::size_t index);
// The default of field `index`: 1 for all but `tobuffer`.
unsigned char trimCopySettingsDefault(std::size_t index);

// Reads an integer as the C runtime's _wtoi does: leading white space, an
// optional sign, then decimal digits up to the first other character; no digits
// give 0, and a number out of range gives INT_MAX or INT_MIN.
int wtoiLike(const std::wstring& text);

// Sets the record to its defaults, then reads `path` into `document` and, when
// the file has the section "TKZ_COPY", every field from its key (a missing key
// or a value that is no number turns the field off).
void loadSettings(TrimCopySettings& settings, IniDocument& document, const std::wstring& path);

// Replaces the section "TKZ_COPY" of `document` by the 23 fields and writes the
// document to its stored path. True when the file was written.
bool saveSettings(const TrimCopySettings& settings, IniDocument& document);
