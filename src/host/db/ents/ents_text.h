// AcDbText: single-line text (TEXT), and the base of attribute definitions and
// attributes. Points are kept in world coordinates (the file has them in the
// text's plane); angles in radians (degrees in the file).
#pragma once
#include <string>

#include "host/db/dbentity.h"

namespace AcDb {
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
}  // namespace AcDb

class AcDbText : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbText)
 public:
  AcDbText() = default;
  AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
           double height = 0.0, double rotation = 0.0);

  AcGePoint3d position() const { return mPosition; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPosition = p; return Acad::eOk; }
  AcGePoint3d alignmentPoint() const { return mAlignment; }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p) { mAlignment = p; mHasAlignment = true; return Acad::eOk; }
  bool isDefaultAlignment() const { return mHorz == AcDb::kTextLeft && mVert == AcDb::kTextBase; }
  double height() const { return mHeight; }
  Acad::ErrorStatus setHeight(double h);
  double rotation() const { return mRotation; }
  Acad::ErrorStatus setRotation(double r) { mRotation = r; return Acad::eOk; }
  double widthFactor() const { return mWidthFactor; }
  Acad::ErrorStatus setWidthFactor(double w);
  double oblique() const { return mOblique; }
  Acad::ErrorStatus setOblique(double o) { mOblique = o; return Acad::eOk; }
  double thickness() const { return mThickness; }
  Acad::ErrorStatus setThickness(double t) { mThickness = t; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  // The text as the file holds it (with %% codes), in a buffer for acutDelBuffer.
  ACHAR* textString() const;
  Acad::ErrorStatus setTextString(const ACHAR* text);
  const std::string& textUtf8() const { return mText; }
  void setTextUtf8(std::string t) { mText = std::move(t); }
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId styleId);
  const std::string& textStyleName() const { return mStyle; }
  void setTextStyleName(std::string n) { mStyle = std::move(n); }
  AcDb::TextHorzMode horizontalMode() const { return static_cast<AcDb::TextHorzMode>(mHorz); }
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode m) { mHorz = m; return Acad::eOk; }
  AcDb::TextVertMode verticalMode() const { return static_cast<AcDb::TextVertMode>(mVert); }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode m) { mVert = m; return Acad::eOk; }
  // Generation flags: 2 backward (mirrored in x), 4 upside down.
  bool isMirroredInX() const { return (mGenFlags & 2) != 0; }
  Acad::ErrorStatus mirrorInX(bool on) { mGenFlags = on ? mGenFlags | 2 : mGenFlags & ~2; return Acad::eOk; }
  bool isMirroredInY() const { return (mGenFlags & 4) != 0; }
  Acad::ErrorStatus mirrorInY(bool on) { mGenFlags = on ? mGenFlags | 4 : mGenFlags & ~4; return Acad::eOk; }
  // Takes every text field (not the common properties) of another text.
  void copyTextFrom(const AcDbText& other);
  // Recomputes the position of justified text from its alignment point (widths estimated).
  Acad::ErrorStatus adjustAlignment(AcDbDatabase* db = nullptr);

  // The text's frame as drawn: baseline start, writing direction and up (unit
  // vectors, world), the height and width factor actually used (aligned and
  // fitted text stretch between their two points), and the estimated width.
  struct Layout {
    AcGePoint3d origin;
    AcGeVector3d direction, up;
    double height = 0.0, widthFactor = 1.0, width = 0.0;
    std::string plain;
  };
  Layout layout() const;

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  // The text fields of the first AcDbText part, whatever subclass they stand under.
  bool readTextField(AcDbDxfIn& in);
  // AcDbEntity's part, then "AcDbText" and the text fields up to the normal.
  void writeTextFields(AcDbDxfOut& out) const;
  int generationFlags() const { return mGenFlags; }

 private:
  AcGePoint3d mPosition, mAlignment;
  bool mHasAlignment = false;
  double mHeight = 1.0;
  double mRotation = 0.0;
  double mWidthFactor = 1.0;
  double mOblique = 0.0;
  double mThickness = 0.0;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  std::string mText;
  std::string mStyle = "STANDARD";
  int mGenFlags = 0;
  int mHorz = 0;
  int mVert = 0;

 protected:
  // Vertical mode is group 73 in TEXT and group 74 in attributes.
  void setVerticalModeRaw(int v) { mVert = v; }
  int verticalModeRaw() const { return mVert; }
};

namespace vqents {
// A plain single-line text with the text fields and properties of a text,
// attribute or attribute definition (not in the database).
AcDbText* plainTextCopy(const AcDbText& src);
// The font file of a text style, "txt" when the style is unknown.
std::string textStyleFont(AcDbDatabase* db, const std::string& styleName);
}  // namespace vqents
