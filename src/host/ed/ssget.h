// acedSSGet: selection by mode and filter, and the interactive "Select
// objects: " prompt.
//
// Modes: "_cp"/"CP" crossing polygon and "_wp"/"WP" window polygon (pt1: a
// list of RTPOINT/RT3DPOINT in the current UCS), "_c"/"_w" crossing and
// window between two UCS corners (pt1, pt2: ads_point), "_x" every entity of
// model and paper space, "_l" the last entity, "_p" the previous selection,
// null the interactive prompt. The graphic modes see only the current space's
// displayed entities (frozen and off layers are left out) within the current
// view, judged by extents first and by the drawn graphics second. The filter
// is a list of group code / value pairs: 0 type name, 8 layer, 6 linetype
// (wildcards allowed), 62 colour index, 67 space (0 model, 1 paper); other
// codes are not tested. An empty result answers RTERROR, as the host does.
#pragma once
#include "host/db/objectid.h"
#include "host/ed/adscodes.h"

int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);

namespace vqed {
// The host's wildcard match (wcmatch): * ? # @ . [..] not included; ","
// separates alternatives, a leading "~" negates, "`" escapes; case ignored.
bool wildcardMatch(std::wstring_view text, std::wstring_view pattern);
// The interactive object selection: picks, "#HANDLE", "L"ast, "ALL", a
// selection-set token; Enter ends. single: the first find ends it. RTNORM
// (ids possibly empty) or RTCAN.
int selectObjects(bool single, AcDbObjectIdArray& ids);
// Does an entity pass a filter list?
bool passesFilter(AcDbObjectId id, const resbuf* filter);
}  // namespace vqed
