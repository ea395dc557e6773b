// AcDbObject: the base of everything a drawing database holds.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/db/acstring.h"
#include "host/db/dxfio.h"
#include "host/db/errorstatus.h"
#include "host/db/objectid.h"
#include "host/db/rxclass.h"

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum Visibility { kVisible = 0, kInvisible = 1 };
enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore = 1, kDrcReplace = 2 };
}  // namespace AcDb

class AcDbObject : public AcRxObject {
 public:
  static AcRxClass* desc();
  AcRxClass* isA() const override { return desc(); }
  static AcDbObject* cast(const AcRxObject* o) { return const_cast<AcDbObject*>(static_cast<const AcDbObject*>(o)); }
  // A copy of this object that belongs to no database (same class, same fields).
  virtual AcDbObject* cloneObject() const { return new AcDbObject(*this); }

  AcDbObject() = default;
  AcDbObject(const AcDbObject& other);
  // Objects of every derived class come from a shared pool (see dbobject.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  AcDbObject& operator=(const AcDbObject&) = delete;
  ~AcDbObject() override = default;

  AcDbObjectId objectId() const { return mId; }
  AcDbObjectId id() const { return mId; }
  AcDbHandle getDbHandle() const { return mHandle; }
  AcDbHandle handle() const { return mHandle; }
  AcDbDatabase* database() const { return mDb; }
  bool isDatabaseResident() const { return mDb != nullptr; }
  AcDbObjectId ownerId() const;
  uint64_t ownerHandle() const { return mOwner; }
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  void setOwnerHandle(uint64_t h) { mOwner = h; }

  // Open state. Objects are opened through acdbOpenObject and closed here.
  Acad::ErrorStatus close();
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const { return mReaders > 0 || mWriter; }
  bool isWriteEnabled() const { return mWriter; }
  bool isNotifyEnabled() const { return false; }
  void assertReadEnabled() const;
  void assertWriteEnabled();

  Acad::ErrorStatus erase(bool erasing = true);
  bool isErased() const { return mErased; }

  // Extension dictionary (owned) and persistent reactors.
  AcDbObjectId extensionDictionary() const;
  uint64_t extensionDictionaryHandle() const { return mXDict; }
  Acad::ErrorStatus createExtensionDictionary();
  void setExtensionDictionaryHandle(uint64_t h) { mXDict = h; }
  const std::vector<uint64_t>& reactorHandles() const { return extras().reactors; }
  void addPersistentReactor(AcDbObjectId id);
  void removePersistentReactor(AcDbObjectId id);
  // The reactor list by handle, as a file or a clone gives it (kept in order).
  void setReactorHandles(std::vector<uint64_t> handles);

  // Extended data (from the first 1001 group on) and application 102 groups,
  // kept as read. The edit* forms are for changing them: reading goes through
  // the const forms, which cost nothing for an object that has none.
  const DxfTagList& xdataTags() const { return extras().xdata; }
  DxfTagList& editXdataTags() { return editExtras().xdata; }
  const std::vector<DxfTagList>& appGroups() const { return extras().appGroups; }
  std::vector<DxfTagList>& editAppGroups() { return editExtras().appGroups; }
  const std::vector<DxfKeptGroup>& keptTags() const { return extras().kept; }
  std::vector<DxfKeptGroup>& editKeptTags() { return editExtras().kept; }
  void keepTag(const std::string& subclass, int code, std::string_view value);
  // Set the lists whole, allocating nothing when both sides have none.
  void setXdataTags(const DxfTagList& tags);
  void setAppGroups(std::vector<DxfTagList> groups);
  void setKeptTags(std::vector<DxfKeptGroup> kept);

  // Drawing file fields of this class and its bases. dxfInField returns false
  // for a tag the class does not model (it is then kept).
  virtual bool dxfInField(AcDbDxfIn& in);
  virtual void dxfOutFields(AcDbDxfOut& out) const;
  // Called once after all the object's tags were read (derive state, check).
  virtual Acad::ErrorStatus dxfInEnd(AcDbDxfIn&) { return Acad::eOk; }
  // The handle of the drawing-file group that names this object (5, or 105 for
  // dimension styles).
  virtual int dxfHandleCode() const { return 5; }
  // The drawing-file type name ("LINE"); classes sharing a name with others or
  // registered without one answer the name they are written under.
  virtual const char* dxfName() const;
  // Handles of objects this one owns (hard owner): cloned along with it.
  virtual void ownedHandles(std::vector<uint64_t>& out) const;
  // After a clone: the owned objects got new handles; rewrite the references.
  virtual void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map);

  // Called when the last reader or the writer closed the object: it may drop
  // what it keeps only to answer queries faster.
  virtual void onClosed() const {}

  // Called once the object joined a database through addAcDbObject or
  // addObjectClosed (not when a file is read): an entity built in memory adds
  // the sub-entities it holds (vertices, attributes) there.
  virtual void onAddedToDatabase() {}

  // Bookkeeping by the database only.
  void dbAttach(AcDbDatabase* db, AcDbObjectId id, AcDbHandle h) {
    mDb = db;
    mId = id;
    mHandle = h;
  }
  void dbSetOpen(int readers, bool writer) {
    mReaders = readers;
    mWriter = writer;
  }
  int dbReaders() const { return mReaders; }
  void dbSetErased(bool e) { mErased = e; }

 private:
  AcDbDatabase* mDb = nullptr;
  AcDbObjectId mId;
  AcDbHandle mHandle;
  uint64_t mOwner = 0;
  uint64_t mXDict = 0;
  // What most objects lack, held out of line: a drawing of a million entities
  // would otherwise carry four empty lists for each.
  struct Extras {
    std::vector<uint64_t> reactors;
    DxfTagList xdata;
    std::vector<DxfTagList> appGroups;
    std::vector<DxfKeptGroup> kept;
  };
  const Extras& extras() const;
  Extras& editExtras();
  std::unique_ptr<Extras> mExtras;
  int mReaders = 0;
  bool mWriter = false;
  bool mErased = false;
};

// A drawing-file object of a kind the host does not model: every tag is kept.
class AcDbProxyObject : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbProxyObject)
 public:
  const std::string& dxfTypeName() const { return mTypeName; }
  void setDxfTypeName(std::string n) { mTypeName = std::move(n); }
  const char* dxfName() const override { return mTypeName.c_str(); }

 private:
  std::string mTypeName;
};
