// AcDbArcDimension: the arc length dimension (ARC_DIMENSION), a dimension with
// its own drawing-file name and subclass.
#pragma once
#include "host/db/ents/ents_dim.h"

class AcDbArcDimension : public AcDbDimension {
  ACRX_DECLARE_MEMBERS(AcDbArcDimension)
 public:
  AcDbArcDimension() = default;
  AcGePoint3d centerPoint() const { return definitionPoint(15); }
  AcGePoint3d arcPoint() const { return definitionPoint(10); }
};
