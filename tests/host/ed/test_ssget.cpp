#include "ed_fixture.h"
#include "host/ed/adsnames.h"
#include "host/ed/ssget.h"
#include "host/ed/ucs.h"
#include "host/ed/view.h"

namespace {

class SsGetTest : public EdTest {
 protected:
  // A drawing of lines around the square (0,0)-(10,10):
  //   inside   wholly inside;   crossing  crosses its right edge;
  //   outside  beyond it;       frozen/off  inside, on hidden layers;
  //   paper    inside, but in paper space.
  void SetUp() override {
    EdTest::SetUp();
    addLayer(L"Frozen", true, false);
    addLayer(L"Off", false, true);
    inside = addLine({2, 2, 0}, {4, 4, 0});
    crossing = addLine({8, 5, 0}, {15, 5, 0});
    outside = addLine({20, 0, 0}, {25, 5, 0});
    frozen = addLine({3, 3, 0}, {5, 3, 0}, "Frozen");
    off = addLine({3, 6, 0}, {5, 6, 0}, "Off");
    paper = addLine({2, 2, 0}, {4, 4, 0}, nullptr, true);
    vqed::zoomExtents();
  }

  // Selects by crossing polygon given in the current UCS; the ids found.
  AcDbObjectIdArray select(const char* mode, std::initializer_list<AcGePoint3d> pts, const resbuf* filter) {
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (const AcGePoint3d& p : pts) {
      resbuf* rb = acutNewRb(RT3DPOINT);
      rb->resval.rpoint[0] = p.x, rb->resval.rpoint[1] = p.y, rb->resval.rpoint[2] = p.z;
      *tail = rb;
      tail = &rb->rbnext;
    }
    ads_name ss;
    AcDbObjectIdArray ids;
    std::wstring m = fromUtf8(mode);
    int rc = acedSSGet(m.c_str(), head, nullptr, filter, ss);
    acutRelRb(head);
    if (rc != RTNORM) return ids;
    int32_t n = 0;
    EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
    for (int32_t i = 0; i < n; ++i) {
      ads_name en;
      AcDbObjectId id;
      EXPECT_EQ(acedSSName(ss, i, en), RTNORM);
      EXPECT_EQ(acdbGetObjectId(id, en), Acad::eOk);
      ids.append(id);
    }
    EXPECT_EQ(acedSSFree(ss), RTNORM);
    return ids;
  }

  AcDbObjectId inside, crossing, outside, frozen, off, paper;
};

resbuf* spaceFilter(short space) {
  resbuf* rb = acutNewRb(67);
  rb->resval.rint = space;
  return rb;
}
}  // namespace

TEST_F(SsGetTest, CrossingPolygonTakesWhatCrossesOrLiesInsideAndIsDisplayed) {
  resbuf* f = spaceFilter(0);
  AcDbObjectIdArray ids = select("_cp", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, f);
  EXPECT_EQ(ids, AcDbObjectIdArray({inside, crossing}));
  // Window polygon: only what lies wholly inside.
  ids = select("_wp", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, f);
  EXPECT_EQ(ids, AcDbObjectIdArray({inside}));
  acutRelRb(f);
  EXPECT_EQ(vqed::liveSelectionSets(), 0);
}

TEST_F(SsGetTest, ConcavePolygonAndTouchingEdges) {
  // An L-shaped polygon whose notch holds the inside line's upper end: the
  // line crosses the notch's edges, so it is taken; a line touching a vertex
  // is taken too; one in the notch is not.
  AcDbObjectId touching = addLine({10, 10, 0}, {12, 12, 0});
  AcDbObjectId inNotch = addLine({1, 6, 0}, {4, 9, 0});
  AcDbObjectIdArray ids = select("CP", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, 3.5, 0}, {0, 3.5, 0}},
                                 nullptr);
  EXPECT_TRUE(ids.contains(inside));
  EXPECT_TRUE(ids.contains(touching));
  EXPECT_FALSE(ids.contains(inNotch));
  EXPECT_FALSE(ids.contains(outside));
}

