/*
 * Keeps a dimension's defining data and shows it through a block that already holds the finished
 * graphics. Extents, drawing, exploding and intersection go through blockRecord for that block and
 * dimBlockTransform for its placement. Definition points are indexed by their DXF code less 10 and
 * held in world coordinates once dxfInEnd has run, while the file has some of them in the
 * dimension's plane. Reading runs dxfInField for each group and then dxfInEnd; dxfOutFields
 * converts back. The placement mBlockXform follows from the clone point and normal until
 * transformBy multiplies further transforms into it.
 */
#include "host/db/ents/ents_dim.h"

#include "host/db/database.h"
#include "host/db/ents/ents_block_util.h"
#include "host/db/ents/ents_dim_arc.h"
#include "host/db/ents/ents_dxf_util.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbDimension, AcDbEntity, "DIMENSION")

using namespace vqents;

namespace {
// Subclass markers under which codes 50, 52 and 40 are taken as dimension fields. Under a marker
// not listed here, dxfInField hands the group to AcDbEntity.
const char* const kDimSubclasses[] = {
    "AcDbDimension", "AcDbAlignedDimension", "AcDbRotatedDimension", "AcDb2LineAngularDimension",
    "AcDb3PointAngularDimension", "AcDbDiametricDimension", "AcDbRadialDimension", "AcDbOrdinateDimension",
    "AcDbArcDimension", "AcDbRadialDimensionLarge"};

bool isDimSubclass(const std::string& s) {
  for (const char* d : kDimSubclasses)
    if (s == d) return true;
  return false;
}
}  // namespace

// A new field must be added to this list by hand, or copies lose it. mHomeDb takes the source's
// own database or, if the source is outside one, the database it remembered, so a copy of a copy
// still finds its block.
AcDbDimension::AcDbDimension(const AcDbDimension& o)
    : AcDbEntity(o),
      mBlockName(o.mBlockName),
      mBlockHandle(o.mBlockHandle),
      mHomeDb(o.database() ? o.database() : o.mHomeDb),
      mHasPts(o.mHasPts),
      mFlags(o.mFlags),
      mVersion(o.mVersion),
      mAttachment(o.mAttachment),
      mSpacingStyle(o.mSpacingStyle),
      mSpacingFactor(o.mSpacingFactor),
      mMeasurement(o.mMeasurement),
      m73(o.m73),
      m74(o.m74),
      m75(o.m75),
      mText(o.mText),
      mHasText(o.mHasText),
      mTextRotation(o.mTextRotation),
      mHorizontal(o.mHorizontal),
      mNormal(o.mNormal),
      mStyle(o.mStyle),
      mHasStyle(o.mHasStyle),
      mClonePointInDimension(o.mClonePointInDimension),
      mRotation(o.mRotation),
      mOblique(o.mOblique),
      mLeaderLength(o.mLeaderLength),
      mArcPartial(o.mArcPartial),
      mArcLeader(o.mArcLeader),
      mArcStart(o.mArcStart),
      mArcEnd(o.mArcEnd),
      mBlockXform(o.mBlockXform),
      mStale(o.mStale) {
  for (int i = 0; i < 8; ++i) mPts[i] = o.mPts[i];
}

bool AcDbDimension::isArcDimension() const { return isKindOf(AcDbArcDimension::desc()); }

// Tries the own database, then the remembered one if it is still alive, then the current drawing.
// The result may be null, and callers treat that as a dimension without graphics.
AcDbBlockTableRecord* AcDbDimension::blockRecord() const {
  AcDbDatabase* db = database();
  if (!db) db = isLiveDatabase(mHomeDb) ? mHomeDb : acdbCurDwg();
  return findBlockRecord(db, mBlockHandle, mBlockName);
}

AcDbObjectId AcDbDimension::dimBlockId() const {
  AcDbBlockTableRecord* btr = blockRecord();
  return btr ? btr->objectId() : AcDbObjectId::kNull;
}

