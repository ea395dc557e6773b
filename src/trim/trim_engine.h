// The trimming engine: the selected objects in, the copied fragment out.
#pragma once
#include <string>

#include "host/db/database.h"
#include "settings/trim_copy_settings.h"
#include "trim/engine_ops.h"

// Replaces work by the ids of the objects that make up the fragment (empty when
// nothing was produced or the user cancelled). The selected objects are never
// changed.
void trimByContour(AcDbObjectId contourId, AcDbObjectIdArray& work, TrimCopySettings settings,
                   const std::wstring& spaceName, std::wstring localeName);
