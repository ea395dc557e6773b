/*
 * Keeps named references to objects as a list of names and handles, searched from the front and
 * resolved to ids through the database at lookup. An entry can thus outlive its object: lookup by
 * name and writing within a database treat such an entry as absent, while searches by id compare
 * handles alone. Reading fills the list tag by tag, and cloning rewrites its handles. The plot
 * style setup at the end builds on the same lookups and entries, adding each object to the
 * database before anything refers to it.
 */
#include "host/db/dictionary.h"

ACRX_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, "DICTIONARY")
ACRX_DEFINE_MEMBERS(AcDbDictionaryWithDefault, AcDbDictionary, "ACDBDICTIONARYWDFLT")
ACRX_DEFINE_MEMBERS(AcDbPlaceHolder, AcDbObject, "ACDBPLACEHOLDER")

Acad::ErrorStatus AcDbDictionary::getAt(std::string_view n, AcDbObjectId& id) const {
  id = AcDbObjectId::kNull;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  for (const Entry& e : mEntries)
    if (symbolNameEquals(e.name, n)) {
      id = db->idFromHandle(e.handle);
      // The first matching name ends the search, so an entry whose object is erased gives
      // eKeyNotFound, and id goes back to null rather than to the erased object.
      if (id.isNull() || id.isErased()) {
        id = AcDbObjectId::kNull;
        return Acad::eKeyNotFound;
      }
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* name, AcDbObjectId& id) const {
  if (!name) return Acad::eInvalidKey;
  return getAt(toUtf8(name), id);
}

bool AcDbDictionary::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

// Compares handles without resolving them, so unlike the search by name it also finds an entry
// whose object is erased, and works outside a database.
bool AcDbDictionary::has(AcDbObjectId id) const {
  uint64_t h = id.handle().value();
  for (const Entry& e : mEntries)
    if (e.handle == h) return true;
  return false;
}

// A name already present keeps its place in the order and only its handle changes; the object it
// pointed at before is not touched.
Acad::ErrorStatus AcDbDictionary::setAtHandle(std::string_view n, uint64_t h) {
  for (Entry& e : mEntries)
    if (symbolNameEquals(e.name, n)) {
      e.handle = h;
      return Acad::eOk;
    }
  mEntries.push_back({std::string(n), h});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* name, AcDbObject* obj, AcDbObjectId& id) {
  id = AcDbObjectId::kNull;
  if (!name || !*name) return Acad::eInvalidKey;
  if (!obj) return Acad::eNullObjectPointer;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!obj->database()) {
    // The owner is set before the object joins the database, so onAddedToDatabase already sees it.
    // If joining fails, no entry is made.
    obj->setOwnerHandle(handle().value());
    Acad::ErrorStatus es = db->addAcDbObject(id, obj);
    if (es != Acad::eOk) return es;
  } else {
    if (obj->database() != db) return Acad::eWrongDatabase;
    obj->setOwnerHandle(handle().value());
    id = obj->objectId();
  }
  // Storing the same object again adds no second reactor, since addPersistentReactor skips a
  // handle it already has.
  obj->addPersistentReactor(objectId());
  return setAtHandle(toUtf8(name), id.handle().value());
}

bool AcDbDictionary::nameAt(AcDbObjectId id, std::string& n) const {
  uint64_t h = id.handle().value();
  for (const Entry& e : mEntries)
    if (e.handle == h) {
      n = e.name;
      return true;
    }
  return false;
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, ACHAR*& name) const {
  name = nullptr;
  std::string n;
  if (!nameAt(id, n)) return Acad::eKeyNotFound;
  // The caller releases this buffer with acutDelBuffer.
  name = acutNewStringUtf8(n);
  return Acad::eOk;
}

// Takes out the entry only: the object stays in the database, with its owner and reactor handles
// as they were.
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* name) {
  if (!name) return Acad::eInvalidKey;
  std::string n = toUtf8(name);
  for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
    if (symbolNameEquals(it->name, n)) {
      mEntries.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

bool AcDbDictionary::dxfInField(AcDbDxfIn& in) {
  if (in.subclass() != "AcDbDictionary") return AcDbObject::dxfInField(in);
  switch (in.code()) {
    case 280: mHardOwner = in.integer() != 0; return true;
    case 281: mMerge = in.integer(); return true;
    // A name arrives before its handle, so the entry waits with handle 0 until the next 350 or 360
    // fills it: 3 "A" then 350 with 1F gives {"A", 1F}. A further handle with no new name is
    // consumed without effect.
    case 3: mEntries.push_back({in.string(), 0}); return true;
    case 350:
    case 360:
      mEntryCode = in.code();
      if (!mEntries.empty() && mEntries.back().handle == 0) mEntries.back().handle = in.handle();
      return true;
    default: return AcDbObject::dxfInField(in);
  }
}

void AcDbDictionary::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass("AcDbDictionary");
  if (mHardOwner) out.integer(280, 1);
  out.integer(281, mMerge);
  AcDbDatabase* db = database();
  for (const Entry& e : mEntries) {
    // Entries whose object is gone would point nowhere in the file.
    if (db) {
      AcDbObjectId id = db->idFromHandle(e.handle);
      if (id.isNull() || id.isErased()) continue;
    }
    out.text(3, e.name);
    // Hard ownership forces 360; otherwise the code last read, or 350 by default, serves for every
    // entry.
    out.handle(mHardOwner ? 360 : mEntryCode, e.handle);
  }
}

void AcDbDictionary::ownedHandles(std::vector<uint64_t>& out) const {
  AcDbObject::ownedHandles(out);
  for (const Entry& e : mEntries) out.push_back(e.handle);
}

void AcDbDictionary::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbObject::remapOwnedHandles(map);
  for (Entry& e : mEntries) e.handle = map(e.handle);
}

