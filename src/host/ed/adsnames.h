// Entity names and selection sets of the command-line layer.
//
// An entity name is (drawing, slot + 1); a selection set name is (set number,
// a marker no drawing address can have). Sets live until acedSSFree.
#pragma once
#include "host/db/errorstatus.h"
#include "host/db/objectid.h"
#include "host/ed/adscodes.h"

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
// The last entity of the working drawing's current space that is not erased.
int acdbEntLast(ads_name result);

// Adds an entity to a set: (null, null) makes a new empty set; (ent, null) a
// new set with ent; (ent, ss) adds ent to ss (result names ss).
int acedSSAdd(const ads_name ename, const ads_name ss, ads_name result);
int acedSSDel(const ads_name ename, const ads_name ss);
int acedSSName(const ads_name ss, int32_t i, ads_name entity);
int acedSSLength(const ads_name ss, int32_t* len);
int acedSSFree(const ads_name ss);

namespace vqed {
// A new set holding these entities (in order, no duplicates).
void makeSelectionSet(const AcDbObjectIdArray& ids, ads_name ss);
// The members of a set; false when the name is no live set.
bool selectionSetIds(const ads_name ss, AcDbObjectIdArray& ids);
bool isSelectionSetName(const ads_name n);
// Sets not yet freed (tests check that callers free theirs).
int liveSelectionSets();
}  // namespace vqed
