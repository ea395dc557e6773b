// Settings record: defaults, reading hand-edited files, the rewrite, and field addressing.
#include "settings/trim_copy_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "settings/file_fixture.h"
#include "settings/ini_document.h"

namespace {

// Ties the 23 fields to their names by position and checks a settings record against the text it
// is read from and saved to. flagsOf turns a record into a map by name, allFlags builds the map a
// test expects, and settingsSection builds the bytes a save should leave. Tests load through
// loadSettings, compare maps, save through saveSettings and read the file back. A name's place in
// this list must match its field index, while kFileOrder is alphabetical.
const char* const kRecordOrder[] = {
    "dimensionTrim", "blockTrim",     "imageTrim",        "linesegTrim",  "hatchTrim",    "regionTrim",
    "solidTrim",     "mlineTrim",     "pointInclude",     "textInclude",  "mtextInclude", "dimensionInclude",
    "blockInclude",  "imageInclude",  "linesegInclude",   "hatchInclude", "regionInclude", "solidInclude",
    "mlineInclude",  "eeInclude",     "rotate",           "scale",        "tobuffer"};

// The order a written file holds them in.
const char* const kFileOrder[] = {
    "blockInclude", "blockTrim",    "dimensionInclude", "dimensionTrim", "eeInclude",  "hatchInclude",
    "hatchTrim",    "imageInclude", "imageTrim",        "linesegInclude", "linesegTrim", "mlineInclude",
    "mlineTrim",    "mtextInclude", "pointInclude",     "regionInclude", "regionTrim", "rotate",
    "scale",        "solidInclude", "solidTrim",        "textInclude",   "tobuffer"};

using Flags = std::map<std::string, int>;  // key -> 0/1 for all 23 fields

// Pairs field(i) with the i-th name, so a failed comparison shows names instead of bare indexes.
Flags flagsOf(const TrimCopySettings& s) {
  Flags f;
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i) f[kRecordOrder[i]] = s.field(i);
  return f;
}

// Overrides go in last and win over the common value. A key that is not in kRecordOrder would add
// a 24th entry, and no map from flagsOf would then match.
Flags allFlags(int value, const Flags& overrides = {}) {
  Flags f;
  for (const char* k : kRecordOrder) f[k] = value;
  for (const auto& [k, v] : overrides) f[k] = v;
  return f;
}

// The map must hold all 23 keys, because at() throws on a missing one. Lines end in CRLF and have
// no blanks around the equals sign.
std::string settingsSection(const Flags& f) {
  std::string s = "[TKZ_COPY]\r\n";
  for (const char* k : kFileOrder) s += std::string(k) + "=" + std::to_string(f.at(k)) + "\r\n";
  return s;
}

const Flags kDefaults = allFlags(1, {{"tobuffer", 0}});

