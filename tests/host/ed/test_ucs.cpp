/*
 * Exercises the current user coordinate system and the variables that report it. Points and
 * displacements are taken to world coordinates and back, then compared with acedTrans. Further
 * tests replace the current system and restore it, offer one that must be refused, and read or set
 * session variables and environment values by name. The history and refusal tests expect to begin
 * in the world system, since they compare the final state with the identity matrix.
 */
#include <cmath>

#include "ed_fixture.h"
#include "host/ed/sysvars.h"
#include "host/ed/ucs.h"

using UcsTest = EdTest;

namespace {
// A UCS turned 90 degrees about z with its origin at (10, 20, 0): UCS x runs
// along world y, UCS y along world -x.
AcGeMatrix3d rotatedUcs() {
  AcGeMatrix3d m;
  // A point maps to origin + x * xAxis + y * yAxis + z * zAxis, so (2,3,4) gives (10 - 3, 20 + 2,
  // 4) = (7,22,4); as a displacement it gives (-3,2,4).
  m.setCoordSystem({10, 20, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  return m;
}
void expectNear(const double* a, double x, double y, double z) {
  EXPECT_NEAR(a[0], x, 1e-12);
  EXPECT_NEAR(a[1], y, 1e-12);
  EXPECT_NEAR(a[2], z, 1e-12);
}
}  // namespace

TEST_F(UcsTest, ConversionsInARotatedUcs) {
  ASSERT_EQ(acedSetCurrentUCS(rotatedUcs()), Acad::eOk);
  struct Case {
    double in[3];
    bool vector;
    double wcs[3];
  } cases[] = {
      {{0, 0, 0}, false, {10, 20, 0}},
      {{1, 0, 0}, false, {10, 21, 0}},
      {{0, 1, 0}, false, {9, 20, 0}},
      {{2, 3, 4}, false, {7, 22, 4}},
      {{1, 0, 0}, true, {0, 1, 0}},  // a displacement ignores the origin
      {{2, 3, 4}, true, {-3, 2, 4}},
  };
  for (const Case& c : cases) {
    double w[3], back[3];
    ASSERT_TRUE(acdbUcs2Wcs(c.in, w, c.vector));
    expectNear(w, c.wcs[0], c.wcs[1], c.wcs[2]);
    // Feeding w back, not the table's value, makes this a true round trip.
    ASSERT_TRUE(acdbWcs2Ucs(w, back, c.vector));
    expectNear(back, c.in[0], c.in[1], c.in[2]);
    // acedTrans from UCS (1) to WCS (0) agrees.
    resbuf from{}, to{};
    // RTSHORT says that rint holds a coordinate system code.
    from.restype = to.restype = RTSHORT;
    from.resval.rint = 1;
    to.resval.rint = 0;
    double t[3];
    ASSERT_EQ(acedTrans(c.in, &from, &to, c.vector ? 1 : 0, t), RTNORM);
    expectNear(t, c.wcs[0], c.wcs[1], c.wcs[2]);
  }
}

// Each successful set saves the system it replaces, so two sets allow exactly two restores, newest
// first. A restore saves nothing itself, or the third one would succeed.
TEST_F(UcsTest, HistoryRestoresInOrder) {
  AcGeMatrix3d world;
  AcGeMatrix3d moved = AcGeMatrix3d::translation({5, 0, 0});
  ASSERT_EQ(acedSetCurrentUCS(moved), Acad::eOk);
  ASSERT_EQ(acedSetCurrentUCS(rotatedUcs()), Acad::eOk);
  AcGeMatrix3d cur;
  acedGetCurrentUCS(cur);
  EXPECT_TRUE(cur.isEqualTo(rotatedUcs()));
  ASSERT_EQ(acedRestorePreviousUCS(), Acad::eOk);
  acedGetCurrentUCS(cur);
  EXPECT_TRUE(cur.isEqualTo(moved));
  ASSERT_EQ(acedRestorePreviousUCS(), Acad::eOk);
  acedGetCurrentUCS(cur);
  EXPECT_TRUE(cur.isEqualTo(world));
  EXPECT_NE(acedRestorePreviousUCS(), Acad::eOk);  // nothing left
}

TEST_F(UcsTest, SkewedAxesAreRefused) {
  AcGeMatrix3d skew;
  // The x and y axes have dot product 1, so they are not perpendicular; the refusal must leave the
  // current system untouched.
  skew.setCoordSystem({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1});
  EXPECT_EQ(acedSetCurrentUCS(skew), Acad::eInvalidInput);
  AcGeMatrix3d cur;
  acedGetCurrentUCS(cur);
  EXPECT_TRUE(cur.isIdentity());
}

TEST_F(UcsTest, UcsAndViewVariables) {
  ASSERT_EQ(acedSetCurrentUCS(rotatedUcs()), Acad::eOk);
  resbuf rb{};
  ASSERT_EQ(acedGetVar(L"UCSORG", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RT3DPOINT);
  expectNear(rb.resval.rpoint, 10, 20, 0);
  // Names are looked up without regard to case.
  ASSERT_EQ(acedGetVar(L"ucsxdir", &rb), RTNORM);
  expectNear(rb.resval.rpoint, 0, 1, 0);
  // The plan view looks down world z, which is UCS z here too.
  ASSERT_EQ(acedGetVar(L"VIEWDIR", &rb), RTNORM);
  expectNear(rb.resval.rpoint, 0, 0, 1);
  ASSERT_EQ(acedGetVar(L"VIEWTWIST", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RTREAL);
  // The UCS is turned by 90 degrees, yet the twist stays 0: setting a UCS does not turn the view.
  EXPECT_EQ(rb.resval.rreal, 0.0);
}

TEST_F(UcsTest, SessionHeaderAndUnknownVariables) {
  resbuf rb{};
  struct Case {
    const wchar_t* name;
    short type;
    int value;
  } shorts[] = {{L"CMDECHO", RTSHORT, 1}, {L"PICKBOX", RTSHORT, 3}, {L"SORTENTS", RTSHORT, 127},
                {L"PLINECONVERTMODE", RTSHORT, 0}, {L"TILEMODE", RTSHORT, 1}};
  for (const Case& c : shorts) {
    ASSERT_EQ(acedGetVar(c.name, &rb), RTNORM) << toUtf8(c.name);
    EXPECT_EQ(rb.restype, c.type);
    EXPECT_EQ(rb.resval.rint, c.value) << toUtf8(c.name);
  }
  resbuf zero{};
  zero.restype = RTSHORT;
  zero.resval.rint = 0;
  ASSERT_EQ(acedSetVar(L"cmdecho", &zero), RTNORM);
  // CMDECHO was 1 above and the second argument is 1 too, so 0 can only be the value just stored.
  EXPECT_EQ(vqed::getShortVar("CMDECHO", 1), 0);
  EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &rb), RTERROR);
  EXPECT_EQ(acedSetVar(L"NOSUCHVAR", &zero), RTERROR);
  EXPECT_EQ(acedSetVar(L"UCSORG", &zero), RTERROR);  // read-only
  resbuf text{};
  text.restype = RTSTR;
  text.resval.rstring = const_cast<ACHAR*>(L"0");
  ASSERT_EQ(acedSetVar(L"CLAYER", &text), RTNORM);
  text.resval.rstring = const_cast<ACHAR*>(L"no such layer");
  EXPECT_EQ(acedSetVar(L"CLAYER", &text), RTERROR);
  // The failed set must keep the earlier layer.
  ASSERT_EQ(acedGetVar(L"CLAYER", &rb), RTNORM);
  EXPECT_EQ(rb.restype, RTSTR);
  EXPECT_STREQ(rb.resval.rstring, L"0");
  // The string from acedGetVar belongs to the caller, unlike the literals put into text.
  acutDelBuffer(rb.resval.rstring);
}

TEST_F(UcsTest, EnvironmentValues) {
  ACHAR buf[16];
  EXPECT_EQ(acedGetEnv(L"MaxHatch", buf, 16), RTERROR);
  ASSERT_EQ(acedSetEnv(L"MaxHatch", L"100000"), RTNORM);
  ASSERT_EQ(acedGetEnv(L"MAXHATCH", buf, 16), RTNORM);
  EXPECT_STREQ(buf, L"100000");
  // "100000" needs seven characters with its terminator, so four are too few.
  EXPECT_EQ(acedGetEnv(L"MaxHatch", buf, 4), RTINPUTTRUNCATED);
}
