// ContourPolygon: the ordered vertex list a flattened curve gives, in world
// coordinates, from the curve's start to its end.
#pragma once
#include "host/ge/vector3d.h"

using ContourPolygon = AcGePoint3dArray;
