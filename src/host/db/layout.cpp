#include "host/db/layout.h"

#include "host/db/mlinestyle.h"
#include "host/db/symtab.h"

ACRX_DEFINE_MEMBERS(AcDbPlotSettings, AcDbObject, "PLOTSETTINGS")
ACRX_DEFINE_MEMBERS(AcDbLayout, AcDbPlotSettings, "LAYOUT")

// ---- plot settings --------------------------------------------------------------

bool AcDbPlotSettings::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbPlotSettings") return AcDbObject::dxfInField(in);
  if (in.code() == 1 && plotTags.empty()) {
    pageSetupName = in.string();
    return true;
  }
  plotTags.push_back({static_cast<int16_t>(in.code()), in.string()});
  return true;
}

void AcDbPlotSettings::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass("AcDbPlotSettings");
  out.text(1, pageSetupName);
  out.storedTags(plotTags);
}

void AcDbPlotSettings::setDefaultPlotSettings(bool modelType) {
  plotTags = {{2, "none_device"}, {4, ""},    {6, ""},    {40, "0.0"}, {41, "0.0"}, {42, "0.0"},
              {43, "0.0"},       {44, "0.0"}, {45, "0.0"}, {46, "0.0"}, {47, "0.0"}, {48, "0.0"},
              {49, "0.0"},       {140, "0.0"}, {141, "0.0"}, {142, "1.0"}, {143, "1.0"},
              {70, modelType ? "1712" : "688"}, {72, "0"}, {73, "0"}, {74, "5"}, {7, ""},
              {75, "16"}, {76, "0"}, {77, "2"}, {78, "300"}, {147, "1.0"}, {148, "0.0"}, {149, "0.0"}};
}

// ---- layouts ------------------------------------------------------------------------

bool AcDbLayout::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbLayout") return AcDbPlotSettings::dxfInField(in);
  switch (in.code()) {
    case 1: mName = in.string(); return true;
    case 70: mFlags = in.integer(); return true;
    case 71: mTabOrder = in.integer(); return true;
    case 10: mLimMin.x = in.real(); return true;
    case 20: mLimMin.y = in.real(); return true;
    case 11: mLimMax.x = in.real(); return true;
    case 21: mLimMax.y = in.real(); return true;
    case 12: mInsBase.x = in.real(); return true;
    case 22: mInsBase.y = in.real(); return true;
    case 32: mInsBase.z = in.real(); return true;
    case 14: mExtMin.x = in.real(); return true;
    case 24: mExtMin.y = in.real(); return true;
    case 34: mExtMin.z = in.real(); return true;
    case 15: mExtMax.x = in.real(); return true;
    case 25: mExtMax.y = in.real(); return true;
    case 35: mExtMax.z = in.real(); return true;
    case 146: mElevation = in.real(); return true;
    case 13: mUcsOrg.x = in.real(); return true;
    case 23: mUcsOrg.y = in.real(); return true;
    case 33: mUcsOrg.z = in.real(); return true;
    case 16: mUcsX.x = in.real(); return true;
    case 26: mUcsX.y = in.real(); return true;
    case 36: mUcsX.z = in.real(); return true;
    case 17: mUcsY.x = in.real(); return true;
    case 27: mUcsY.y = in.real(); return true;
    case 37: mUcsY.z = in.real(); return true;
    case 76: mUcsType = in.integer(); return true;
    case 330: mBlock = in.handle(); return true;
    case 331: mLastViewport = in.handle(); return true;
    default:
      mTail.push_back({static_cast<int16_t>(in.code()), in.string()});
      return true;
  }
}

void AcDbLayout::dxfOutFields(AcDbDxfOut& out) const {
  AcDbPlotSettings::dxfOutFields(out);
  out.subclass("AcDbLayout");
  out.text(1, mName);
  out.integer(70, mFlags);
  out.integer(71, mTabOrder);
  out.point2d(10, mLimMin.x, mLimMin.y);
  out.point2d(11, mLimMax.x, mLimMax.y);
  out.point(12, mInsBase);
  out.point(14, mExtMin);
  out.point(15, mExtMax);
  out.real(146, mElevation);
  out.point(13, mUcsOrg);
  out.vector(16, mUcsX);
  out.vector(17, mUcsY);
  out.integer(76, mUcsType);
  out.handle(330, mBlock);
  if (mLastViewport) out.handle(331, mLastViewport);
  out.storedTags(mTail);
}

// ---- structure of a drawing ------------------------------------------------------

