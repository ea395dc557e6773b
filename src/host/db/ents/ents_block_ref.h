// AcDbBlockReference: an insert of a block (INSERT), with its attributes
// (ATTRIB sub-entities ended by a SEQEND). The position is kept in world
// coordinates (the file has it in the insert's plane); rotation in radians.
#pragma once
#include <string>
#include <vector>

#include "host/db/dbentity.h"

class AcDbAttribute;
class AcDbBlockTableRecord;

class AcDbBlockReference : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbBlockReference)
 public:
  AcDbBlockReference() = default;
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
  AcDbBlockReference(const AcDbBlockReference& other);
  ~AcDbBlockReference() override;

  AcDbObjectId blockTableRecord() const;
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
  // The block's name as read or set (the record's own name is the authority).
  const std::string& blockName() const { return mBlockName; }
  void setBlockName(std::string n) { mBlockName = std::move(n); mBlockHandle = 0; }
  AcGePoint3d position() const { return mPosition; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p) { mPosition = p; return Acad::eOk; }
  // Scale factors along the block's x, y and z axes.
  AcGeVector3d scaleFactors() const { return mScale; }
  Acad::ErrorStatus setScaleFactors(const AcGeVector3d& s);
  double rotation() const { return mRotation; }
  Acad::ErrorStatus setRotation(double r) { mRotation = r; return Acad::eOk; }
  AcGeVector3d normal() const { return mNormal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);

  // translation(position) * planeToWorld(normal) * rotation * scaling * translation(-block origin)
  AcGeMatrix3d blockTransform() const;
  // Takes position, normal, rotation and scales from a transform of that form.
  Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& m);

  // Attributes. A reference in the database adds the attribute to it (open
  // for write; the caller closes it); one outside keeps it until it is added.
  Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute);
  Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute);
  AcDbObjectIdArray attributeIds() const;
  const std::vector<uint64_t>& attributeHandles() const { return mAttribs; }
  uint64_t sequenceEndHandle() const { return mSeqEnd; }
  // Attributes held while outside the database.
  int pendingAttributeCount() const { return static_cast<int>(mPending.size()); }
  // Adds the held attributes (and the SEQEND) once the reference is in a database.
  void onAddedToDatabase() override;
  // Written as INSERT, whichever class of the family.
  const char* dxfName() const override { return "INSERT"; }

  Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const override;
  // The block's entities transformed (nested inserts stay inserts) and the
  // visible attributes as texts; a multiple insert gives one insert per cell.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const override;
  Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                  intptr_t thisGsMarker = 0, intptr_t otherGsMarker = 0) const override;
  void worldDraw(AcGiWorldDraw* wd) const override;

  void subEntityHandles(std::vector<uint64_t>& out) const override;
  bool dxfTakesSubEntities() const override { return mAttribsFollow; }
  void dxfAddSubEntity(uint64_t handle, bool isSeqEnd) override;
  void remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) override;

  bool dxfInField(AcDbDxfIn& in) override;
  Acad::ErrorStatus dxfInEnd(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  void forEachSubEntity(const std::function<void(AcDbEntity*)>& f) const override;
  AcDbBlockTableRecord* blockRecord() const;
  AcDbDatabase* homeDatabase() const;
  // Rows and columns: a multiple insert, or a plain reference read with rows
  // and one column (the class is chosen from the column count alone).
  bool isGrid() const;
  AcGeVector3d cellOffset(int row, int column) const;
  // The attributes, resident or held.
  std::vector<AcDbAttribute*> attributes() const;

  int mColumns = 1, mRows = 1;
  double mColumnSpacing = 0.0, mRowSpacing = 0.0;
  bool mGridMarker = false;

 private:
  Acad::ErrorStatus decompose(const AcGeMatrix3d& core, const AcGeVector3d& normal);
  void ensureSequenceEnd(AcDbDatabase* db);

  std::string mBlockName;
  uint64_t mBlockHandle = 0;
  AcDbDatabase* mHomeDb = nullptr;  // where a copy outside the database finds its block
  AcGePoint3d mPosition;
  AcGeVector3d mScale{1.0, 1.0, 1.0};
  double mRotation = 0.0;
  AcGeVector3d mNormal{0.0, 0.0, 1.0};
  bool mAttribsFollow = false;
  std::vector<uint64_t> mAttribs;
  uint64_t mSeqEnd = 0;
  std::vector<AcDbAttribute*> mPending;  // owned
};
