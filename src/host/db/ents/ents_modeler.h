// Entities whose shape is the solid modeler's data: regions (their geometry is
// read from it, see ents_region.h), 3D solids and bodies (kept as read). What
// they share is the data as a drawing file holds it: the groups of the
// AcDbModelerGeometry subclass (the text form up to R2010, an id from R2013)
// and, from R2013, the binary form from the ACDSDATA section. An entity whose
// shape nobody changes writes both back exactly as they were read.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/db/dbentity.h"

class VqModelerData {
 public:
  // Reading: every group of the AcDbModelerGeometry subclass is taken.
  bool dxfInField(AcDbDxfIn& in);
  // Writing: the subclass marker and the groups as read.
  void dxfOutFields(AcDbDxfOut& out) const;

  const DxfTagList& tags() const { return mTags; }
  void setTags(DxfTagList tags);
  // Replaces the text groups (1 and 3) by those of `clear`, keeping the others
  // (the format version before them, anything after).
  void setText(std::string_view clear);
  // The binary data (R2013 and later), as the ACDSDATA section held it.
  const std::string& binary() const { return mBinary; }
  void setBinary(std::string bytes) { mBinary = std::move(bytes); }
  bool hasText() const;
  bool isEmpty() const { return mBinary.empty() && !hasText(); }
  // The data in the form the modeler reads it: the binary bytes when there are
  // any, else the clear text of the groups.
  std::string payload() const;
  // A reader's error about the payload with the place in the drawing file:
  // "line N" of the text becomes the file line of that text line's group.
  std::string locate(const std::string& error) const;

 private:
  DxfTagList mTags;
  std::vector<int> mLines;  // the file line of each tag, when read from a file
  std::string mBinary;
};

// Moves kept data by its bodies' transforms (rotations, reflections, uniform
// scales, moves); eNotApplicable for other maps or data that cannot be read.
Acad::ErrorStatus vqTransformModelerData(VqModelerData& data, const AcGeMatrix3d& m);

// An entity that is only its modeler data, kept as read and written back
// unchanged; it follows moves that the modeler can hold (see sat_transform.h).
// 3D solids and bodies (the older kind) are such entities; neither is a kind of
// the other, as in the host.
class VqDbModelerEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(VqDbModelerEntity)
 public:
  const VqModelerData& modelerData() const { return mData; }
  VqModelerData& modelerData() { return mData; }
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& m) override;
  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  VqModelerData mData;
};

class AcDb3dSolid : public VqDbModelerEntity {
  ACRX_DECLARE_MEMBERS(AcDb3dSolid)
};

class AcDbBody : public VqDbModelerEntity {
  ACRX_DECLARE_MEMBERS(AcDbBody)
};

// ---- the ACDSDATA section (R2013 and later) ---------------------------------------

// Gives each modeler entity the binary data its record in the section holds.
// `find` gives the object read under a handle (null for none). Records whose
// byte count disagrees with their data are not given (the section itself is
// still kept and written back).
void vqAttachModelerSection(const DxfTagList& section, const std::function<AcDbObject*(uint64_t)>& find);

// The ACDSDATA section to write for `db` at `version`: the section read
// (`kept`, may be null) with the records of unchanged entities as they were,
// new data for changed ones, records of erased ones dropped and records for new
// ones added. Empty when there is no section to write.
DxfTagList vqModelerSectionForWrite(AcDbDatabase* db, const DxfTagList* kept, AcDb::AcDbDwgVersion version);

// The binary data an entity is to be written with at `version` (R2013 and
// later): false for objects that are not modeler entities or have none.
bool vqModelerBinaryForWrite(const AcDbObject* obj, AcDb::AcDbDwgVersion version, std::string& bytes);

// Regions' part of the two (ents_region_modeler.cpp).
class AcDbRegion;
void vqRegionAttachBinary(AcDbRegion* region, std::string bytes);
bool vqRegionBinaryForWrite(const AcDbRegion* region, AcDb::AcDbDwgVersion version, std::string& bytes);
