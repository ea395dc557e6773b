// INI document: reading rules, lookups, sorted writing and safe replacement of the file.
#include "settings/ini_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "settings/file_fixture.h"

namespace {

std::string utf16le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

struct ParseCase {
  const char* name;
  std::string input;     // bytes of the file read
  std::string expected;  // bytes written back by save
};

std::vector<ParseCase> parseCases() {
  const std::string longValue(3000, 'v');
  return {
      {"header blanks and other capitals continue one section; last duplicate wins",
       "[ Sec ]\r\na=1\r\n[SEC]\r\nb=2\r\n[\tsec ]\r\na=3\r\n", "[Sec]\r\na=3\r\nb=2\r\n"},
      {"blanks around = : name trimmed, value keeps its leading blanks",
       "[s]\r\n  key  =  5  \r\n", "[s]\r\nkey=  5\r\n"},
      {"tabs around header and key", "\t[s]\t\n\tk\t=\tv\t\n", "[s]\r\nk=\tv\r\n"},
      {"two = : value holds the second", "[s]\na=b=c\n", "[s]\r\na=b=c\r\n"},
      {"lines starting = or #, plain text and blank lines are passed over; #k=v is a key",
       "[s]\n=x\n# note\nplain text\n\n   \n#k=v\n", "[s]\r\n#k=v\r\n"},
      {"key before the first header is passed over", "a=1\n[s]\nb=2\n", "[s]\r\nb=2\r\n"},
      {"unclosed header is no header", "[s\nk=v\n", ""},
      {"last line without line feed is read", "[s]\na=1\nb=2", "[s]\r\na=1\r\nb=2\r\n"},
      {"last header without line feed is read", "[s]\na=1\n[t]", "[s]\r\na=1\r\n[t]\r\n"},
      {"keys written in sorted order, capitals sort as small letters",
       "[s]\r\nscale=1\r\nrotate=0\r\nblockTrim=1\r\nZETA=z\r\n",
       "[s]\r\nblockTrim=1\r\nrotate=0\r\nscale=1\r\nZETA=z\r\n"},
      {"folding before comparing puts _ before letters; a prefix sorts first",
       "[s]\naB=1\na_=2\nab2=3\n", "[s]\r\na_=2\r\naB=1\r\nab2=3\r\n"},
      {"sections written in sorted order", "[b]\n[A]\nk=1\n[c]\n", "[A]\r\nk=1\r\n[b]\r\n[c]\r\n"},
      {"empty file gives empty file", "", ""},
      {"comments only give empty file", "# a\n; b\n", ""},
      {"empty and bracketed section names", "[ ]\na=1\n[a]b]\nk=2\n", "[]\r\na=1\r\n[a]b]\r\nk=2\r\n"},
      {"UTF-8 byte-order mark is not text", "\xEF\xBB\xBF[s]\r\na=1\r\n", "[s]\r\na=1\r\n"},
      {"UTF-16 LE with byte-order mark, written back as UTF-8",
       utf16le(u"[s]\r\n\u0438\u043C\u044F=\u0437\u043D\u0430\u0447\u0435\u043D\u0438\u0435\r\nlast=1"),
       "[s]\r\nlast=1\r\n\xD0\xB8\xD0\xBC\xD1\x8F=\xD0\xB7\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\r\n"},
      {"Cyrillic names keep their case: two keys", "[s]\n\xD0\xAF=1\n\xD1\x8F=2\n",
       "[s]\r\n\xD0\xAF=1\r\n\xD1\x8F=2\r\n"},
      {"a malformed UTF-8 byte becomes U+FFFD and keeps its line", "[s]\nk=\xFF\nn=1\n",
       "[s]\r\nk=\xEF\xBF\xBD\r\nn=1\r\n"},
      {"line over 1022 characters is read whole", "[s]\nlong=" + longValue + "\nnext=1\n",
       "[s]\r\nlong=" + longValue + "\r\nnext=1\r\n"},
      {"line over 1022 characters starting = is passed over whole",
       "[s]\n=" + std::string(1100, 'x') + "k=v\nnext=1\n", "[s]\r\nnext=1\r\n"},
  };
}

TEST(IniDocument, LoadAndSaveFollowTheReaderAndWriterRules) {
  TempDir dir;
  for (const ParseCase& c : parseCases()) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("in.ini"), c.input);
    IniDocument doc;
    ASSERT_TRUE(doc.load(widen(dir.file("in.ini"))));
    ASSERT_TRUE(doc.save(widen(dir.file("out.ini"))));
    EXPECT_EQ(readBytes(dir.file("out.ini")), c.expected);
  }
}

TEST(IniDocument, LookupsTrimAndIgnoreCaseButKeepTheFirstSpelling) {
  IniDocument doc;
  IniSection& s = doc.getOrCreateSection(L" Tkz_Copy\t");
  EXPECT_EQ(&doc.getOrCreateSection(L"TKZ_COPY"), &s);
  EXPECT_EQ(doc.findSection(L"tkz_copy "), &s);
  EXPECT_EQ(s.name(), L"Tkz_Copy");
  EXPECT_EQ(&s.document(), &doc);

  IniKey& k = s.getOrCreateKey(L"\tRotate ");
  EXPECT_EQ(k.value(), L"");
  k.setValue(L" 7 ");  // stored unchanged
  EXPECT_EQ(&s.getOrCreateKey(L"ROTATE"), &k);
  EXPECT_EQ(s.findKey(L"rotate"), &k);
  EXPECT_EQ(k.name(), L"Rotate");
  EXPECT_EQ(&k.section(), &s);
  EXPECT_EQ(doc.getValue(L"tkz_copy", L" rotate"), L" 7 ");

  // Only A-Z fold: Cyrillic capitals name another section.
  doc.getOrCreateSection(L"\u042F");
  EXPECT_EQ(doc.findSection(L"\u044F"), nullptr);
  EXPECT_EQ(doc.sections().size(), 2u);
}

