/*
 * Keeps multiline text as formatted UTF-8 with a plane normal, a direction in that plane and an
 * attachment corner, and reads, writes, moves and draws it. frame() turns this state into a box
 * with plain lines and estimated widths; getGeomExtents and worldDraw both start from it, so the
 * box and the drawn lines agree. The setters and transformBy keep the direction in the plane of
 * the normal. Reading stores tags as they come, so that rule holds again only after dxfInEnd has
 * run.
 */
#include "host/db/ents/ents_text_mtext.h"

#include <algorithm>
#include <cmath>

#include "host/db/database.h"
#include "host/db/ents/ents_dxf_util.h"
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_util.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbMText, AcDbEntity, "MTEXT")

using namespace vqents;

namespace {
// The host's default line spacing: 5/3 of the text height.
constexpr double kLineGap = 5.0 / 3.0;
constexpr size_t kChunk = 250;
}  // namespace

Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  // The direction stays in the plane.
  AcGeVector3d d = mDirection - mNormal * mDirection.dotProduct(mNormal);
  // The projection can leave nothing: an old direction (1, 0, 0) under a new normal (1, 0, 0)
  // gives zero, and the direction at angle 0 of the new plane is taken instead.
  mDirection = d.isZeroLength() ? ocsAngleDirection(mNormal, 0.0) : d.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& d) {
  AcGeVector3d p = d - mNormal * d.dotProduct(mNormal);
  if (p.isZeroLength()) return Acad::eInvalidInput;
  mDirection = p.normal();
  return Acad::eOk;
}

double AcDbMText::rotation() const { return ocsAngleOf(mNormal, mDirection); }

