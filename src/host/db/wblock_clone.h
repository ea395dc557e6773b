// Copying entities from one drawing into another together with everything
// they refer to: layers, linetypes, text and dimension styles, blocks (nested
// ones and the anonymous blocks of dimensions), named objects such as image
// definitions and multiline styles, extension dictionaries and sub-entities.
//
// One mechanism serves every kind: each object is written through its own
// drawing-file fields (dxfOutFields) and read back into a new object of the same
// class in the target (dxfInField), as a save and a load would do. References
// are found from the group codes themselves: handles in pointer and owner
// groups are rewritten to the copies, and the few groups that name a record
// (layer 8, linetype 6, text style 7, block 2, dimension style 3, application
// 1001) bring that record along. Containers (tables, dictionaries, block records,
// sub-entity chains) are filled in the target as the drawing-file reader fills
// them.
#pragma once
#include <string>

#include "host/db/database.h"
#include "host/db/idmapping.h"

// Copies the entities `ids` (all of one database other than `target`) into the
// block record `ownerInTarget` of `target`, appended in the order given.
//
// What they refer to comes along: a record (layer, linetype, style, block ...)
// or an entry of a named dictionary (image definition, multiline style ...)
// that the target already has under the same name is used as it is, with its
// contents left alone; one it lacks is copied with what it refers to in turn
// (a block with its entities). Anonymous blocks (dimension geometry) are always
// copied, under a fresh name of the same kind ("*D7"). References to objects
// that are not copied (an entity that was not given) are dropped. The source is
// not changed and no object is left open.
//
// idMap receives a pair for every source object copied (isCloned) or matched to
// an existing target object (not isCloned); the given entities are primary.
// eOk, or an error with no object added to the target (error, when given, says
// why): eWrongDatabase (ids of several databases or of the target itself),
// eInvalidInput (an id that is not an entity of a block - a vertex or an
// attribute comes with its entity -, an owner that is not a block record of the
// target), eNotImplementedYet (an object whose class cannot be
// made), or the error of an object that cannot be read back.
Acad::ErrorStatus wblockCloneObjects(const AcDbObjectIdArray& ids, AcDbDatabase* target, AcDbObjectId ownerInTarget,
                                     AcDbIdMapping& idMap, std::string* error = nullptr);
