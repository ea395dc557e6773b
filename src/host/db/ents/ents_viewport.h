// AcDbViewport: a window of a paper-space layout onto the model (VIEWPORT).
// Every field of the file is kept in order; the placement and the view are
// modelled and written back in place.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"

class AcDbViewport : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbViewport)
 public:
  AcDbViewport() = default;

  AcGePoint3d centerPoint() const { return mCenter; }
  Acad::ErrorStatus setCenterPoint(const AcGePoint3d& p) { mCenter = p; return Acad::eOk; }
  double width() const { return mWidth; }
  Acad::ErrorStatus setWidth(double w);
  double height() const { return mHeight; }
  Acad::ErrorStatus setHeight(double h);
  // 0 off, -n on but off screen, n on and active in stacking order.
  int status() const { return mStatus; }
  bool isOn() const { return mStatus != 0; }
  // 1 is the layout's own paper-space viewport.
  int number() const { return mId; }
  AcGePoint2d viewCenter() const { return mViewCenter; }
  Acad::ErrorStatus setViewCenter(const AcGePoint2d& p) { mViewCenter = p; return Acad::eOk; }
  AcGeVector3d viewDirection() const { return mViewDirection; }
  AcGePoint3d viewTarget() const { return mViewTarget; }
  double viewHeight() const { return mViewHeight; }
  Acad::ErrorStatus setViewHeight(double h);
  const DxfTagList& fileTags() const { return mTags; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // Translation and uniform scale in the layout's plane only.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

  // The view settings that files of later versions give as fields of their
  // own and R12 files in the "MVIEW" list of the ACAD extended data.
  struct Settings {
    double twist = 0.0, lens = 50.0, front = 0.0, back = 0.0, snapAngle = 0.0;  // angles in degrees
    AcGePoint2d snapBase{0.0, 0.0};
    AcGeVector2d snapSpacing{10.0, 10.0}, gridSpacing{10.0, 10.0};
    int circleZoom = 1000;
    int flags = 32864;  // UCS icon shown at the origin; the bit newer hosts always set
    std::vector<std::string> frozenLayers;
  };
  const Settings& settings() const { return mSettings; }

 private:
  AcGePoint3d mCenter;
  double mWidth = 0.0, mHeight = 0.0;
  int mStatus = 1, mId = 2;
  AcGePoint2d mViewCenter;
  AcGeVector3d mViewDirection{0.0, 0.0, 1.0};
  AcGePoint3d mViewTarget;
  double mViewHeight = 1.0;
  DxfTagList mTags;  // the AcDbViewport part as read, in order
  Settings mSettings;
};
