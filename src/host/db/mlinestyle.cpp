#include "host/db/mlinestyle.h"

#include <cmath>

ACRX_DEFINE_MEMBERS(AcDbMlineStyle, AcDbObject, "MLINESTYLE")

AcDbMlineStyle::AcDbMlineStyle() {
  Element a, b;
  a.offset = 0.5;
  b.offset = -0.5;
  a.color.setColorIndex(256);
  b.color.setColorIndex(256);
  mElements = {a, b};
  mFill.setColorIndex(256);
}

bool AcDbMlineStyle::dxfInField(AcDbDxfIn& in) {
  if (!in.inSubclass("AcDbMlineStyle")) return AcDbObject::dxfInField(in);
  switch (in.code()) {
    case 2: mName = in.string(); return true;
    case 70: mFlags = in.integer(); return true;
    case 3: mDescription = in.string(); return true;
    case 62:
      if (!mReadElements) mFill.setColorIndex(static_cast<uint16_t>(std::abs(in.integer())));
      else if (!mElements.empty()) mElements.back().color.setColorIndex(static_cast<uint16_t>(std::abs(in.integer())));
      return true;
    case 51: mStartAngle = in.real() * M_PI / 180.0; return true;
    case 52: mEndAngle = in.real() * M_PI / 180.0; return true;
    case 71:
      mReadElements = true;
      mElements.clear();
      return true;
    case 49: {
      Element e;
      e.offset = in.real();
      mElements.push_back(e);
      return true;
    }
    case 6:
      if (!mElements.empty()) mElements.back().linetype = in.string();
      return true;
    default: return AcDbObject::dxfInField(in);
  }
}

void AcDbMlineStyle::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass("AcDbMlineStyle");
  out.text(2, mName);
  out.integer(70, mFlags);
  out.text(3, mDescription);
  out.integer(62, mFill.colorIndex());
  out.real(51, mStartAngle * 180.0 / M_PI);
  out.real(52, mEndAngle * 180.0 / M_PI);
  out.integer(71, static_cast<int64_t>(mElements.size()));
  for (const Element& e : mElements) {
    out.real(49, e.offset);
    out.integer(62, e.color.colorIndex());
    out.text(6, e.linetype);
  }
}
