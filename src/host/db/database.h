// AcDbDatabase: owns every object of one drawing. Objects live in slots named
// by AcDbObjectId; each slot's object keeps its handle, erased flag and open
// state. Handles are unique in the drawing and $HANDSEED follows them.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/bulk_vector.h"
#include "host/db/dbentity.h"

class AcDbBlockTableRecord;
class AcDbIdMapping;

struct DxfHeaderVar {
  std::string name;  // "$ACADVER"
  DxfTagList tags;
};

class AcDbDatabase {
 public:
  // buildDefaultDrawing: the tables, dictionaries, layouts and records a new
  // drawing needs. A database about to read a file starts empty.
  explicit AcDbDatabase(bool buildDefaultDrawing = true);
  ~AcDbDatabase();
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // Drawing files.
  Acad::ErrorStatus readDxfFile(const std::string& path, std::string* error = nullptr);
  Acad::ErrorStatus writeDxfFile(const std::string& path, std::string* error = nullptr);
  const std::string& fileName() const { return mFileName; }
  void setFileName(std::string f) { mFileName = std::move(f); }
  AcDb::AcDbDwgVersion originalFileVersion() const { return mVersion; }
  void setOriginalFileVersion(AcDb::AcDbDwgVersion v) { mVersion = v; }

  // Objects. addAcDbObject takes ownership; the object is then open for write,
  // as after appending (the caller closes it). handle 0 takes the next free one.
  // Both adders call the object's onAddedToDatabase() once it is attached.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj, uint64_t handle = 0);
  // The same, leaving the object closed (objects the host makes for itself).
  Acad::ErrorStatus addObjectClosed(AcDbObjectId& id, AcDbObject* obj, uint64_t handle);
  // The drawing-file reader: closed, with the file's handle, and without
  // onAddedToDatabase() - the file lists the object's sub-entities itself.
  Acad::ErrorStatus addObjectFromFile(AcDbObjectId& id, AcDbObject* obj, uint64_t handle);
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h) const;
  AcDbObjectId idFromHandle(uint64_t h) const;
  AcDbObject* objectAt(uint32_t slot) const;  // without opening: host-internal use
  uint32_t slotCount() const { return static_cast<uint32_t>(mSlots.size()); }
  uint64_t handseed() const { return mHandseed; }
  void setHandseed(uint64_t h) { if (h > mHandseed) mHandseed = h; }
  uint64_t nextHandle() { return mHandseed++; }
  // Room for `count` more objects (a reader's estimate; only a hint).
  void reserveObjects(size_t count);
  // Objects currently open for read or write (tests assert it is empty).
  AcDbObjectIdArray openObjects() const;

  // Tables and dictionaries.
  AcDbObjectId blockTableId() const { return mBlockTable; }
  AcDbObjectId layerTableId() const { return mLayerTable; }
  AcDbObjectId linetypeTableId() const { return mLinetypeTable; }
  AcDbObjectId textStyleTableId() const { return mTextStyleTable; }
  AcDbObjectId dimStyleTableId() const { return mDimStyleTable; }
  AcDbObjectId viewportTableId() const { return mViewportTable; }
  AcDbObjectId viewTableId() const { return mViewTable; }
  AcDbObjectId UCSTableId() const { return mUcsTable; }
  AcDbObjectId regAppTableId() const { return mRegAppTable; }
  AcDbObjectId namedObjectsDictionaryId() const { return mNamedObjects; }
  void setTableIds(AcDbObjectId block, AcDbObjectId layer, AcDbObjectId ltype, AcDbObjectId style,
                   AcDbObjectId dimstyle, AcDbObjectId vport, AcDbObjectId view, AcDbObjectId ucs,
                   AcDbObjectId appid);
  void setNamedObjectsDictionaryId(AcDbObjectId id) { mNamedObjects = id; }
  // Looks up a record by name in one of the tables (erased records not counted).
  AcDbObjectId recordId(AcDbObjectId tableId, std::string_view name) const;
  AcDbObjectId modelSpaceId() const;
  AcDbObjectId paperSpaceId() const;  // the active layout's block
  AcDbObjectId currentSpaceId() const;
  AcDbObjectId layoutDictionaryId() const;

  // Header variables, in file order, kept as read and written back.
  std::vector<DxfHeaderVar>& headerVars() { return mHeader; }
  const std::vector<DxfHeaderVar>& headerVars() const { return mHeader; }
  const DxfTagList* headerVar(std::string_view name) const;
  void setHeaderVar(std::string_view name, DxfTagList tags);
  std::string headerString(std::string_view name, std::string_view dflt = {}) const;
  double headerReal(std::string_view name, double dflt = 0.0) const;
  int headerInt(std::string_view name, int dflt = 0) const;
  AcGePoint3d headerPoint(std::string_view name, const AcGePoint3d& dflt = {}) const;
  void setHeaderString(std::string_view name, int code, std::string_view v);
  void setHeaderReal(std::string_view name, int code, double v);
  void setHeaderInt(std::string_view name, int code, int v);
  void setHeaderPoint(std::string_view name, int code, const AcGePoint3d& p, bool is3d = true);

  // The CLASSES section, kept as read; classes the host writes are added.
  std::vector<DxfTagList>& classes() { return mClasses; }
  const std::vector<DxfTagList>& classes() const { return mClasses; }
  void ensureClass(const char* dxfName, const char* cppName, const char* appName, int proxyFlags,
                   bool isEntity);

  // Typed views of common header variables.
  int tilemode() const { return headerInt("$TILEMODE", 1); }
  void setTilemode(int v) { setHeaderInt("$TILEMODE", 70, v); }
  std::string clayer() const { return headerString("$CLAYER", "0"); }
  double elevation() const { return headerReal("$ELEVATION"); }
  double pelevation() const { return headerReal("$PELEVATION"); }
  AcGeVector3d ucsxdir() const { return headerPoint("$UCSXDIR", {1, 0, 0}).asVector(); }
  AcGeVector3d ucsydir() const { return headerPoint("$UCSYDIR", {0, 1, 0}).asVector(); }
  AcGeVector3d pucsxdir() const { return headerPoint("$PUCSXDIR", {1, 0, 0}).asVector(); }
  AcGeVector3d pucsydir() const { return headerPoint("$PUCSYDIR", {0, 1, 0}).asVector(); }

  // Deep clone: every object of the list is cloned, with what it owns, into the
  // owner block; the mapping gives each source id its clone.
  Acad::ErrorStatus deepCloneObjects(const AcDbObjectIdArray& ids, AcDbObjectId owner,
                                     AcDbIdMapping& idMap, bool deferXlation = false);

 private:
  struct Slot {
    std::unique_ptr<AcDbObject> obj;
    uint64_t handle;
  };
  Acad::ErrorStatus attach(AcDbObjectId& id, AcDbObject* obj, uint64_t handle);
  uint32_t findSlot(uint64_t handle) const;  // kNoSlot when absent
  void growHandleIndex(size_t capacity);
  void indexSlot(uint32_t slot);  // a free place for it; the index has room
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
  AcDbBulkVector<Slot> mSlots;
  // Handle -> slot + 1 (0: empty), open addressing over a power-of-two table.
  AcDbBulkVector<uint32_t> mByHandle;
  uint64_t mHandseed = 1;
  std::string mFileName;
  AcDb::AcDbDwgVersion mVersion = AcDb::kDHL_1015;
  std::vector<DxfHeaderVar> mHeader;
  std::unordered_map<std::string, size_t> mHeaderIndex;
  std::vector<DxfTagList> mClasses;
  AcDbObjectId mBlockTable, mLayerTable, mLinetypeTable, mTextStyleTable, mDimStyleTable,
      mViewportTable, mViewTable, mUcsTable, mRegAppTable, mNamedObjects;
};

