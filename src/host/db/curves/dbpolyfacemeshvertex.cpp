/*
 * Ties the polyface mesh vertex class to its AcDbVertex base and VERTEX name.
 */
#include "host/db/curves/dbpolyfacemeshvertex.h"

ACRX_DEFINE_MEMBERS(AcDbPolyFaceMeshVertex, AcDbVertex, "VERTEX")
