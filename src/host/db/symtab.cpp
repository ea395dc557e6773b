#include "host/db/symtab.h"

#include "host/db/fault_inject.h"
#include "host/db/layout.h"

ACRX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, "")
ACRX_DEFINE_ABSTRACT(AcDbSymbolTableRecord, AcDbObject)
ACRX_DEFINE_MEMBERS(AcDbBlockTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbLayerTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbLinetypeTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbTextStyleTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbDimStyleTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbViewportTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbViewTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbUCSTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbRegAppTable, AcDbSymbolTable, "")
ACRX_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, "BLOCK_RECORD")
ACRX_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, "LAYER")
ACRX_DEFINE_MEMBERS(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, "LTYPE")
ACRX_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, "STYLE")
ACRX_DEFINE_MEMBERS(AcDbDimStyleTableRecord, AcDbSymbolTableRecord, "DIMSTYLE")
ACRX_DEFINE_MEMBERS(AcDbViewportTableRecord, AcDbSymbolTableRecord, "VPORT")
ACRX_DEFINE_MEMBERS(AcDbViewTableRecord, AcDbSymbolTableRecord, "VIEW")
ACRX_DEFINE_MEMBERS(AcDbUCSTableRecord, AcDbSymbolTableRecord, "UCS")
ACRX_DEFINE_MEMBERS(AcDbRegAppTableRecord, AcDbSymbolTableRecord, "APPID")
ACRX_DEFINE_MEMBERS(AcDbBlockBegin, AcDbEntity, "BLOCK")
ACRX_DEFINE_MEMBERS(AcDbBlockEnd, AcDbEntity, "ENDBLK")

const ACHAR* ACDB_MODEL_SPACE = L"*Model_Space";
const ACHAR* ACDB_PAPER_SPACE = L"*Paper_Space";

// ---- tables ----------------------------------------------------------------

bool AcDbSymbolTable::has(std::string_view n) const {
  AcDbObjectId id;
  return getIdAt(n, id) == Acad::eOk;
}

bool AcDbSymbolTable::has(const ACHAR* name) const { return name && has(toUtf8(name)); }

namespace {
// Bumped when a record that is in a database changes its name; every table's
// index is then rebuilt at its next lookup. Records are named before they are
// added, so this is rare.
uint64_t gRenameEpoch = 1;
}  // namespace

void AcDbSymbolTable::refreshIndex() const {
  AcDbDatabase* db = database();
  if (mIndex.renameEpoch != gRenameEpoch || mIndex.indexed > mRecords.size()) {
    mIndex = NameIndex{};
    mIndex.renameEpoch = gRenameEpoch;
  }
  auto add = [&](uint64_t h) {
    AcDbObjectId rid = db->idFromHandle(h);
    auto* rec = AcDbSymbolTableRecord::cast(rid.isNull() ? nullptr : db->objectAt(rid.slot()));
    if (!rec) return false;
    mIndex.byKey[symbolNameKey(rec->name())].push_back(h);
    return true;
  };
  if (!mIndex.pending.empty()) {
    // A handle listed before its record was added (a clone in progress): the
    // index is rebuilt in file order once it resolves.
    bool resolved = false;
    for (uint64_t h : mIndex.pending)
      if (!db->idFromHandle(h).isNull()) resolved = true;
    if (resolved) {
      mIndex = NameIndex{};
      mIndex.renameEpoch = gRenameEpoch;
    }
  }
  for (; mIndex.indexed < mRecords.size(); ++mIndex.indexed) {
    uint64_t h = mRecords[mIndex.indexed];
    if (!add(h)) mIndex.pending.push_back(h);
  }
}

