// AcDbAttributeDefinition: a text in a block definition that becomes an
// attribute of each insert (ATTDEF).
#pragma once
#include "host/db/ents/ents_text.h"
#include "host/db/ents/ents_text_attfields.h"

// Geometry, style and the default string come from AcDbText, while the rest sits in one
// AttributeFields member that also does its own DXF reading and writing. The vertical mode stays
// in the base class and is only passed through when reading or writing.
class AcDbAttributeDefinition : public AcDbText {
  ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition)
 public:
  AcDbAttributeDefinition() = default;
  AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag, const ACHAR* prompt,
                          AcDbObjectId style = AcDbObjectId::kNull);

  // A new buffer on each call, to be released with acutDelBuffer; tagUtf8() gives the stored
  // string without a copy.
  ACHAR* tag() const { return acutNewStringUtf8(mAtt.tag); }
  const std::string& tagUtf8() const { return mAtt.tag; }
  Acad::ErrorStatus setTag(const ACHAR* tag);
  ACHAR* prompt() const { return acutNewStringUtf8(mAtt.prompt); }
  const std::string& promptUtf8() const { return mAtt.prompt; }
  Acad::ErrorStatus setPrompt(const ACHAR* prompt);
  bool isInvisible() const { return (mAtt.flags & 1) != 0; }
  Acad::ErrorStatus setInvisible(bool on) { setFlag(1, on); return Acad::eOk; }
  bool isConstant() const { return (mAtt.flags & 2) != 0; }
  Acad::ErrorStatus setConstant(bool on) { setFlag(2, on); return Acad::eOk; }
  bool isVerifiable() const { return (mAtt.flags & 4) != 0; }
  Acad::ErrorStatus setVerifiable(bool on) { setFlag(4, on); return Acad::eOk; }
  bool isPreset() const { return (mAtt.flags & 8) != 0; }
  Acad::ErrorStatus setPreset(bool on) { setFlag(8, on); return Acad::eOk; }
  int fieldLength() const { return mAtt.fieldLength; }
  // Stored without a range check; 0 means no length is set, and the group is then not written.
  Acad::ErrorStatus setFieldLength(int n) { mAtt.fieldLength = n; return Acad::eOk; }
  bool lockPositionInBlock() const { return mAtt.lockPosition; }
  Acad::ErrorStatus setLockPositionInBlock(bool on) { mAtt.lockPosition = on; return Acad::eOk; }
  // The multiline data of newer files (from the lock flag on), as read.
  const DxfTagList& multilineData() const { return mAtt.tail; }

  bool dxfInField(AcDbDxfIn& in) override;
  void dxfOutFields(AcDbDxfOut& out) const override;

 private:
  // Changes one bit and keeps the others, including bits without an accessor here: flags 17 with
  // bit 1 turned off leaves 16.
  void setFlag(int bit, bool on) { mAtt.flags = on ? mAtt.flags | bit : mAtt.flags & ~bit; }
  vqents::AttributeFields mAtt;
};
