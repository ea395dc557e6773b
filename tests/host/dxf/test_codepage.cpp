// Code page decoding and encoding of drawing text.
#include <gtest/gtest.h>

#include <string>

#include "host/dxf/codepage.h"

namespace {

std::string decode(DxfTextDecoder& d, const std::string& raw) {
  std::string scratch;
  return std::string(d.decode(raw, scratch));
}

std::string encode(DxfTextEncoder& e, const std::string& utf8) {
  std::string out;
  e.encode(utf8, out);
  return out;
}

TEST(Codepage, NamesMapToIconv) {
  const std::pair<const char*, const char*> cases[] = {
      {"ANSI_1251", "CP1251"}, {"ansi_1252", "CP1252"},   {"ANSI_1250", "CP1250"},    {"MAC-ROMAN", "MACINTOSH"},
      {"ANSI_936", "CP936"},   {"ANSI_932", "CP932"},     {"ANSI_1361", "JOHAB"},     {"ASCII", "CP1252"},
      {"DOS866", "CP866"},     {"ISO8859-5", "ISO-8859-5"}, {" ansi_1253 ", "CP1253"}, {"UTF-8", "UTF-8"},
      {"GB2312", "GBK"},       {"ANSI_", ""},             {"nonsense", ""}};
  for (auto [name, iconvName] : cases) EXPECT_EQ(dxfIconvName(name), iconvName) << name;
}

TEST(Codepage, SingleAndMultiByteDecoding) {
  struct Case {
    const char* page;
    std::string raw;
    std::string utf8;
  };
  const Case cases[] = {
      {"ANSI_1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"ANSI_1252", "Gr\xFC\xDF \x80", "Grüß €"},
      {"ANSI_1250", "\x8A\xE8", "Šč"},
      {"MAC-ROMAN", "\x80\x8E", "Äé"},
      {"ASCII", "caf\xE9", "café"},
      {"ANSI_936", "\xC4\xE3\xBA\xC3", "你好"},
      // 0x5C is the trail byte of this Shift-JIS character, not a backslash:
      // escapes are looked for only after decoding.
      {"ANSI_932", "\x95\x5CU+0416", "表U+0416"},
      // Bytes the page leaves undefined or cut sequences are kept as U+F700 + byte.
      {"ANSI_1251", "\x98", "\uF798"},
      {"ANSI_936", "a\xC4", "a\uF7C4"},
  };
  for (const Case& c : cases) {
    DxfTextDecoder d;
    ASSERT_TRUE(d.setCodepage(c.page)) << c.page;
    EXPECT_EQ(decode(d, c.raw), c.utf8) << c.page;
  }
}

TEST(Codepage, UnicodeEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\U+0416", "Ж"},
      {"a\\U+0416\\u+0416\\U+0436b", "aЖ\\u+0416жb"},  // only the upper-case form is an escape
      {"\\U+D83D\\U+DE00", "😀"},                      // a surrogate pair
      {"\\U+D83D", "\xEF\xBF\xBD"},                    // a lone surrogate
      {"\\U+12G4 \\U+041", "\\U+12G4 \\U+041"},        // not four hex digits: kept
      {"\\U+0000", "\\U+0000"},                        // no NUL inside a value
      {"\\M+1955C", "表"},                             // Shift-JIS through \M+1
      {"\\M+5C4E3", "你"},                             // GB2312 through \M+5
      {"\\M+9C4E3", "\\M+9C4E3"},                      // no such page
  };
  DxfTextDecoder d;  // default ANSI_1252
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(decode(d, raw), utf8) << raw;
  d.setUtf8(true);
  EXPECT_EQ(decode(d, "Ж\\U+0436"), "Жж");  // escapes hold in R2007+ files too
}

TEST(Codepage, Utf8ModeReplacesInvalidBytes) {
  DxfTextDecoder d;
  d.setUtf8(true);
  const std::pair<std::string, std::string> cases[] = {
      {"Привет", "Привет"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xD0", "\xEF\xBF\xBD"},                         // cut sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
  };
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(decode(d, raw), utf8);
  d.setUtf8(false);  // back to the code page
  EXPECT_EQ(decode(d, "\xFC"), "ü");
}

TEST(Codepage, PureAsciiIsNotCopied) {
  DxfTextDecoder d;
  ASSERT_TRUE(d.setCodepage("ANSI_1251"));
  std::string raw = "LINE";
  std::string scratch;
  std::string_view v = d.decode(raw, scratch);
  EXPECT_EQ(v.data(), raw.data());
}

TEST(Codepage, UnknownPageKeepsThePreviousOne) {
  DxfTextDecoder d;
  ASSERT_TRUE(d.setCodepage("ANSI_1251"));
  EXPECT_FALSE(d.setCodepage("NO_SUCH_PAGE"));
  EXPECT_EQ(decode(d, "\xC6"), "Ж");
  DxfTextEncoder e;
  EXPECT_FALSE(e.setCodepage(""));
}

TEST(Codepage, EncodeIntoPageWithEscapesForTheRest) {
  struct Case {
    const char* page;
    std::string utf8;
    std::string raw;
  };
  const Case cases[] = {
      {"ANSI_1251", "Привет ✓ €", "\xCF\xF0\xE8\xE2\xE5\xF2 \\U+2713 \x88"},
      {"ANSI_1252", "Grüß Ж", "Gr\xFC\xDF \\U+0416"},
      {"ANSI_1251", "😀", "\\U+D83D\\U+DE00"},
      {"ANSI_936", "你好א", "\xC4\xE3\xBA\xC3\\U+05D0"},
      {"ANSI_1251", "a\xFF", "a\\U+FFFD"},  // invalid input
      {"ANSI_1251", "plain", "plain"},
      // A byte the page leaves undefined, as the decoder keeps it, goes back as that byte.
      {"ANSI_1251", "\uF798 \uF7C4", "\x98 \\U+F7C4"},
      {"ANSI_936", "a\uF7C4", "a\xC4"},
  };
  for (const Case& c : cases) {
    DxfTextEncoder e;
    ASSERT_TRUE(e.setCodepage(c.page)) << c.page;
    std::string raw = encode(e, c.utf8);
    EXPECT_EQ(raw, c.raw) << c.page << " " << c.utf8;
    // And back: the escapes restore what the page could not hold.
    DxfTextDecoder d;
    ASSERT_TRUE(d.setCodepage(c.page));
    std::string back = decode(d, raw);
    EXPECT_EQ(back, c.utf8 == "a\xFF" ? "a\xEF\xBF\xBD" : c.utf8);
  }
}

TEST(Codepage, EncodeUtf8Mode) {
  DxfTextEncoder e;
  e.setUtf8(true);
  EXPECT_EQ(encode(e, "Привет ✓😀"), "Привет ✓😀");
  EXPECT_EQ(encode(e, "x\xFE"), "x\xEF\xBF\xBD");
  e.setUtf8(false);
  EXPECT_EQ(encode(e, "Ж"), "\\U+0416");  // back to ANSI_1252
}

}  // namespace
