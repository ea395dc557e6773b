#include "host/ed/jig.h"

#include <cmath>

#include "host/db/symtab.h"
#include "host/ed/acutprintf.h"
#include "host/ed/adsnames.h"
#include "host/ed/editor.h"
#include "host/ed/prompts.h"
#include "host/ed/ucs.h"

using vqed::Reply;

void AcEdJig::setDispPrompt(const ACHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  mPrompt = vqed::hostFormatV(format, ap);
  va_end(ap);
}

void AcEdJig::setKeywordList(const ACHAR* list) {
  mKeywordText = list ? list : L"";
  mKeywords.parse(mKeywordText);
}

AcEdJig::DragStatus AcEdJig::replyStatus() {
  switch (mReplyKind) {
    case Reply::kEnter: return kNull;
    case Reply::kCancel: return kCancel;
    case Reply::kText: {
      std::wstring w = fromUtf8(mReplyText);
      int k = mKeywords.match(w);
      if (k >= 0) {
        vqed::setLastInput(!w.empty() && w[0] == L'_' ? mKeywords.global(k) : mKeywords.local(k));
        return static_cast<DragStatus>(k + 1);
      }
      vqed::setLastInput(w);
      return kOther;
    }
    default: return kOther;
  }
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
  mTaken = true;
  if (mEvent == kReply) return replyStatus();
  point = mCursor3d;
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d&) { return acquirePoint(point); }

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist) {
  return acquireDist(dist, vqed::ucsToWorld(vqed::lastPoint()));
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist, const AcGePoint3d& base) {
  mTaken = true;
  if (mEvent == kReply) {
    double v = 0;
    if (mReplyKind == Reply::kText && vqed::parseReal(mReplyText, v)) {
      dist = v;
      return kNormal;
    }
    return replyStatus();
  }
  dist = mCursor3d.distanceTo(base);
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) {
  return acquireAngle(angle, vqed::ucsToWorld(vqed::lastPoint()));
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& base) {
  mTaken = true;
  if (mEvent == kReply) {
    double v = 0;
    if (mReplyKind == Reply::kText && vqed::parseReal(mReplyText, v)) {
      angle = v * M_PI / 180.0;
      return kNormal;
    }
    return replyStatus();
  }
  // Measured in the UCS plane, counter-clockwise from its x axis.
  AcGeVector3d d = (mCursor3d - base).transformedBy(vqed::worldToUcs());
  angle = std::atan2(d.y, d.x);
  if (angle < 0) angle += 2 * M_PI;
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::drag() {
  vqed::promptWrite(std::wstring_view(mPrompt));
  for (;;) {
    Reply r = vqed::readReply();
    AcGePoint3d ucsPoint;
    if (r.kind == Reply::kCursor) {
      mEvent = kMove;
      ucsPoint = r.point;
    } else if (r.kind == Reply::kPoint || (r.kind == Reply::kText && vqed::parseUserPoint(r.text, nullptr, ucsPoint))) {
      mEvent = kPick;
      if (r.kind == Reply::kPoint) ucsPoint = r.point;
    } else {
      mEvent = kReply;
      mReplyKind = r.kind;
      mReplyText = r.text;
    }
    if (mEvent != kReply) mCursor3d = vqed::ucsToWorld(ucsPoint);
    if (mEvent == kPick && !(mControls & kDontUpdateLastPoint)) vqed::setLastPoint(ucsPoint);
    mTaken = false;
    DragStatus s = sampler();
    // A sampler that took no input still lets the input end the drag.
    if (!mTaken && mEvent == kReply) s = replyStatus();
    if (s == kNormal) update();
    if (mEvent == kMove) continue;
    vqed::echoReply(r);
    if (mEvent == kPick) return s == kNoChange || s == kNormal ? kNormal : s;
    return s;
  }
}

AcDbObjectId AcEdJig::append() {
  AcDbEntity* ent = entity();
  if (!ent) return {};
  if (ent->isDatabaseResident()) return ent->objectId();
  AcDbDatabase* db = vqed::workingDb();
  if (!db) return {};
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForWrite);
  if (!space) return {};
  AcDbObjectId id;
  if (space->appendAcDbEntity(id, ent) != Acad::eOk) return {};
  ent->close();
  return id;
}

int acedDragGen(const ads_name ss, const ACHAR* prompt, int, int (*sampler)(ads_point, ads_matrix), ads_point result) {
  vqed::InitGet ig = vqed::takeInitGet();
  if (!vqed::isSelectionSetName(ss)) return RTERROR;
  bool showPrompt = true;
  for (;;) {
    if (showPrompt && prompt) vqed::promptWrite(std::wstring_view(prompt));
    showPrompt = false;
    Reply r = vqed::readReply();
    AcGePoint3d p;
    if (r.kind == Reply::kCursor) {
      if (sampler) {
        ads_point pt = {r.point.x, r.point.y, r.point.z};
        ads_matrix m;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
        sampler(pt, m);
      }
      continue;
    }
    vqed::echoReply(r);
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter: return RTNONE;
      case Reply::kPoint: p = r.point; break;
      case Reply::kText: {
        if (vqed::parseUserPoint(r.text, nullptr, p)) break;
        std::wstring w = fromUtf8(r.text);
        int k = ig.keywords.match(w);
        if (k >= 0 || (ig.flags & RSG_OTHER)) {
          vqed::setLastInput(k >= 0 ? ig.keywords.local(k) : w);
          return RTKWORD;
        }
        vqed::promptWrite(std::string_view("Invalid point.\n"));
        showPrompt = true;
        continue;
      }
      default:
        vqed::promptWrite(std::string_view("Invalid point.\n"));
        showPrompt = true;
        continue;
    }
    vqed::setLastPoint(p);
    result[0] = p.x;
    result[1] = p.y;
    result[2] = p.z;
    return RTNORM;
  }
}

int acedXformSS(const ads_name ss, ads_matrix matrix) {
  AcDbObjectIdArray ids;
  if (!vqed::selectionSetIds(ss, ids)) return RTERROR;
  AcGeMatrix3d m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.entry[i][j] = matrix[i][j];
  int rc = RTNORM;
  for (const AcDbObjectId& id : ids) {
    AcDbEntityPointer ent(id, AcDb::kForWrite);
    if (!ent || ent->transformBy(m) != Acad::eOk) rc = RTERROR;
  }
  return rc;
}