// The host's services object: the working database and friends.
class AcDbHostApplicationServices {
 public:
  AcDbDatabase* workingDatabase() const { return mWorking; }
  void setWorkingDatabase(AcDbDatabase* db) { mWorking = db; }

 private:
  AcDbDatabase* mWorking = nullptr;
};
AcDbHostApplicationServices* acdbHostApplicationServices();
AcDbDatabase* acdbCurDwg();

// Every database alive in the process, for the open-object report.
const std::vector<AcDbDatabase*>& acdbAllDatabases();
// Ids still open in any database, as "HANDLE CLASS (read|write)" lines.
std::vector<std::string> acdbOpenObjectsReport();

// Opening objects by id. A class test accepts derived classes.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
template <typename T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  obj = nullptr;
  AcDbObject* o = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode, openErased);
  if (es != Acad::eOk) return es;
  T* t = T::cast(o);
  if (t == nullptr) {
    if (o != nullptr) o->close();
    return Acad::eNotThatKindOfClass;
  }
  obj = t;
  return Acad::eOk;
}
inline Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                            bool openErased = false) {
  return acdbOpenObject(ent, id, mode, openErased);
}

// RAII: opens on construction, closes on destruction, so no path leaks an open
// object. A pointer that was not opened answers openStatus() != eOk.
template <typename T>
class AcDbObjectPointer {
 public:
  AcDbObjectPointer() = default;
  AcDbObjectPointer(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    mStatus = acdbOpenObject(mPtr, id, mode, openErased);
  }
  ~AcDbObjectPointer() { close(); }
  AcDbObjectPointer(const AcDbObjectPointer&) = delete;
  AcDbObjectPointer& operator=(const AcDbObjectPointer&) = delete;
  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    close();
    return mStatus = acdbOpenObject(mPtr, id, mode, openErased);
  }
  Acad::ErrorStatus openStatus() const { return mStatus; }
  Acad::ErrorStatus close() {
    Acad::ErrorStatus es = Acad::eOk;
    if (mPtr) es = mPtr->close();
    mPtr = nullptr;
    mStatus = Acad::eNullObjectPointer;
    return es;
  }
  T* object() const { return mPtr; }
  T* operator->() const { return mPtr; }
  explicit operator bool() const { return mPtr != nullptr; }

 private:
  T* mPtr = nullptr;
  Acad::ErrorStatus mStatus = Acad::eNullObjectPointer;
};
using AcDbEntityPointer = AcDbObjectPointer<AcDbEntity>;
