/*
 * Ties the arc length dimension's runtime class to its DXF name.
 */
#include "host/db/ents/ents_dim_arc.h"

ACRX_DEFINE_MEMBERS(AcDbArcDimension, AcDbDimension, "ARC_DIMENSION")
