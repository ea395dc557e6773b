/*
 * Models a window on a layout: a centred rectangle on the sheet and the view shown in it. Each
 * viewport tag taken in goes to its member, if it has one, and also to mTags in file order. When
 * those tags hold no view, dxfInEnd looks for it in the extended data and moves it into the
 * members and mSettings. Writing either builds the fields from the members or replays mTags with
 * the current member values put in, so that tags without a member keep their place and text.
 */
#include "host/db/ents/ents_viewport.h"

#include <cmath>
#include <cstdlib>

#include "host/db/database.h"
#include "host/db/ents/ents_dxf_util.h"

ACRX_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, "VIEWPORT")

using namespace vqents;

namespace {
// The codes that have a member of their own. The switch and the codes table in dxfOutFields list
// the same 16; a code added only here would be replayed with its old stored text instead of the
// member's value.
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
  // The corners run round the rectangle from the lower left, as worldDraw needs for its closed
  // outline. Centre (5, 5), width 4 and height 2 give (3, 4), (7, 4), (7, 6), (3, 6).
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
  // The linear part must be s times the identity, within a tolerance relative to s. A half turn
  // about z has -1, -1, 1 on the diagonal and fails at the last entry.
  const double s = lin.entry[0][0];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(lin.entry[r][c] - (r == c ? s : 0.0)) > 1e-12 * std::fabs(s)) return Acad::eNotApplicable;
  // Inversion through a point passes the loop with s = -1 and a zero matrix with s = 0; both stop
  // here, as does NaN.
  if (!(s > 0.0)) return Acad::eNotApplicable;
  mCenter.transformBy(m);
  // The view height stays as it is, so the same stretch of model fills the scaled window: at s = 2
  // a 10 x 8 window becomes 20 x 16 and its contents appear twice as big.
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
  // Without a subclass marker only the modelled codes are taken, and the rest go to the base
  // class; under the marker each tag is taken, known or not.
  if (!marked && !(in.subclass().empty() && (isModelled(in.code()) || in.code() == 41))) return AcDbEntity::dxfInField(in);
  // These readers store the value themselves, so their branches are empty and control goes on to
  // the push into mTags.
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

namespace {

// Numbers of an R12 "MVIEW" list: "{", then version, target, direction, twist,
// height, centre, lens, clips, view mode, circle zoom, fast zoom, UCS icon,
// snap, grid, snap style, isopair, snap angle, base, spacings, hide flag, then
// "{" with the frozen layers' names and "}" twice. Tag indexes below count the
// list's values from the version, a 1010 point taking three.
struct MviewReader {
  std::vector<double> nums;
  std::vector<std::string> layers;
  // Finds the list under the ACAD name. On success from is the index of that name and to the index
  // just past the closing brace, and nums has at least 30 values, since dxfInEnd reads up to
  // n[29]. An unclosed list, or a value at the first level that is not a finite number, gives
  // false.
  bool read(const DxfTagList& x, size_t& from, size_t& to) {
    size_t i = 0;
    while (i < x.size() && !(x[i].code == 1001 && x[i].value == "ACAD")) ++i;
    // This bound also covers a name that was not found, where i equals the size.
    if (i + 2 >= x.size() || x[i + 1].code != 1000 || x[i + 1].value != "MVIEW" || x[i + 2].code != 1002) return false;
    from = i;
    int depth = 0;
    for (size_t k = i + 2; k < x.size() && x[k].code != 1001; ++k) {
      const DxfStoredTag& t = x[k];
      if (t.code == 1002) {
        depth += t.value == "{" ? 1 : -1;
        if (depth == 0) {
          to = k + 1;
          return nums.size() >= 30;
        }
        continue;
      }
      if (depth == 2 && t.code == 1003) layers.push_back(t.value);
      else if (depth == 1) {
        char* end = nullptr;
        double v = std::strtod(t.value.c_str(), &end);
        if (end == t.value.c_str() || !std::isfinite(v)) return false;
        nums.push_back(v);
      }
    }
    return false;
  }
};

}  // namespace