Acad::ErrorStatus AcDbMText::setRotation(double r) {
  mDirection = ocsAngleDirection(mNormal, r);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setTextHeight(double h) {
  // The negated comparison refuses NaN along with zero and negatives.
  if (!(h > 0.0)) return Acad::eInvalidInput;
  mHeight = h;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setWidth(double w) {
  if (w < 0.0) return Acad::eInvalidInput;
  mWidth = w;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint a) {
  if (a < kTopLeft || a > kBottomRight) return Acad::eInvalidInput;
  mAttachment = a;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  mContents = toUtf8(text);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setLineSpacingFactor(double f) {
  if (!(f >= 0.25 && f <= 4.0)) return Acad::eInvalidInput;
  mSpacingFactor = f;
  return Acad::eOk;
}

std::vector<std::string> AcDbMText::plainLines() const { return plainMTextLines(mContents); }

AcDbObjectId AcDbMText::textStyle() const {
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  return db ? db->recordId(db->textStyleTableId(), mStyle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId styleId) {
  if (styleId.isNull()) return Acad::eInvalidInput;
  auto* rec = AcDbTextStyleTableRecord::cast(styleId.database()->objectAt(styleId.slot()));
  if (!rec) return Acad::eNotThatKindOfClass;
  mStyle = rec->name();
  return Acad::eOk;
}

// Measures the text in its own axes, with the origin at mLocation, x along the lines and y up. For
// height 3, factor 1 and three lines the gap is 5 and the box is 3 + 2 x 5 = 13 high, from the top
// of the first line to the baseline of the last.
AcDbMText::Frame AcDbMText::frame() const {
  Frame f;
  f.x = mDirection;
  f.y = mNormal.crossProduct(mDirection).normal();
  f.lines = plainLines();
  f.lineGap = kLineGap * mHeight * mSpacingFactor;
  for (const auto& l : f.lines) {
    f.widths.push_back(estimatedTextWidth(l, mHeight, 1.0));
    f.width = std::max(f.width, f.widths.back());
  }
  // plainLines() gives at least one line, even for empty contents, so size() - 1 cannot wrap
  // round.
  f.height = mHeight + f.lineGap * static_cast<double>(f.lines.size() - 1);
  const int a = std::clamp(mAttachment, 1, 9);
  // Attachment 6 gives col 2 and row 1: the box starts a full width left of the location and half
  // its height above it.
  const int col = (a - 1) % 3, row = (a - 1) / 3;
  f.left = -f.width * 0.5 * col;
  f.top = f.height * 0.5 * row;
  return f;
}

Acad::ErrorStatus AcDbMText::getStretchPoints(AcGePoint3dArray& points) const {
  points.append(mLocation);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  Frame f = frame();
  for (double u : {f.left, f.left + f.width})
    for (double v : {f.top, f.top - f.height}) ext.addPoint(mLocation + f.x * u + f.y * v);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& m) {
  const AcGeMatrix3d lin = linearPart(m);
  const double det = linearDet(m);
  // Both refusals come before the first change to a member, so a failed call leaves the text as it
  // was.
  if (det == 0.0) return Acad::eNotApplicable;
  const AcGeVector3d x = mDirection;
  const AcGeVector3d y = mNormal.crossProduct(mDirection).normal();
  const AcGeVector3d n = transformNormal(m, mNormal);
  // The new direction is derived from the up axis, not from xM, so it stays perpendicular to that
  // axis even if the matrix shears the text; xM only scales the width.
  AcGeVector3d xM = x.transformedBy(lin);
  AcGeVector3d yM = y.transformedBy(lin);
  yM -= n * yM.dotProduct(n);
  const double yLen = yM.length();
  const double xLen = xM.length();
  if (yLen == 0.0 || xLen == 0.0) return Acad::eNotApplicable;
  // Multiline text is never drawn mirrored: under a mirror it keeps reading
  // upright, and its box is anchored on the mirrored side.
  AcGeVector3d newX = (yM / yLen).crossProduct(n);
  if (det < 0.0) {
    const int col = (mAttachment - 1) % 3;
    // Left and right columns swap: 1 becomes 3 and 6 becomes 4, while the centre column stays.
    if (col != 1) mAttachment += col == 0 ? 2 : -2;
  }
  mLocation.transformBy(m);
  mNormal = n;
  mDirection = newX.normal();
  mHeight *= yLen;
  mWidth *= xLen;
  if (mDefinedHeight) *mDefinedHeight *= yLen;
  // These sizes were measured for the old geometry; once cleared, they are left out when writing.
  mActualWidth.reset();
  mActualHeight.reset();
  return Acad::eOk;
}

void AcDbMText::worldDraw(AcGiWorldDraw* wd) const {
  Frame f = frame();
  AcGiTextStyle style;
  style.font = textStyleFont(database(), mStyle);
  style.height = mHeight;
  const int col = (std::clamp(mAttachment, 1, 9) - 1) % 3;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    // An empty line draws nothing but still counts in i, so the lines below keep their places.
    if (f.lines[i].empty()) continue;
    double u = f.left;
    if (col == 1) u += (f.width - f.widths[i]) / 2.0;
    if (col == 2) u += f.width - f.widths[i];
    // The baseline lies one text height below the top of its line: with height 3, gap 5 and top 0
    // the lines sit at -3, -8 and -13.
    double v = f.top - mHeight - f.lineGap * static_cast<double>(i);
    wd->text(mLocation + f.x * u + f.y * v, f.x, f.y, f.lines[i], style);
  }
}

bool AcDbMText::dxfInField(AcDbDxfIn& in) {
  if (takeEmbeddedObjectTag(in, mTail)) return true;
  if (in.inSubclass("AcDbMText")) {
    // Once the tail has begun, the further tags of this subclass go there uninterpreted, so a
    // later 40 or 41 cannot overwrite the height or width.
    if (mInTail) {
      mTail.push_back({static_cast<int16_t>(in.code()), in.string()});
      return true;
    }
    if (readPointCode(in, 10, mLocation)) return true;
    if (readVectorCode(in, 210, mNormal)) return true;
    if (readVectorCode(in, 11, mDirection)) {
      // A direction vector cancels an angle read before it; an angle read after it survives until
      // dxfInEnd and wins.
      mAngleRead.reset();
      return true;
    }
    switch (in.code()) {
      case 40: mHeight = in.real(); return true;
      case 41: mWidth = in.real(); return true;
      case 46: mDefinedHeight = in.real(); return true;
      case 71: mAttachment = in.integer(); return true;
      case 72: mFlow = in.integer(); return true;
      case 3:
        if (mSeenText) mContents += in.str();  // pieces after the last one: keep their order
        else mChunks += in.str();
        return true;
      case 1:
        mContents = mChunks + in.string();
        mChunks.clear();
        mSeenText = true;
        return true;
      case 7: mStyle = in.string(); return true;
      // Degrees, as the files of the common writers have it.
      case 50: mAngleRead = degToRad(in.real()); return true;
      case 42: mActualWidth = in.real(); return true;
      case 43: mActualHeight = in.real(); return true;
      case 73: mSpacingStyle = in.integer(); return true;
      case 44: mSpacingFactor = in.real(); return true;
      case 90: mBgFlags = in.integer(); return true;
      case 63: mBgColor = in.integer(); return true;
      case 421: mBgRgb = in.string(); return true;
      case 431: mBgName = in.string(); return true;
      case 45: mBgScale = in.real(); return true;
      case 441: mBgTransparency = in.integer(); return true;
      case 75: case 101:
        // Columns (and the embedded object) repeat codes used above: kept in order.
        mInTail = true;
        mTail.push_back({static_cast<int16_t>(in.code()), in.string()});
        return true;
      default: break;
    }
  }
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbMText::dxfInEnd(AcDbDxfIn& in) {
  if (!mChunks.empty()) {
    mContents += mChunks;  // pieces without a closing group 1
    mChunks.clear();
  }
  // The normal is settled first because the angle and the projection below are both measured
  // against it, and its tag may arrive after theirs.
  mNormal = mNormal.isZeroLength() ? AcGeVector3d::kZAxis : mNormal.normal();
  if (mAngleRead) mDirection = ocsAngleDirection(mNormal, *mAngleRead);
  mAngleRead.reset();
  AcGeVector3d d = mDirection - mNormal * mDirection.dotProduct(mNormal);
  mDirection = d.isZeroLength() ? ocsAngleDirection(mNormal, 0.0) : d.normal();
  if (mAttachment < 1 || mAttachment > 9) mAttachment = kTopLeft;  // repaired as the host's readers do
  if (!(mHeight > 0.0)) mHeight = 1.0;
  mInTail = false;
  mSeenText = false;
  return AcDbEntity::dxfInEnd(in);
}

void AcDbMText::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbMText");
  out.point(10, mLocation);
  out.real(40, mHeight);
  out.real(41, mWidth);
  if (mDefinedHeight) out.real(46, *mDefinedHeight);
  out.integer(71, mAttachment);
  out.integer(72, mFlow);
  // 500 characters split into two full pieces; an empty third is then added, giving 3, 3 and an
  // empty 1. 600 characters give 3, 3 and a 1 with the last 100. Empty contents yield one empty
  // piece, so back() is valid.
  std::vector<std::string> pieces = splitUtf8(mContents, kChunk);
  // Every full piece is a group 3; the last group 1 is shorter than a piece.
  if (utf8Length(pieces.back()) == kChunk) pieces.emplace_back();
  for (size_t i = 0; i + 1 < pieces.size(); ++i) out.text(3, pieces[i]);
  out.text(1, pieces.back());
  if (mStyle != "STANDARD" && mStyle != "Standard") out.text(7, mStyle);
  writeNormal(out, mNormal);
  out.vector(11, mDirection);
  if (mActualWidth) out.real(42, *mActualWidth);
  if (mActualHeight) out.real(43, *mActualHeight);
  out.integer(73, mSpacingStyle);
  out.real(44, mSpacingFactor);
  if (mBgFlags) out.integer(90, *mBgFlags);
  if (mBgColor) out.integer(63, *mBgColor);
  if (mBgRgb) out.text(421, *mBgRgb);
  if (mBgName) out.text(431, *mBgName);
  if (mBgScale) out.real(45, *mBgScale);
  if (mBgTransparency) out.integer(441, *mBgTransparency);
  // The tail goes last because reading sends what follows its first tag to mTail; written earlier,
  // it would swallow the fields after it.
  out.storedTags(mTail);
}