AcDbSymbolTableRecord* AcDbSymbolTable::findRecord(std::string_view name, bool includeErased,
                                                   AcDbObjectId& id) const {
  id = AcDbObjectId::kNull;
  AcDbDatabase* db = database();
  refreshIndex();
  auto it = mIndex.byKey.find(symbolNameKey(name));
  if (it == mIndex.byKey.end()) return nullptr;
  for (uint64_t h : it->second) {
    AcDbObjectId rid = db->idFromHandle(h);
    auto* rec = AcDbSymbolTableRecord::cast(rid.isNull() ? nullptr : db->objectAt(rid.slot()));
    if (rec && (includeErased || !rec->isErased())) {
      id = rid;
      return rec;
    }
  }
  return nullptr;
}

Acad::ErrorStatus AcDbSymbolTable::getIdAt(std::string_view n, AcDbObjectId& id) const {
  id = AcDbObjectId::kNull;
  if (!database()) return Acad::eNotInDatabase;
  return findRecord(n, false, id) ? Acad::eOk : Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const {
  id = AcDbObjectId::kNull;
  if (!name) return Acad::eInvalidInput;
  if (!database()) return Acad::eNotInDatabase;
  return findRecord(toUtf8(name), getErased, id) ? Acad::eOk : Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
  if (!rec) return Acad::eNullObjectPointer;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (rec->name().empty() && !AcDbBlockTableRecord::cast(rec)) return Acad::eInvalidSymbolTableName;
  if (!rec->name().empty() && has(rec->name())) return Acad::eDuplicateRecordName;
  rec->setOwnerHandle(handle().value());
  Acad::ErrorStatus es = db->addAcDbObject(id, rec);
  if (es != Acad::eOk) return es;
  mRecords.push_back(id.handle().value());
  if (auto* btr = AcDbBlockTableRecord::cast(rec)) {
    // The drawing file frames every block's entities with BLOCK and ENDBLK.
    auto* b = new AcDbBlockBegin();
    auto* e = new AcDbBlockEnd();
    b->setOwnerHandle(id.handle().value());
    e->setOwnerHandle(id.handle().value());
    AcDbObjectId bid, eid;
    db->addObjectClosed(bid, b, 0);
    db->addObjectClosed(eid, e, 0);
    btr->setBlockBeginEnd(bid.handle().value(), eid.handle().value());
  }
  return Acad::eOk;
}

bool AcDbSymbolTable::dxfInField(AcDbDxfIn& in) {
  if (in.code() == 70 && in.inSubclass("AcDbSymbolTable")) return true;  // count: recomputed on write
  return AcDbObject::dxfInField(in);
}

void AcDbSymbolTable::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass("AcDbSymbolTable");
  int n = 0;
  if (AcDbDatabase* db = database())
    for (uint64_t h : mRecords) {
      AcDbObjectId id = db->idFromHandle(h);
      if (!id.isNull() && !id.isErased()) ++n;
    }
  out.integer(70, n);
}

// ---- records ---------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name) return Acad::eInvalidInput;
  setNameUtf8(toUtf8(name));
  return Acad::eOk;
}

void AcDbSymbolTableRecord::setNameUtf8(std::string n) {
  if (database() && n != mName) ++gRenameEpoch;
  mName = std::move(n);
}

bool AcDbSymbolTableRecord::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbSymbolTableRecord") return AcDbObject::dxfInField(in);
  if (in.code() == 2) {
    setNameUtf8(in.string());
    return true;
  }
  if (in.code() == 70) {
    mFlags = in.integer();
    return true;
  }
  return AcDbObject::dxfInField(in);
}

void AcDbSymbolTableRecord::dxfOutFields(AcDbDxfOut& out) const { outNameAndFlags(out, "AcDbSymbolTableRecord"); }

void AcDbSymbolTableRecord::outNameAndFlags(AcDbDxfOut& out, const char* subclass) const {
  out.subclass("AcDbSymbolTableRecord");
  out.subclass(subclass);
  out.text(2, mName);
  out.integer(70, mFlags);
}

