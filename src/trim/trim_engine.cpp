#include "trim/trim_engine.h"

#include "host/db/dbcurve.h"

// The walk over the selection is built on the engine operations; until the
// per-kind handlers exist the engine answers with an empty fragment, which the
// command run treats as "nothing to place".
void trimByContour(AcDbObjectId contourId, AcDbObjectIdArray& work, TrimCopySettings, const std::wstring&,
                   std::wstring) {
  AcDbObjectPointer<AcDbCurve> contour(contourId, AcDb::kForRead);
  work.removeAll();
}
