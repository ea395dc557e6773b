// The vertices and SEQEND a POLYLINE owns, whether it is in a database (they are
// database objects named by handle) or not yet (the polyline holds them). The
// polyline kinds hold one of these; when the polyline joins a database its
// onAddedToDatabase() moves the held vertices there (sync).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "host/db/curves/objectiterator.h"
#include "host/db/dbentity.h"

class SubEntityChain {
 public:
  SubEntityChain() = default;
  // Held vertices are copied; handles are copied as they are (a deep clone
  // rewrites them afterwards).
  SubEntityChain(const SubEntityChain& o);
  SubEntityChain& operator=(const SubEntityChain&) = delete;

  // Vertices in order (erased ones left out unless asked).
  std::vector<AcDbEntity*> items(const AcDbEntity& owner, bool includeErased = false) const;
  std::vector<std::pair<AcDbObjectId, AcDbEntity*>> itemsWithIds(const AcDbEntity& owner) const;
  // Takes ownership of v. In a database the vertex is added there and left open
  // for write (the caller closes it), as the host does.
  Acad::ErrorStatus append(AcDbEntity& owner, AcDbEntity* v, AcDbObjectId* idOut);
  // Removes held or database vertices that are not in `keep` (erasing the latter).
  void removeIf(const AcDbEntity& owner, const std::function<bool(AcDbEntity*)>& drop);

  void dxfAdd(uint64_t handle, bool isSeqEnd);
  void handles(std::vector<uint64_t>& out) const;
  void remap(const std::function<uint64_t(uint64_t)>& map);
  void forEach(const AcDbEntity& owner, const std::function<void(AcDbEntity*)>& fn) const;
  // Replaces the vertices of the copy `into` by held clones of owner's vertices.
  void copyAsHeld(const AcDbEntity& owner, SubEntityChain& into) const;
  // Moves held vertices into the owner's database (closed), with a SEQEND.
  void sync(const AcDbEntity& owner) const;
  bool empty(const AcDbEntity& owner) const { return items(owner).empty(); }
  // Forgets every vertex (held or named): for a copy that gets new vertices.
  void clear();
  // Moves with every change of the list and every edit of a vertex it holds
  // or has handed out: a chain built from the vertices stays while it stays.
  uint64_t editCount() const { return *mEdits; }

 private:
  void noteEdit() const { ++*mEdits; }
  AcDbEntity* resolve(const AcDbEntity& owner, uint64_t h) const;
  void addSeqEnd(const AcDbEntity& owner) const;
  mutable std::vector<uint64_t> mHandles;
  mutable uint64_t mSeqEnd = 0;
  mutable std::vector<std::unique_ptr<AcDbEntity>> mHeld;
  std::shared_ptr<uint64_t> mEdits = std::make_shared<uint64_t>(1);
};