// ---- block records ----------------------------------------------------------

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
  id = AcDbObjectId::kNull;
  if (!ent) return Acad::eNullEntityPointer;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (ent->database()) return Acad::eAlreadyInDb;
  if (vqfault::fail(vqfault::kAppend)) return Acad::eOutOfMemory;
  ent->setOwnerHandle(handle().value());
  Acad::ErrorStatus es = db->addAcDbObject(id, ent);
  if (es != Acad::eOk) return es;
  mEntities.push_back(id.handle().value());
  // Sub-entities made with the entity (vertices, attributes) are added by it.
  return Acad::eOk;
}

AcDbObjectIdArray AcDbBlockTableRecord::entityIds(bool includeErased) const {
  AcDbObjectIdArray ids;
  AcDbDatabase* db = database();
  if (!db) return ids;
  for (uint64_t h : mEntities) {
    AcDbObjectId id = db->idFromHandle(h);
    if (id.isNull()) continue;
    if (!includeErased && id.isErased()) continue;
    ids.append(id);
  }
  return ids;
}

bool AcDbBlockTableRecord::isModelSpace() const { return symbolNameEquals(name(), "*Model_Space"); }

bool AcDbBlockTableRecord::isPaperSpace() const {
  return name().size() >= 12 && symbolNameEquals(std::string_view(name()).substr(0, 12), "*Paper_Space");
}

bool AcDbBlockTableRecord::isLayout() const { return isModelSpace() || isPaperSpace(); }

bool AcDbBlockTableRecord::hasAttributeDefinitions() const { return (flags() & 2) != 0; }

bool AcDbBlockTableRecord::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbBlockTableRecord" || in.subclass().empty()) {
    switch (in.code()) {
      case 2: setNameUtf8(in.string()); return true;
      case 340: mLayout = in.handle(); return true;
      default: break;
    }
    return AcDbObject::dxfInField(in);  // 70 insert units, 280, 281, 310 preview: kept
  }
  return AcDbSymbolTableRecord::dxfInField(in);
}

void AcDbBlockTableRecord::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass("AcDbSymbolTableRecord");
  out.subclass("AcDbBlockTableRecord");
  out.text(2, name());
  if (mLayout) out.handle(340, mLayout);
}

bool AcDbBlockBegin::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbBlockBegin" || in.subclass().empty()) {
    switch (in.code()) {
      case 2: blockName = in.string(); return true;
      case 3: blockName3 = in.string(); return true;
      case 70: flags = in.integer(); return true;
      case 10: origin.x = in.real(); return true;
      case 20: origin.y = in.real(); return true;
      case 30: origin.z = in.real(); return true;
      case 1: xrefPath = in.string(); return true;
      case 4: description = in.string(); return true;
      default: break;
    }
  }
  return AcDbEntity::dxfInField(in);
}

void AcDbBlockBegin::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbBlockBegin");
  // The block record is the authority for name, flags and origin.
  std::string n = blockName;
  int f = flags;
  AcGePoint3d o = origin;
  if (AcDbDatabase* db = database()) {
    AcDbObjectId oid = ownerId();
    if (auto* btr = AcDbBlockTableRecord::cast(oid.isNull() ? nullptr : db->objectAt(oid.slot()))) {
      n = btr->name();
      f = btr->flags();
      o = btr->origin();
    }
  }
  out.text(2, n);
  out.integer(70, f);
  out.point(10, o);
  out.text(3, n);
  out.text(1, xrefPath);
  if (!description.empty()) out.text(4, description);
}

void AcDbBlockEnd::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  out.subclass("AcDbBlockEnd");
}

// ---- layers ------------------------------------------------------------------

