/*
 * Checks the wide printf of the host: arguments and return value are counted in wide characters,
 * while the text captured in out is UTF-8.
 */
#include <gtest/gtest.h>

#include "ed_fixture.h"
#include "host/ed/acutprintf.h"

using PrintfTest = EdTest;

TEST_F(PrintfTest, StringAndCharArgumentsAreWide) {
  const wchar_t* name = L"Контур";
  acutPrintf(L"\n%s: %c|%5s|%-4s|%ls|%d|%5.2f|%x|%ld|%%|%g\n", name, L'Ж', L"ab", L"x", L"wide", -42, 3.14159, 255,
             123456789L, 0.5);
  EXPECT_EQ(out, "\nКонтур: Ж|   ab|x   |wide|-42| 3.14|ff|123456789|%|0.5\n");
}

TEST_F(PrintfTest, NarrowFormsAndRewriting) {
  // %s and %c take wide arguments and gain an l, %hs and %S take narrow ones; width and precision
  // stay, and the s after %% is plain text.
  EXPECT_EQ(vqed::toWidePrintfFormat(L"%s %c %ls %hs %S %10.3s %%s"), L"%ls %lc %ls %s %s %10.3ls %%s");
  acutPrintf(L"%hs/%S", "narrow", "too");
  EXPECT_EQ(out, "narrow/too");
}

TEST_F(PrintfTest, LongOutputIsNotCut) {
  std::wstring big(5000, L'я');
  int n = acutPrintf(L"<%s>", big.c_str());
  // 5000 letters plus the two brackets, terminator not counted.
  EXPECT_EQ(n, 5002);
  EXPECT_EQ(out.size(), 2 + 5000 * 2);  // two bytes per Cyrillic letter in UTF-8
}
