#include <cstring>

#include "ed_fixture.h"
#include "host/ed/adsnames.h"
#include "host/ed/prompts.h"
#include "host/ed/sysvars.h"

using PromptTest = EdTest;

TEST_F(PromptTest, GetRealRefusesZeroAndNegativeAndAsksAgain) {
  input("0\n-2\nabc\n2.5\n");
  acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
  double v = 0;
  EXPECT_EQ(acedGetReal(L"\nScale factor: <1.0> ", &v), RTNORM);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(out,
            "\nScale factor: <1.0> 0\nValue must be nonzero.\n"
            "\nScale factor: <1.0> -2\nValue must be positive.\n"
            "\nScale factor: <1.0> abc\nRequires numeric value.\n"
            "\nScale factor: <1.0> 2.5\n");
}

TEST_F(PromptTest, EnterEscAndEndOfScript) {
  struct Case {
    const char* script;
    int flags;
    int expected;
    const char* transcript;
  } cases[] = {
      {"\n", 0, RTNONE, "R: \n"},
      {"\n7\n", RSG_NONULL, RTNORM, "R: \nR: 7\n"},  // Enter refused, asked again
      {"^C\n", 0, RTCAN, "R: *Cancel*\n"},
      {"", 0, RTCAN, "R: *Cancel*\n"},  // the script ended while the prompt waited
      {"  ^C  \n", 0, RTCAN, "R: *Cancel*\n"},
  };
  for (const Case& c : cases) {
    out.clear();
    input(c.script);
    acedInitGet(c.flags, nullptr);
    double v = 0;
    EXPECT_EQ(acedGetReal(L"R: ", &v), c.expected) << c.script;
    EXPECT_EQ(out, c.transcript) << c.script;
  }
}

TEST_F(PromptTest, InitGetAppliesToTheNextCallOnly) {
  input("0\n0\n");
  acedInitGet(RSG_NOZERO, nullptr);
  double v = 1;
  acedGetReal(L"a: ", &v);  // 0 refused, then the end of input
  EXPECT_EQ(out, "a: 0\nValue must be nonzero.\na: 0\nValue must be nonzero.\na: *Cancel*\n");
  out.clear();
  input("0\n");
  EXPECT_EQ(acedGetReal(L"b: ", &v), RTNORM);
  EXPECT_EQ(v, 0.0);
}

TEST_F(PromptTest, KeywordsAndOtherText) {
  ACHAR buf[133];
  input("cl\nOptions\nxyz\n");
  acedInitGet(0, L"Arc CLose");
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTKWORD);
  acedGetInput(buf);
  EXPECT_STREQ(buf, L"CLose");
  // RSG_OTHER: any text comes back as it was typed.
  acedInitGet(RSG_OTHER, L"C O");
  EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTKWORD);
  acedGetInput(buf);
  EXPECT_STREQ(buf, L"Options");
  // Without it, text that is no keyword and no point is refused.
  acedInitGet(0, L"C O");
  EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTCAN);
  EXPECT_EQ(out, "P: cl\nP: Options\nP: xyz\nPoint or option keyword required.\nP: *Cancel*\n");
}

TEST_F(PromptTest, PointsAbsoluteRelativeAndPolar) {
  input("1,2\n@3,4\n@10<90\n5,6,7\n~9,9\n@\n");
  ads_point p;
  ads_point base = {100, 100, 0};
  struct Expect {
    const double* base;
    double x, y, z;
  } expect[] = {{nullptr, 1, 2, 0}, {nullptr, 4, 6, 0}, {base, 100, 110, 0}, {nullptr, 5, 6, 7}, {nullptr, 5, 6, 7}};
  for (const Expect& e : expect) {
    ASSERT_EQ(acedGetPoint(e.base, L"P: ", p), RTNORM);
    EXPECT_NEAR(p[0], e.x, 1e-12);
    EXPECT_NEAR(p[1], e.y, 1e-12);
    EXPECT_NEAR(p[2], e.z, 1e-12);
  }
  // The cursor move is not echoed; "@" alone is the last point.
  EXPECT_EQ(out, "P: 1,2\nP: @3,4\nP: @10<90\nP: 5,6,7\nP: @\n");
}

TEST_F(PromptTest, BlanksSeparateRepliesExceptForStringsWithSpaces) {
  input("1,2 3\nhello world\n");
  ads_point p;
  double v = 0;
  ACHAR buf[133];
  EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
  EXPECT_EQ(acedGetReal(L"R: ", &v), RTNORM);
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(acedGetString(1, L"S: ", buf), RTNORM);
  EXPECT_STREQ(buf, L"hello world");
  EXPECT_EQ(out, "P: 1,2\nR: 3\nS: hello world\n");
}

