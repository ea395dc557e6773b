#include <vector>

#include "ed_fixture.h"
#include "host/ed/adsnames.h"
#include "host/ed/jig.h"
#include "host/ed/prompts.h"
#include "host/ed/ucs.h"

namespace {
// Records what the host asks of it; answers kNoChange when the point did not move.
class FakeJig : public AcEdJig {
 public:
  DragStatus sampler() override {
    setKeywordList(keywords.c_str());
    AcGePoint3d p;
    DragStatus s = acquirePoint(p, AcGePoint3d::kOrigin);
    samples.push_back(s);
    if (s == kNormal) {
      if (p == current) return kNoChange;
      current = p;
    }
    return s;
  }
  bool update() override {
    ++updates;
    return true;
  }
  std::wstring keywords = L"Arc Close";
  std::vector<DragStatus> samples;
  AcGePoint3d current;
  int updates = 0;
};

struct Drag {
  const char* script;
  AcEdJig::DragStatus result;
  int updates;
  const char* transcript;
};
}  // namespace

using JigTest = EdTest;

TEST_F(JigTest, InputLoop) {
  const Drag cases[] = {
      {"~1,1\n~2,2\n~2,2\n5,5\n", AcEdJig::kNormal, 3, "\nNext: 5,5\n"},  // moves, a repeat, a pick
      {"~1,1\n\n", AcEdJig::kNull, 1, "\nNext: \n"},
      {"~1,1\n^C\n", AcEdJig::kCancel, 1, "\nNext: *Cancel*\n"},
      {"", AcEdJig::kCancel, 0, "\nNext: *Cancel*\n"},  // the end of the script
      {"a\n", static_cast<AcEdJig::DragStatus>(1), 0, "\nNext: a\n"},
      {"CLOSE\n", static_cast<AcEdJig::DragStatus>(2), 0, "\nNext: CLOSE\n"},
      {"what\n", AcEdJig::kOther, 0, "\nNext: what\n"},
      {"0,0\n", AcEdJig::kNormal, 0, "\nNext: 0,0\n"},  // a pick where the cursor is: no update
  };
  for (const Drag& c : cases) {
    out.clear();
    input(c.script);
    FakeJig jig;
    jig.setDispPrompt(L"\n%s: ", L"Next");
    EXPECT_EQ(jig.drag(), c.result) << c.script;
    EXPECT_EQ(jig.updates, c.updates) << c.script;
    EXPECT_EQ(out, c.transcript) << c.script;
  }
}

TEST_F(JigTest, KeywordListOfTheSamplerIsUsed) {
  // The sampler sets the list before it acquires, so a list changed by the
  // previous keyword is in force for the next reply.
  input("s\n");
  FakeJig jig;
  jig.keywords = L"Second Line";
  EXPECT_EQ(jig.drag(), 1);
  ACHAR buf[133];
  acedGetInput(buf);
  EXPECT_STREQ(buf, L"Second");
}

TEST_F(JigTest, AcquiredPointsAreWorldPoints) {
  ASSERT_EQ(acedSetCurrentUCS(AcGeMatrix3d::translation({100, 0, 0})), Acad::eOk);
  input("~1,2\n");
  FakeJig jig;
  EXPECT_EQ(jig.drag(), AcEdJig::kCancel);
  EXPECT_TRUE(jig.current.isEqualTo({101, 2, 0}));
}

TEST_F(JigTest, AppendAddsTheEntityOnce) {
  struct LineJig : AcEdJig {
    AcDbEntity* entity() const override { return line; }
    AcDbLine* line = new AcDbLine({0, 0, 0}, {1, 1, 0});
  } jig;
  AcDbObjectId id = jig.append();
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(jig.append(), id);
  ads_name last;
  AcDbObjectId lastId;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  ASSERT_EQ(acdbGetObjectId(lastId, last), Acad::eOk);
  EXPECT_EQ(lastId, id);
}

namespace {
std::vector<AcGePoint3d> gSamples;
int dragSampler(ads_point pt, ads_matrix m) {
  gSamples.emplace_back(pt[0], pt[1], pt[2]);
  m[0][3] = pt[0];
  return RTNORM;
}
}  // namespace

TEST_F(JigTest, DragGenCallsTheSamplerForCursorMovesAndReturnsThePick) {
  AcDbObjectId line = addLine({0, 0, 0}, {1, 0, 0});
  ads_name ss, en;
  acdbGetAdsName(en, line);
  ASSERT_EQ(acedSSAdd(en, nullptr, ss), RTNORM);
  gSamples.clear();
  input("~1,1\n~2,3\nnonsense\n7,8\n^C\n");
  ads_point p;
  ASSERT_EQ(acedDragGen(ss, L"\nInsert point: ", 0, dragSampler, p), RTNORM);
  ASSERT_EQ(gSamples.size(), 2u);
  EXPECT_TRUE(gSamples[1].isEqualTo({2, 3, 0}));
  EXPECT_EQ(p[0], 7.0);
  EXPECT_EQ(p[1], 8.0);
  EXPECT_EQ(acedDragGen(ss, L"", 0, dragSampler, p), RTCAN);
  EXPECT_EQ(out, "\nInsert point: nonsense\nInvalid point.\n\nInsert point: 7,8\n*Cancel*\n");

  // acedXformSS moves every member.
  ads_matrix m = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ASSERT_EQ(acedXformSS(ss, m), RTNORM);
  {
    AcDbObjectPointer<AcDbLine> l(line, AcDb::kForRead);
    EXPECT_TRUE(l->startPoint().isEqualTo({5, 6, 0}));
    EXPECT_TRUE(l->endPoint().isEqualTo({6, 6, 0}));
  }
  acedSSFree(ss);
}
