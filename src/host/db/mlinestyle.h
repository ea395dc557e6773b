// AcDbMlineStyle: a multiline style (elements with offsets, colours, linetypes).
#pragma once
#include "host/db/dictionary.h"

class AcDbMlineStyle : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbMlineStyle)
 public:
  struct Element {
    double offset = 0.0;
    AcCmColor color;
    std::string linetype = "BYLAYER";
  };
  // Flags of group 70.
  enum {
    kFill = 1,
    kShowMiters = 2,
    kStartSquareCap = 16,
    kStartInnerArcs = 32,
    kStartRoundCap = 64,
    kEndSquareCap = 256,
    kEndInnerArcs = 512,
    kEndRoundCap = 1024
  };
  // A new style is the host's "Standard": two elements at +0.5 and -0.5.
  AcDbMlineStyle();
  const std::string& name() const { return mName; }
  Acad::ErrorStatus setName(const ACHAR* n) {
    mName = toUtf8(n);
    return Acad::eOk;
  }
  void setNameUtf8(std::string n) { mName = std::move(n); }
  const std::string& description() const { return mDescription; }
  int flags() const { return mFlags; }
  void setFlags(int f) { mFlags = f; }
  bool filled() const { return (mFlags & kFill) != 0; }
  bool showMiters() const { return (mFlags & kShowMiters) != 0; }
  // Angles of the end caps to the first and last segment, radians (pi / 2:
  // square to the segment).
  double startAngle() const { return mStartAngle; }
  double endAngle() const { return mEndAngle; }
  void setStartAngle(double a) { mStartAngle = a; }
  void setEndAngle(double a) { mEndAngle = a; }
  AcCmColor fillColor() const { return mFill; }
  void setFillColor(const AcCmColor& c) { mFill = c; }
  const std::vector<Element>& elements() const { return mElements; }
  std::vector<Element>& elements() { return mElements; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  std::string mName = "Standard";
  std::string mDescription;
  int mFlags = 0;
  AcCmColor mFill;
  double mStartAngle = 1.5707963267948966, mEndAngle = 1.5707963267948966;
  std::vector<Element> mElements;
  bool mReadElements = false;
};
