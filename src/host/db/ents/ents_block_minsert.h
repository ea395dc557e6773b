// AcDbMInsertBlock: an insert repeated in rows and columns (INSERT with
// group 70 columns > 1; the reader chooses the class from that count).
#pragma once
#include "host/db/ents/ents_block_ref.h"

class AcDbMInsertBlock : public AcDbBlockReference {
  ACRX_DECLARE_MEMBERS(AcDbMInsertBlock)
 public:
  AcDbMInsertBlock() { mGridMarker = true; }
  AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord, int columns, int rows,
                   double columnSpacing, double rowSpacing);

  int columns() const { return mColumns; }
  Acad::ErrorStatus setColumns(int n);
  int rows() const { return mRows; }
  Acad::ErrorStatus setRows(int n);
  double columnSpacing() const { return mColumnSpacing; }
  Acad::ErrorStatus setColumnSpacing(double d) { mColumnSpacing = d; return Acad::eOk; }
  double rowSpacing() const { return mRowSpacing; }
  Acad::ErrorStatus setRowSpacing(double d) { mRowSpacing = d; return Acad::eOk; }
};
