// Symbol tables (blocks, layers, linetypes, styles ...) and their records.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/database.h"

class AcDbSymbolTableRecord;

// The table holds handles, not pointers: the objects belong to the database, so a handle has to be
// resolved there before a record can be used.
class AcDbSymbolTable : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable)
 public:
  // The records in file order; erased ones are skipped by lookups.
  const std::vector<uint64_t>& recordHandles() const { return mRecords; }
  // Appending here registers nothing with the database, unlike add(). The drawing-to-drawing copy
  // adds the object and gives it its final name first, then pushes its handle. Inserting, removing
  // or reordering would break the index, which counts on positions already covered staying put.
  std::vector<uint64_t>& recordHandles() { return mRecords; }
  bool has(const ACHAR* name) const;
  bool has(std::string_view utf8Name) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
  // The copy code uses this to decide whether a record is needed at all: eOk means the target
  // already has that name and its record is used, while another status leads to a copy.
  Acad::ErrorStatus getIdAt(std::string_view utf8Name, AcDbObjectId& id) const;
  template <typename T>
  Acad::ErrorStatus getAt(const ACHAR* name, T*& rec, AcDb::OpenMode mode, bool openErased = false) const;
  // Adds a record (taking ownership); it is then open for write.
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
  // For callers that do not need the new id; it is dropped, and the status is that of the full
  // overload.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* rec) {
    AcDbObjectId id;
    return add(id, rec);
  }
  // The table's name in the file ("LAYER") and record type.
  virtual const char* tableName() const { return ""; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  // Names to records, built as records are appended to mRecords (which callers
  // only ever append to) and rebuilt whole after a record in a database is
  // renamed: a lookup costs one hash, not a walk over the table.
  struct NameIndex {
    // The value is a list because several records can share a key, for instance an erased one and
    // a later one of the same name.
    std::unordered_map<std::string, std::vector<uint64_t>> byKey;  // symbolNameKey -> handles in file order
    // A record's name can only be read through its object, so a handle listed before its object is
    // in the database has to wait here.
    std::vector<uint64_t> pending;  // handles not yet in the database when indexed
    // With five handles in mRecords and indexed at 3, those at positions 3 and 4 are still to be
    // taken in.
    size_t indexed = 0;             // mRecords[0, indexed) are in byKey or pending
    uint64_t renameEpoch = 0;
  };
  void refreshIndex() const;
  AcDbSymbolTableRecord* findRecord(std::string_view name, bool includeErased, AcDbObjectId& id) const;

  std::vector<uint64_t> mRecords;
  // Mutable because the const lookups may have to bring the index up to date; two threads doing
  // lookups on one table would therefore share writable state.
  mutable NameIndex mIndex;
};

class AcDbSymbolTableRecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
 public:
  // Makes a new wide string from the UTF-8 name on each call, and the caller has to free it. Use
  // name() where UTF-8 will do.
  ACHAR* getName() const { return acutNewStringUtf8(mName); }
  Acad::ErrorStatus getName(ACHAR*& name) const {
    name = acutNewStringUtf8(mName);
    return Acad::eOk;
  }
  // A reference to the member itself: renaming the record changes what it shows, so copy the
  // string if the old name is still needed.
  const std::string& name() const { return mName; }
  Acad::ErrorStatus setName(const ACHAR* name);
  void setNameUtf8(std::string n);
  int flags() const { return mFlags; }
  void setFlags(int f) { mFlags = f; }
  // Bit 16 of the DXF flags marks a record that depends on an external reference. Flags of 48 (32
  // + 16) give true, flags of 4 give false.
  bool isDependent() const { return (mFlags & 16) != 0; }

  // Returning false hands the group back to the reader, which stores it as a kept tag, so groups
  // the class does not know still survive a copy.
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  // Writes 100 AcDbSymbolTableRecord, then the record's own marker, 2 name, 70 flags.
  void outNameAndFlags(AcDbDxfOut& out, const char* subclass) const;

 private:
  std::string mName;
  int mFlags = 0;
};

// Declares the record class ahead and defines a table class that differs from its base only in its
// runtime class and tableName().
#define VQ_DECLARE_TABLE(TABLE, RECORD, FILENAME)                 \
  class RECORD;                                                   \
  class TABLE : public AcDbSymbolTable {                          \
    ACRX_DECLARE_MEMBERS(TABLE)                                   \
   public:                                                        \
    const char* tableName() const override { return FILENAME; }   \
  };

