/*
 * Walks a queue of object ids, clones each object, and lets a policy table decide whether the
 * clone is dropped, taken whole or handed to a cutting handler. Handlers report through the shared
 * TrimContext: finished objects go to its result, while pieces needing further treatment go back
 * on the queue and are walked like selected objects. When the walk ends the queued helpers are
 * erased and the caller's array is overwritten with the result.
 */
#include "trim/trim_engine.h"

#include "host/db/dbcurve.h"
#include "host/db/ents/ents_area.h"
#include "host/db/ents/ents_block_ref.h"
#include "host/db/ents/ents_dim.h"
#include "host/db/ents/ents_image.h"
#include "host/db/ents/ents_mline.h"
#include "host/db/ents/ents_point.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_mtext.h"
#include "host/ed/aced.h"
#include "trim/area_cut.h"
#include "trim/builders.h"
#include "trim/clip_block.h"
#include "trim/clip_image.h"
#include "trim/curve_cut.h"
#include "trim/dimension_cut.h"
#include "trim/engine_context.h"
#include "trim/mline_cut.h"

void copyWhole(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  placeBelow(copyId, sourceId);
  ctx.result.append(copyId);
}

// Being on the queue, the object is cloned and treated in its turn; only what comes of the clone
// can join the fragment, which is why the object itself is also listed for erasing.
void queueTemporary(TrimContext& ctx, AcDbObjectId id) {
  ctx.work->append(id);
  ctx.temporaries.append(id);
}

namespace {

using Handler = void (*)(TrimContext&, AcDbObjectId copyId, AcDbObjectId sourceId);

// One row of the decision table: a class and the settings that govern it. Member pointers let the
// constant table be read against the settings of the current run.
struct KindPolicy {
  AcRxClass* (*kind)();
  unsigned char TrimCopySettings::*include;
  unsigned char TrimCopySettings::*trim;  // nullptr: never cut
  Handler cut;                            // nullptr: taken whole even when trim is on
};

// The order matters where classes nest: the first match wins.
const KindPolicy kPolicies[] = {
    {&AcDbPoint::desc, &TrimCopySettings::pointInclude, nullptr, nullptr},
    {&AcDbDimension::desc, &TrimCopySettings::dimensionInclude, &TrimCopySettings::dimensionTrim, &cutDimension},
    {&AcDbBlockReference::desc, &TrimCopySettings::blockInclude, &TrimCopySettings::blockTrim, &clipBlockReference},
    {&AcDbText::desc, &TrimCopySettings::textInclude, nullptr, nullptr},
    {&AcDbMText::desc, &TrimCopySettings::mtextInclude, nullptr, nullptr},
    {&AcDbImage::desc, &TrimCopySettings::imageInclude, &TrimCopySettings::imageTrim, &clipImage},
    {&AcDbCurve::desc, &TrimCopySettings::linesegInclude, &TrimCopySettings::linesegTrim, &cutCurve},
    {&AcDbHatch::desc, &TrimCopySettings::hatchInclude, &TrimCopySettings::hatchTrim, &cutHatch},
    {&AcDbRegion::desc, &TrimCopySettings::regionInclude, &TrimCopySettings::regionTrim, &cutRegion},
    {&AcDbSolid::desc, &TrimCopySettings::solidInclude, &TrimCopySettings::solidTrim, &cutSolid},
    {&AcDbMline::desc, &TrimCopySettings::mlineInclude, &TrimCopySettings::mlineTrim, &cutMline},
};

void treat(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  const AcRxClass* cls = nullptr;
  {
    AcDbObjectPointer<AcDbEntity> copy(copyId, AcDb::kForRead);
    if (!copy) {
      eraseObject(copyId);
      return;
    }
    // The class descriptor does not belong to the entity, so it stays usable after the copy is
    // closed, and handlers can then reopen or erase the copy.
    cls = copy->isA();
  }
  for (const KindPolicy& policy : kPolicies) {
    if (!cls->isDerivedFrom(policy.kind())) continue;
    // Exclusion is tested first: with include off the copy is erased even if trim is on. Cutting
    // needs the trim setting on and a handler in the row; otherwise the copy is taken whole.
    if (!(ctx.settings.*policy.include)) eraseObject(copyId);
    else if (policy.trim && ctx.settings.*policy.trim && policy.cut) policy.cut(ctx, copyId, sourceId);
    else copyWhole(ctx, copyId, sourceId);
    return;
  }
  // Reached only by classes that match no row; they are never cut, and taking one triggers the
  // notice at the end of the run.
  if (!ctx.settings.eeInclude) {
    eraseObject(copyId);
    return;
  }
  copyWhole(ctx, copyId, sourceId);
  ctx.otherObjectsCopied = true;
}

}  // namespace

void trimByContour(AcDbObjectId contourId, AcDbObjectIdArray& work, TrimCopySettings settings,
                   const std::wstring& spaceName, std::wstring localeName) {
  TrimContext ctx;
  ctx.contourId = contourId;
  ctx.work = &work;
  ctx.settings = settings;
  ctx.spaceName = spaceName;
  ctx.messages = engineMessages(localeName);
  {
    AcDbObjectPointer<AcDbCurve> contour(contourId, AcDb::kForRead);
    if (!contour) {
      work.removeAll();
      return;
    }
    contour->getStretchPoints(ctx.polygon);
    ctx.contourIndex = ContourIndex(ctx.polygon);
    // An open contour has no inside, so the run ends with an empty fragment. Both early returns
    // come before the progress meter starts and so have nothing to restore.
    if (!contour->isClosed()) {
      work.removeAll();
      return;
    }
  }

  const int count = work.length();
  acedSetStatusBarProgressMeter(ctx.messages.progressLabel.c_str(), 0, count);
  // The meter moves about every 2% of the initial count: 260 objects give 5.2, cut to a step of 5,
  // while 30 give 0.6, cut to 0 and raised to 1 so that the modulo below never divides by zero.
  const int step = static_cast<int>(count * 0.02) > 0 ? static_cast<int>(count * 0.02) : 1;
  // The queue grows while it is walked: its length is read before every item.
  for (int j = 0; j < work.length(); ++j) {
    if (j % step == 0) acedSetStatusBarProgressMeterPos(j);
    if (checkUserBreak(ctx.messages.canceled)) {
      // Cancelling discards the fragment made so far, then leaves through the common ending, so
      // helpers are still erased and the caller gets an empty array.
      eraseObjects(ctx.result);
      ctx.result.removeAll();
      break;
    }
    // Held by value because handlers may append to the queue during treat(), which can move its
    // storage.
    const AcDbObjectId source = work[j];
    if (source == contourId) continue;
    AcDbObjectId copy = source;
    if (cloneInPlace(copy) != Acad::eOk) continue;
    treat(ctx, copy, source);
  }

  // Helpers must last until here: each serves as the source that its clone is placed below in the
  // draw order.
  eraseObjects(ctx.temporaries);
  acedRestoreStatusBar();
  if (ctx.otherObjectsCopied) acutPrintf(L"%s", ctx.messages.otherObjectsCopied.c_str());
  work = ctx.result;
}
