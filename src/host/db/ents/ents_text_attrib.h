// AcDbAttribute: the value of an attribute, owned by an insert (ATTRIB).
#pragma once
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attfields.h"

class AcDbAttributeDefinition;

class AcDbAttribute : public AcDbText {
  ACRX_DECLARE_MEMBERS(AcDbAttribute)
 public:
  AcDbAttribute() = default;
  AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                AcDbObjectId style = AcDbObjectId::kNull);

  ACHAR* tag() const { return acutNewStringUtf8(mAtt.tag); }
  const std::string& tagUtf8() const { return mAtt.tag; }
  Acad::ErrorStatus setTag(const ACHAR* tag);
  bool isInvisible() const { return (mAtt.flags & 1) != 0; }
  Acad::ErrorStatus setInvisible(bool on) { setFlag(1, on); return Acad::eOk; }
  bool isConstant() const { return (mAtt.flags & 2) != 0; }
  bool isVerifiable() const { return (mAtt.flags & 4) != 0; }
  bool isPreset() const { return (mAtt.flags & 8) != 0; }
  int fieldLength() const { return mAtt.fieldLength; }
  Acad::ErrorStatus setFieldLength(int n) { mAtt.fieldLength = n; return Acad::eOk; }
  bool lockPositionInBlock() const { return mAtt.lockPosition; }
  const DxfTagList& multilineData() const { return mAtt.tail; }

  // Takes the definition's text, tag and flags and places it by the insert's
  // block transform, as inserting a block does.
  Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  void setFlag(int bit, bool on) { mAtt.flags = on ? mAtt.flags | bit : mAtt.flags & ~bit; }
  vqents::AttributeFields mAtt;
};
