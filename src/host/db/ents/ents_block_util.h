// Shared work of block references and dimensions on the entities of a block:
// finding the block record, the extents and the exploded copies of its
// entities under a transformation.
#pragma once
#include <string>

#include "host/db/dbentity.h"

class AcDbBlockTableRecord;

namespace vqents {

// A database still alive (copies outside the drawing remember where they came from).
bool isLiveDatabase(const AcDbDatabase* db);
// The block record by handle (when set and alive) or by name; null when missing.
AcDbBlockTableRecord* findBlockRecord(AcDbDatabase* db, uint64_t handle, const std::string& name);

// Adds the extents of the block's entities under xform. With forInsert, the
// attribute definitions that become attributes are left out (constant ones
// count). False when the block nests itself too deeply.
bool addBlockExtents(const AcDbBlockTableRecord* btr, const AcGeMatrix3d& xform, AcDbExtents& ext, bool forInsert);
// Extents of one entity under xform: exact where the entity's own transformed
// copy can be made, else its box transformed.
void addEntityExtents(const AcDbEntity* e, const AcGeMatrix3d& xform, AcDbExtents& ext);

// Copies of the block's entities transformed by xform (not in the database),
// appended to pieces. With forInsert, constant visible attribute definitions
// become texts and the others are left out. On failure nothing is added.
Acad::ErrorStatus explodeBlock(const AcDbBlockTableRecord* btr, const AcGeMatrix3d& xform, AcDbVoidPtrArray& pieces,
                               bool forInsert);

// Intersections of the pieces of an explode with another entity; the pieces are deleted.
Acad::ErrorStatus intersectPieces(AcDbVoidPtrArray& pieces, const AcDbEntity* other, AcDb::Intersect type,
                                  AcGePoint3dArray& points);

// The end marker (SEQEND) that follows sub-entities in the drawing file.
AcDbEntity* newSequenceEnd();

}  // namespace vqents