// A handle names only what a pick with the cursor could reach: an entity of
// the current space. One of paper space, or inside a block definition, is
// refused as a pick that found nothing.
TEST_F(PromptTest, EntSelByHandleStaysInTheCurrentSpace) {
  AcDbObjectId paper = addLine({0, 0, 0}, {10, 0, 0}, nullptr, true);
  AcDbObjectId model = addLine({0, 5, 0}, {10, 5, 0});
  auto hex = [](AcDbObjectId id) {
    char h[24];
    std::snprintf(h, sizeof h, "#%llX", static_cast<unsigned long long>(id.handle().value()));
    return std::string(h);
  };
  input(hex(paper) + "\n" + hex(model) + "\n");
  ads_name en;
  ads_point pt;
  AcDbObjectId id;
  ASSERT_EQ(acedEntSel(L"\nSelect: ", en, pt), RTNORM);
  ASSERT_EQ(acdbGetObjectId(id, en), Acad::eOk);
  EXPECT_EQ(id, model);
  EXPECT_EQ(out, "\nSelect: " + hex(paper) + "\nNothing selected.\n\nSelect: " + hex(model) + "\n");
}

TEST_F(PromptTest, EntSelByHandleAndByPoint) {
  AcDbObjectId a = addLine({0, 0, 0}, {10, 0, 0});
  AcDbObjectId b = addLine({0, 5, 0}, {10, 5, 0});
  char script[64];
  std::snprintf(script, sizeof script, "#%llX\n50,50\n5,5\n", static_cast<unsigned long long>(a.handle().value()));
  input(script);
  ads_name en;
  ads_point pt;
  AcDbObjectId id;
  ASSERT_EQ(acedEntSel(L"\nSelect: ", en, pt), RTNORM);
  ASSERT_EQ(acdbGetObjectId(id, en), Acad::eOk);
  EXPECT_EQ(id, a);
  // A point that finds nothing asks again.
  ASSERT_EQ(acedEntSel(L"\nSelect: ", en, pt), RTNORM);
  ASSERT_EQ(acdbGetObjectId(id, en), Acad::eOk);
  EXPECT_EQ(id, b);
  EXPECT_EQ(pt[0], 5.0);
  std::string handle(script, std::strchr(script, '\n'));
  EXPECT_EQ(out, "\nSelect: " + handle + "\n\nSelect: 50,50\nNothing selected.\n\nSelect: 5,5\n");
}

// Input no prompt can take: numbers out of range or not numbers at all,
// points with such coordinates, an overlong line, bytes that are not UTF-8.
// Each gets the prompt's complaint and the prompt again; the transcript stays
// UTF-8 and short.
TEST_F(PromptTest, BadNumbersAndPointsAreAskedAgain) {
  const std::string huge(70000, '7');
  input("nan\ninf\n-inf\n1e400\n1e100\n-1e100\n0x10\n1,5\n" + huge + "\n1e99\n");
  double v = 0;
  EXPECT_EQ(acedGetReal(L"R: ", &v), RTNORM);
  EXPECT_EQ(v, 1e99);
  EXPECT_EQ(out,
            "R: nan\nRequires numeric value.\nR: inf\nRequires numeric value.\n"
            "R: -inf\nRequires numeric value.\nR: 1e400\nRequires numeric value.\n"
            "R: 1e100\nRequires numeric value.\nR: -1e100\nRequires numeric value.\n"
            "R: 0x10\nRequires numeric value.\nR: 1,5\nRequires numeric value.\n"
            "R: *Line too long (more than 65536 bytes)*\nRequires numeric value.\nR: 1e99\n");

  out.clear();
  input("nan,0\n0,inf\n1e100,0\n0,0,-1e100\n@1e100<45\n1,2,3,4\n,\n1e99,-1e99,0\n");
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
  EXPECT_EQ(p[0], 1e99);
  EXPECT_EQ(p[1], -1e99);
  EXPECT_EQ(out,
            "P: nan,0\nInvalid point.\nP: 0,inf\nInvalid point.\nP: 1e100,0\nInvalid point.\n"
            "P: 0,0,-1e100\nInvalid point.\nP: @1e100<45\nInvalid point.\nP: 1,2,3,4\nInvalid point.\n"
            "P: ,\nInvalid point.\nP: 1e99,-1e99,0\n");
}

TEST_F(PromptTest, OverlongLinesAndBadBytesAtTheCommandLine) {
  // A line of more than a megabyte: neither kept whole nor echoed.
  const std::string megabyte(1 << 20, 'x');
  input(megabyte + "\n\xC3\x28" "bar\n\xFF\xFE\n2\n");
  int v = 0;
  EXPECT_EQ(acedGetInt(L"I: ", &v), RTNORM);
  EXPECT_EQ(v, 2);
  // A bad byte is one U+FFFD and does not swallow the '(' after it.
  EXPECT_EQ(out,
            "I: *Line too long (more than 65536 bytes)*\nRequires an integer value.\n"
            "I: \xEF\xBF\xBD(bar\nRequires an integer value.\n"
            "I: \xEF\xBF\xBD\xEF\xBF\xBD\nRequires an integer value.\nI: 2\n");

  out.clear();
  ACHAR buf[133];
  input(megabyte + "\nfine\n");
  EXPECT_EQ(acedGetString(0, L"S: ", buf, 133), RTERROR);
  EXPECT_EQ(acedGetString(0, L"S: ", buf, 133), RTNORM);
  EXPECT_STREQ(buf, L"fine");
  EXPECT_EQ(out, "S: *Line too long (more than 65536 bytes)*\nS: fine\n");
}