TEST_F(SsGetTest, PolygonPointsAreInTheCurrentUcs) {
  // In a UCS moved by (20,0) the same polygon covers the outside line.
  ASSERT_EQ(acedSetCurrentUCS(AcGeMatrix3d::translation({19, -1, 0})), Acad::eOk);
  AcDbObjectIdArray ids = select("_cp", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, nullptr);
  EXPECT_EQ(ids, AcDbObjectIdArray({outside}));
}

TEST_F(SsGetTest, OnlyWhatIsInTheViewIsFound) {
  // The view spans x 0..9 and y -0.375..6.375: the outside line is off screen.
  ASSERT_TRUE(vqed::zoomWindow({0, 0, 0}, {9, 6, 0}));
  AcDbObjectIdArray ids = select("_cp", {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}}, nullptr);
  EXPECT_EQ(ids, AcDbObjectIdArray({inside, crossing}));
  // An empty selection answers RTERROR.
  ids = select("_cp", {{30, 30, 0}, {40, 30, 0}, {40, 40, 0}}, nullptr);
  EXPECT_TRUE(ids.isEmpty());
}

TEST_F(SsGetTest, FiltersByTypeLayerAndSpace) {
  resbuf* f = acutNewRb(0);
  f->resval.rstring = acutNewString(L"LI*");
  f->rbnext = acutNewRb(8);
  f->rbnext->resval.rstring = acutNewString(L"Frozen,Off");
  AcDbObjectIdArray ids = select("_x", {}, f);
  EXPECT_EQ(ids, AcDbObjectIdArray({frozen, off}));  // "_x" sees hidden layers
  acutRelRb(f);
  f = spaceFilter(1);
  EXPECT_EQ(select("_x", {}, f), AcDbObjectIdArray({paper}));
  acutRelRb(f);
  f = acutNewRb(0);
  f->resval.rstring = acutNewString(L"CIRCLE");
  EXPECT_TRUE(select("_x", {}, f).isEmpty());
  acutRelRb(f);
}

TEST(Wildcards, HostPatterns) {
  struct Case {
    const wchar_t *text, *pattern;
    bool match;
  } cases[] = {{L"LINE", L"LINE", true},          {L"line", L"LINE", true},   {L"LWPOLYLINE", L"*LINE", true},
               {L"ARC", L"LINE,ARC", true},       {L"ARC", L"~ARC", false},   {L"CIRCLE", L"~ARC", true},
               {L"A1", L"A#", true},              {L"AB", L"A#", false},      {L"ABC", L"A?C", true},
               {L"A,B", L"A`,B", true},           {L"", L"*", true},          {L"MTEXT", L"TEXT", false}};
  for (const Case& c : cases)
    EXPECT_EQ(vqed::wildcardMatch(c.text, c.pattern), c.match) << toUtf8(c.text) << " / " << toUtf8(c.pattern);
}

TEST_F(SsGetTest, SetsByHand) {
  ads_name ss, en;
  ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
  int32_t n = -1;
  ASSERT_EQ(acedSSLength(ss, &n), RTNORM);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(acdbGetAdsName(en, inside), Acad::eOk);
  ASSERT_EQ(acedSSAdd(en, ss, ss), RTNORM);
  ASSERT_EQ(acedSSAdd(en, ss, ss), RTNORM);  // no duplicates
  ASSERT_EQ(acedSSLength(ss, &n), RTNORM);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(acedSSName(ss, 1, en), RTERROR);
  ASSERT_EQ(acedSSFree(ss), RTNORM);
  EXPECT_EQ(acedSSLength(ss, &n), RTERROR);  // freed
  ads_name bogus = {12345, 1};
  AcDbObjectId id;
  EXPECT_NE(acdbGetObjectId(id, bogus), Acad::eOk);
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  ASSERT_EQ(acdbGetObjectId(id, last), Acad::eOk);
  EXPECT_EQ(id, off);  // the last entity of model space
}
