#include "host/db/dbobject.h"

#include <cassert>

#include "host/db/database.h"
#include "host/db/dictionary.h"

AcRxClass* AcDbObject::desc() {
  static AcRxClass cls("AcDbObject", "", AcRxObject::desc(), nullptr);
  return &cls;
}
static AcRxClass* const vq_rx_register_AcDbObject = AcDbObject::desc();

ACRX_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, "")

AcDbObject::AcDbObject(const AcDbObject& o)
    : AcRxObject(o),
      mOwner(o.mOwner),
      mXDict(o.mXDict),
      mReactors(o.mReactors),
      mXData(o.mXData),
      mAppGroups(o.mAppGroups),
      mKept(o.mKept) {}

AcDbObjectId AcDbObject::ownerId() const {
  return mDb && mOwner ? mDb->idFromHandle(mOwner) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  mOwner = owner.isNull() ? 0 : owner.handle().value();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::close() {
  if (!mDb) return Acad::eOk;  // not in a database: the caller owns it
  if (mWriter) {
    mWriter = false;
    return Acad::eOk;
  }
  if (mReaders > 0) {
    --mReaders;
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (!mDb) return Acad::eOk;
  if (mWriter) return Acad::eWasOpenForWrite;
  if (mReaders != 1) return mReaders == 0 ? Acad::eNotOpenForRead : Acad::eHadMultipleReaders;
  mReaders = 0;
  mWriter = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!mDb) return Acad::eOk;
  if (!mWriter) return Acad::eNotOpenForWrite;
  mWriter = false;
  mReaders = 1;
  return Acad::eOk;
}

void AcDbObject::assertReadEnabled() const { assert(!mDb || mReaders > 0 || mWriter); }
void AcDbObject::assertWriteEnabled() { assert(!mDb || mWriter); }

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (mDb && !mWriter) return Acad::eNotOpenForWrite;
  if (mErased == erasing) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
  mErased = erasing;
  return Acad::eOk;
}

AcDbObjectId AcDbObject::extensionDictionary() const {
  return mDb && mXDict ? mDb->idFromHandle(mXDict) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (!mDb) return Acad::eNotInDatabase;
  if (!mWriter) return Acad::eNotOpenForWrite;
  if (!extensionDictionary().isNull()) return Acad::eAlreadyInDb;
  auto* dict = new AcDbDictionary();
  dict->setTreatElementsAsHard(true);
  dict->setOwnerHandle(mHandle.value());
  AcDbObjectId id;
  Acad::ErrorStatus es = mDb->addAcDbObject(id, dict);
  if (es != Acad::eOk) {
    delete dict;
    return es;
  }
  dict->addPersistentReactor(mId);
  dict->close();
  mXDict = id.handle().value();
  return Acad::eOk;
}

void AcDbObject::addPersistentReactor(AcDbObjectId id) {
  uint64_t h = id.handle().value();
  for (uint64_t r : mReactors)
    if (r == h) return;
  mReactors.push_back(h);
}

void AcDbObject::removePersistentReactor(AcDbObjectId id) {
  uint64_t h = id.handle().value();
  std::erase(mReactors, h);
}

void AcDbObject::keepTag(const std::string& subclass, int code, std::string_view value) {
  if (mKept.empty() || mKept.back().subclass != subclass) {
    // Group tags of one subclass together, also when the marker repeats.
    DxfKeptGroup* g = nullptr;
    for (auto& k : mKept)
      if (k.subclass == subclass) g = &k;
    if (!g) {
      mKept.push_back({subclass, {}});
      g = &mKept.back();
    }
    g->tags.push_back({static_cast<int16_t>(code), std::string(value)});
    return;
  }
  mKept.back().tags.push_back({static_cast<int16_t>(code), std::string(value)});
}

const char* AcDbObject::dxfName() const {
  const char* n = isA()->dxfName();
  return n ? n : "";
}

bool AcDbObject::dxfInField(AcDbDxfIn&) { return false; }

void AcDbObject::dxfOutFields(AcDbDxfOut&) const {}

void AcDbObject::ownedHandles(std::vector<uint64_t>& out) const {
  if (mXDict) out.push_back(mXDict);
}

void AcDbObject::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  if (mXDict) mXDict = map(mXDict);
}
