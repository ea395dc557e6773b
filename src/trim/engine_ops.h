// Operations the trimming engine and its handlers share.
#pragma once
#include <string>

#include "host/db/database.h"

class AcDbRegion;

// Replaces id by a copy of the object in the current space of its database,
// with all its properties and what it owns. On failure id is unchanged.
Acad::ErrorStatus cloneInPlace(AcDbObjectId& id);
// Erases an object; failures are ignored by every caller. A null id does nothing.
void eraseObject(AcDbObjectId id);
void eraseObjects(const AcDbObjectIdArray& ids);
// Adds an entity to the named block of the working drawing and closes it. On
// failure the entity stays outside the drawing and belongs to the caller.
Acad::ErrorStatus appendToSpace(AcDbEntity* entity, AcDbObjectId& id, const std::wstring& spaceName);
// Explodes an entity into the named space, one level or fully; the source is
// never erased.
Acad::ErrorStatus explodeToSpace(AcDbObjectId id, AcDbObjectIdArray& pieces, const std::wstring& spaceName,
                                 bool fully);
// A region made from the curve alone, outside the drawing and owned by the
// caller; nullptr when the host makes none (an open curve, say).
AcDbRegion* regionFromCurve(AcDbObjectId curveId);
// The same for the run's contour, made once per run and copied for each call:
// cutting one more area costs no new region of the whole contour.
struct TrimContext;
AcDbRegion* contourRegion(TrimContext& ctx);
// Lets the host handle pending input; 1 (after printing message) when the user
// pressed ESC.
int checkUserBreak(const std::wstring& message);