Acad::ErrorStatus AcDbViewport::dxfInEnd(AcDbDxfIn& in) {
  // R12 keeps the view in extended data; later versions in fields. Taken into
  // the fields, the list would only say the same twice.
  bool fields = false;
  for (const auto& t : mTags)
    if (t.code == 12 || t.code == 45 || t.code == 90) fields = true;
  MviewReader r;
  size_t from = 0, to = 0;
  if (!fields && r.read(xdataTags(), from, to)) {
    const std::vector<double>& n = r.nums;
    auto flag = [&](int at, int bit) { return n[at] != 0.0 ? bit : 0; };
    mViewTarget = AcGePoint3d(n[1], n[2], n[3]);
    AcGeVector3d dir(n[4], n[5], n[6]);
    // A zero direction in the list leaves the member as it was, and so does a view height not
    // above 0.
    if (!dir.isZeroLength()) mViewDirection = dir;
    mSettings.twist = n[7] * 180.0 / M_PI;  // the list holds angles in radians, the fields degrees
    if (n[8] > 0.0) mViewHeight = n[8];
    mViewCenter = AcGePoint2d(n[9], n[10]);
    mSettings.lens = n[11];
    mSettings.front = n[12];
    mSettings.back = n[13];
    // Masked to the low five bits so that the mode cannot run into the flags from 32 up.
    const int viewMode = static_cast<int>(n[14]) & 31;
    mSettings.circleZoom = static_cast<int>(n[15]);
    const int icon = static_cast<int>(n[17]);
    const int isopair = static_cast<int>(n[21]);
    // View mode 1, icon 3 and snap on, with the rest 0, give 1 + 32 + 64 + 256 + 32768 = 33121.
    mSettings.flags = viewMode | ((icon & 1) ? 32 : 0) | ((icon & 2) ? 64 : 0) | flag(16, 128) | flag(18, 256) |
                      flag(19, 512) | flag(20, 1024) | flag(29, 2048) | (isopair == 1 ? 4096 : 0) |
                      (isopair == 2 ? 8192 : 0) | 32768;
    mSettings.snapAngle = n[22] * 180.0 / M_PI;
    mSettings.snapBase = AcGePoint2d(n[23], n[24]);
    mSettings.snapSpacing = AcGeVector2d(n[25], n[26]);
    mSettings.gridSpacing = AcGeVector2d(n[27], n[28]);
    mSettings.frozenLayers = std::move(r.layers);
    DxfTagList& x = editXdataTags();
    // With the name at 4 and to at 40, the erase takes 5 to 39 if more of the application's data
    // follows, and 4 to 39 if not.
    if (to < x.size() && x[to].code != 1001) ++from;  // more of the application's data follows: keep its name
    x.erase(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to));
  }
  return AcDbEntity::dxfInEnd(in);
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
  // The stored tags serve as the pattern only from version kDHL_1015 on and when there are at
  // least 8 of them.
  if (mTags.empty() || out.version() < AcDb::kDHL_1015 || mTags.size() < 8) {
    // Made here, or read from a file that kept the view elsewhere: the
    // fields of the format in its order.
    const Settings& v = mSettings;
    for (int code : {10, 20, 30, 40, 41, 68, 69, 12, 22}) value(code);
    out.real(13, v.snapBase.x); out.real(23, v.snapBase.y);
    out.real(14, v.snapSpacing.x); out.real(24, v.snapSpacing.y);
    out.real(15, v.gridSpacing.x); out.real(25, v.gridSpacing.y);
    for (int code : {16, 26, 36, 17, 27, 37}) value(code);
    out.real(42, v.lens); out.real(43, v.front); out.real(44, v.back);
    value(45);
    out.real(50, v.snapAngle); out.real(51, v.twist);
    out.integer(72, v.circleZoom);
    // frozenLayers holds names but the field takes handles; a name without a layer record in this
    // database is passed over.
    if (AcDbDatabase* db = database(); db && !v.frozenLayers.empty())
      for (const std::string& name : v.frozenLayers)
        if (AcDbObjectId layer = db->recordId(db->layerTableId(), name); !layer.isNull())
          out.handle(331, layer.handle().value());
    out.integer(90, v.flags);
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
      // The position in this table is the bit number: 40 stands at index 3 and gets 8.
      static const int codes[] = {10, 20, 30, 40, 41, 68, 69, 12, 22, 16, 26, 36, 17, 27, 37, 45};
      for (int i = 0; i < 16; ++i)
        if (codes[i] == code) return 1u << i;
      return 0u;
    };
    for (const auto& t : mTags) {
      unsigned b = isModelled(t.code) ? bit(t.code) : 0u;
      // A second tag 40 finds its bit set and goes out as stored, so the member's value is not
      // written twice.
      if (b && !(written & b)) {
        value(t.code);
        written |= b;
      } else {
        out.storedTag(t);
      }
    }
  }
}
