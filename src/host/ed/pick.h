// Picking one entity: by a point on the screen (the topmost displayed entity
// of the current space within PICKBOX pixels) or by a typed "#HANDLE".
#pragma once
#include <string_view>

#include "host/db/objectid.h"
#include "host/ge/vector3d.h"

namespace vqed {
// The entity under a point given in the current UCS; null when none.
AcDbObjectId pickEntity(const AcGePoint3d& ucsPoint);
// "#1F": the live entity with that handle in the current space of the working
// drawing; null when the text is no handle or names no such entity.
bool isHandleText(std::string_view text);
AcDbObjectId entityFromHandleText(std::string_view text);
}  // namespace vqed
