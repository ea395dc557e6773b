/*
 * Holds a pair of space states for each drawing, made on first access and cleared by an editor
 * reset, and decides from layer and visibility whether an entity shows.
 */
#include "host/ed/docstate.h"

#include <map>

#include "host/db/symtab.h"
#include "host/ed/editor.h"

namespace vqed {
namespace {
struct DocState {
  SpaceState model, paper;
};
std::map<AcDbDatabase*, DocState>& docs() {
  static std::map<AcDbDatabase*, DocState> d;
  return d;
}
// Initialising this constant is what registers the hook; the comma expression then yields true.
[[maybe_unused]] const bool gRegistered = (onEditorReset([] { docs().clear(); }), true);
}  // namespace

SpaceState& spaceState(AcDbDatabase* db, bool paper) {
  DocState& d = docs()[db];
  return paper ? d.paper : d.model;
}

SpaceState& currentSpaceState() {
  AcDbDatabase* db = workingDb();
  // Without a working database the model state under the null key is used.
  return spaceState(db, db && db->tilemode() == 0);
}

void forgetDrawing(AcDbDatabase* db) { docs().erase(db); }

bool layerFrozenOrOff(AcDbDatabase* db, const std::string& layer) {
  if (!db) return false;
  AcDbObjectId id = db->recordId(db->layerTableId(), layer);
  // A layer missing from the table counts as displayed.
  if (id.isNull()) return false;
  auto* rec = AcDbLayerTableRecord::cast(db->objectAt(id.slot()));
  return rec && (rec->isFrozen() || rec->isOff());
}

bool entityDisplayed(const AcDbEntity* ent) {
  if (!ent || ent->visibility() != AcDb::kVisible) return false;
  return !layerFrozenOrOff(ent->database(), ent->layerName());
}
}  // namespace vqed
