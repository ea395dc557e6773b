// COPYBASE and PASTECLIP: the clipboard is a drawing file (drafthost
// --clipboard). COPYBASE writes the chosen objects there as a drawing of their
// own, with all they refer to and the base point as its $INSBASE; PASTECLIP
// copies that drawing's model space into the current space, its base point
// placed at the point given.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "host/cmd/hostcommands.h"
#include "host/db/symtab.h"
#include "host/db/wblock_clone.h"
#include "host/dxf/document_writer.h"
#include "host/ed/adscodes.h"
#include "host/ed/editor.h"
#include "host/ed/prompts.h"
#include "host/ed/ssget.h"
#include "host/ed/transcript.h"
#include "host/ed/ucs.h"

namespace vqed {
namespace {
std::string& clipboardFile() {
  static std::string f;
  return f;
}

// Failures are shown also while a command runs quietly.
void complain(const std::string& line) { transcriptWrite(line + "\n"); }

// Header settings that give the copied objects their meaning (units, scales,
// the encoding of their text); the rest of the clipboard's header is a new
// drawing's.
constexpr const char* kCarriedHeader[] = {"$DWGCODEPAGE", "$MEASUREMENT", "$INSUNITS", "$LUNITS", "$LUPREC",
                                          "$AUNITS",      "$AUPREC",      "$ANGBASE",  "$ANGDIR", "$LTSCALE",
                                          "$PSLTSCALE",   "$PDMODE",      "$PDSIZE",   "$MIRRTEXT", "$FILLMODE"};

// The entities in the order their blocks draw them (a selection comes in the
// order it was picked).
AcDbObjectIdArray inDrawOrder(AcDbDatabase* db, const AcDbObjectIdArray& ids) {
  std::unordered_map<uint64_t, size_t> position;
  std::unordered_map<uint64_t, bool> ownerSeen;
  std::vector<std::pair<std::pair<uint64_t, size_t>, AcDbObjectId>> keyed;
  for (const AcDbObjectId& id : ids) {
    AcDbObject* o = id.isNull() ? nullptr : db->objectAt(id.slot());
    if (!o || o->isErased() || !AcDbEntity::cast(o)) continue;
    const uint64_t owner = o->ownerHandle();
    if (!ownerSeen[owner]) {
      ownerSeen[owner] = true;
      AcDbObjectId bid = db->idFromHandle(owner);
      if (auto* btr = AcDbBlockTableRecord::cast(bid.isNull() ? nullptr : db->objectAt(bid.slot()))) {
        const auto& hs = btr->entityHandles();
        for (size_t i = 0; i < hs.size(); ++i) position.emplace(hs[i], i);
      }
    }
    auto it = position.find(o->handle().value());
    keyed.push_back({{owner, it == position.end() ? SIZE_MAX : it->second}, id});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  AcDbObjectIdArray out;
  for (size_t i = 0; i < keyed.size(); ++i)
    if (i == 0 || keyed[i].second != keyed[i - 1].second) out.append(keyed[i].second);
  return out;
}
}  // namespace

void setClipboardFile(const char* path) { clipboardFile() = path ? path : ""; }

int copybaseCommand() {
  const std::string path = clipboardFile();
  AcDbDatabase* db = workingDb();
  if (path.empty() || !db) {
    complain("The clipboard is not available.");
    return RTERROR;
  }
  ads_point bp;
  int rc = acedGetPoint(nullptr, L"Specify base point: ", bp);
  if (rc == RTNONE) return RTNORM;
  if (rc != RTNORM) return rc;
  const AcGePoint3d base = ucsToWorld(AcGePoint3d(bp[0], bp[1], bp[2]));
  AcDbObjectIdArray picked;
  rc = selectObjects(false, picked);
  if (rc != RTNORM) return rc;
  AcDbObjectIdArray ids = inDrawOrder(db, picked);
  if (ids.isEmpty()) return RTNORM;

  AcDbDatabase clip;
  clip.setOriginalFileVersion(dxfWriteVersion(db));
  for (const char* name : kCarriedHeader)
    if (const DxfTagList* tags = db->headerVar(name)) clip.setHeaderVar(name, *tags);
  AcDbIdMapping map;
  std::string error;
  if (wblockCloneObjects(ids, &clip, clip.modelSpaceId(), map, &error) != Acad::eOk) {
    complain("The objects cannot be copied to the clipboard: " + error);
    return RTERROR;
  }
  clip.setHeaderPoint("$INSBASE", 10, base);
  DxfDocumentWriter writer(&clip);
  if (!writer.writeFile(path)) {
    complain("The clipboard cannot be written: " + writer.error());
    return RTERROR;
  }
  return RTNORM;
}

int pasteclipCommand() {
  const std::string path = clipboardFile();
  AcDbDatabase* db = workingDb();
  if (path.empty() || !db) {
    complain("The clipboard is not available.");
    return RTERROR;
  }
  AcDbDatabase clip(false);
  std::string error;
  if (clip.readDxfFile(path, &error) != Acad::eOk) {
    complain("The clipboard cannot be read: " + (error.empty() ? path : error));
    return RTERROR;
  }
  ads_point ip;
  int rc = acedGetPoint(nullptr, L"Specify insertion point: ", ip);
  if (rc == RTNONE) return RTNORM;
  if (rc != RTNORM) return rc;
  const AcGeVector3d move = ucsToWorld(AcGePoint3d(ip[0], ip[1], ip[2])) - clip.headerPoint("$INSBASE");

  AcDbObjectIdArray ids;
  if (auto* ms = AcDbBlockTableRecord::cast(clip.objectAt(clip.modelSpaceId().slot()))) ids = ms->entityIds();
  if (ids.isEmpty()) return RTNORM;
  AcDbIdMapping map;
  if (wblockCloneObjects(ids, db, db->currentSpaceId(), map, &error) != Acad::eOk) {
    complain("The clipboard cannot be pasted: " + error);
    return RTERROR;
  }
  if (move.x != 0.0 || move.y != 0.0 || move.z != 0.0) {
    const AcGeMatrix3d m = AcGeMatrix3d::translation(move);
    for (const AcDbObjectId& id : ids) {
      AcDbIdPair pair(id, AcDbObjectId::kNull, false);
      if (!map.compute(pair)) continue;
      AcDbEntityPointer ent(pair.value(), AcDb::kForWrite);
      if (ent) ent->transformBy(m);
    }
  }
  return RTNORM;
}
}  // namespace vqed
