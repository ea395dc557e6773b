// What the builders of polylines and multilines share.
#pragma once
#include "host/db/database.h"

// Two points closer than the host's equal-point tolerance.
bool coincide(const AcGePoint3d& a, const AcGePoint3d& b);
// The common start: the builder's own copy of the points, converted from world
// coordinates into the current UCS; false (nothing to build) below 2 points.
bool toUcs(AcGePoint3dArray& points);
// The current UCS as a UCS -> world matrix.
AcGeMatrix3d currentUcs();
