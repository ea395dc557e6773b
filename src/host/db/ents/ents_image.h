// Raster images and wipeouts (an image placed by an insertion point and the
// vectors of one pixel's width and height, optionally clipped), and the image
// definition object that names the file.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/ents/ents_area_tagbuf.h"

class AcDbImage : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbImage)
};

// Pixel coordinates are the host's: origin at the upper left corner of the
// image, x to the right, y down, pixel centres at whole numbers, so the image
// spans -0.5 .. width - 0.5 and -0.5 .. height - 0.5.
class AcDbRasterImage : public AcDbImage {
  ACRX_DECLARE_MEMBERS(AcDbRasterImage)
 public:
  enum ClipBoundaryType { kInvalid = 0, kRect = 1, kPoly = 2 };
  enum ImageDisplayOpt { kShow = 1, kShowUnAligned = 2, kClip = 4, kTransparent = 8 };

  AcDbObjectId imageDefId() const;
  Acad::ErrorStatus setImageDefId(const AcDbObjectId& id);
  uint64_t imageDefHandle() const { return mImageDef; }
  uint64_t reactorHandle() const { return mReactor; }
  void setReactorHandle(uint64_t h) { mReactor = h; }

  // Size in pixels (width, height).
  AcGeVector2d imageSize(bool = false) const { return mSize; }
  void setImageSize(const AcGeVector2d& s) { mSize = s; }
  // Insertion point (lower left corner) and the whole image's width and height vectors.
  void getOrientation(AcGePoint3d& origin, AcGeVector3d& u, AcGeVector3d& v) const;
  bool setOrientation(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v);
  AcGePoint3d insertionPoint() const { return mOrigin; }
  AcGeVector3d pixelU() const { return mU; }
  AcGeVector3d pixelV() const { return mV; }

  Acad::ErrorStatus setClipBoundary(ClipBoundaryType type, const AcGePoint2dArray& points);
  const AcGePoint2dArray& clipBoundary() const { return mClip; }
  ClipBoundaryType clipBoundaryType() const { return mClipType; }
  bool isClipped() const { return mClipping; }
  Acad::ErrorStatus setClipped(bool on);
  bool isSetDisplayOpt(ImageDisplayOpt o) const { return (mDisplay & o) != 0; }
  Acad::ErrorStatus setDisplayOpt(ImageDisplayOpt o, bool on);
  int brightness() const { return mBrightness; }
  int contrast() const { return mContrast; }
  int fade() const { return mFade; }

  // Pixel coordinates -> model (world) coordinates.
  Acad::ErrorStatus getPixelToModelTransform(AcGeMatrix3d& m) const;
  // Corners of the visible outline in world coordinates, closed: the first
  // point is repeated at the end.
  Acad::ErrorStatus getVertices(AcGePoint3dArray& verts) const;
  // Path of the image file (from the definition), "" when there is none.
  std::string imageFilePath() const;

  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  virtual const char* subclassName() const { return "AcDbRasterImage"; }
  // The clip polygon in pixel coordinates (a rectangle as its four corners).
  AcGePoint2dArray clipPolygon() const;

 private:
  int mClassVersion = 0;
  AcGePoint3d mOrigin;
  AcGeVector3d mU{1.0, 0.0, 0.0}, mV{0.0, 1.0, 0.0};
  AcGeVector2d mSize{1.0, 1.0};
  uint64_t mImageDef = 0;
  int mDisplay = kShow | kShowUnAligned;
  bool mClipping = false;
  int mBrightness = 50, mContrast = 50, mFade = 0;
  uint64_t mReactor = 0;
  ClipBoundaryType mClipType = kRect;
  AcGePoint2dArray mClip;
  bool mHasClipMode = false;
  int mClipMode = 0;  // 290: inverted clip (R2010+)
  std::vector<EntsTag> mBuf;
};

// An area that hides what is below it: a raster image without a file, drawn
// as its clip polygon filled with the background colour.
class AcDbWipeout : public AcDbRasterImage {
  ACRX_DECLARE_MEMBERS(AcDbWipeout)
 public:
  void worldDraw(AcGiWorldDraw* wd) const override;

 protected:
  const char* subclassName() const override { return "AcDbWipeout"; }
};

class AcDbRasterImageDef : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbRasterImageDef)
 public:
  const ACHAR* sourceFileName() const;
  const std::string& sourceFileNameUtf8() const { return mPath; }
  Acad::ErrorStatus setSourceFileName(const ACHAR* path);
  AcGeVector2d size() const { return mSize; }
  AcGeVector2d resolutionMMPerPixel() const { return mPixel; }
  bool isLoaded() const { return mLoaded; }
  int resolutionUnits() const { return mUnits; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  int mClassVersion = 0;
  std::string mPath;
  AcGeVector2d mSize{1.0, 1.0};
  AcGeVector2d mPixel{1.0, 1.0};
  bool mLoaded = true;
  int mUnits = 0;
  mutable std::wstring mPathW;
};
