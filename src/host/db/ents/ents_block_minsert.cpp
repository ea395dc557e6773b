#include "host/db/ents/ents_block_minsert.h"

// Created only through the INSERT resolver; written under the INSERT name.
ACRX_DEFINE_MEMBERS(AcDbMInsertBlock, AcDbBlockReference, "")

namespace {
// Rows sit in group 71, which the resolver does not see: a reference with
// one column and several rows stays an AcDbBlockReference marked as a grid
// when it is read.
AcRxClass* resolveInsert(int group70, const AcRxClass*) {
  return group70 > 1 ? AcDbMInsertBlock::desc() : AcDbBlockReference::desc();
}
[[maybe_unused]] const bool kResolverRegistered = (registerDxfClassResolver("INSERT", &resolveInsert), true);
}  // namespace

AcDbMInsertBlock::AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord, int columns, int rows,
                                   double columnSpacing, double rowSpacing)
    : AcDbBlockReference(position, blockTableRecord) {
  mGridMarker = true;
  mColumns = columns > 0 ? columns : 1;
  mRows = rows > 0 ? rows : 1;
  mColumnSpacing = columnSpacing;
  mRowSpacing = rowSpacing;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumns(int n) {
  if (n < 1 || n > 32767) return Acad::eInvalidInput;
  mColumns = n;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setRows(int n) {
  if (n < 1 || n > 32767) return Acad::eInvalidInput;
  mRows = n;
  return Acad::eOk;
}
