#include "ed_fixture.h"
#include "host/cmd/cmdstack.h"
#include "host/cmd/command.h"
#include "host/ed/adsnames.h"
#include "host/ed/progress.h"
#include "host/ed/prompts.h"
#include "host/ed/sysregistry.h"
#include "host/ed/sysvars.h"
#include "host/ed/view.h"

using CommandTest = EdTest;

namespace {
int gRuns = 0;
void countingCommand() { ++gRuns; }
}  // namespace

TEST_F(CommandTest, StackAddsFindsAndRemoves) {
  AcEdCommandStack* s = acedRegCmds;
  ASSERT_EQ(s->addCommand(L"grp", L"vq_test", L"vq_lokal", 0x02000001, countingCommand), Acad::eOk);
  EXPECT_EQ(s->addCommand(L"GRP", L"VQ_TEST", L"x", 0, countingCommand), Acad::eDuplicateKey);
  EXPECT_NE(s->lookupCmd(L"VQ_LOKAL"), nullptr);
  EXPECT_NE(s->lookupCmd(L"_vq_test"), nullptr);
  EXPECT_NE(s->lookupCmd(L"._VQ_TEST"), nullptr);
  EXPECT_EQ(s->lookupCmd(L"_vq_lokal"), nullptr);  // "_" asks for the global name
  EXPECT_NE(s->lookupCmd(L"zoom"), nullptr);       // a host command
  gRuns = 0;
  input("vq_lokal\nnonsense\n");
  vqed::runCommandLoop();
  EXPECT_EQ(gRuns, 1);
  EXPECT_EQ(out, "Command: vq_lokal\n\nCommand: nonsense\nUnknown command \"nonsense\".  Press F1 for help.\n\nCommand: \n");
  ASSERT_EQ(s->removeCmd(L"grp", L"vq_test"), Acad::eOk);
  EXPECT_EQ(s->lookupCmd(L"vq_lokal"), nullptr);
  EXPECT_EQ(s->removeCmd(L"grp", L"vq_test"), Acad::eKeyNotFound);
  EXPECT_EQ(s->removeGroup(L"ACAD"), Acad::eKeyNotFound);  // built-ins stay
  // Modules find the stack through the system registry.
  EXPECT_EQ(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"), s);
  EXPECT_EQ(acrxSysRegistry()->at(L"NoSuchService"), nullptr);
}

TEST_F(CommandTest, ZoomPreviousAndExtentsThroughCommandS) {
  addLine({0, 0, 0}, {40, 30, 0});
  vqed::setShortVar("CMDECHO", 0);
  vqed::EdView before = vqed::currentView();
  ads_point a = {0, 0, 0}, b = {4, 3, 0};
  ASSERT_EQ(acedCommandS(RTSTR, L"_.ZOOM", RTSTR, L"_W", RT3DPOINT, a, RT3DPOINT, b, RTNONE), RTNORM);
  EXPECT_NEAR(vqed::currentView().height, 3.0, 1e-12);
  ASSERT_EQ(acedCommandS(RTSTR, L"_ZOOM", RTSTR, L"_P", RTNONE), RTNORM);
  EXPECT_NEAR(vqed::currentView().height, before.height, 1e-12);
  ASSERT_EQ(acedCommandS(RTSTR, L"_ZOOM", RTSTR, L"_E", RTNONE), RTNORM);
  EXPECT_NEAR(vqed::currentView().height, 30.0, 1e-12);
  EXPECT_NEAR(vqed::currentView().center.x, 20.0, 1e-12);
  EXPECT_EQ(out, "");  // CMDECHO 0: nothing shown
  // Arguments that end before the command does cancel it.
  EXPECT_EQ(acedCommandS(RTSTR, L"_ZOOM", RTSTR, L"_W", RTNONE), RTCAN);
  EXPECT_EQ(acedCommandS(RTSTR, L"NOSUCH", RTNONE), RTERROR);
}

TEST_F(CommandTest, RotatePausesForTheAngle) {
  AcDbObjectId line = addLine({1, 0, 0}, {2, 0, 0});
  ads_name ss, en;
  acdbGetAdsName(en, line);
  acedSSAdd(en, nullptr, ss);
  ads_point base = {0, 0, 0};
  input("90\n");
  vqed::setShortVar("CMDECHO", 0);
  ASSERT_EQ(acedCommandS(RTSTR, L"_rotate", RTSTR, L"_si", RTPICKS, ss, RT3DPOINT, base, RTSTR, L"\\", RTNONE),
            RTNORM);
  {
    AcDbObjectPointer<AcDbLine> l(line, AcDb::kForRead);
    EXPECT_TRUE(l->startPoint().isEqualTo({0, 1, 0}, AcGeTol()));
    EXPECT_NEAR(l->endPoint().y, 2.0, 1e-12);
  }
  EXPECT_EQ(out, "90\n");  // only the user's reply shows
  // With CMDECHO 1 the prompts show; ESC at the angle cancels.
  out.clear();
  input("^C\n");
  vqed::setShortVar("CMDECHO", 1);
  EXPECT_EQ(acedCommandS(RTSTR, L"_rotate", RTSTR, L"_si", RTPICKS, ss, RT3DPOINT, base, RTSTR, L"\\", RTNONE),
            RTCAN);
  EXPECT_EQ(out,
            "Command: _rotate\nSelect objects: _si\nSelect objects: \n1 found\nSpecify base point: 0,0,0\n"
            "Specify rotation angle or [Copy/Reference] <0>: *Cancel*\n");
  acedSSFree(ss);
}

TEST_F(CommandTest, UserBreakSeesEscLinesOnly) {
  input("^C\nnext\n");
  EXPECT_EQ(acedUsrBrk(), 1);
  EXPECT_EQ(acedUsrBrk(), 0);  // consumed; "next" stays for the prompt
  ACHAR buf[133];
  EXPECT_EQ(acedGetString(0, L"", buf), RTNORM);
  EXPECT_STREQ(buf, L"next");
}

TEST_F(CommandTest, ProgressMeterIsObservedNotTranscribed) {
  std::vector<vqed::ProgressEvent> seen;
  vqed::setProgressObserver([&](const vqed::ProgressEvent& e) { seen.push_back(e); });
  acedSetStatusBarProgressMeter(L"Press ESC to abort: ", 0, 10);
  acedSetStatusBarProgressMeterPos(4);
  acedRestoreStatusBar();
  vqed::setProgressObserver(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].label, L"Press ESC to abort: ");
  EXPECT_EQ(seen[0].maxPos, 10);
  EXPECT_EQ(seen[1].pos, 4);
  EXPECT_EQ(seen[2].kind, vqed::ProgressEvent::kRestore);
  EXPECT_EQ(out, "");
}
