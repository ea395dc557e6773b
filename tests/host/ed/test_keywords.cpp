#include <gtest/gtest.h>

#include "host/db/acstring.h"
#include "host/ed/keywords.h"

using vqed::KeywordList;

TEST(Keywords, MatchesByLeadingCapitalsOrWholeWord) {
  struct Case {
    const wchar_t* list;
    const wchar_t* reply;
    int expected;
  } cases[] = {
      {L"Arc CLose Undo", L"a", 0},
      {L"Arc CLose Undo", L"ARC", 0},
      {L"Arc CLose Undo", L"cl", 1},
      {L"Arc CLose Undo", L"clo", 1},  // longer prefixes of the word are fine
      {L"Arc CLose Undo", L"close", 1},
      {L"Arc CLose Undo", L"c", -1},  // shorter than the capitals
      {L"Arc CLose Undo", L"closer", -1},
      {L"Arc CLose Undo", L"x", -1},
      {L"Arc CLose Undo", L"", -1},
      {L"A C UN U", L"u", 3},  // "U" alone is not enough for "UN"
      {L"A C UN U", L"un", 2},
      {L"S L CL UN U", L"CL", 2},
      {L"eXit Keep", L"x", 0},  // capitals inside the word
      {L"eXit Keep", L"exit", 0},
      {L"eXit Keep", L"ex", -1},
      {L"lower", L"l", -1},  // no capitals: only the whole word
      {L"lower", L"LOWER", 0},
      {L"Д З О U", L"д", 0},  // Cyrillic case folding
      {L"Д З О U", L"о", 2},
      {L"Д З О U", L"u", 3},
      {L"Second pt", L"s", 0},
      {L"Copy Reference _Copy Reference", L"_r", 1},
      {L"Копия _Copy", L"_C", 0},  // "_" replies use the global names
      {L"Копия _Copy", L"C", -1},
      {L"U UN", L"un", 1},  // a whole-word match wins over an earlier abbreviation
  };
  for (const Case& c : cases) {
    KeywordList k(c.list);
    EXPECT_EQ(k.match(c.reply), c.expected) << "list '" << toUtf8(c.list) << "' reply '" << toUtf8(c.reply) << "'";
  }
}

TEST(Keywords, GlobalNamesPairWithLocalOnes) {
  KeywordList k(L"Копия Ссылка _Copy Reference");
  ASSERT_EQ(k.size(), 2);
  EXPECT_EQ(k.local(1), L"Ссылка");
  EXPECT_EQ(k.global(1), L"Reference");
  KeywordList plain(L"  A   B ");
  ASSERT_EQ(plain.size(), 2);
  EXPECT_EQ(plain.global(0), L"A");
}
