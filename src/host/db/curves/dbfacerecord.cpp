/*
 * Registers AcDbFaceRecord under AcDbVertex with the DXF name VERTEX.
 */
#include "host/db/curves/dbfacerecord.h"

ACRX_DEFINE_MEMBERS(AcDbFaceRecord, AcDbVertex, "VERTEX")
