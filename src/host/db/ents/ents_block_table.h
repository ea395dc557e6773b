// AcDbTable: a table (ACAD_TABLE). The host draws, explodes and clips it as
// the block reference of its anonymous block ("*T..."); the table's own data
// (cells, styles, geometry) are kept as read and written back unchanged.
#pragma once
#include "host/db/ents/ents_block_ref.h"

class AcDbTable : public AcDbBlockReference {
  ACRX_DECLARE_MEMBERS(AcDbTable)
 public:
  const char* dxfName() const override { return "ACAD_TABLE"; }
};
