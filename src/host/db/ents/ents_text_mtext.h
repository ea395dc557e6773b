// AcDbMText: multiline text (MTEXT). The location and direction are world
// coordinates; long contents are split into 250-character pieces in the file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/db/dbentity.h"

// Holds the text much as the file has it: contents with their formatting codes, the style by name,
// the direction as a vector. Between dxfInField and dxfInEnd the members may hold values out of
// range; dxfInEnd makes the normal and direction perpendicular and repairs the attachment and
// height.
class AcDbMText : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbMText)
 public:
  // The numbering runs in rows of three and the layout code relies on it: (a - 1) % 3 is the
  // column and (a - 1) / 3 the row, so 8 is column 1, row 2.
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter = 2, kTopRight = 3, kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
    kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9
  };
  enum FlowDirection { kLtoR = 1, kTtoB = 3, kByStyle = 5 };

  AcDbMText() = default;

  AcGePoint3d location() const { return mLocation; }
  Acad::ErrorStatus setLocation(const AcGePoint3d& p) { mLocation = p; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  AcGeVector3d direction() const { return mDirection; }
  Acad::ErrorStatus setDirection(const AcGeVector3d& d);
  // Rotation of the direction in the text's plane (radians).
  double rotation() const;
  Acad::ErrorStatus setRotation(double r);
  double textHeight() const { return mHeight; }
  Acad::ErrorStatus setTextHeight(double h);
  double width() const { return mWidth; }
  Acad::ErrorStatus setWidth(double w);
  AttachmentPoint attachment() const { return static_cast<AttachmentPoint>(mAttachment); }
  Acad::ErrorStatus setAttachment(AttachmentPoint a);
  // Group 72 is stored unchecked, so after reading the result need not be one of the three
  // enumerators.
  FlowDirection flowDirection() const { return static_cast<FlowDirection>(mFlow); }
  Acad::ErrorStatus setFlowDirection(FlowDirection f) { mFlow = f; return Acad::eOk; }
  ACHAR* contents() const { return acutNewStringUtf8(mContents); }
  Acad::ErrorStatus setContents(const ACHAR* text);
  const std::string& contentsUtf8() const { return mContents; }
  void setContentsUtf8(std::string t) { mContents = std::move(t); }
  // The lines as shown: formatting codes removed, split at paragraph breaks.
  std::vector<std::string> plainLines() const;
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId styleId);
  const std::string& textStyleName() const { return mStyle; }
  void setTextStyleName(std::string n) { mStyle = std::move(n); }
  int lineSpacingStyle() const { return mSpacingStyle; }
  double lineSpacingFactor() const { return mSpacingFactor; }
  Acad::ErrorStatus setLineSpacingFactor(double f);
  // False when group 90 was absent; otherwise the lowest bit decides, so 3 is on and 2 is off.
  bool backgroundFillOn() const { return mBgFlags.has_value() && (*mBgFlags & 1) != 0; }
  // Column and embedded-object data of newer files, kept as read.
  const DxfTagList& columnData() const { return mTail; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  // x and y are the axes in the text plane; widths runs parallel to lines, and width is the
  // largest of them.
  struct Frame {
    AcGeVector3d x, y;
    double lineGap = 0.0, width = 0.0, height = 0.0;
    double left = 0.0, top = 0.0;  // box corner in the frame, from the location
    std::vector<std::string> lines;
    std::vector<double> widths;
  };
  Frame frame() const;

  AcGePoint3d mLocation;
  double mHeight = 1.0;
  double mWidth = 0.0;
  // Empty means the group was not read, and then it is not written either.
  std::optional<double> mDefinedHeight;  // 46
  // An int rather than the enum, since a file may give other numbers until dxfInEnd turns those
  // outside 1 to 9 into kTopLeft.
  int mAttachment = kTopLeft;
  int mFlow = kLtoR;
  std::string mContents;
  std::string mStyle = "STANDARD";
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  AcGeVector3d mDirection{1.0, 0.0, 0.0};
  std::optional<double> mActualWidth, mActualHeight;  // 42, 43 as the writer measured
  int mSpacingStyle = 1;
  double mSpacingFactor = 1.0;
  std::optional<int> mBgFlags;                 // 90
  std::optional<int> mBgColor;                 // 63
  std::optional<std::string> mBgRgb, mBgName;  // 421, 431
  std::optional<double> mBgScale;              // 45
  std::optional<int> mBgTransparency;          // 441
  // Uninterpreted tags in file order, written back after the other fields.
  DxfTagList mTail;

  // Reading state.
  std::string mChunks;
  // Set by group 1; a group 3 after it goes straight to mContents instead of mChunks.
  bool mSeenText = false;
  // Set by the first group 75 or 101 that dxfInField handles itself.
  bool mInTail = false;
  std::optional<double> mAngleRead;  // 50 after 11 (or without it) decides the direction
};