namespace {
template <typename T>
T* objectOf(AcDbDatabase* db, AcDbObjectId id) {
  return id.isNull() ? nullptr : T::cast(db->objectAt(id.slot()));
}

AcDbObjectId addClosed(AcDbDatabase* db, AcDbObject* o, uint64_t owner) {
  o->setOwnerHandle(owner);
  AcDbObjectId id;
  db->addObjectClosed(id, o, 0);
  return id;
}

// Adds a record to a table when no record of that name exists.
template <typename R>
AcDbObjectId ensureRecord(AcDbDatabase* db, AcDbObjectId tableId, const char* name,
                          const std::function<void(R*)>& init = nullptr) {
  auto* table = objectOf<AcDbSymbolTable>(db, tableId);
  AcDbObjectId id;
  if (table->getIdAt(name, id) == Acad::eOk) return id;
  auto* rec = new R();
  rec->setNameUtf8(name);
  if (init) init(rec);
  table->dbSetOpen(0, true);
  table->add(id, rec);
  rec->dbSetOpen(0, false);
  table->dbSetOpen(0, false);
  return id;
}

// The entry `name` of `parent`, made when missing. An entry that names nothing
// or an object of another kind than `kind` (a damaged file) is pointed at a new
// object: the host relies on its kind, and the object it named stays in the
// drawing as it was.
AcDbObjectId ensureDictEntry(AcDbDatabase* db, AcDbDictionary* parent, const char* name, const AcRxClass* kind,
                             const std::function<AcDbObject*()>& make) {
  AcDbObjectId id;
  if (parent->getAt(name, id) == Acad::eOk) {
    AcDbObject* o = db->objectAt(id.slot());
    if (o && o->isKindOf(kind)) return id;
  }
  id = addClosed(db, make(), parent->handle().value());
  db->objectAt(id.slot())->addPersistentReactor(parent->objectId());
  parent->setAtHandle(name, id.handle().value());
  return id;
}

void ensureLayout(AcDbDatabase* db, AcDbDictionary* layouts, AcDbObjectId btrId, const char* name, int tab) {
  auto* btr = objectOf<AcDbBlockTableRecord>(db, btrId);
  if (objectOf<AcDbLayout>(db, db->idFromHandle(btr->layoutHandle()))) return;
  AcDbObjectId lid;
  if (layouts->getAt(name, lid) == Acad::eOk && objectOf<AcDbLayout>(db, lid)) {
    btr->setLayoutHandle(lid.handle().value());
    return;
  }
  lid = ensureDictEntry(db, layouts, name, AcDbLayout::desc(), [&] {
    auto* l = new AcDbLayout();
    l->setLayoutName(name);
    l->setTabOrder(tab);
    l->setDefaultPlotSettings(tab == 0);
    l->setBlockTableRecordHandle(btr->handle().value());
    return l;
  });
  btr->setLayoutHandle(lid.handle().value());
}
}  // namespace

void ensureDrawingStructure(AcDbDatabase* db) {
  if (db->blockTableId().isNull()) {
    db->setTableIds(addClosed(db, new AcDbBlockTable(), 0), addClosed(db, new AcDbLayerTable(), 0),
                    addClosed(db, new AcDbLinetypeTable(), 0), addClosed(db, new AcDbTextStyleTable(), 0),
                    addClosed(db, new AcDbDimStyleTable(), 0), addClosed(db, new AcDbViewportTable(), 0),
                    addClosed(db, new AcDbViewTable(), 0), addClosed(db, new AcDbUCSTable(), 0),
                    addClosed(db, new AcDbRegAppTable(), 0));
  }
  ensureRecord<AcDbLayerTableRecord>(db, db->layerTableId(), "0", [](AcDbLayerTableRecord* r) {
    AcCmColor c;
    c.setColorIndex(7);
    r->setColor(c);
  });
  ensureRecord<AcDbLinetypeTableRecord>(db, db->linetypeTableId(), "ByBlock");
  ensureRecord<AcDbLinetypeTableRecord>(db, db->linetypeTableId(), "ByLayer");
  ensureRecord<AcDbLinetypeTableRecord>(db, db->linetypeTableId(), "Continuous",
                                        [](AcDbLinetypeTableRecord* r) { r->setComments("Solid line"); });
  ensureRecord<AcDbTextStyleTableRecord>(db, db->textStyleTableId(), "Standard");
  ensureRecord<AcDbRegAppTableRecord>(db, db->regAppTableId(), "ACAD");
  ensureRecord<AcDbDimStyleTableRecord>(db, db->dimStyleTableId(), "Standard");
  AcDbObjectId ms = ensureRecord<AcDbBlockTableRecord>(db, db->blockTableId(), "*Model_Space");
  AcDbObjectId ps = ensureRecord<AcDbBlockTableRecord>(db, db->blockTableId(), "*Paper_Space");

  if (db->namedObjectsDictionaryId().isNull()) db->setNamedObjectsDictionaryId(addClosed(db, new AcDbDictionary(), 0));
  auto* nod = objectOf<AcDbDictionary>(db, db->namedObjectsDictionaryId());
  const AcRxClass* dictionary = AcDbDictionary::desc();
  ensureDictEntry(db, nod, "ACAD_GROUP", dictionary, [] { return new AcDbDictionary(); });
  AcDbObjectId layoutsId = ensureDictEntry(db, nod, "ACAD_LAYOUT", dictionary, [] { return new AcDbDictionary(); });
  AcDbObjectId stylesId =
      ensureDictEntry(db, nod, "ACAD_MLINESTYLE", dictionary, [] { return new AcDbDictionary(); });
  ensureDictEntry(db, objectOf<AcDbDictionary>(db, stylesId), "Standard", AcDbMlineStyle::desc(),
                  [] { return new AcDbMlineStyle(); });
  auto* layouts = objectOf<AcDbDictionary>(db, layoutsId);
  ensureLayout(db, layouts, ms, "Model", 0);
  ensureLayout(db, layouts, ps, "Layout1", 1);
  ensurePlotStyleNameDictionary(db);
}
