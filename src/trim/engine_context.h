// What one run of the trimming engine shares with its per-kind handlers.
#pragma once
#include <memory>
#include <string>

#include "contour/contour_polygon.h"
#include "contour/polygon_predicates.h"
#include "host/db/database.h"
#include "settings/trim_copy_settings.h"
#include "trim/engine_messages.h"

class AcDbRegion;

struct TrimContext {
  AcDbObjectId contourId;
  // The contour's vertices, the polygon of every inside test.
  ContourPolygon polygon;
  // The same polygon prepared once for the run: ask isPointInContour(p,
  // contourIndex) for the answers of isPointInContour(p, polygon) without
  // walking every edge.
  ContourIndex contourIndex;
  // The walk's queue: handlers append objects to be treated later in the walk.
  AcDbObjectIdArray* work = nullptr;
  // Everything made so far that belongs to the fragment, in walk order.
  AcDbObjectIdArray result;
  // Queued helpers made by the engine; erased when the walk ends.
  AcDbObjectIdArray temporaries;
  TrimCopySettings settings;
  std::wstring spaceName;
  EngineMessages messages;
  bool otherObjectsCopied = false;
  // The contour as a region, made once for the run when an area is first cut
  // (see contourRegion()); null when the host could not make it.
  std::shared_ptr<const AcDbRegion> contourArea;
  bool contourAreaMade = false;
};

// Takes the copy as it is: directly below its source in the draw order, then
// into the fragment.
void copyWhole(TrimContext& ctx, AcDbObjectId copyId, AcDbObjectId sourceId);

// Puts an object made by a handler on the queue and the temporaries list.
void queueTemporary(TrimContext& ctx, AcDbObjectId id);