bool AcDbLayerTableRecord::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbLayerTableRecord" || in.subclass().empty()) {
    switch (in.code()) {
      case 62: {
        int c = in.integer();
        mOff = c < 0;
        if (mColor.isByColor()) mColor.setFileIndex(static_cast<int16_t>(c < 0 ? -c : c));
        else mColor.setColorIndex(static_cast<uint16_t>(c < 0 ? -c : (c == 0 ? 7 : c)));
        return true;
      }
      case 420: {
        int16_t idx = static_cast<int16_t>(mColor.colorIndex());
        uint32_t rgb = static_cast<uint32_t>(in.integer()) & 0xFFFFFF;
        mColor.setRGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        mColor.setFileIndex(idx);
        return true;
      }
      case 6: mLinetype = in.string(); return true;
      case 290: mPlot = in.integer() != 0; return true;
      case 370: mLineWeight = acdbLineWeightFromInt(in.integer64()); return true;
      case 390: mPlotStyle = in.handle(); return true;
      case 347: mMaterial = in.handle(); return true;
      default: break;
    }
  }
  return AcDbSymbolTableRecord::dxfInField(in);
}

void AcDbLayerTableRecord::dxfOutFields(AcDbDxfOut& out) const {
  outNameAndFlags(out, "AcDbLayerTableRecord");
  int c = mColor.colorIndex();
  if (c <= 0 || c >= 256) c = 7;
  out.integer(62, mOff ? -c : c);
  if (mColor.isByColor() && out.version() >= AcDb::kDHL_1018) out.integer(420, static_cast<int64_t>(mColor.rgb()));
  out.text(6, mLinetype);
  if (!mPlot) out.integer(290, 0);
  out.integer(370, mLineWeight);
  if (mPlotStyle) out.handle(390, mPlotStyle);
  if (mMaterial) out.handle(347, mMaterial);
}

// ---- linetypes ---------------------------------------------------------------

bool AcDbLinetypeTableRecord::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbLinetypeTableRecord" || in.subclass().empty()) {
    switch (in.code()) {
      case 3: mComments = in.string(); return true;
      case 72: mAlignment = in.integer(); return true;
      case 73: return true;  // dash count: recomputed
      case 40: mPatternLength = in.real(); return true;
      case 49: mDashes.push_back(Dash{in.real(), 0, {}}); return true;
      case 74:
        if (!mDashes.empty()) { mDashes.back().shapeFlags = in.integer(); return true; }
        break;
      case 75: case 340: case 46: case 50: case 44: case 45: case 9:
        if (!mDashes.empty()) {
          mDashes.back().extra.push_back({static_cast<int16_t>(in.code()), in.string()});
          return true;
        }
        break;
      default: break;
    }
  }
  return AcDbSymbolTableRecord::dxfInField(in);
}

void AcDbLinetypeTableRecord::dxfOutFields(AcDbDxfOut& out) const {
  outNameAndFlags(out, "AcDbLinetypeTableRecord");
  out.text(3, mComments);
  out.integer(72, mAlignment);
  out.integer(73, static_cast<int64_t>(mDashes.size()));
  out.real(40, mPatternLength);
  for (const Dash& d : mDashes) {
    out.real(49, d.length);
    out.integer(74, d.shapeFlags);
    out.storedTags(d.extra);
  }
}

// ---- text styles ---------------------------------------------------------------

bool AcDbTextStyleTableRecord::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() == "AcDbTextStyleTableRecord" || in.subclass().empty()) {
    switch (in.code()) {
      case 40: mHeight = in.real(); return true;
      case 41: mWidth = in.real(); return true;
      case 50: mOblique = in.real(); return true;
      case 71: mGenFlags = in.integer(); return true;
      case 42: mLastHeight = in.real(); return true;
      case 3: mFont = in.string(); return true;
      case 4: mBigFont = in.string(); return true;
      default: break;
    }
  }
  return AcDbSymbolTableRecord::dxfInField(in);
}

void AcDbTextStyleTableRecord::dxfOutFields(AcDbDxfOut& out) const {
  outNameAndFlags(out, "AcDbTextStyleTableRecord");
  out.real(40, mHeight);
  out.real(41, mWidth);
  out.real(50, mOblique);
  out.integer(71, mGenFlags);
  out.real(42, mLastHeight);
  out.text(3, mFont);
  out.text(4, mBigFont);
}
