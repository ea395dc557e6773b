/*
 * Holds the properties common to drawing entities and carries them between callers, the current
 * drawing's defaults and DXF groups. Layer and linetype are kept as names, not ids: setters check
 * them against the symbol tables and the id getters look them up again. With doSubents a setter
 * also writes its value straight into the fields of the sub-entities, without repeating the
 * checks. dxfInField takes one group at a time and dxfOutFields writes the same properties back,
 * mostly leaving out defaults. Geometry queries here are refusals for derived classes to replace.
 */
#include "host/db/dbentity.h"

#include <cstdlib>

#include "host/db/database.h"
#include "host/db/entity_intersect.h"
#include "host/db/fault_inject.h"
#include "host/db/symtab.h"

ACRX_DEFINE_ABSTRACT(AcDbEntity, AcDbObject)
ACRX_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, "")

AcDbObjectId AcDbEntity::layerId() const {
  // Looked up by name on each call, so an entity outside a database has a null layer id even
  // though its layer name is set.
  return database() ? database()->recordId(database()->layerTableId(), mLayer.str()) : AcDbObjectId::kNull;
}

AcDbObjectId AcDbEntity::linetypeId() const {
  return database() ? database()->recordId(database()->linetypeTableId(), mLinetype.str()) : AcDbObjectId::kNull;
}

// An entity not yet in a database is checked against the current drawing; with neither, the name
// is stored unchecked. Errors return before mLayer is touched, so a failed call changes nothing.
Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool doSubents, bool allowHiddenLayer) {
  if (!name || !*name) return Acad::eInvalidInput;
  std::string n = toUtf8(name);
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  if (db) {
    AcDbObjectId lid = db->recordId(db->layerTableId(), n);
    if (lid.isNull()) return Acad::eKeyNotFound;
    // The record's own spelling is what the file names.
    if (AcDbObject* o = db->objectAt(lid.slot())) n = static_cast<AcDbSymbolTableRecord*>(o)->name();
  }
  (void)allowHiddenLayer;
  mLayer = n;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mLayer = mLayer; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool doSubents) {
  AcDbObjectPointer<AcDbSymbolTableRecord> rec(layerId, AcDb::kForRead);
  if (!rec) return rec.openStatus();
  // The name is copied out while the record is open, since close() drops the pointer it is read
  // through.
  std::string n = rec->name();
  rec.close();
  mLayer = n;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mLayer = mLayer; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool doSubents) {
  mColor = c;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mColor = c; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(uint16_t index, bool doSubents) {
  // 0 to 256 are accepted, 256 being BYLAYER.
  if (index > 256) return Acad::eInvalidInput;
  AcCmColor c;
  c.setColorIndex(index);
  return setColor(c, doSubents);
}

Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* name, bool doSubents) {
  if (!name || !*name) return Acad::eInvalidInput;
  std::string n = toUtf8(name);
  AcDbDatabase* db = database() ? database() : acdbCurDwg();
  // BYLAYER and BYBLOCK skip the lookup, so they are accepted in whatever case the caller used and
  // stored in that spelling; other names take the spelling of their record.
  if (db && !symbolNameEquals(n, "BYLAYER") && !symbolNameEquals(n, "BYBLOCK")) {
    AcDbObjectId lid = db->recordId(db->linetypeTableId(), n);
    if (lid.isNull()) return Acad::eKeyNotFound;
    if (AcDbObject* o = db->objectAt(lid.slot())) n = static_cast<AcDbSymbolTableRecord*>(o)->name();
  }
  mLinetype = n;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mLinetype = n; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double s, bool doSubents) {
  // Written as a negated test so that NaN is refused along with zero and negative scales.
  if (!(s > 0.0)) return Acad::eInvalidInput;
  mLtScale = s;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mLtScale = s; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight w, bool doSubents) {
  mLineWeight = w;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mLineWeight = w; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setTransparency(const AcCmTransparency& t, bool doSubents) {
  mTransparency = t;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mTransparency = t; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool doSubents) {
  mVisibility = v;
  if (doSubents) forEachSubEntity([&](AcDbEntity* e) { e->mVisibility = v; });
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* o, bool doSubents) {
  if (!o) return Acad::eNullEntityPointer;
  mLayer = o->mLayer;
  mLinetype = o->mLinetype;
  mColor = o->mColor;
  mLtScale = o->mLtScale;
  mLineWeight = o->mLineWeight;
  mTransparency = o->mTransparency;
  mVisibility = o->mVisibility;
  mMaterial = o->mMaterial;
  mPlotStyle = o->mPlotStyle;
  mPlotStyleType = o->mPlotStyleType;
  mShadow = o->mShadow;
  // Sub-entities receive the seven properties below; material, plot style and shadow are set on
  // this entity alone.
  if (doSubents)
    forEachSubEntity([&](AcDbEntity* e) {
      e->mLayer = mLayer;
      e->mLinetype = mLinetype;
      e->mColor = mColor;
      e->mLtScale = mLtScale;
      e->mLineWeight = mLineWeight;
      e->mTransparency = mTransparency;
      e->mVisibility = mVisibility;
    });
  return Acad::eOk;
}

// Snaps a number to a lineweight the enum has. The three special values pass through, and other
// negatives become BYLAYER. The rest go to the nearest entry: 22 lies 2 from 20 and 3 from 25, so
// it gives 20, and 1000 gives 211. The list ascends and the comparison is strict, so a tie keeps
// the smaller weight: 7 gives 5, not 9.
AcDb::LineWeight acdbLineWeightFromInt(int64_t v) {
  static constexpr AcDb::LineWeight kWeights[] = {
      AcDb::kLnWt000, AcDb::kLnWt005, AcDb::kLnWt009, AcDb::kLnWt013, AcDb::kLnWt015, AcDb::kLnWt018,
      AcDb::kLnWt020, AcDb::kLnWt025, AcDb::kLnWt030, AcDb::kLnWt035, AcDb::kLnWt040, AcDb::kLnWt050,
      AcDb::kLnWt053, AcDb::kLnWt060, AcDb::kLnWt070, AcDb::kLnWt080, AcDb::kLnWt090, AcDb::kLnWt100,
      AcDb::kLnWt106, AcDb::kLnWt120, AcDb::kLnWt140, AcDb::kLnWt158, AcDb::kLnWt200, AcDb::kLnWt211};
  if (v == AcDb::kLnWtByLayer || v == AcDb::kLnWtByBlock || v == AcDb::kLnWtByLwDefault)
    return static_cast<AcDb::LineWeight>(v);
  if (v < 0) return AcDb::kLnWtByLayer;
  AcDb::LineWeight best = AcDb::kLnWt211;
  for (AcDb::LineWeight w : kWeights)
    if (std::abs(v - w) < std::abs(v - best)) best = w;
  return best;
}

void AcDbEntity::setDatabaseDefaults() { setDatabaseDefaults(database() ? database() : acdbCurDwg()); }

// Takes the drawing's current settings for new entities, with BYLAYER and scale 1.0 where a header
// variable is absent. Transparency and visibility are reset rather than read from the header. A
// null database leaves the entity as it was.
void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
  if (!db) return;
  mLayer = db->clayer();
  mLinetype = db->headerString("$CELTYPE", "BYLAYER");
  mColor.setColorIndex(static_cast<uint16_t>(db->headerInt("$CECOLOR", 256)));
  mLtScale = db->headerReal("$CELTSCALE", 1.0);
  mLineWeight = acdbLineWeightFromInt(db->headerInt("$CELWEIGHT", -1));
  mTransparency = AcCmTransparency();
  mVisibility = AcDb::kVisible;
}

