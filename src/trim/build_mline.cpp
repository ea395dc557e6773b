// The multiline builder and the style name lookup of the multiline cut.
#include "host/db/dictionary.h"
#include "host/db/ents/ents_mline.h"
#include "host/ed/aced.h"
#include "trim/builder_common.h"
#include "trim/builders.h"
#include "trim/engine_ops.h"

AcDbObjectId buildMline(AcGePoint3dArray points, double scale, int justification, uint16_t colorIndex,
                        const ACHAR* layer, const ACHAR* linetype, const ACHAR* styleName, const ACHAR* spaceName) {
  if (!toUcs(points)) return AcDbObjectId::kNull;
  auto* mline = new AcDbMline();
  mline->setNormal(AcGeVector3d::kZAxis);
  mline->setDatabaseDefaults();
  if (colorIndex != 0) mline->setColorIndex(colorIndex, true);
  if (prepareLayer(layer)) mline->setLayer(layer, true, false);
  mline->setLinetype(linetypeExists(linetype) ? linetype : L"Continuous", true);
  // As the host does, the statuses of these setters are not looked at.
  mline->setStyle(mlineStyleId(styleName));
  mline->setJustification(static_cast<Mline::MlineJustification>(justification));
  mline->setScale(scale);
  for (const AcGePoint3d& p : points) mline->appendSeg(p);
  if (coincide(points.first(), points.last())) mline->setClosedMline(true);
  mline->transformBy(currentUcs());
  AcDbObjectId id;
  if (appendToSpace(mline, id, spaceName) != Acad::eOk) {
    delete mline;
    return AcDbObjectId::kNull;
  }
  AcDbObjectPointer<AcDbEntity> drawn(id, AcDb::kForRead);
  if (drawn) drawn->draw();
  return id;
}

void mlineStyleName(AcDbObjectId styleId, std::wstring& name) {
  name = L"Standard";
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return;
  AcDbObjectPointer<AcDbDictionary> nod(db->namedObjectsDictionaryId(), AcDb::kForRead);
  if (!nod) return;
  AcDbDictionary* styles = nullptr;
  if (nod->getAt(L"ACAD_MLINESTYLE", styles, AcDb::kForRead) != Acad::eOk) return;
  nod.close();
  ACHAR* found = nullptr;
  if (styles->nameAt(styleId, found) == Acad::eOk && found) name = found;
  acutDelBuffer(found);
  styles->close();
}