// True when code 12 both exists and places the block. Rotated and aligned dimensions are excluded,
// so their block is placed from the world origin even if the point is present.
bool AcDbDimension::writesClonePoint() const {
  const int type = dimType();
  const bool linear = !isArcDimension() && (type == kRotated || type == kAligned);
  return hasDefinitionPoint(12) && !linear;
}

// The block's placement as a reader of the drawing file finds it: at the clone
// point when the file holds one, in the dimension's plane.
AcGeMatrix3d AcDbDimension::plainBlockTransform() const {
  // mPts[2] is code 12 and must already be in world coordinates, because the translation is
  // applied after the turn into the plane.
  const AcGeVector3d at = writesClonePoint() ? mPts[2].asVector() : AcGeVector3d();
  return AcGeMatrix3d::translation(at) * AcGeMatrix3d::planeToWorld(mNormal);
}

// Discards whatever transformBy has accumulated, so call it only when the block's geometry matches
// the present clone point and normal.
void AcDbDimension::resetBlockTransform() {
  mBlockXform = plainBlockTransform();
  mStale = false;
}

// The name and handle are stored together so that the lookup by handle and the fallback by name
// agree. A dimension outside a database also remembers where the block lives.
Acad::ErrorStatus AcDbDimension::setDimBlockId(AcDbObjectId id) {
  if (id.isNull()) return Acad::eNullObjectId;
  auto* btr = AcDbBlockTableRecord::cast(id.database()->objectAt(id.slot()));
  if (!btr) return Acad::eNotThatKindOfClass;
  mBlockName = btr->name();
  mBlockHandle = btr->handle().value();
  if (!database()) mHomeDb = id.database();
  resetBlockTransform();
  return Acad::eOk;
}

AcGeMatrix3d AcDbDimension::dimBlockTransform() const {
  AcGePoint3d origin;
  if (AcDbBlockTableRecord* btr = blockRecord()) origin = btr->origin();
  // The block's origin is taken off first. With origin (5,0,0), clone point (100,50,0) and normal
  // Z, the block point (7,0,0) becomes (2,0,0) and lands at (102,50,0).
  return mBlockXform * AcGeMatrix3d::translation(-origin.asVector());
}

// Bit code - 10 of mHasPts tells whether a point was given; code 13 is bit 3, value 8.
// definitionPoint does not make this distinction, so ask here first.
bool AcDbDimension::hasDefinitionPoint(int code) const {
  return code >= 10 && code <= 17 && (mHasPts & (1u << (code - 10))) != 0;
}

AcGePoint3d AcDbDimension::definitionPoint(int code) const {
  return code >= 10 && code <= 17 ? mPts[code - 10] : AcGePoint3d();
}

