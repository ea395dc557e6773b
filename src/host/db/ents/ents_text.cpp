/*
 * Implements single-line text: checked setters, the frame the text is drawn in, transforms, and
 * DXF reading and writing. layout() is the core: extents, drawing and adjustAlignment all take
 * their geometry from it, with estimated widths. While an entity is read, its points stay in the
 * coordinates of the text's plane; dxfInEnd turns them into world coordinates once the normal is
 * known, and the writer converts them back.
 */
#include "host/db/ents/ents_text.h"

#include <cmath>

#include "host/db/database.h"
#include "host/db/ents/ents_dxf_util.h"
#include "host/db/ents/ents_text_util.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbText, AcDbEntity, "TEXT")

using namespace vqents;

AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style, double height,
                   double rotation)
    : mPosition(position), mAlignment(position), mRotation(rotation) {
  if (text) mText = toUtf8(text);
  // Without a positive height the current drawing's $TEXTSIZE is used, with 2.5 as its default;
  // with no current drawing the member's initial 1.0 stays.
  if (height > 0.0) {
    mHeight = height;
  } else if (AcDbDatabase* db = acdbCurDwg()) {
    mHeight = db->headerReal("$TEXTSIZE", 2.5);
  }
  if (!style.isNull()) setTextStyle(style);
}

Acad::ErrorStatus AcDbText::setHeight(double h) {
  // The negated test also refuses NaN. layout() divides by the height for fitted text.
  if (!(h > 0.0)) return Acad::eInvalidInput;
  mHeight = h;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double w) {
  if (!(w > 0.0)) return Acad::eInvalidInput;
  mWidthFactor = w;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

ACHAR* AcDbText::textString() const { return acutNewStringUtf8(mText); }

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  mText = toUtf8(text);
  return Acad::eOk;
}