Acad::ErrorStatus AcDbEntity::getStretchPoints(AcGePoint3dArray&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }
Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

// On success the caller receives the clone and must dispose of it. If transformBy refuses, as the
// base version does, the clone is deleted and copy stays null.
Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const {
  copy = nullptr;
  AcDbEntity* c = static_cast<AcDbEntity*>(cloneObject());
  Acad::ErrorStatus es = c->transformBy(m);
  if (es != Acad::eOk) {
    delete c;
    return es;
  }
  copy = c;
  return Acad::eOk;
}

void AcDbEntity::worldDraw(AcGiWorldDraw*) const {}

Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray& pieces) const {
  // Tested before subExplode runs, so an injected failure leaves pieces as the caller passed it.
  if (vqfault::fail(vqfault::kExplode)) return Acad::eOutOfMemory;
  return subExplode(pieces);
}

Acad::ErrorStatus AcDbEntity::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                            intptr_t, intptr_t) const {
  // Only the operands as they are; extending either is not modelled.
  if (type != AcDb::kOnBothOperands) return Acad::eNotImplementedYet;
  return AcDbIntersect::intersect(this, other, points);
}

// Returns true when the group has been consumed. Codes are read as common properties only before
// the first subclass marker or under AcDbEntity, because other subclasses reuse the same numbers
// for their own data.
bool AcDbEntity::dxfInField(AcDbDxfIn& in) {
  const bool common = in.subclass().empty() || in.subclass() == "AcDbEntity";
  if (!common) return AcDbObject::dxfInField(in);
  switch (in.code()) {
    case 67: mReadPaper = in.integer() != 0; return true;
    case 410: return true;  // layout tab name: follows from the owner
    case 8: mLayer = in.str(); return true;
    case 6: mLinetype = in.str(); return true;
    case 62: {
      int i = in.integer();
      if (i < 0) {  // negative: layer off, only meaningful on layers
        i = -i;
      }
      // If a 420 group came first, the true colour stays and the index is only remembered beside
      // it. Otherwise the index becomes the colour, with values above 256 held at 256.
      if (mColor.isByColor()) mColor.setFileIndex(static_cast<int16_t>(i));
      else mColor.setColorIndex(static_cast<uint16_t>(i > 256 ? 256 : i));
      return true;
    }
    case 420: {
      // The index is saved before setRGB replaces the colour, then put back as the file index. So
      // 62 = 1 followed by 420 = 16711680 (0xFF0000) gives RGB 255, 0, 0 with file index 1, and
      // the two groups may come in either order.
      int16_t idx = mColor.isByColor() ? mColor.fileIndex() : static_cast<int16_t>(mColor.colorIndex());
      uint32_t rgb = static_cast<uint32_t>(in.integer()) & 0xFFFFFF;
      mColor.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      mColor.setFileIndex(idx);
      return true;
    }
    case 430: mColor.setColorName(in.string()); return true;
    case 440: mTransparency = AcCmTransparency(static_cast<uint32_t>(in.integer())); return true;
    case 370: mLineWeight = acdbLineWeightFromInt(in.integer64()); return true;
    case 48: mLtScale = in.real(); return true;
    case 60: mVisibility = in.integer() ? AcDb::kInvisible : AcDb::kVisible; return true;
    case 347: mMaterial = in.handle(); return true;
    case 390: mPlotStyle = in.handle(); return true;
    case 380: mPlotStyleType = static_cast<int16_t>(in.integer()); return true;
    case 284: mShadow = static_cast<int16_t>(in.integer()); return true;
    default: return AcDbObject::dxfInField(in);
  }
}

