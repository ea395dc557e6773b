/*
 * Registers the 3D polyline vertex class under the name VERTEX.
 */
#include "host/db/curves/db3dpolylinevertex.h"

ACRX_DEFINE_MEMBERS(AcDb3dPolylineVertex, AcDbVertex, "VERTEX")
