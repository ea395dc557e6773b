#include "host/ed/adsnames.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "host/db/symtab.h"
#include "host/ed/editor.h"

namespace vqed {
namespace {
// Entity names carry a drawing address in their first word, which is never
// this small odd value.
constexpr int64_t kSetMarker = 0x5353;

// A set keeps its order of adding for acedSSName and a hash of its members, so
// that adding one entity at a time stays linear in the set's size.
struct SelSet {
  AcDbObjectIdArray ids;
  std::unordered_set<AcDbObjectId> members;
  void add(const AcDbObjectId& id) {
    if (members.insert(id).second) ids.append(id);
  }
};

struct Sets {
  std::map<int64_t, SelSet> live;
  int64_t next = 1;
};
Sets& sets() {
  static Sets s;
  return s;
}
[[maybe_unused]] const bool gRegistered = (onEditorReset([] { sets().live.clear(); }), true);

SelSet* findSet(const ads_name ss) {
  if (!ss || ss[1] != kSetMarker) return nullptr;
  auto it = sets().live.find(ss[0]);
  return it == sets().live.end() ? nullptr : &it->second;
}

bool knownDb(AcDbDatabase* db) {
  const auto& all = acdbAllDatabases();
  return std::find(all.begin(), all.end(), db) != all.end();
}

int64_t newSet() {
  int64_t n = sets().next++;
  sets().live[n];
  return n;
}
}  // namespace

void makeSelectionSet(const AcDbObjectIdArray& ids, ads_name ss) {
  int64_t n = newSet();
  SelSet& set = sets().live[n];
  for (const AcDbObjectId& id : ids) set.add(id);
  ss[0] = n;
  ss[1] = kSetMarker;
}

bool selectionSetIds(const ads_name ss, AcDbObjectIdArray& ids) {
  SelSet* s = findSet(ss);
  if (!s) return false;
  ids = s->ids;
  return true;
}

bool isSelectionSetName(const ads_name n) { return findSet(n) != nullptr; }
int liveSelectionSets() { return static_cast<int>(sets().live.size()); }
}  // namespace vqed

using namespace vqed;

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  id = AcDbObjectId();
  if (!name || name[1] <= 0) return Acad::eInvalidAdsName;
  auto* db = reinterpret_cast<AcDbDatabase*>(static_cast<intptr_t>(name[0]));
  if (!knownDb(db)) return Acad::eInvalidAdsName;
  uint32_t slot = static_cast<uint32_t>(name[1] - 1);
  if (!db->objectAt(slot)) return Acad::eInvalidAdsName;
  id = AcDbObjectId(db, slot);
  return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id) {
  name[0] = name[1] = 0;
  if (id.isNull()) return Acad::eNullObjectId;
  name[0] = static_cast<int64_t>(reinterpret_cast<intptr_t>(id.database()));
  name[1] = static_cast<int64_t>(id.slot()) + 1;
  return Acad::eOk;
}

int acdbEntLast(ads_name result) {
  ads_name_clear(result);
  AcDbDatabase* db = workingDb();
  if (!db) return RTERROR;
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  if (!space) return RTERROR;
  AcDbObjectIdArray ids = space->entityIds();
  if (ids.isEmpty()) return RTERROR;
  return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), ids.last()) == Acad::eOk ? RTNORM : RTERROR;
}

int acedSSAdd(const ads_name ename, const ads_name ss, ads_name result) {
  AcDbObjectId id;
  if (ename && acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
  if (!ss) {
    int64_t n = newSet();
    if (ename) sets().live[n].add(id);
    result[0] = n;
    result[1] = kSetMarker;
    return RTNORM;
  }
  SelSet* set = findSet(ss);
  if (!set) return RTERROR;
  if (ename) set->add(id);
  if (result != ss) ads_name_set(ss, result);
  return RTNORM;
}

int acedSSDel(const ads_name ename, const ads_name ss) {
  AcDbObjectId id;
  SelSet* set = findSet(ss);
  if (!set || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
  if (!set->members.erase(id)) return RTERROR;
  set->ids.remove(id);
  return RTNORM;
}

int acedSSName(const ads_name ss, int32_t i, ads_name entity) {
  SelSet* set = findSet(ss);
  if (!set || i < 0 || i >= set->ids.length()) return RTERROR;
  return acdbGetAdsName(*reinterpret_cast<ads_name*>(entity), set->ids.at(i)) == Acad::eOk ? RTNORM : RTERROR;
}

int acedSSLength(const ads_name ss, int32_t* len) {
  SelSet* set = findSet(ss);
  if (!set || !len) return RTERROR;
  *len = set->ids.length();
  return RTNORM;
}

int acedSSFree(const ads_name ss) {
  if (!findSet(ss)) return RTERROR;
  sets().live.erase(ss[0]);
  return RTNORM;
}
