#include "host/ed/pick.h"

#include <charconv>

#include "host/db/symtab.h"
#include "host/ed/docstate.h"
#include "host/ed/editor.h"
#include "host/ed/graphics.h"
#include "host/ed/sysvars.h"
#include "host/ed/ucs.h"

namespace vqed {

AcDbObjectId pickEntity(const AcGePoint3d& ucsPoint) {
  AcDbDatabase* db = workingDb();
  if (!db) return {};
  EdView view = currentView();
  AcGeMatrix3d toDcs = worldToDcs(view);
  AcGePoint2d p = ucsToWorld(ucsPoint).transformedBy(toDcs).convert2d();
  double aperture = getShortVar("PICKBOX", 3) * pixelSize(view);
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  if (!space) return {};
  AcDbObjectIdArray ids = space->entityIds();
  space.close();
  // Later entities are drawn over earlier ones: the topmost is found first.
  for (int i = ids.length() - 1; i >= 0; --i) {
    AcDbEntityPointer ent(ids[i], AcDb::kForRead);
    if (!ent || !entityDisplayed(ent.object())) continue;
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) == Acad::eOk) {
      ext.transformBy(toDcs);
      if (p.x < ext.minPoint().x - aperture || p.x > ext.maxPoint().x + aperture ||
          p.y < ext.minPoint().y - aperture || p.y > ext.maxPoint().y + aperture)
        continue;
    }
    Graphics2d g = collectGraphics(ent.object(), toDcs, pixelSize(view) / 2);
    if (distanceTo(g, p) <= aperture) return ids[i];
  }
  return {};
}

bool isHandleText(std::string_view text) { return text.size() >= 2 && text[0] == '#'; }

AcDbObjectId entityFromHandleText(std::string_view text) {
  AcDbDatabase* db = workingDb();
  if (!db || !isHandleText(text)) return {};
  uint64_t h = 0;
  auto res = std::from_chars(text.data() + 1, text.data() + text.size(), h, 16);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || h == 0) return {};
  AcDbObjectId id = db->idFromHandle(h);
  if (id.isNull() || id.isErased()) return {};
  auto* ent = AcDbEntity::cast(db->objectAt(id.slot()));
  // As a pick with the cursor: only what the current space holds, not an
  // entity of another space, of a block definition or inside another entity.
  if (!ent || ent->ownerId() != db->currentSpaceId()) return {};
  return id;
}
}  // namespace vqed