AcDbObjectId AcDbText::textStyle() const {
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  return db ? db->recordId(db->textStyleTableId(), mStyle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId styleId) {
  if (styleId.isNull()) return Acad::eInvalidInput;
  auto* rec = AcDbTextStyleTableRecord::cast(styleId.database()->objectAt(styleId.slot()));
  if (!rec) return Acad::eNotThatKindOfClass;
  mStyle = rec->name();
  return Acad::eOk;
}

// The fields are listed by hand, so one added to the class must be added here too; plainTextCopy
// uses the copy constructor instead.
void AcDbText::copyTextFrom(const AcDbText& o) {
  mPosition = o.mPosition;
  mAlignment = o.mAlignment;
  mHasAlignment = o.mHasAlignment;
  mHeight = o.mHeight;
  mRotation = o.mRotation;
  mWidthFactor = o.mWidthFactor;
  mOblique = o.mOblique;
  mThickness = o.mThickness;
  mNormal = o.mNormal;
  mText = o.mText;
  mStyle = o.mStyle;
  mGenFlags = o.mGenFlags;
  mHorz = o.mHorz;
  mVert = o.mVert;
}

AcDbText::Layout AcDbText::layout() const {
  Layout l;
  l.plain = plainSingleLineText(mText);
  const AcGeVector3d d = ocsAngleDirection(mNormal, mRotation);
  const AcGeVector3d u = mNormal.crossProduct(d).normal();
  l.direction = isMirroredInX() ? -d : d;
  l.up = isMirroredInY() ? -u : u;
  l.height = mHeight;
  l.widthFactor = mWidthFactor;
  const size_t chars = utf8Length(l.plain);
  l.width = estimatedTextWidth(l.plain, mHeight, mWidthFactor);
  if (mHorz == AcDb::kTextAlign || mHorz == AcDb::kTextFit) {
    // Stretched between the two points: the fit keeps the height, the aligned
    // text keeps its proportions.
    AcGeVector3d span = mAlignment - mPosition;
    double len = span.length();
    l.origin = mPosition;
    // Coincident points give no direction and an empty text no width to divide by, so the frame
    // then keeps the rotation's direction and the estimated width.
    if (len > 0.0 && chars > 0) {
      l.direction = span / len;
      l.up = mNormal.crossProduct(l.direction).normal();
      if (isMirroredInY()) l.up = -l.up;
      if (mHorz == AcDb::kTextFit) {
        // Ten characters at height 2.5 take 0.6 * 2.5 * 10 = 15 units, so a span of 30 gives a
        // width factor of 2.
        l.widthFactor = len / (0.6 * mHeight * static_cast<double>(chars));
      } else {
        // The same ten characters at width factor 1 over 30 units get height 30 / 6 = 5.
        l.height = len / (0.6 * mWidthFactor * static_cast<double>(chars));
      }
      l.width = len;
    }
    return l;
  }
  if (isDefaultAlignment()) {
    l.origin = mPosition;
    return l;
  }
  // Offsets from the alignment point to the baseline start, measured along the drawn axes. Right
  // and top with width 12 and height 2.5 give dx = -12 and dy = -2.5. kTextMid centres both ways
  // and ignores mVert.
  double dx = 0.0, dy = 0.0;
  switch (mHorz) {
    case AcDb::kTextCenter: dx = -l.width / 2.0; break;
    case AcDb::kTextRight: dx = -l.width; break;
    case AcDb::kTextMid: dx = -l.width / 2.0; break;
    default: break;
  }
  if (mHorz == AcDb::kTextMid) {
    dy = -mHeight / 2.0;
  } else {
    switch (mVert) {
      case AcDb::kTextBottom: dy = 0.3 * mHeight; break;  // descenders rest on the point
      case AcDb::kTextVertMid: dy = -mHeight / 2.0; break;
      case AcDb::kTextTop: dy = -mHeight; break;
      default: break;
    }
  }
  l.origin = mAlignment + l.direction * dx + l.up * dy;
  return l;
}

// For the justified modes handled here layout() does not read mPosition, so repeated calls give
// the same result. In the modes that return early mPosition is itself an input and must not be
// overwritten.
Acad::ErrorStatus AcDbText::adjustAlignment(AcDbDatabase*) {
  if (isDefaultAlignment()) return Acad::eOk;
  if (mHorz == AcDb::kTextAlign || mHorz == AcDb::kTextFit) return Acad::eOk;
  mPosition = layout().origin;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getStretchPoints(AcGePoint3dArray& points) const {
  if (isDefaultAlignment()) {
    points.append(mPosition);
  } else if (mHorz == AcDb::kTextAlign || mHorz == AcDb::kTextFit) {
    points.append(mPosition);
    points.append(mAlignment);
  } else {
    points.append(mAlignment);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  Layout l = layout();
  // The top edge shifts by height * tan(oblique): height 2 at 45 degrees moves it 2 units along
  // the writing direction.
  const AcGeVector3d slant = l.direction * (l.height * std::tan(mOblique));
  const AcGePoint3d corners[4] = {l.origin, l.origin + l.direction * l.width, l.origin + l.up * l.height + slant,
                                  l.origin + l.direction * l.width + l.up * l.height + slant};
  for (const auto& c : corners) {
    ext.addPoint(c);
    if (mThickness != 0.0) ext.addPoint(c + mNormal * mThickness);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& m) {
  const AcGeMatrix3d lin = linearPart(m);
  const double det = linearDet(m);
  if (det == 0.0) return Acad::eNotApplicable;
  const AcGeVector3d d = ocsAngleDirection(mNormal, mRotation);
  const AcGeVector3d u = mNormal.crossProduct(d).normal();
  const AcGeVector3d dM = d.transformedBy(lin);
  const AcGeVector3d uM = u.transformedBy(lin);
  const AcGeVector3d n = transformNormal(m, mNormal);
  const double dLen = dM.length();
  if (dLen == 0.0) return Acad::eNotApplicable;
  const AcGeVector3d dHat = dM / dLen;
  // Splits the image of the up axis: the part across the new writing direction scales the height,
  // the part along it is shear.
  const AcGeVector3d uPerp = uM - dHat * uM.dotProduct(dHat);
  const double uLen = uPerp.length();
  if (uLen == 0.0) return Acad::eNotApplicable;
  // A non-uniform scale shears the glyphs: the slant adds to the oblique angle.
  const double shear = uM.dotProduct(dHat) / uLen;
  // Equal parts along and across give shear 1, which adds 45 degrees. The backward flag has to be
  // read before the mirror branch below toggles it.
  if (shear != 0.0) mOblique += std::atan(isMirroredInX() ? -shear : shear);
  // A mirror turns the text over in its plane: drawn backwards, it reads the same.
  AcGeVector3d newDir = dHat;
  // Mirroring x for unflagged text at rotation 0 gives dHat (-1,0,0). newDir becomes (1,0,0), and
  // the flag now set makes layout() draw along (-1,0,0), the mirrored direction.
  if (det < 0.0) {
    mirrorInX(!isMirroredInX());
    newDir = -dHat;
  }
  // Needs the old normal, so it must run before mNormal is replaced.
  mThickness = (mNormal * mThickness).transformBy(lin).dotProduct(n);
  // A uniform scale of 2 doubles the height and keeps the width factor; doubling only the writing
  // direction keeps the height and doubles the factor.
  mHeight *= uLen;
  mWidthFactor *= dLen / uLen;
  mPosition.transformBy(m);
  mAlignment.transformBy(m);
  mNormal = n;
  mRotation = ocsAngleOf(n, newDir);
  return Acad::eOk;
}

void AcDbText::worldDraw(AcGiWorldDraw* wd) const {
  Layout l = layout();
  if (l.plain.empty()) return;
  AcGiTextStyle style;
  style.font = textStyleFont(database(), mStyle);
  style.height = l.height;
  style.widthFactor = l.widthFactor;
  style.oblique = mOblique;
  wd->text(l.origin, l.direction, l.up, l.plain, style);
}

// Leaves out group 73, which is the vertical mode in TEXT but the field length in attributes.
// Points are stored unconverted because the normal (210) may still follow them.
bool AcDbText::readTextField(AcDbDxfIn& in) {
  if (readPointCode(in, 10, mPosition)) return true;
  if (readPointCode(in, 11, mAlignment)) {
    mHasAlignment = true;
    return true;
  }
  if (readVectorCode(in, 210, mNormal)) return true;
  switch (in.code()) {
    case 39: mThickness = in.real(); return true;
    case 40: mHeight = in.real(); return true;
    case 1: mText = in.string(); return true;
    case 50: mRotation = degToRad(in.real()); return true;
    case 41: mWidthFactor = in.real(); return true;
    case 51: mOblique = degToRad(in.real()); return true;
    case 7: mStyle = in.string(); return true;
    case 71: mGenFlags = in.integer(); return true;
    case 72: mHorz = in.integer(); return true;
    default: return false;
  }
}

bool AcDbText::dxfInField(AcDbDxfIn& in) {
  if (in.inSubclass("AcDbText")) {
    if (readTextField(in)) return true;
    if (in.code() == 73) {
      mVert = in.integer();
      return true;
    }
  }
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbText::dxfInEnd(AcDbDxfIn& in) {
  mNormal = mNormal.isZeroLength() ? AcGeVector3d::kZAxis : mNormal.normal();
  // The file has both points in the text's plane.
  mPosition = ocsToWorld(mNormal, mPosition);
  // Without a group 11 the alignment point takes the position, which is already in world
  // coordinates. A second run of this method would convert the points again.
  mAlignment = mHasAlignment ? ocsToWorld(mNormal, mAlignment) : mPosition;
  if (!(mWidthFactor > 0.0)) mWidthFactor = 1.0;  // repaired as the host's readers do
  return AcDbEntity::dxfInEnd(in);
}

void AcDbText::writeTextFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbText");
  if (mThickness != 0.0) out.real(39, mThickness);
  out.point(10, worldToOcs(mNormal, mPosition));
  out.real(40, mHeight);
  out.text(1, mText);
  if (mRotation != 0.0) out.real(50, radToDeg(mRotation));
  if (mWidthFactor != 1.0) out.real(41, mWidthFactor);
  if (mOblique != 0.0) out.real(51, radToDeg(mOblique));
  if (mStyle != "STANDARD" && mStyle != "Standard") out.text(7, mStyle);
  if (mGenFlags != 0) out.integer(71, mGenFlags);
  if (mHorz != 0) out.integer(72, mHorz);
  if (!isDefaultAlignment() || mHasAlignment) out.point(11, worldToOcs(mNormal, mAlignment));
  writeNormal(out, mNormal);
}

void AcDbText::dxfOutFields(AcDbDxfOut& out) const {
  writeTextFields(out);
  // The vertical mode stands under a second AcDbText marker. That is why writeTextFields stops
  // before it: attribute definitions continue with their own marker and use group 74.
  out.subclass("AcDbText");
  if (mVert != 0) out.integer(73, mVert);
}

namespace vqents {

// The caller owns the result. Copying as AcDbText drops the attribute part, so kept groups of
// other subclasses go too, and the source's owner and dictionary handles are cleared.
AcDbText* plainTextCopy(const AcDbText& src) {
  auto* t = new AcDbText(src);
  if (!t->keptTags().empty())
    std::erase_if(t->editKeptTags(), [](const DxfKeptGroup& g) {
      return !(g.subclass.empty() || g.subclass == "AcDbEntity" || g.subclass == "AcDbText");
    });
  t->setExtensionDictionaryHandle(0);
  t->setOwnerHandle(0);
  return t;
}

// Yields "txt" also when there is no drawing or the style record names no font file.
std::string textStyleFont(AcDbDatabase* db, const std::string& styleName) {
  if (!db) db = acdbCurDwg();
  if (!db) return "txt";
  AcDbObjectId id = db->recordId(db->textStyleTableId(), styleName);
  auto* rec = id.isNull() ? nullptr : AcDbTextStyleTableRecord::cast(db->objectAt(id.slot()));
  if (!rec || rec->fileName().empty()) return "txt";
  return rec->fileName();
}

}  // namespace vqents
