// Transformed dimensions get blocks of their own before a drawing is written:
// the host draws a moved dimension through its block and the accumulated
// transformation, but a drawing file only holds the block.
#include <charconv>
#include <string>

#include "host/db/database.h"
#include "host/db/ents/ents_block_util.h"
#include "host/db/ents/ents_dim.h"
#include "host/db/symtab.h"

namespace {

// "*D" and a number no block of the drawing uses yet.
std::string freeDimensionBlockName(AcDbDatabase* db) {
  uint64_t next = 1;
  AcDbObjectPointer<AcDbBlockTable> table(db->blockTableId(), AcDb::kForRead);
  if (!table) return "*D1";
  for (uint64_t h : table->recordHandles()) {
    AcDbObjectId id = db->idFromHandle(h);
    auto* rec = AcDbSymbolTableRecord::cast(id.isNull() ? nullptr : db->objectAt(id.slot()));
    if (!rec || rec->name().size() < 3 || (rec->name()[1] != 'D' && rec->name()[1] != 'd') || rec->name()[0] != '*')
      continue;
    uint64_t v = 0;
    const std::string& n = rec->name();
    auto r = std::from_chars(n.data() + 2, n.data() + n.size(), v);
    if (r.ec == std::errc() && r.ptr == n.data() + n.size() && v + 1 > next) next = v + 1;
  }
  return "*D" + std::to_string(next);
}

}  // namespace

Acad::ErrorStatus AcDbDimension::bakeBlockTransform() {
  if (!mStale) return Acad::eOk;
  AcDbDatabase* db = database();
  AcDbBlockTableRecord* source = blockRecord();
  if (!db || !source) return Acad::eNotApplicable;
  // The new block is drawn through the plain placement of the dimension's
  // current points; its entities carry the rest of the transformation.
  const AcGeMatrix3d placement = plainBlockTransform();
  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus es = vqents::explodeBlock(source, placement.inverse() * dimBlockTransform(), pieces, false);
  if (es != Acad::eOk) return es;

  auto* block = new AcDbBlockTableRecord();
  block->setNameUtf8(freeDimensionBlockName(db));
  block->setFlags(1);  // anonymous
  AcDbObjectId blockId;
  {
    AcDbObjectPointer<AcDbBlockTable> table(db->blockTableId(), AcDb::kForWrite);
    es = table ? table->add(blockId, block) : table.openStatus();
  }
  if (es != Acad::eOk) {
    delete block;
    for (void* p : pieces) delete static_cast<AcDbEntity*>(p);
    return es;
  }
  for (void* p : pieces) {
    auto* e = static_cast<AcDbEntity*>(p);
    if (block->appendAcDbEntity(e) == Acad::eOk) e->close();
    else delete e;
  }
  block->close();
  return setDimBlockId(blockId);
}

void bakeTransformedDimensionBlocks(AcDbDatabase* db) {
  if (!db) return;
  AcDbObjectIdArray stale;
  for (uint32_t slot = 0; slot < db->slotCount(); ++slot) {
    auto* dim = AcDbDimension::cast(db->objectAt(slot));
    if (dim && dim->isBlockStale() && !dim->isErased() && !dim->ownerId().isNull()) stale.append(dim->objectId());
  }
  for (const AcDbObjectId& id : stale) {
    AcDbObjectPointer<AcDbDimension> dim(id, AcDb::kForWrite);
    if (dim) dim->bakeBlockTransform();
  }
}