VQ_DECLARE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, "BLOCK_RECORD")
VQ_DECLARE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, "LAYER")
VQ_DECLARE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, "LTYPE")
VQ_DECLARE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, "STYLE")
VQ_DECLARE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, "DIMSTYLE")
VQ_DECLARE_TABLE(AcDbViewportTable, AcDbViewportTableRecord, "VPORT")
VQ_DECLARE_TABLE(AcDbViewTable, AcDbViewTableRecord, "VIEW")
VQ_DECLARE_TABLE(AcDbUCSTable, AcDbUCSTableRecord, "UCS")
VQ_DECLARE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, "APPID")

extern const ACHAR* ACDB_MODEL_SPACE;  // L"*Model_Space"
extern const ACHAR* ACDB_PAPER_SPACE;  // L"*Paper_Space"

class AcDbBlockBegin;
class AcDbBlockEnd;

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord)
 public:
  // Appends an entity (taking ownership): it gets an id and stays open for write.
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent) {
    AcDbObjectId id;
    return appendAcDbEntity(id, ent);
  }
  // Entities in container order (erased ones included; callers skip them).
  const std::vector<uint64_t>& entityHandles() const { return mEntities; }
  // Takes handles of entities already in the database. The copy code appends here directly, both
  // for the entities asked for and for the contents of copied blocks, and the order of appending
  // is the container order.
  std::vector<uint64_t>& entityHandles() { return mEntities; }
  AcDbObjectIdArray entityIds(bool includeErased = false) const;
  // A layout's block is not copied to another drawing: it is matched to the target's block of the
  // same name or left out.
  bool isLayout() const;
  // Tests the flag alone. The copy code also treats a non-layout block whose name starts with '*'
  // as anonymous, and gives either kind a fresh number.
  bool isAnonymous() const { return (flags() & 1) != 0; }
  bool isModelSpace() const;
  bool isPaperSpace() const;  // any "*Paper_Space..." block
  bool hasAttributeDefinitions() const;
  AcGePoint3d origin() const { return mOrigin; }
  void setOrigin(const AcGePoint3d& p) { mOrigin = p; }
  uint64_t layoutHandle() const { return mLayout; }
  void setLayoutHandle(uint64_t h) { mLayout = h; }
  // The BLOCK and ENDBLK entities of the drawing file, kept as objects.
  uint64_t blockBeginHandle() const { return mBegin; }
  uint64_t blockEndHandle() const { return mEnd; }
  // Sets both handles at once, so a caller changing one must pass the other again. 0 stands for no
  // object.
  void setBlockBeginEnd(uint64_t b, uint64_t e) { mBegin = b; mEnd = e; }
  const std::string& pathName() const { return mPath; }
  void setPathName(std::string p) { mPath = std::move(p); }
  const std::string& comments() const { return mComments; }
  void setComments(std::string c) { mComments = std::move(c); }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  std::vector<uint64_t> mEntities;
  AcGePoint3d mOrigin;
  uint64_t mLayout = 0;
  uint64_t mBegin = 0, mEnd = 0;
  std::string mPath;
  std::string mComments;
};