TEST(TrimCopySettings, FieldsAreAddressedInRecordOrderByIndexAndKey) {
  TrimCopySettings s{};
  const auto* base = reinterpret_cast<const unsigned char*>(&s);
  for (std::size_t i = 0; i < TrimCopySettings::kFieldCount; ++i) {
    SCOPED_TRACE(kRecordOrder[i]);
    EXPECT_EQ(widen(kRecordOrder[i]), trimCopySettingsKey(i));
    // Checks the layout itself: field i lies i bytes from the start of the record, so each field
    // takes one byte with no gap before the next.
    EXPECT_EQ(&s.field(i), base + i);
    std::string upper = kRecordOrder[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The lookup has to ignore case and a leading blank: " DIMENSIONTRIM" must give field 0.
    EXPECT_EQ(s.findField(L" " + widen(upper)), &s.field(i));
    EXPECT_EQ(trimCopySettingsDefault(i), i == 22 ? 0 : 1);
  }
  EXPECT_EQ(&s.field(0), &s.dimensionTrim);
  EXPECT_EQ(&s.field(19), &s.eeInclude);
  EXPECT_EQ(&s.field(22), &s.tobuffer);
  // Several keys end in "Trim", but none is just that, so a partial match must not count.
  EXPECT_EQ(s.findField(L"trim"), nullptr);
  EXPECT_EQ(flagsOf(s), kDefaults);  // a fresh record holds the defaults
}

// Leading blanks are skipped, then one sign, then digits up to the first other character. So "12
// 34" gives 12, "0x1F" stops at the x and gives 0, and "- 1" gives 0 because a blank follows the
// sign. Values out of range clamp: "99999999999" gives INT_MAX.
TEST(TrimCopySettings, WtoiLikeReadsAsTheCRuntimeDoes) {
  const struct {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"1", 1},         {L"0", 0},          {L"2", 2},   {L" 7", 7},  {L"\t\n-5x", -5}, {L"+3", 3},
      {L"yes", 0},       {L"true", 0},       {L"", 0},    {L"-", 0},   {L"- 1", 0},      {L"0x1F", 0},
      {L"007", 7},       {L"12 34", 12},     {L"1.9", 1}, {L"-0", 0},  {L"2147483647", INT_MAX},
      {L"99999999999", INT_MAX},             {L"-2147483648", INT_MIN}, {L"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    // Narrowing character by character is enough here, as the texts are all ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
    EXPECT_EQ(wtoiLike(c.text), c.value);
  }
}

TEST(TrimCopySettings, WithoutAFileDefaultsStandAndTheFirstSaveWritesAll23Keys) {
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  TrimCopySettings s{};
  s.rotate = 0;  // must be reset by loading
  IniDocument doc;
  // If this section survived the load, it would be saved too and the byte comparison below would
  // fail.
  doc.getOrCreateSection(L"stale");  // emptied before loading
  loadSettings(s, doc, widen(path));
  EXPECT_EQ(flagsOf(s), kDefaults);
  // The save is given no path, so the one passed to loadSettings must be remembered even though no
  // file was there.
  ASSERT_TRUE(saveSettings(s, doc));
  EXPECT_EQ(readBytes(path), settingsSection(kDefaults));
}

struct FileCase {
  const char* name;
  std::string input;
  Flags flags;           // what loadSettings gives
  std::string rewritten;  // what saveSettings writes with those flags
};

TEST(TrimCopySettings, HandEditedFilesAreReadAndRewritten) {
  std::string allButThree;
  for (const char* k : kRecordOrder) {
    const std::string key = k;
    // Four keys are skipped, which leaves 19 lines. The cases add some of them back but not
    // hatchTrim. Its default is 1, so reading it as 0 shows that a key missing from a section that
    // exists means off, not default.
    if (key != "hatchTrim" && key != "rotate" && key != "scale" && key != "tobuffer") allButThree += key + "=1\r\n";
  }
  // The 2 and the 7 are stored as plain 1, so the rewritten file has "rotate=1" and "scale=1".
  const Flags valuesRead = allFlags(1, {{"hatchTrim", 0}, {"tobuffer", 0}});
  // Even -1 counts as on; the 20 keys the file lacks read as off.
  const Flags handEdited = allFlags(0, {{"blockTrim", 1}, {"rotate", 1}, {"mlineInclude", 1}});
  // An empty [TKZ_COPY] section clears all flags, while a file without the section leaves the
  // defaults. The rewrite sorts sections and keys, drops the comment and myKey, and keeps the
  // user's other sections with their non-ASCII bytes unchanged.
  const FileCase cases[] = {
      {"header without keys turns every flag off", "[TKZ_COPY]\r\n", allFlags(0), settingsSection(allFlags(0))},
      {"2 and blank-led 7 count as on, yes as off, a missing key as off",
       "[TKZ_COPY]\r\n" + allButThree + "rotate=2\r\nscale = 7\r\ntobuffer=yes\r\n", valuesRead,
       settingsSection(valuesRead)},
      {"blanks, capitals, an extra key and sections of the user's own",
       "; mine\n[ tkz_copy ]\nBLOCKTRIM=1\n  Rotate = 1 \nmyKey=5\nMLINEinclude=-1\n[zUser]\nb=2\nA=1\n[Alpha]\nx=\xD1\x8F\n",
       handEdited, "[Alpha]\r\nx=\xD1\x8F\r\n" + settingsSection(handEdited) + "[zUser]\r\nA=1\r\nb=2\r\n"},
      {"a file without the section keeps the defaults and its other sections", "[other]\r\nrotate=0\r\n", kDefaults,
       "[other]\r\nrotate=0\r\n" + settingsSection(kDefaults)},
      {"keys outside the section do not count", "rotate=0\n[TKZ_COPY]\n" + allButThree + "rotate=1\nscale=1",
       allFlags(1, {{"hatchTrim", 0}, {"tobuffer", 0}}), settingsSection(allFlags(1, {{"hatchTrim", 0}, {"tobuffer", 0}}))},
  };
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.input);
    // A fresh record and document for each case keep values of the previous one out of the result.
    TrimCopySettings s{};
    IniDocument doc;
    loadSettings(s, doc, widen(path));
    EXPECT_EQ(flagsOf(s), c.flags);
    ASSERT_TRUE(saveSettings(s, doc));
    EXPECT_EQ(readBytes(path), c.rewritten);
  }
}

TEST(TrimCopySettings, ChangedFlagsReachTheFileAndTheNextLoad) {
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  TrimCopySettings s{};
  IniDocument doc;
  loadSettings(s, doc, widen(path));
  s.tobuffer = 1;
  s.hatchTrim = 0;
  ASSERT_TRUE(saveSettings(s, doc));
  // A second record and document share nothing with the first, so the changed flags can reach them
  // through the file alone.
  TrimCopySettings next{};
  IniDocument nextDoc;
  loadSettings(next, nextDoc, widen(path));
  EXPECT_EQ(flagsOf(next), allFlags(1, {{"hatchTrim", 0}}));
}

TEST(TrimCopySettings, ReadOnlyFileIsReadButNotWritten) {
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  // rotate is 0 here but 1 by default, so reading 0 below proves that the file was read.
  const std::string content = settingsSection(allFlags(1, {{"rotate", 0}, {"tobuffer", 0}}));
  writeBytes(path, content);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TrimCopySettings s{};
  IniDocument doc;
  loadSettings(s, doc, widen(path));
  EXPECT_EQ(s.rotate, 0);
  // Makes the record differ from the file; otherwise a save that did write could leave the same
  // bytes and pass unnoticed.
  s.tobuffer = 1;
  EXPECT_FALSE(saveSettings(s, doc));
  EXPECT_EQ(readBytes(path), content);
}

}  // namespace
