/*
 * Adds the attribute part to a text and splits the DXF groups between the two. Reading offers each
 * tag to the embedded object first, then to mAtt, then to the text; writing emits the text fields
 * followed by mAtt under its own marker.
 */
#include "host/db/ents/ents_text_attdef.h"

#include "host/db/ents/ents_dxf_util.h"

ACRX_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, "ATTDEF")

AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                                                 const ACHAR* prompt, AcDbObjectId style)
    : AcDbText(position, text, style) {
  if (tag) mAtt.tag = toUtf8(tag);
  if (prompt) mAtt.prompt = toUtf8(prompt);
}

Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* tag) {
  if (!tag || !*tag) return Acad::eInvalidInput;
  mAtt.tag = toUtf8(tag);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const ACHAR* prompt) {
  if (!prompt) return Acad::eInvalidInput;
  mAtt.prompt = toUtf8(prompt);
  return Acad::eOk;
}

bool AcDbAttributeDefinition::dxfInField(AcDbDxfIn& in) {
  // Must come first: a tag taken here cannot reach the text fields, where a code such as 10 or 40
  // would replace the position or height.
  if (vqents::takeEmbeddedObjectTag(in, mAtt.tail)) return true;
  if (in.inSubclass("AcDbAttributeDefinition")) {
    int vertical = 0;
    switch (mAtt.read(in, true, vertical)) {
      case vqents::AttributeFields::kTaken: return true;
      case vqents::AttributeFields::kVertical: setVerticalModeRaw(vertical); return true;
      default: break;
    }
    // The file format lists the text's own fields under this marker too.
    if (!in.subclass().empty() && readTextField(in)) return true;
  }
  return AcDbText::dxfInField(in);
}

void AcDbAttributeDefinition::dxfOutFields(AcDbDxfOut& out) const {
  // Not AcDbText::dxfOutFields, which would add the second AcDbText marker and write the vertical
  // mode as group 73.
  writeTextFields(out);
  out.subclass("AcDbAttributeDefinition");
  mAtt.write(out, true, verticalModeRaw());
}