// BLOCK and ENDBLK of the drawing file: entities owned by their block record.
class AcDbBlockBegin : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbBlockBegin)
 public:
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;
  std::string blockName;
  std::string blockName3;  // group 3, the name again
  std::string xrefPath;
  std::string description;
  int flags = 0;
  AcGePoint3d origin;
};
// Has no data of its own and does not override dxfInField, so reading is left to the base class.
class AcDbBlockEnd : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbBlockEnd)
 public:
  void dxfOutFields(AcDbDxfOut& out) const override;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord)
 public:
  bool isFrozen() const { return (flags() & 1) != 0; }
  // Changes bit 1 only, so the other flags stay: flags of 5 (frozen and locked) become 4 when
  // thawed.
  void setIsFrozen(bool f) { setFlags(f ? flags() | 1 : flags() & ~1); }
  bool isLocked() const { return (flags() & 4) != 0; }
  void setIsLocked(bool f) { setFlags(f ? flags() | 4 : flags() & ~4); }
  bool isOff() const { return mOff; }
  // Off is kept apart from the flag bits, so a layer can be off without being frozen, and setFlags
  // does not touch it.
  void setIsOff(bool f) { mOff = f; }
  bool isPlottable() const { return mPlot; }
  AcCmColor color() const { return mColor; }
  void setColor(const AcCmColor& c) { mColor = c; }
  // The linetype is held by name, not handle. When a layer is copied, its linetype is looked up by
  // this name and comes along if the target lacks it.
  const std::string& linetypeName() const { return mLinetype; }
  void setLinetypeName(std::string n) { mLinetype = std::move(n); }
  AcDb::LineWeight lineWeight() const { return mLineWeight; }
  void setLineWeight(AcDb::LineWeight w) { mLineWeight = w; }
  AcCmTransparency transparency() const { return mTransparency; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  AcCmColor mColor;  // index 7 by default
  bool mOff = false;
  bool mPlot = true;
  std::string mLinetype = "Continuous";
  AcDb::LineWeight mLineWeight = AcDb::kLnWtByLwDefault;
  // Plot style and material are handles with 0 for none; they have no accessors here.
  uint64_t mPlotStyle = 0;
  uint64_t mMaterial = 0;
  AcCmTransparency mTransparency;
};

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord)
 public:
  // One element of the pattern. By the DXF convention a positive length is a dash, a negative one
  // a gap and zero a dot.
  struct Dash {
    double length = 0.0;
    int shapeFlags = 0;  // group 74
    // Kept as raw tags in order, since one element can carry several of these groups and their
    // meaning depends on shapeFlags.
    DxfTagList extra;    // shape/text groups (75, 340, 46, 50, 44, 45, 9)
  };
  const std::string& comments() const { return mComments; }
  void setComments(std::string c) { mComments = std::move(c); }
  double patternLength() const { return mPatternLength; }
  const std::vector<Dash>& dashes() const { return mDashes; }
  std::vector<Dash>& dashes() { return mDashes; }
  // The total is stored, not computed from the dashes, so whoever edits dashes() must set it too.
  // A dash of 0.5 and a gap of -0.25 make 0.75.
  void setPatternLength(double l) { mPatternLength = l; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  std::string mComments;
  int mAlignment = 65;  // 'A'
  double mPatternLength = 0.0;
  std::vector<Dash> mDashes;
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
 public:
  // By the DXF convention 0 means the style fixes no height and each text brings its own.
  double textSize() const { return mHeight; }
  double xScale() const { return mWidth; }
  double obliquingAngle() const { return mOblique; }
  const std::string& fileName() const { return mFont; }
  const std::string& bigFontFileName() const { return mBigFont; }
  // Replaces the main font only; the big font stays as it was.
  void setFileName(std::string f) { mFont = std::move(f); }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  double mHeight = 0.0, mWidth = 1.0, mOblique = 0.0, mLastHeight = 2.5;
  int mGenFlags = 0;
  std::string mFont = "txt", mBigFont;
};

// Records whose fields the host only keeps: everything after the name and
// flags is kept as read.
#define VQ_DECLARE_KEPT_RECORD(RECORD, SUBCLASS)                         \
  class RECORD : public AcDbSymbolTableRecord {                          \
    ACRX_DECLARE_MEMBERS(RECORD)                                         \
   public:                                                               \
    static constexpr const char* kSubclass = SUBCLASS;                   \
    void dxfOutFields(AcDbDxfOut& out) const override {                  \
      outNameAndFlags(out, SUBCLASS);                                    \
    }                                                                    \
  };

// These classes read no groups themselves. The groups after name and flags stay in the object's
// kept tags, which the copy code carries over with their handles translated.
VQ_DECLARE_KEPT_RECORD(AcDbViewportTableRecord, "AcDbViewportTableRecord")
VQ_DECLARE_KEPT_RECORD(AcDbViewTableRecord, "AcDbViewTableRecord")
VQ_DECLARE_KEPT_RECORD(AcDbUCSTableRecord, "AcDbUCSTableRecord")
VQ_DECLARE_KEPT_RECORD(AcDbRegAppTableRecord, "AcDbRegAppTableRecord")

class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbDimStyleTableRecord)
 public:
  // DXF gives a dimension style's handle in group 105, where other records use group 5.
  int dxfHandleCode() const override { return 105; }
  void dxfOutFields(AcDbDxfOut& out) const override { outNameAndFlags(out, "AcDbDimStyleTableRecord"); }
};

template <typename T>
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, T*& rec, AcDb::OpenMode mode, bool openErased) const {
  // Cleared first so that a failed name lookup leaves the caller with null rather than an old
  // pointer.
  rec = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  // openErased is needed in both steps: the lookup must be allowed to find an erased record, and
  // the open must then accept it.
  return acdbOpenObject(rec, id, mode, openErased);
}
