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
  double startAngle() const { return mStartAngle; }
  double endAngle() const { return mEndAngle; }
  AcCmColor fillColor() const { return mFill; }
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