TEST(IniDocument, GetValueGivesZeroForWhatIsMissing) {
  IniDocument doc;
  doc.getOrCreateSection(L"A").getOrCreateKey(L"k").setValue(L"5");
  doc.getOrCreateSection(L"B").getOrCreateKey(L"empty");
  EXPECT_EQ(doc.getValue(L"a", L"K"), L"5");
  EXPECT_EQ(doc.getValue(L"B", L"k"), L"0");  // key of another section
  EXPECT_EQ(doc.getValue(L"A", L"missing"), L"0");
  EXPECT_EQ(doc.getValue(L"C", L"k"), L"0");
  EXPECT_EQ(doc.getValue(L"B", L"empty"), L"");
}

TEST(IniDocument, RemoveSectionAndClear) {
  IniDocument doc;
  doc.getOrCreateSection(L"a").getOrCreateKey(L"k").setValue(L"1");
  doc.getOrCreateSection(L"b");
  doc.removeSection(L" A ");
  doc.removeSection(L"none");
  EXPECT_EQ(doc.findSection(L"a"), nullptr);
  EXPECT_EQ(doc.getValue(L"a", L"k"), L"0");
  ASSERT_NE(doc.findSection(L"b"), nullptr);
  doc.getOrCreateSection(L"a");
  EXPECT_EQ(doc.findSection(L"a")->findKey(L"k"), nullptr);  // the keys went with it
  doc.clear();
  EXPECT_TRUE(doc.sections().empty());
}

TEST(IniDocument, LoadOfMissingFileKeepsTheDocumentAndStoresThePath) {
  TempDir dir;
  IniDocument doc;
  doc.getOrCreateSection(L"keep").getOrCreateKey(L"k").setValue(L"1");
  EXPECT_FALSE(doc.load(widen(dir.file("missing.ini"))));
  EXPECT_EQ(doc.path(), widen(dir.file("missing.ini")));
  EXPECT_EQ(doc.getValue(L"keep", L"k"), L"1");
  EXPECT_FALSE(doc.load(widen(dir.path())));  // a folder is no file either
  EXPECT_EQ(doc.getValue(L"keep", L"k"), L"1");
}

TEST(IniDocument, EmptyPathUsesTheStoredOneAndLoadReplacesContent) {
  TempDir dir;
  writeBytes(dir.file("a.ini"), "[new]\nk=2\n");
  IniDocument doc;
  doc.getOrCreateSection(L"old");
  doc.setPath(widen(dir.file("a.ini")));
  ASSERT_TRUE(doc.load());
  EXPECT_EQ(doc.findSection(L"old"), nullptr);
  EXPECT_EQ(doc.getValue(L"new", L"k"), L"2");
  doc.findSection(L"new")->findKey(L"k")->setValue(L"3");
  ASSERT_TRUE(doc.save());
  EXPECT_EQ(readBytes(dir.file("a.ini")), "[new]\r\nk=3\r\n");
}

TEST(IniDocument, SaveReplacesTheFileLeavingNoTemporaryAndKeepingItsMode) {
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  writeBytes(path, std::string(5000, 'x'));  // longer than the new text: must not survive as a tail
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  IniDocument doc;
  doc.getOrCreateSection(L"s").getOrCreateKey(L"k").setValue(L"v");
  ASSERT_TRUE(doc.save(widen(path)));
  EXPECT_EQ(readBytes(path), "[s]\r\nk=v\r\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"copyProps.ini"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniDocument, SaveRefusesAReadOnlyFileAndLeavesItUnchanged) {
  TempDir dir;
  const std::string path = dir.file("copyProps.ini");
  writeBytes(path, "[TKZ_COPY]\r\nrotate=0\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  IniDocument doc;
  ASSERT_TRUE(doc.load(widen(path)));
  doc.getOrCreateSection(L"TKZ_COPY").getOrCreateKey(L"rotate").setValue(L"1");
  EXPECT_FALSE(doc.save());
  EXPECT_EQ(readBytes(path), "[TKZ_COPY]\r\nrotate=0\r\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"copyProps.ini"});
}

TEST(IniDocument, SaveFailsWhereNoFileCanBeMade) {
  TempDir dir;
  IniDocument doc;
  doc.getOrCreateSection(L"s");
  EXPECT_FALSE(doc.save(widen(dir.file("no/such/folder/copyProps.ini"))));
  EXPECT_FALSE(doc.save(widen(dir.path())));  // the path names a folder
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_FALSE(doc.save(L""));  // no path at all
}

TEST(IniDocument, PathsBeyondAsciiAreUsedAsUtf8) {
  TempDir dir;
  const std::string folder = dir.path() + "/\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::wstring widePath = widen(dir.path()) + L"/\u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438/copyProps.ini";
  IniDocument doc;
  doc.getOrCreateSection(L"s").getOrCreateKey(L"k").setValue(L"1");
  ASSERT_TRUE(doc.save(widePath));
  EXPECT_EQ(readBytes(folder + "/copyProps.ini"), "[s]\r\nk=1\r\n");
  IniDocument again;
  ASSERT_TRUE(again.load(widePath));
  EXPECT_EQ(again.getValue(L"s", L"k"), L"1");
}

TEST(IniDocument, SaveThroughASymbolicLinkKeepsTheLink) {
  TempDir dir;
  writeBytes(dir.file("real.ini"), "old");
  std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  IniDocument doc;
  doc.getOrCreateSection(L"s");
  ASSERT_TRUE(doc.save(widen(dir.file("link.ini"))));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(readBytes(dir.file("real.ini")), "[s]\r\n");
}

}  // namespace
