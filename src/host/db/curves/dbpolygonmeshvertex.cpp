/*
 * Ties the polygon mesh vertex class to its AcDbVertex base and VERTEX name.
 */
#include "host/db/curves/dbpolygonmeshvertex.h"

ACRX_DEFINE_MEMBERS(AcDbPolygonMeshVertex, AcDbVertex, "VERTEX")
