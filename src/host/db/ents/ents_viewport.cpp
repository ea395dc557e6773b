#include "host/db/ents/ents_viewport.h"

#include <cmath>

#include "host/db/ents/ents_dxf_util.h"

ACRX_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, "VIEWPORT")

using namespace vqents;

namespace {
bool isModelled(int code) {
  switch (code) {
    case 10: case 20: case 30: case 40: case 41: case 68: case 69: case 12: case 22:
    case 16: case 26: case 36: case 17: case 27: case 37: case 45:
      return true;
    default:
      return false;
  }
}
}  // namespace

Acad::ErrorStatus AcDbViewport::setWidth(double w) {
  if (!(w > 0.0)) return Acad::eInvalidInput;
  mWidth = w;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::setHeight(double h) {
  if (!(h > 0.0)) return Acad::eInvalidInput;
  mHeight = h;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::setViewHeight(double h) {
  if (!(h > 0.0)) return Acad::eInvalidInput;
  mViewHeight = h;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getStretchPoints(AcGePoint3dArray& points) const {
  const double w = mWidth / 2.0, h = mHeight / 2.0;
  points.append(mCenter + AcGeVector3d(-w, -h, 0.0));
  points.append(mCenter + AcGeVector3d(w, -h, 0.0));
  points.append(mCenter + AcGeVector3d(w, h, 0.0));
  points.append(mCenter + AcGeVector3d(-w, h, 0.0));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  AcGePoint3dArray pts;
  getStretchPoints(pts);
  for (const auto& p : pts) ext.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::transformBy(const AcGeMatrix3d& m) {
  // The window stays an upright rectangle of the layout: no rotation or mirror.
  const AcGeMatrix3d lin = linearPart(m);
  const double s = lin.entry[0][0];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(lin.entry[r][c] - (r == c ? s : 0.0)) > 1e-12 * std::fabs(s)) return Acad::eNotApplicable;
  if (!(s > 0.0)) return Acad::eNotApplicable;
  mCenter.transformBy(m);
  mWidth *= s;
  mHeight *= s;
  return Acad::eOk;
}

void AcDbViewport::worldDraw(AcGiWorldDraw* wd) const {
  if (mId == 1 || mStatus == 0) return;  // the layout's own window has no border
  AcGePoint3dArray pts;
  getStretchPoints(pts);
  wd->polyline(pts, true);
}

bool AcDbViewport::dxfInField(AcDbDxfIn& in) {
  const bool marked = in.subclass() == "AcDbViewport";
  if (!marked && !(in.subclass().empty() && (isModelled(in.code()) || in.code() == 41))) return AcDbEntity::dxfInField(in);
  if (readPointCode(in, 10, mCenter)) {
  } else if (readVectorCode(in, 16, mViewDirection)) {
  } else if (readPointCode(in, 17, mViewTarget)) {
  } else {
    switch (in.code()) {
      case 40: mWidth = in.real(); break;
      case 41: mHeight = in.real(); break;
      case 68: mStatus = in.integer(); break;
      case 69: mId = in.integer(); break;
      case 12: mViewCenter.x = in.real(); break;
      case 22: mViewCenter.y = in.real(); break;
      case 45: mViewHeight = in.real(); break;
      default: break;
    }
  }
  mTags.push_back({static_cast<int16_t>(in.code()), in.string()});
  return true;
}

void AcDbViewport::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbViewport");
  auto value = [&](int code) {
    switch (code) {
      case 10: out.real(10, mCenter.x); break;
      case 20: out.real(20, mCenter.y); break;
      case 30: out.real(30, mCenter.z); break;
      case 40: out.real(40, mWidth); break;
      case 41: out.real(41, mHeight); break;
      case 68: out.integer(68, mStatus); break;
      case 69: out.integer(69, mId); break;
      case 12: out.real(12, mViewCenter.x); break;
      case 22: out.real(22, mViewCenter.y); break;
      case 16: out.real(16, mViewDirection.x); break;
      case 26: out.real(26, mViewDirection.y); break;
      case 36: out.real(36, mViewDirection.z); break;
      case 17: out.real(17, mViewTarget.x); break;
      case 27: out.real(27, mViewTarget.y); break;
      case 37: out.real(37, mViewTarget.z); break;
      case 45: out.real(45, mViewHeight); break;
      default: break;
    }
  };
  if (mTags.empty() || out.version() < AcDb::kDHL_1015 || mTags.size() < 8) {
    // Made here, or read from a file that kept the view elsewhere: the
    // fields of the format in its order.
    for (int code : {10, 20, 30, 40, 41, 68, 69, 12, 22}) value(code);
    out.real(13, 0.0); out.real(23, 0.0);
    out.real(14, 10.0); out.real(24, 10.0);
    out.real(15, 10.0); out.real(25, 10.0);
    for (int code : {16, 26, 36, 17, 27, 37}) value(code);
    out.real(42, 50.0); out.real(43, 0.0); out.real(44, 0.0);
    value(45);
    out.real(50, 0.0); out.real(51, 0.0);
    out.integer(72, 1000);
    out.integer(90, 32864);
    out.text(1, "");
    out.integer(281, 0);
    out.integer(71, 1);
    out.integer(74, 0);
    out.point(110, AcGePoint3d());
    out.vector(111, AcGeVector3d::kXAxis);
    out.vector(112, AcGeVector3d::kYAxis);
    out.integer(79, 0);
    out.real(146, 0.0);
    for (const auto& t : mTags)
      if (!isModelled(t.code)) out.storedTag(t);
  } else {
    unsigned written = 0;  // first occurrence of each modelled code carries the value
    auto bit = [](int code) {
      static const int codes[] = {10, 20, 30, 40, 41, 68, 69, 12, 22, 16, 26, 36, 17, 27, 37, 45};
      for (int i = 0; i < 16; ++i)
        if (codes[i] == code) return 1u << i;
      return 0u;
    };
    for (const auto& t : mTags) {
      unsigned b = isModelled(t.code) ? bit(t.code) : 0u;
      if (b && !(written & b)) {
        value(t.code);
        written |= b;
      } else {
        out.storedTag(t);
      }
    }
  }
}