AcDbObjectId AcDbDictionaryWithDefault::defaultId() const {
  AcDbDatabase* db = database();
  return db && mDefault ? db->idFromHandle(mDefault) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbDictionaryWithDefault::setDefaultId(const AcDbObjectId& id) {
  if (id.isNull()) return Acad::eNullObjectId;
  if (!has(id)) return Acad::eKeyNotFound;
  mDefault = id.handle().value();
  return Acad::eOk;
}

void AcDbDictionaryWithDefault::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  AcDbDictionary::remapOwnedHandles(map);
  // The default is a second reference to an object, held apart from the entries, so it needs the
  // same mapping to follow the clone. 0 means no default and stays 0.
  if (mDefault) mDefault = map(mDefault);
}

bool AcDbDictionaryWithDefault::dxfInField(AcDbDxfIn& in) {
  // Matching the subclass as well as the code leaves a 340 under another marker to the base class.
  if (in.subclass() == "AcDbDictionaryWithDefault" && in.code() == 340) {
    mDefault = in.handle();
    return true;
  }
  return AcDbDictionary::dxfInField(in);
}

void AcDbDictionaryWithDefault::dxfOutFields(AcDbDxfOut& out) const {
  AcDbDictionary::dxfOutFields(out);
  out.subclass("AcDbDictionaryWithDefault");
  out.handle(340, mDefault);
}

AcDbObjectId dictionaryLookup(AcDbObjectId dictId, std::string_view n) {
  if (dictId.isNull()) return AcDbObjectId::kNull;
  // Takes the object from its slot without opening it, so there is nothing to close afterwards.
  auto* d = AcDbDictionary::cast(dictId.database()->objectAt(dictId.slot()));
  AcDbObjectId id;
  return d && d->getAt(n, id) == Acad::eOk ? id : AcDbObjectId::kNull;
}

void ensurePlotStyleNameDictionary(AcDbDatabase* db) {
  AcDbObjectId nodId = db->namedObjectsDictionaryId();
  auto* nod = nodId.isNull() ? nullptr : AcDbDictionary::cast(db->objectAt(nodId.slot()));
  if (!nod) return;
  AcDbObjectId dictId;
  AcDbDictionary* dict = nullptr;
  if (nod->getAt(std::string_view("ACAD_PLOTSTYLENAME"), dictId) == Acad::eOk) {
    dict = AcDbDictionary::cast(db->objectAt(dictId.slot()));
    if (!dict) return;
  } else {
    // Also reached when the entry exists but its object is erased; setAtHandle below then points
    // that entry at the new dictionary.
    dict = new AcDbDictionaryWithDefault();
    dict->setOwnerHandle(nod->handle().value());
    if (db->addObjectClosed(dictId, dict, 0) != Acad::eOk) {
      delete dict;
      return;
    }
    dict->addPersistentReactor(nodId);
    nod->setAtHandle("ACAD_PLOTSTYLENAME", dict->handle().value());
  }
  AcDbObjectId normalId;
  // This lookup needs a dictionary that is already in the database, or it would answer
  // eNotInDatabase.
  if (dict->getAt(std::string_view("Normal"), normalId) != Acad::eOk) {
    auto* normal = new AcDbPlaceHolder();
    normal->setOwnerHandle(dict->handle().value());
    if (db->addObjectClosed(normalId, normal, 0) != Acad::eOk) {
      delete normal;
      return;
    }
    normal->addPersistentReactor(dictId);
    dict->setAtHandle("Normal", normal->handle().value());
  }
  // A dictionary without a default gets "Normal"; one the file set is kept.
  if (auto* wd = AcDbDictionaryWithDefault::cast(dict); wd && wd->defaultHandle() == 0) wd->setDefaultId(normalId);
}