// Takes the point as stored, in world coordinates. The block's placement is not recomputed, even
// for code 12.
Acad::ErrorStatus AcDbDimension::setDefinitionPoint(int code, const AcGePoint3d& p) {
  if (code < 10 || code > 17) return Acad::eInvalidIndex;
  mPts[code - 10] = p;
  mHasPts |= 1u << (code - 10);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::setDimensionText(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  mText = toUtf8(text);
  // Set for an empty string too, so that group 1 is still written.
  mHasText = true;
  return Acad::eOk;
}

AcDbObjectId AcDbDimension::dimensionStyle() const {
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  return db ? db->recordId(db->dimStyleTableId(), mStyle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbDimension::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  mNormal = n.normal();
  return Acad::eOk;
}

// dxfInEnd and writePoint both rely on this answer. If they disagreed on a code, that point would
// move each time the drawing is read and written.
bool AcDbDimension::isOcsPoint(int code) const {
  // Text position and clone insertion point are in the dimension's plane; so
  // is the arc point of angular dimensions.
  if (code == 11 || code == 12) return true;
  return code == 16 && !isArcDimension() && (dimType() == kAngular || dimType() == kAngular3Pt);
}

// The clone point, code 12, is left out. The points come in the order listed, not in code order,
// and unset ones are skipped, so indices into the result vary with the dimension.
Acad::ErrorStatus AcDbDimension::getStretchPoints(AcGePoint3dArray& points) const {
  for (int code : {13, 14, 15, 16, 17, 10, 11})
    if (hasDefinitionPoint(code)) points.append(mPts[code - 10]);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  // With forInsert false, attribute definitions in the block are measured like its other entities.
  if (AcDbBlockTableRecord* btr = blockRecord()) addBlockExtents(btr, dimBlockTransform(), ext, false);
  if (!ext.isValid()) {
    // No graphics to measure: the definition points give the place.
    AcGePoint3dArray pts;
    getStretchPoints(pts);
    for (const auto& p : pts) ext.addPoint(p);
  }
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

// The refusal comes before any change, so a failed call leaves the dimension as it was. A
// transform that is not conformal has no single factor for the measurement and lengths.
Acad::ErrorStatus AcDbDimension::transformBy(const AcGeMatrix3d& m) {
  if (!isConformal(m)) return Acad::eNotApplicable;
  const AcGeVector3d n = transformNormal(m, mNormal);
  const AcGeMatrix3d lin = linearPart(m);
  // Angles are measured from the plane's own axes, which can change with the normal. Each one
  // becomes a world direction in the old plane, is transformed, and is measured again in the new
  // plane; mNormal must therefore keep its old value until this is done. A quarter turn about Z
  // takes 30 degrees to 120.
  auto turn = [&](std::optional<double>& a) {
    if (a) a = ocsAngleOf(n, ocsAngleDirection(mNormal, *a).transformBy(lin));
  };
  turn(mRotation);
  // A stored zero stays zero; turning it by a quarter turn would make it 90 degrees.
  if (mOblique && *mOblique != 0.0) turn(mOblique);
  for (auto& p : mPts) p.transformBy(m);
  const int type = dimType();
  // Lengths scale and angles do not: at scale 2 a length of 12.5 becomes 25, while an angular
  // value stays. An arc dimension measures a length whatever its type says. Negative values are
  // left alone.
  if (mMeasurement && *mMeasurement >= 0.0 && (isArcDimension() || (type != kAngular && type != kAngular3Pt)))
    *mMeasurement *= m.scale();
  if (mLeaderLength) *mLeaderLength *= m.scale();
  mNormal = n;
  // Multiplying on the left applies m after the existing placement, so the block moves with the
  // points.
  mBlockXform = m * mBlockXform;
  mStale = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::subExplode(AcDbVoidPtrArray& pieces) const {
  AcDbBlockTableRecord* btr = blockRecord();
  if (!btr) return Acad::eNotApplicable;
  AcDbVoidPtrArray made;
  Acad::ErrorStatus es = explodeBlock(btr, dimBlockTransform(), made, false);
  if (es != Acad::eOk) return es;
  // Working on made rather than pieces leaves entities the caller already had there unchanged.
  // Layer 0 and the by-block properties mean "as the dimension" inside the block, so they must be
  // resolved now that the copies stand alone.
  for (void* p : made) {
    auto* e = static_cast<AcDbEntity*>(p);
    if (e->layerName() == "0") e->setLayerName(layerName());
    if (e->color().isByBlock()) e->setColor(color(), false);
    if (symbolNameEquals(e->linetypeName(), "BYBLOCK")) e->setLinetypeName(linetypeName());
    if (e->lineWeight() == AcDb::kLnWtByBlock) e->setLineWeight(lineWeight(), false);
  }
  pieces.append(made);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                               intptr_t, intptr_t) const {
  if (!other) return Acad::eNullEntityPointer;
  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus es = subExplode(pieces);
  if (es == Acad::eNotApplicable) return Acad::eOk;  // no graphics: nothing to meet
  if (es != Acad::eOk) return es;
  // The exploded copies belong to this call, and intersectPieces deletes them.
  return intersectPieces(pieces, other, type, points);
}

void AcDbDimension::worldDraw(AcGiWorldDraw* wd) const {
  if (AcDbBlockTableRecord* btr = blockRecord()) wd->block(btr->objectId(), dimBlockTransform());
}

// Takes one coordinate per group: code 23 gives axis 1 and index 3, the y of point 13. The values
// stay in file coordinates until dxfInEnd, since the normal and flags needed to convert them may
// come later.
bool AcDbDimension::readPoint(const AcDbDxfIn& in) {
  const int c = in.code();
  int axis = -1, i = -1;
  if (c >= 10 && c <= 17) axis = 0, i = c - 10;
  else if (c >= 20 && c <= 27) axis = 1, i = c - 20;
  else if (c >= 30 && c <= 37) axis = 2, i = c - 30;
  if (axis < 0) return false;
  mPts[i][axis] = in.real();
  mHasPts |= 1u << i;
  return true;
}

// The subclass decides what a code means: 70 is the flags under AcDbDimension but mArcPartial
// under AcDbArcDimension. Without a marker the common meanings are tried first, then the linear
// and radial ones.
bool AcDbDimension::dxfInField(AcDbDxfIn& in) {
  const std::string& sub = in.subclass();
  const bool unmarked = sub.empty();
  if (unmarked || sub == "AcDbDimension") {
    if (readPoint(in)) {
      // Codes 12, 22 and 32 are the clone point. Remembering that it stood in this section lets
      // dxfOutFields put it back here for linear kinds.
      if (in.code() % 10 == 2) mClonePointInDimension = true;
      return true;
    }
    if (readVectorCode(in, 210, mNormal)) return true;
    switch (in.code()) {
      case 280: mVersion = in.integer(); return true;
      // The handle is cleared because findBlockRecord prefers it and would return the former
      // block.
      case 2: mBlockName = in.string(); mBlockHandle = 0; return true;
      case 70: mFlags = in.integer(); return true;
      case 71: mAttachment = in.integer(); return true;
      case 72: mSpacingStyle = in.integer(); return true;
      case 41: mSpacingFactor = in.real(); return true;
      case 42: mMeasurement = in.real(); return true;
      case 73: m73 = in.integer(); return true;
      case 74: m74 = in.integer(); return true;
      case 75: m75 = in.integer(); return true;
      case 1: mText = in.string(); mHasText = true; return true;
      // The file has degrees and memory has radians. The arc values under 40 and 41 below are not
      // converted in either direction.
      case 53: mTextRotation = degToRad(in.real()); return true;
      case 51: mHorizontal = degToRad(in.real()); return true;
      case 3:
        mStyle = in.string();
        mHasStyle = true;
        return true;
      default: break;
    }
    if (!unmarked) return AcDbEntity::dxfInField(in);
  }
  if (sub == "AcDbArcDimension") {
    if (readPoint(in)) return true;
    switch (in.code()) {
      case 70: mArcPartial = in.integer(); return true;
      case 71: mArcLeader = in.integer(); return true;
      case 40: mArcStart = in.real(); return true;
      case 41: mArcEnd = in.real(); return true;
      default: break;
    }
  } else if (unmarked || isDimSubclass(sub)) {
    if (readPoint(in)) return true;
    switch (in.code()) {
      case 50: mRotation = degToRad(in.real()); return true;
      case 52: mOblique = degToRad(in.real()); return true;
      case 40: mLeaderLength = in.real(); return true;
      default: break;
    }
  }
  return AcDbEntity::dxfInField(in);
}

Acad::ErrorStatus AcDbDimension::dxfInEnd(AcDbDxfIn& in) {
  // The order matters: the normal must have unit length before points are converted with it, and
  // the clone point must be in world coordinates before resetBlockTransform uses it. A zero normal
  // becomes the Z axis.
  mNormal = mNormal.isZeroLength() ? AcGeVector3d::kZAxis : mNormal.normal();
  for (int code = 10; code <= 17; ++code)
    if (isOcsPoint(code)) mPts[code - 10] = ocsToWorld(mNormal, mPts[code - 10]);
  if (!database() && in.database()) mHomeDb = in.database();
  resetBlockTransform();
  return AcDbEntity::dxfInEnd(in);
}

// Reverses the conversion of dxfInEnd. It does not test whether the point was set; callers do so
// where a point is optional.
void AcDbDimension::writePoint(AcDbDxfOut& out, int code) const {
  const AcGePoint3d& p = mPts[code - 10];
  out.point(code, isOcsPoint(code) ? worldToOcs(mNormal, p) : p);
}

void AcDbDimension::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbDimension");
  if (out.version() >= AcDb::kDHL_1024) out.integer(280, mVersion.value_or(0));
  // The record's present name is preferred, so a block renamed since reading is written correctly.
  // The stored name serves when the record cannot be found.
  out.text(2, mBlockName.empty() ? std::string() : (blockRecord() ? blockRecord()->name() : mBlockName));
  writePoint(out, 10);
  writePoint(out, 11);
  const int type = dimType();
  const bool arc = isArcDimension();
  const bool linear = !arc && (type == kRotated || type == kAligned);
  // Linear kinds keep their clone point where the file had it; the host does
  // not place their block by it either way.
  const bool clonePointHere = writesClonePoint() || (linear && hasDefinitionPoint(12) && mClonePointInDimension);
  if (clonePointHere) writePoint(out, 12);
  out.integer(70, mFlags);
  // Optional fields are written only when they hold a value, so groups absent on reading are not
  // added.
  if (mAttachment) out.integer(71, *mAttachment);
  if (mSpacingStyle) out.integer(72, *mSpacingStyle);
  if (mSpacingFactor) out.real(41, *mSpacingFactor);
  if (mMeasurement) out.real(42, *mMeasurement);
  if (m73) out.integer(73, *m73);
  if (m74) out.integer(74, *m74);
  if (m75) out.integer(75, *m75);
  if (mHasText || !mText.empty()) out.text(1, mText);
  if (mTextRotation) out.real(53, radToDeg(*mTextRotation));
  if (mHorizontal) out.real(51, radToDeg(*mHorizontal));
  writeNormal(out, mNormal);
  if (mHasStyle) out.text(3, mStyle);
  if (arc) {
    out.subclass("AcDbArcDimension");
    for (int code : {13, 14, 15}) writePoint(out, code);
    out.integer(70, mArcPartial);
    out.real(40, mArcStart);
    out.real(41, mArcEnd);
    out.integer(71, mArcLeader);
    for (int code : {16, 17})
      if (hasDefinitionPoint(code)) writePoint(out, code);
  } else if (linear) {
    out.subclass("AcDbAlignedDimension");
    // A linear clone point that was not read from the common section goes here, so it is written
    // once, in one section or the other.
    if (hasDefinitionPoint(12) && !clonePointHere) writePoint(out, 12);
    writePoint(out, 13);
    writePoint(out, 14);
    // A rotated dimension gets its angle even when it is zero; an aligned one only when it is set
    // and not zero.
    if (type == kRotated || (mRotation && *mRotation != 0.0)) out.real(50, radToDeg(mRotation.value_or(0.0)));
    if (mOblique) out.real(52, radToDeg(*mOblique));
    // This marker follows the angle because the rotated kind adds no fields of its own here.
    if (type == kRotated) out.subclass("AcDbRotatedDimension");
  } else if (type == kAngular || type == kAngular3Pt) {
    out.subclass(type == kAngular ? "AcDb2LineAngularDimension" : "AcDb3PointAngularDimension");
    for (int code : {13, 14, 15, 16}) writePoint(out, code);
  } else if (type == kDiameter || type == kRadius) {
    out.subclass(type == kDiameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
    writePoint(out, 15);
    out.real(40, mLeaderLength.value_or(0.0));
  } else if (type == kOrdinate) {
    out.subclass("AcDbOrdinateDimension");
    writePoint(out, 13);
    writePoint(out, 14);
  }
}
