// Hatches cut at the contour: rebuilt on the boundary of their area
// intersected with the contour's.
#include <memory>
#include <string>
#include <utility>

#include "host/db/ents/ents_area.h"
#include "host/ed/aced.h"
#include "trim/area_cut.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

namespace {

// Takes over a string buffer the host allocated: the text is copied before the buffer is released,
// and null gives an empty string.
std::wstring takeText(ACHAR* buffer) {
  std::wstring text = buffer ? buffer : L"";
  acutDelBuffer(buffer);
  return text;
}

// What the rebuilt hatch takes from the copy through buildHatch; the background colour travels
// separately because it is set after the build. The defaults hold if the copy cannot be reopened.
struct HatchLook {
  std::wstring pattern, layer;
  uint16_t colorIndex = 0;
  double scale = 1.0, angle = 0.0;
};

}  // namespace

// The copy is kept until the end because it is both the source of the look and the fallback: when
// no area, no contour region, no cut or no new hatch can be had, it is taken whole after a
// message. Only a successful build, a lost intersection or a copy that will not open erases it.
void cutHatch(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId) {
  AcCmColor background;
  std::unique_ptr<AcDbRegion> area;
  {
    AcDbObjectPointer<AcDbHatch> hatch(copyId, AcDb::kForRead);
    if (!hatch) {
      eraseObject(copyId);
      return;
    }
    background = hatch->backgroundColor();
    area.reset(hatch->getRegionArea());
  }
  if (!area) {
    acutPrintf(L"%s", ctx.messages.hatchSelfIntersection.c_str());
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  std::unique_ptr<AcDbRegion> contour(contourRegion(ctx));
  if (!contour) {
    acutPrintf(L"%s", ctx.messages.hatchNotTrimmed.c_str());
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  AcDbObjectIdArray loops;
  switch (joinedLoopsOfIntersection(ctx, std::move(area), *contour, loops)) {
    case AreaLoops::kMade: break;
    case AreaLoops::kNotCut:
      acutPrintf(L"%s", ctx.messages.hatchNotTrimmed.c_str());
      copyWhole(ctx, copyId, sourceId);
      return;
    case AreaLoops::kLost:
      // Neither taken nor cut: the copy goes, as on the engine's other failures.
      eraseObject(copyId);
      return;
  }

  HatchLook look;
  {
    AcDbObjectPointer<AcDbHatch> hatch(copyId, AcDb::kForRead);
    if (hatch) {
      look.pattern = hatch->patternName();
      look.layer = takeText(hatch->layer());
      look.colorIndex = hatch->colorIndex();
      look.scale = hatch->patternScale();
      look.angle = hatch->patternAngle();
    }
  }
  const AcDbObjectId built = buildHatch(loops, look.pattern.c_str(), look.angle, look.scale, look.colorIndex, false,
                                        look.layer.c_str(), ctx.spaceName.c_str(), true);
  if (!built.isNull()) {
    AcDbObjectPointer<AcDbHatch> hatch(built, AcDb::kForWrite);
    if (hatch) hatch->setBackgroundColor(background);
  }
  // The loops are only the boundary for buildHatch, so they go whether or not it succeeded, and
  // before the fallback below can return.
  eraseObjects(loops);

  if (built.isNull()) {
    acutPrintf(L"%s", ctx.messages.hatchNotTrimmed.c_str());
    copyWhole(ctx, copyId, sourceId);
    return;
  }
  placeBelow(built, sourceId);
  // The new hatch goes straight into the result, not onto the queue, so it is not cloned and cut
  // again.
  ctx.result.append(built);
  eraseObject(copyId);
}
