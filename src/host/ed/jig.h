// AcEdJig: an entity dragged with the cursor.
//
// drag() prints the prompt and reads input: a cursor move ("~x,y" in the
// current UCS) calls sampler(), and update() when the sampler answered
// kNormal; a point ("x,y") is a move plus a pick and ends the drag with
// kNormal; Enter, ESC, a keyword of setKeywordList and other text end it with
// what the sampler answers (its acquirePoint gives kNull, kCancel, the
// keyword's number from 1, kOther). acquirePoint gives the cursor in world
// coordinates.
#pragma once
#include <string>

#include "host/db/dbentity.h"
#include "host/ed/adscodes.h"
#include "host/ed/keywords.h"

class AcEdJig : public AcRxObject {
 public:
  enum DragStatus {
    kModeless = -17,
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1 = 1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9, kKW10,
    kKW11, kKW12, kKW13, kKW14, kKW15, kKW16, kKW17, kKW18, kKW19, kKW20,
    kKW21, kKW22, kKW23, kKW24, kKW25, kKW26, kKW27, kKW28, kKW29, kKW30
  };
  enum UserInputControls {
    kGovernedByOrthoMode = 0x0001,
    kNullResponseAccepted = 0x0002,
    kDontEchoCancelForCtrlC = 0x0004,
    kDontUpdateLastPoint = 0x0008,
    kNoDwgLimitsChecking = 0x0010,
    kNoZeroResponseAccepted = 0x0020,
    kNoNegativeResponseAccepted = 0x0040,
    kAccept3dCoordinates = 0x0080,
    kAcceptMouseUpAsPoint = 0x0100,
    kAnyBlankTerminatesInput = 0x0200,
    kInitialBlankTerminatesInput = 0x0400,
    kAcceptOtherInputString = 0x0800,
    kGovernedByUCSDetect = 0x1000,
    kNoZDirectionOrtho = 0x2000,
    kImpliedFaceForUCSChange = 0x4000,
    kUseBasePointElevation = 0x8000,
    kDisableDirectDistanceInput = 0x10000
  };
  enum CursorType {
    kNoSpecialCursor = -1,
    kCrosshair = 0,
    kRectCursor,
    kRubberBand,
    kNotRotated,
    kTargetBox,
    kRotatedCrosshair,
    kCrosshairNoRotate,
    kInvisible,
    kEntitySelect,
    kParallelogram,
    kEntitySelectNoPersp,
    kPkfirstOrGrips,
    kCrosshairDashed
  };

  AcEdJig() = default;
  ~AcEdJig() override = default;

  DragStatus drag();
  virtual DragStatus sampler() { return kNormal; }
  virtual bool update() { return true; }
  virtual AcDbEntity* entity() const { return nullptr; }
  // Adds entity() to the current space unless it is in a drawing already.
  AcDbObjectId append();

  // The prompt printed when drag() starts (a format, as acutPrintf).
  void setDispPrompt(const ACHAR* format, ...);
  const ACHAR* dispPrompt() const { return mPrompt.c_str(); }
  void setKeywordList(const ACHAR* list);
  const ACHAR* keywordList() const { return mKeywordText.c_str(); }
  void setUserInputControls(UserInputControls c) { mControls = c; }
  UserInputControls userInputControls() const { return mControls; }
  void setSpecialCursorType(CursorType c) { mCursor = c; }
  CursorType specialCursorType() const { return mCursor; }

  // Called from sampler(): the input that woke it.
  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);
  DragStatus acquireDist(double& dist);
  DragStatus acquireDist(double& dist, const AcGePoint3d& basePoint);
  DragStatus acquireAngle(double& angle);
  DragStatus acquireAngle(double& angle, const AcGePoint3d& basePoint);

 private:
  enum Event { kMove, kPick, kReply };
  DragStatus replyStatus();
  Event mEvent = kMove;
  int mReplyKind = 0;  // vqed::Reply::Kind of a kReply event
  std::string mReplyText;
  AcGePoint3d mCursor3d;  // world
  bool mTaken = false;
  std::wstring mPrompt;
  std::wstring mKeywordText;
  vqed::KeywordList mKeywords;
  UserInputControls mControls = static_cast<UserInputControls>(0);
  CursorType mCursor = kCrosshair;
};

// Drags a selection set: the sampler gets each cursor point (current UCS) and
// returns the matrix to show the set with; a picked point ends it (RTNORM, in
// result); Enter RTNONE; ESC RTCAN; a keyword of acedInitGet RTKWORD.
int acedDragGen(const ads_name ss, const ACHAR* prompt, int cursor, int (*sampler)(ads_point pt, ads_matrix mt),
                ads_point result);
// Transforms every entity of the set; RTERROR when one could not be.
int acedXformSS(const ads_name ss, ads_matrix matrix);
