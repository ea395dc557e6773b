/*
 * Registers AcDbTable at run time as a block reference named ACAD_TABLE.
 */
#include "host/db/ents/ents_block_table.h"

ACRX_DEFINE_MEMBERS(AcDbTable, AcDbBlockReference, "ACAD_TABLE")
