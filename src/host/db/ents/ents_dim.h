// AcDbDimension: every kind of dimension (DIMENSION), told apart by the type
// in group 70. Its graphics are the entities of an anonymous block (*D...),
// drawn, measured and exploded as they are; definition points are kept in
// world coordinates, angles in radians.
#pragma once
#include <optional>
#include <string>

#include "host/db/dbentity.h"

class AcDbBlockTableRecord;

class AcDbDimension : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbDimension)
 public:
  enum DimType { kRotated = 0, kAligned = 1, kAngular = 2, kDiameter = 3, kRadius = 4, kAngular3Pt = 5, kOrdinate = 6 };

  AcDbDimension() = default;
  AcDbDimension(const AcDbDimension& other);

  int dimType() const { return mFlags & 7; }
  // Group 70 as a whole (type, 32 block used by this dimension only, 64 ordinate x, 128 text moved).
  int dimFlags() const { return mFlags; }
  Acad::ErrorStatus setDimFlags(int f) { mFlags = f; return Acad::eOk; }

  // The block holding the dimension's graphics.
  AcDbObjectId dimBlockId() const;
  Acad::ErrorStatus setDimBlockId(AcDbObjectId id);
  const std::string& dimBlockName() const { return mBlockName; }
  // Where the block's entities land: their block coordinates to world, including
  // every transformation applied to the dimension since the block was made.
  AcGeMatrix3d dimBlockTransform() const;
  // True after a transformation: the block still shows the old graphics moved
  // along, not graphics made afresh for the new points.
  bool isBlockStale() const { return mStale; }
  // Gives a transformed dimension a block of its own holding its graphics where
  // they are now, so that a drawing file shows them there (other programs draw
  // the block as it stands). The dimension must be open for write.
  Acad::ErrorStatus bakeBlockTransform();

  // Definition points by their group code 10 ... 17 (world coordinates).
  bool hasDefinitionPoint(int code) const;
  AcGePoint3d definitionPoint(int code) const;
  Acad::ErrorStatus setDefinitionPoint(int code, const AcGePoint3d& p);
  AcGePoint3d dimLinePoint() const { return definitionPoint(10); }
  AcGePoint3d textPosition() const { return definitionPoint(11); }
  AcGePoint3d xLine1Point() const { return definitionPoint(13); }
  AcGePoint3d xLine2Point() const { return definitionPoint(14); }

  ACHAR* dimensionText() const { return acutNewStringUtf8(mText); }
  const std::string& dimensionTextUtf8() const { return mText; }
  Acad::ErrorStatus setDimensionText(const ACHAR* text);
  AcDbObjectId dimensionStyle() const;
  const std::string& dimensionStyleName() const { return mStyle; }
  void setDimensionStyleName(std::string n) {
    mStyle = std::move(n);
    mHasStyle = true;
  }
  // Measured value as the writer stored it (negative when unknown).
  double measurement() const { return mMeasurement.value_or(-1.0); }
  double rotation() const { return mRotation.value_or(0.0); }
  Acad::ErrorStatus setRotation(double r) { mRotation = r; return Acad::eOk; }
  double oblique() const { return mOblique.value_or(0.0); }
  double textRotation() const { return mTextRotation.value_or(0.0); }
  double horizontalRotation() const { return mHorizontal.value_or(0.0); }
  double leaderLength() const { return mLeaderLength.value_or(0.0); }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  // Moves the definition points; translation, rotation, uniform scale and
  // mirrors only. The block is left as it is and follows along.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  // Copies of the block's entities, transformed; pieces on layer 0 and with
  // by-block properties take the dimension's.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
  Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                  intptr_t thisGsMarker = 0, intptr_t otherGsMarker = 0) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  bool isArcDimension() const;
  AcDbBlockTableRecord* blockRecord() const;
  bool isOcsPoint(int code) const;
  void resetBlockTransform();
  bool writesClonePoint() const;
  AcGeMatrix3d plainBlockTransform() const;

 private:
  bool readPoint(const AcDbDxfIn& in);
  void writePoint(AcDbDxfOut& out, int code) const;

  std::string mBlockName;
  uint64_t mBlockHandle = 0;
  AcDbDatabase* mHomeDb = nullptr;
  AcGePoint3d mPts[8];
  unsigned mHasPts = 1u;  // bit i: group 10 + i present (10 always)
  int mFlags = 0;
  std::optional<int> mVersion;                       // 280
  std::optional<int> mAttachment, mSpacingStyle;     // 71, 72
  std::optional<double> mSpacingFactor;              // 41
  std::optional<double> mMeasurement;                // 42
  std::optional<int> m73, m74, m75;                  // newer files' flags
  std::string mText;                                 // 1
  bool mHasText = false;
  std::optional<double> mTextRotation, mHorizontal;  // 53, 51
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  std::string mStyle = "STANDARD";                   // 3
  bool mHasStyle = false;                            // 3 given: a file without it is written without it
  bool mClonePointInDimension = false;               // 12 read in the common group (linear kinds)
  std::optional<double> mRotation, mOblique;         // 50, 52
  std::optional<double> mLeaderLength;               // 40
  // Arc length dimensions: partial flag (70), arc angles (40, 41), leader flag (71).
  int mArcPartial = 0, mArcLeader = 0;
  double mArcStart = 0.0, mArcEnd = 0.0;
  AcGeMatrix3d mBlockXform;
  bool mStale = false;
};

// bakeBlockTransform for every transformed dimension of the drawing; the
// writer calls it before a drawing goes to a file.
void bakeTransformedDimensionBlocks(AcDbDatabase* db);
