/*
 * Ties the sequence end class to its AcDbEntity base and SEQEND name.
 */
#include "host/db/curves/dbseqend.h"

ACRX_DEFINE_MEMBERS(AcDbSequenceEnd, AcDbEntity, "SEQEND")
