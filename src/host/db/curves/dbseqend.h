// AcDbSequenceEnd: the SEQEND that closes the vertex list of a POLYLINE. Owned
// by its polyline; it has only the common entity properties.
#pragma once
#include "host/db/dbentity.h"

class AcDbSequenceEnd : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbSequenceEnd)
 public:
  AcDbSequenceEnd() = default;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d&) override { return Acad::eOk; }
};
