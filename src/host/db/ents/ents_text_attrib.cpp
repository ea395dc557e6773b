/*
 * Fills an attribute from its definition or from DXF tags and writes it back, as a text entity
 * with an extra record of attribute fields in mAtt. The vertical mode stays with the text base
 * class, so reading hands it over from mAtt and writing passes it back.
 */
#include "host/db/ents/ents_text_attrib.h"

#include "host/db/ents/ents_dxf_util.h"
#include "host/db/ents/ents_text_attdef.h"

ACRX_DEFINE_MEMBERS(AcDbAttribute, AcDbText, "ATTRIB")

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag, AcDbObjectId style)
    : AcDbText(position, text, style) {
  if (tag) mAtt.tag = toUtf8(tag);
}

Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* tag) {
  if (!tag || !*tag) return Acad::eInvalidInput;
  mAtt.tag = toUtf8(tag);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
  if (!def) return Acad::eNullEntityPointer;
  // The text part and the common properties come from the definition.
  copyTextFrom(*def);
  setPropertiesFrom(def, false);
  // A fresh record drops multiline tags left from earlier use before the definition's values go
  // in.
  mAtt = vqents::AttributeFields();
  mAtt.tag = def->tagUtf8();
  // Bits 1, 2, 4 and 8 are the ones the getters test: an invisible, preset attribute gets 1 + 8 =
  // 9.
  mAtt.flags = (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) | (def->isVerifiable() ? 4 : 0) |
               (def->isPreset() ? 8 : 0);
  mAtt.fieldLength = def->fieldLength();
  mAtt.lockPosition = def->lockPositionInBlock();
  // The transform comes last because it has to act on the text already copied.
  return transformBy(blockTransform);
}

bool AcDbAttribute::dxfInField(AcDbDxfIn& in) {
  if (vqents::takeEmbeddedObjectTag(in, mAtt.tail)) return true;
  if (in.inSubclass("AcDbAttribute")) {
    int vertical = 0;
    switch (mAtt.read(in, false, vertical)) {
      case vqents::AttributeFields::kTaken: return true;
      case vqents::AttributeFields::kVertical: setVerticalModeRaw(vertical); return true;
      default: break;
    }
    if (!in.subclass().empty() && readTextField(in)) return true;
  }
  return AcDbText::dxfInField(in);
}

void AcDbAttribute::dxfOutFields(AcDbDxfOut& out) const {
  writeTextFields(out);
  out.subclass("AcDbAttribute");
  mAtt.write(out, false, verticalModeRaw());
}
