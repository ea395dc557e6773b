// ROTATE: objects, base point, then an angle (degrees counter-clockwise in the
// UCS, or a point whose direction from the base gives it), with the Copy and
// Reference options.
#include <cmath>

#include "host/cmd/hostcommands.h"
#include "host/db/symtab.h"
#include "host/ed/editor.h"
#include "host/ed/prompts.h"
#include "host/ed/ssget.h"
#include "host/ed/ucs.h"

namespace vqed {
namespace {

// An angle in radians: a number in degrees, or the direction of a point from
// base. RTNONE on Enter (the caller's default).
int getAngle(const char* prompt, const AcGePoint3d& base, const wchar_t* keywords, double& angle) {
  for (;;) {
    if (keywords) acedInitGet(0, keywords);
    promptWrite(std::string_view(prompt));
    // The reply may be a number or a point; acedGetPoint would take "30"
    // as no point, so the reply is judged here.
    Reply r = readReply();
    while (r.kind == Reply::kCursor) r = readReply();
    echoReply(r);
    InitGet ig = takeInitGet();
    AcGePoint3d p;
    double v = 0;
    switch (r.kind) {
      case Reply::kCancel: return RTCAN;
      case Reply::kEnter: return RTNONE;
      case Reply::kReal: angle = r.real * M_PI / 180.0; return RTNORM;
      case Reply::kPoint: p = r.point; break;
      case Reply::kText:
        if (parseReal(r.text, v)) {
          angle = v * M_PI / 180.0;
          return RTNORM;
        }
        if (parseUserPoint(r.text, &base, p)) break;
        if (int k = ig.keywords.match(fromUtf8(r.text)); k >= 0) {
          setLastInput(ig.keywords.global(k));
          return RTKWORD;
        }
        promptWrite(std::string_view("Requires valid numeric angle or second point.\n"));
        continue;
      default: continue;
    }
    angle = std::atan2(p.y - base.y, p.x - base.x);
    return RTNORM;
  }
}
}  // namespace

int rotateCommand() {
  AcDbObjectIdArray ids;
  int rc = selectObjects(false, ids);
  if (rc != RTNORM) return rc;
  if (ids.isEmpty()) return RTNORM;
  ads_point bp;
  rc = acedGetPoint(nullptr, L"Specify base point: ", bp);
  if (rc == RTNONE) return RTNORM;
  if (rc != RTNORM) return rc;
  AcGePoint3d base(bp[0], bp[1], bp[2]);
  bool copy = false;
  double angle = 0;
  for (;;) {
    rc = getAngle("Specify rotation angle or [Copy/Reference] <0>: ", base, L"Copy Reference _Copy Reference",
                  angle);
    if (rc == RTNONE) {
      angle = 0;
      break;
    }
    if (rc == RTNORM) break;
    if (rc != RTKWORD) return rc;
    if (lastInput() == L"Copy") {
      copy = !copy;
      promptWrite(std::string_view(copy ? "Rotating a copy of the selected objects.\n"
                                        : "Rotating the selected objects.\n"));
      continue;
    }
    double ref = 0, target = 0;
    rc = getAngle("Specify the reference angle <0>: ", base, nullptr, ref);
    if (rc == RTCAN) return rc;
    if (rc != RTNORM) ref = 0;
    rc = getAngle("Specify the new angle <0>: ", base, nullptr, target);
    if (rc == RTCAN) return rc;
    if (rc != RTNORM) target = 0;
    angle = target - ref;
    break;
  }
  AcGePoint3d origin;
  AcGeVector3d x, y, z;
  ucsToWorld().getCoordSystem(origin, x, y, z);
  AcGeMatrix3d m = AcGeMatrix3d::rotation(angle, z, ucsToWorld(base));
  // An object that cannot be turned makes the command fail, as acedXformSS
  // does, so that a caller never takes a half-turned set for a turned one.
  rc = RTNORM;
  for (const AcDbObjectId& id : ids) {
    if (copy) {
      AcDbEntityPointer src(id, AcDb::kForRead);
      if (!src) {
        rc = RTERROR;
        continue;
      }
      auto* clone = static_cast<AcDbEntity*>(src->cloneObject());
      AcDbObjectId owner = src->ownerId();
      src.close();
      AcDbObjectPointer<AcDbBlockTableRecord> block(owner, AcDb::kForWrite);
      AcDbObjectId cid;
      if (!block || block->appendAcDbEntity(cid, clone) != Acad::eOk) {
        delete clone;
        rc = RTERROR;
        continue;
      }
      clone->transformBy(m);
      clone->close();
      continue;
    }
    AcDbEntityPointer ent(id, AcDb::kForWrite);
    if (!ent || ent->transformBy(m) != Acad::eOk) rc = RTERROR;
  }
  return rc;
}
}  // namespace vqed
