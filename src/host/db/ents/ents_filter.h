// Spatial filters: the clip of a block reference, stored in the reference's
// extension dictionary under "ACAD_FILTER" / "SPATIAL".
#pragma once
#include "host/db/dbobject.h"
#include "host/db/ents/ents_area_tagbuf.h"

class AcDbEntity;

// The host's depth for "no front/back clipping".
constexpr double ACDB_INFINITE_XCLIP_DEPTH = 1.0e300;

class AcDbFilter : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbFilter)
 public:
  void dxfOutFields(AcDbDxfOut& out) const override;
};

class AcDbSpatialFilter : public AcDbFilter {
  ACRX_DECLARE_MEMBERS(AcDbSpatialFilter)
 public:
  // The boundary in the block's coordinates: two points give a rectangle,
  // more a polygon. Clip distances at +-ACDB_INFINITE_XCLIP_DEPTH mean none.
  Acad::ErrorStatus setDefinition(const AcGePoint2dArray& pts, const AcGeVector3d& normal, double elevation,
                                  double frontClip, double backClip, bool enabled);
  Acad::ErrorStatus getDefinition(AcGePoint2dArray& pts, AcGeVector3d& normal, double& elevation,
                                  double& frontClip, double& backClip, bool& enabled) const;
  bool isEnabled() const { return mEnabled; }
  const AcGePoint2dArray& boundary() const { return mPts; }
  // The inverse of the reference's block transform when the clip was made, and
  // the clip's own transform (both identity unless set).
  const AcGeMatrix3d& inverseBlockTransform() const { return mInvBlock; }
  void setInverseBlockTransform(const AcGeMatrix3d& m) { mInvBlock = m; }
  const AcGeMatrix3d& clipTransform() const { return mClipXform; }
  void setClipTransform(const AcGeMatrix3d& m) { mClipXform = m; }

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcGePoint2dArray mPts;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  AcGePoint3d mOrigin;
  bool mEnabled = true;
  bool mFrontOn = false, mBackOn = false;
  double mFront = ACDB_INFINITE_XCLIP_DEPTH, mBack = -ACDB_INFINITE_XCLIP_DEPTH;
  AcGeMatrix3d mInvBlock, mClipXform;
  std::vector<EntsTag> mBuf;
};

namespace AcDbIndexFilterManager {
// Stores the filter in the reference's extension dictionary (created when
// missing) under "ACAD_FILTER" / "SPATIAL", replacing a filter there. The
// reference must be open for write. A filter not yet in the database is added
// and stays open for write (the caller closes it).
Acad::ErrorStatus addFilter(AcDbEntity* blockRef, AcDbFilter* filter);
// Opens the reference's filter of the filter's kind ("SPATIAL") for the mode.
Acad::ErrorStatus getFilter(const AcDbEntity* blockRef, AcRxClass* key, AcDb::OpenMode mode, AcDbFilter*& filter);
Acad::ErrorStatus removeFilter(AcDbEntity* blockRef, AcRxClass* key);
}  // namespace AcDbIndexFilterManager