// isPaperSpace() for every entity written: ASCII names (nearly all) are
// compared here without the general comparison's temporary strings.
static bool inPaperSpaceBlock(const AcDbBlockTableRecord* btr) {
  static constexpr std::string_view kPaper = "*Paper_Space";
  const std::string& n = btr->name();
  // Also keeps the loop over kPaper below from indexing past the end of the name.
  if (n.size() < kPaper.size()) return false;
  // One non-ASCII byte anywhere in the name hands the decision to the general comparison.
  for (char c : n)
    if (static_cast<unsigned char>(c) >= 0x80) return btr->isPaperSpace();
  // Only the prefix is compared, with both sides raised to upper case, so "*PAPER_SPACE" and
  // "*Paper_Space0" both match.
  for (size_t i = 0; i < kPaper.size(); ++i) {
    char c = n[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    char k = kPaper[i];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 32);
    if (c != k) return false;
  }
  return true;
}

void AcDbEntity::dxfOutFields(AcDbDxfOut& out) const {
  AcDbObject::dxfOutFields(out);
  out.subclass("AcDbEntity");
  AcDbDatabase* db = database();
  if (db) {
    AcDbObjectId owner = ownerId();
    // The paper space flag is worked out from the owner at the time of writing, not from the value
    // read. An entity without a database or owner, or whose owner is not a block, is written
    // without it.
    if (AcDbObject* o = owner.isNull() ? nullptr : db->objectAt(owner.slot()))
      if (auto* btr = AcDbBlockTableRecord::cast(o); btr && inPaperSpaceBlock(btr)) out.integer(67, 1);
  }
  out.text(8, mLayer.str());
  // The default is left out only in its usual spelling: a file that spelt it
  // otherwise gets its own spelling back.
  if (mLinetype != "BYLAYER") out.text(6, mLinetype.str());
  if (mMaterial) out.handle(347, mMaterial);
  if (!mColor.isByLayer()) {
    int idx = mColor.colorIndex();
    out.integer(62, idx);
  }
  if (mLineWeight != AcDb::kLnWtByLayer) out.integer(370, mLineWeight);
  if (mLtScale != 1.0) out.real(48, mLtScale);
  if (mVisibility == AcDb::kInvisible) out.integer(60, 1);
  // True colour, colour name and transparency go out only from this version on; for older targets
  // the index in group 62 is all that is written of the colour.
  if (out.version() >= AcDb::kDHL_1018) {
    if (mColor.isByColor()) out.integer(420, static_cast<int64_t>(mColor.rgb()));
    if (!mColor.colorName().empty()) out.text(430, mColor.colorName());
    if (!mTransparency.isByLayer()) out.integer(440, static_cast<int64_t>(mTransparency.serializeOut()));
  }
  // A negative type or shadow value means unset and writes nothing, while 0 is a real value and is
  // written.
  if (mPlotStyleType >= 0) out.integer(380, mPlotStyleType);
  if (mPlotStyle) out.handle(390, mPlotStyle);
  if (mShadow >= 0 && out.version() >= AcDb::kDHL_1021) out.integer(284, mShadow);
}
