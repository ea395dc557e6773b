// AcDbEntity: an object with graphics, owned by a block table record, with the
// common properties (layer, colour, linetype and the rest).
#pragma once
#include <string>
#include <vector>

#include "host/db/color.h"
#include "host/db/dbobject.h"
#include "host/db/extents.h"
#include "host/db/gi.h"
#include "host/db/interned_name.h"

namespace AcDb {
enum LineWeight {
  kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18,
  kLnWt020 = 20, kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50,
  kLnWt053 = 53, kLnWt060 = 60, kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100,
  kLnWt106 = 106, kLnWt120 = 120, kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211,
  kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3
};
enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };
}  // namespace AcDb

// A lineweight as a file or a header variable gives it: a value of the
// enumeration as it is, another one as the nearest lineweight (below -3
// ByLayer, above 211 the heaviest).
AcDb::LineWeight acdbLineWeightFromInt(int64_t value);

using AcDbVoidPtrArray = AcArray<void*>;
struct AcGeCurvePieces;

class AcDbEntity : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbEntity)
 public:
  AcDbEntity() = default;

  // Properties. Text comes back in a buffer the caller releases with acutDelBuffer.
  ACHAR* layer() const { return acutNewStringUtf8(mLayer.str()); }
  const std::string& layerName() const { return mLayer.str(); }
  AcDbObjectId layerId() const;
  Acad::ErrorStatus setLayer(const ACHAR* name, bool doSubents = true, bool allowHiddenLayer = false);
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true);
  void setLayerName(std::string_view n) { mLayer = n; }

  AcCmColor color() const { return mColor; }
  Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
  uint16_t colorIndex() const { return mColor.colorIndex(); }
  Acad::ErrorStatus setColorIndex(uint16_t index, bool doSubents = true);

  ACHAR* linetype() const { return acutNewStringUtf8(mLinetype.str()); }
  const std::string& linetypeName() const { return mLinetype.str(); }
  AcDbObjectId linetypeId() const;
  Acad::ErrorStatus setLinetype(const ACHAR* name, bool doSubents = true);
  void setLinetypeName(std::string_view n) { mLinetype = n; }

  double linetypeScale() const { return mLtScale; }
  Acad::ErrorStatus setLinetypeScale(double s, bool doSubents = true);
  AcDb::LineWeight lineWeight() const { return mLineWeight; }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight w, bool doSubents = true);
  AcCmTransparency transparency() const { return mTransparency; }
  Acad::ErrorStatus setTransparency(const AcCmTransparency& t, bool doSubents = true);
  AcDb::Visibility visibility() const { return mVisibility; }
  Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
  uint64_t materialHandle() const { return mMaterial; }
  uint64_t plotStyleHandle() const { return mPlotStyle; }
  AcDbObjectId blockId() const { return ownerId(); }

  // Copies the common properties of another entity.
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);
  // The drawing's current layer, colour, linetype, scale, weight, transparency.
  void setDatabaseDefaults();
  void setDatabaseDefaults(AcDbDatabase* db);

  // Geometry. World coordinates throughout.
  virtual Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& points) const;
  virtual Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points) const { return getStretchPoints(points); }
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const;
  virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& m);
  virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& copy) const;
  // The pieces a kind breaks into; kinds give them through subExplode, which
  // the host's own code calls directly, so that a test's injected fault
  // (host/db/fault_inject.h) meets only the explodes asked for from outside.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& pieces) const;
  virtual Acad::ErrorStatus subExplode(AcDbVoidPtrArray& pieces) const;
  virtual Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                          AcGePoint3dArray& points, intptr_t thisGsMarker = 0,
                                          intptr_t otherGsMarker = 0) const;
  // The entity's geometry as curve pieces in world coordinates (entity_intersect.h),
  // for intersections; false when it has none.
  virtual bool getGeCurves(AcGeCurvePieces& out) const;
  // Shows the change at once; the host draws from the database, so nothing to do.
  void draw() {}
  Acad::ErrorStatus recordGraphicsModified(bool = true) { return Acad::eOk; }

  // Sub-entities that follow in the drawing file (vertices, attributes) and their
  // SEQEND; entities without any answer an empty list.
  virtual void subEntityHandles(std::vector<uint64_t>&) const {}
  // The drawing-file reader: does this entity take the VERTEX/ATTRIB entities that
  // follow it (asked after its own tags were read), and takes them one by one.
  virtual bool dxfTakesSubEntities() const { return false; }
  virtual void dxfAddSubEntity(uint64_t /*handle*/, bool /*isSeqEnd*/) {}

  // Draws the entity's graphics; the default draws nothing.
  virtual void worldDraw(AcGiWorldDraw* wd) const;

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 protected:
  // Applies a property to owned sub-entities (vertices, attributes) when asked.
  virtual void forEachSubEntity(const std::function<void(AcDbEntity*)>&) const {}

 private:
  AcDbInternedName mLayer{"0"};
  AcDbInternedName mLinetype{"BYLAYER"};
  AcCmColor mColor;
  double mLtScale = 1.0;
  AcDb::LineWeight mLineWeight = AcDb::kLnWtByLayer;
  AcCmTransparency mTransparency;
  AcDb::Visibility mVisibility = AcDb::kVisible;
  uint64_t mMaterial = 0;
  uint64_t mPlotStyle = 0;
  int16_t mPlotStyleType = -1;  // 380, kept when read
  int16_t mShadow = -1;         // 284, kept when read
  bool mReadPaper = false;      // 67 as read: decides the owner of top-level entities

 public:
  bool readInPaperSpace() const { return mReadPaper; }
};

// An entity of a kind the host does not model: every tag is kept and written back.
class AcDbProxyEntity : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbProxyEntity)
 public:
  const std::string& dxfTypeName() const { return mTypeName; }
  void setDxfTypeName(std::string n) { mTypeName = std::move(n); }

 private:
  std::string mTypeName;
};
