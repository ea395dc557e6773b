// Editor state kept per drawing and space: the view and UCS with their
// histories. Host-internal (the view and UCS calls are the public face).
#pragma once
#include <vector>

#include "host/ed/view.h"

class AcDbEntity;

namespace vqed {

struct SpaceState {
  bool viewReady = false;
  EdView view;
  std::vector<EdView> viewHistory;
  bool ucsReady = false;
  AcGeMatrix3d ucs;  // UCS -> world
  std::vector<AcGeMatrix3d> ucsHistory;
};

// The state of one space of a drawing; paper is the active layout's.
SpaceState& spaceState(AcDbDatabase* db, bool paper);
// The state of the working database's current space (tilemode decides).
SpaceState& currentSpaceState();
// Drops the state of a drawing that goes away.
void forgetDrawing(AcDbDatabase* db);

constexpr size_t kHistoryDepth = 10;

// Whether the entity's layer is displayed (not frozen, not off) and the
// entity itself visible.
bool entityDisplayed(const AcDbEntity* ent);
bool layerFrozenOrOff(AcDbDatabase* db, const std::string& layer);
}  // namespace vqed
