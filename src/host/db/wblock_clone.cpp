// Copying entities between drawings; see wblock_clone.h.
#include "host/db/wblock_clone.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/db/dictionary.h"
#include "host/db/fault_inject.h"
#include "host/db/symtab.h"

namespace {

// A handle of 0, an empty one or one that is not hex counts as missing.
uint64_t handleValue(std::string_view s) { return AcDbHandle::fromText(s).value(); }
std::string handleText(uint64_t h) { return AcDbHandle(h).text(); }

// Objects travel as the newest file version writes them, so nothing a class
// writes only for newer files is lost on the way.
constexpr AcDb::AcDbDwgVersion kTransferVersion = AcDb::kDHL_CURRENT;
// Deeper chains of dictionaries than this are taken for a loop in a damaged drawing.
constexpr int kMaxDictionaryDepth = 64;

// ---- group codes -------------------------------------------------------------

enum class HandleRole { kNone, kSoft, kHard, kOwner };

// What the handle in a group of this code is to the object holding it, by the
// ranges of the drawing-file format: 330-339 soft pointers (kept when the
// object named is copied too), 340-349, 390-399 and 480-481 hard pointers (the
// object named comes along), 350-369 owners (the object named is part of this
// one). 320-329 are handles the format keeps as they are. Extended data's 1005
// is followed like a hard pointer, so that what dimension overrides name
// comes along.
HandleRole handleRole(int code) {
  if (code >= 330 && code <= 339) return HandleRole::kSoft;
  if ((code >= 340 && code <= 349) || (code >= 390 && code <= 399) || code == 480 || code == 481 || code == 1005)
    return HandleRole::kHard;
  if (code >= 350 && code <= 369) return HandleRole::kOwner;
  return HandleRole::kNone;
}

enum TableKind { kLayer, kLinetype, kTextStyle, kDimStyle, kBlock, kRegApp, kTableKinds };

// The groups that name a record rather than give its handle.
struct NameRef {
  std::string_view subclass;
  int code;
  TableKind table;
};
constexpr NameRef kNameRefs[] = {
    {"AcDbEntity", 8, kLayer},          {"AcDbEntity", 6, kLinetype},        {"AcDbLayerTableRecord", 6, kLinetype},
    {"AcDbText", 7, kTextStyle},        {"AcDbMText", 7, kTextStyle},        {"AcDbBlockReference", 2, kBlock},
    {"AcDbMInsertBlock", 2, kBlock},    {"AcDbDimension", 2, kBlock},        {"AcDbDimension", 3, kDimStyle},
    {"AcDbLeader", 3, kDimStyle},       {"AcDbFcf", 3, kDimStyle},           {"AcDbMlineStyle", 6, kLinetype},
};

const NameRef* nameRef(std::string_view subclass, int code) {
  for (const NameRef& r : kNameRefs)
    if (r.code == code && r.subclass == subclass) return &r;
  return nullptr;
}

// What an object writes, as text tags: reals in their shortest exact form, so
// they read back to the same value.
class TagCapture : public DxfTagSink {
 public:
  DxfTagList tags;
  void text(int code, std::string_view v) override { tags.push_back({static_cast<int16_t>(code), std::string(v)}); }
  void real(int code, double v) override {
    char b[40];
    char* e = std::to_chars(b, b + sizeof b, v).ptr;
    tags.push_back({static_cast<int16_t>(code), std::string(b, e)});
  }
  void integer(int code, int64_t v) override { tags.push_back({static_cast<int16_t>(code), std::to_string(v)}); }
  void handle(int code, uint64_t v) override { tags.push_back({static_cast<int16_t>(code), handleText(v)}); }
};

bool isSequenceEnd(const AcDbObject* o) {
  if (auto* p = AcDbProxyEntity::cast(o)) return p->dxfTypeName() == "SEQEND";
  return std::string_view(o->dxfName()) == "SEQEND";
}

// ---- the copy ------------------------------------------------------------------

class Cloner {
 public:
  Cloner(AcDbDatabase* source, AcDbDatabase* target) : mSrc(source), mDst(target) {
    const AcDbObjectId srcTables[kTableKinds] = {source->layerTableId(), source->linetypeTableId(),
                                                 source->textStyleTableId(), source->dimStyleTableId(),
                                                 source->blockTableId(), source->regAppTableId()};
    const AcDbObjectId dstTables[kTableKinds] = {target->layerTableId(), target->linetypeTableId(),
                                                 target->textStyleTableId(), target->dimStyleTableId(),
                                                 target->blockTableId(), target->regAppTableId()};
    for (int k = 0; k < kTableKinds; ++k) {
      mSrcTables[k] = srcTables[k];
      match(srcTables[k], dstTables[k]);
    }
    match(source->viewportTableId(), target->viewportTableId());
    match(source->viewTableId(), target->viewTableId());
    match(source->UCSTableId(), target->UCSTableId());
    match(source->namedObjectsDictionaryId(), target->namedObjectsDictionaryId());
  }

  Acad::ErrorStatus run(const AcDbObjectIdArray& ids, AcDbObjectId owner, AcDbIdMapping& idMap, std::string* error) {
    const uint64_t ownerHandle = owner.handle().value();
    for (const AcDbObjectId& id : ids) {
      AcDbObject* o = mSrc->objectAt(id.slot());
      if (!o || o->isErased() || !AcDbEntity::cast(o)) return fail(Acad::eInvalidInput, error, "not an entity");
      // Vertices and attributes come with their entity, not on their own.
      if (!AcDbBlockTableRecord::cast(src(o->ownerHandle())))
        return fail(Acad::eInvalidInput, error, "not an entity of a block");
      uint64_t h = o->handle().value();
      if (mMap.count(h)) continue;
      Plan p;
      p.place = Plan::kPrimary;
      p.owner = ownerHandle;
      plan(o, std::move(p));
      mPrimary.insert(h);
    }
    // Every plan is scanned once; scanning may add plans at the end.
    for (size_t i = 0; i < mPlans.size(); ++i) scan(i);

    std::vector<std::unique_ptr<AcDbObject>> made(mPlans.size());
    for (size_t i = 0; i < mPlans.size(); ++i) {
      Acad::ErrorStatus es = make(mPlans[i], made[i], error);
      if (es != Acad::eOk) return es;
    }
    for (size_t i = 0; i < mPlans.size(); ++i) {
      AcDbObjectId id;
      AcDbObject* raw = made[i].release();
      Acad::ErrorStatus es = mDst->addObjectFromFile(id, raw, mPlans[i].handle);
      if (es != Acad::eOk) {
        // Handles were taken from the target's seed: a clash means it is damaged.
        delete raw;
        for (size_t k = i + 1; k < mPlans.size(); ++k) made[k].reset();
        return fail(es, error, "cannot add the copy");
      }
      mPlans[i].made = raw;
    }
    for (size_t i = 0; i < mPlans.size(); ++i) place(mPlans[i]);
    linkReactorsOfMatched();
    for (const auto& [s, d] : mMap) {
      AcDbObjectId sid = mSrc->idFromHandle(s), did = mDst->idFromHandle(d);
      if (sid.isNull() || did.isNull()) continue;
      idMap.assign(AcDbIdPair(sid, did, mPlanOf.count(s) > 0, mPrimary.count(s) > 0));
    }
    return Acad::eOk;
  }

 private:
  struct Plan {
    enum Place { kOwned, kPrimary, kRecord, kEntry };
    AcDbObject* source = nullptr;
    uint64_t handle = 0;     // of the copy
    uint64_t owner = 0;      // of the copy
    Place place = kOwned;    // what holds the copy besides its owner handle
    std::string entryName;   // kEntry: its name in the owning dictionary
    std::string newName;     // a record copied under another name
    bool shell = false;      // a dictionary copied only to hold entries: its own entries stay behind
    DxfTagList fields;       // as the source wrote them
    AcDbObject* made = nullptr;
  };

  static Acad::ErrorStatus fail(Acad::ErrorStatus es, std::string* error, const std::string& what) {
    if (error && error->empty()) *error = what;
    return es;
  }

  void match(AcDbObjectId s, AcDbObjectId d) {
    if (!s.isNull() && !d.isNull()) mMap[s.handle().value()] = d.handle().value();
  }

  AcDbObject* live(AcDbDatabase* db, uint64_t h) const {
    if (!h) return nullptr;
    AcDbObjectId id = db->idFromHandle(h);
    AcDbObject* o = id.isNull() ? nullptr : db->objectAt(id.slot());
    return o && !o->isErased() ? o : nullptr;
  }
  AcDbObject* src(uint64_t h) const { return live(mSrc, h); }
  AcDbObject* dst(uint64_t h) const { return live(mDst, h); }

  uint64_t mapped(uint64_t h) const {
    auto it = mMap.find(h);
    return it == mMap.end() ? 0 : it->second;
  }

  size_t plan(AcDbObject* o, Plan p) {
    p.source = o;
    p.handle = mDst->nextHandle();
    mMap[o->handle().value()] = p.handle;
    mPlanOf[o->handle().value()] = mPlans.size();
    mPlans.push_back(std::move(p));
    return mPlans.size() - 1;
  }

  // ---- what a reference becomes in the target --------------------------------

  // The target object for a referenced source object, planning its copy when
  // needed; 0 when it is neither matched nor copied (yet: an object owned by
  // something copied is planned when its owner is scanned).
  uint64_t resolve(uint64_t h) {
    if (!h) return 0;
    if (uint64_t m = mapped(h)) return m;
    AcDbObject* o = src(h);
    if (!o) return 0;
    if (auto* rec = AcDbSymbolTableRecord::cast(o)) return resolveRecord(rec);
    if (auto* dict = AcDbDictionary::cast(o)) return resolveDictionary(dict, 0);
    if (auto* owner = AcDbDictionary::cast(src(o->ownerHandle()))) return resolveEntry(o, owner);
    return 0;
  }

  // The source record a name names (0 when none); names repeat on many
  // objects, so each is looked up once.
  uint64_t sourceRecord(TableKind table, std::string_view name) const {
    auto [it, added] = mNames[table].try_emplace(std::string(dxfTrimmed(name)), 0);
    if (added) {
      AcDbObjectId rid = mSrc->recordId(mSrcTables[table], it->first);
      it->second = rid.isNull() ? 0 : rid.handle().value();
    }
    return it->second;
  }

  uint64_t resolveName(TableKind table, std::string_view name) { return resolve(sourceRecord(table, name)); }

  // A record: the target's one of that name, else a copy in the target's table.
  uint64_t resolveRecord(AcDbSymbolTableRecord* rec) {
    const uint64_t h = rec->handle().value();
    auto* table = AcDbSymbolTable::cast(dst(mapped(rec->ownerHandle())));
    if (!table) return 0;
    auto* btr = AcDbBlockTableRecord::cast(rec);
    const bool layout = btr && btr->isLayout();
    const bool anonymous = btr && !layout && (btr->isAnonymous() || (!rec->name().empty() && rec->name()[0] == '*'));
    Plan p;
    p.place = Plan::kRecord;
    p.owner = table->handle().value();
    if (anonymous) {
      p.newName = freshAnonymousName(table, rec->name());
    } else {
      AcDbObjectId id;
      if (table->getIdAt(rec->name(), id) == Acad::eOk) return mMap[h] = id.handle().value();
      if (layout) return 0;  // a layout's block is no block to copy
    }
    return mPlans[plan(rec, std::move(p))].handle;
  }

  // "*D12" -> "*D" and the next number no record of the target (nor a copy
  // planned) uses.
  std::string freshAnonymousName(const AcDbSymbolTable* table, const std::string& name) {
    size_t cut = 1;
    while (cut < name.size() && !std::isdigit(static_cast<unsigned char>(name[cut]))) ++cut;
    const std::string prefix = name.substr(0, cut);
    std::string key = prefix;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto it = mAnonymousNext.find(key); it != mAnonymousNext.end()) return prefix + std::to_string(it->second++);
    uint64_t next = 1;
    auto consider = [&](const std::string& n) {
      if (n.size() <= prefix.size() || !symbolNameEquals(std::string_view(n).substr(0, prefix.size()), prefix)) return;
      uint64_t v = 0;
      const char* b = n.data() + prefix.size();
      auto r = std::from_chars(b, n.data() + n.size(), v);
      if (r.ec == std::errc() && r.ptr == n.data() + n.size() && v + 1 > next) next = v + 1;
    };
    for (uint64_t rh : table->recordHandles()) {
      AcDbObjectId id = mDst->idFromHandle(rh);
      if (auto* r = AcDbSymbolTableRecord::cast(id.isNull() ? nullptr : mDst->objectAt(id.slot()))) consider(r->name());
    }
    mAnonymousNext[key] = next + 1;
    return prefix + std::to_string(next);
  }

  static bool entryName(const AcDbDictionary* dict, uint64_t h, std::string& name) {
    for (const auto& e : dict->entries())
      if (e.handle == h) {
        name = e.name;
        return true;
      }
    return false;
  }

  // A dictionary reached by names from the named objects: the target's one on
  // the same path, else a copy that holds only the entries copied into it.
  // 0 for dictionaries elsewhere (extension dictionaries).
  uint64_t resolveDictionary(AcDbDictionary* dict, int depth) {
    const uint64_t h = dict->handle().value();
    if (uint64_t m = mapped(h)) return m;
    auto* parent = AcDbDictionary::cast(src(dict->ownerHandle()));
    if (!parent || depth > kMaxDictionaryDepth) return 0;
    const uint64_t targetParent = resolveDictionary(parent, depth + 1);
    std::string name;
    if (!targetParent || !entryName(parent, h, name)) return 0;
    if (auto* tp = AcDbDictionary::cast(dst(targetParent))) {
      AcDbObjectId id;
      if (tp->getAt(std::string_view(name), id) == Acad::eOk) {
        if (!AcDbDictionary::cast(mDst->objectAt(id.slot()))) return 0;  // the name holds something else there
        return mMap[h] = id.handle().value();
      }
    }
    Plan p;
    p.place = Plan::kEntry;
    p.owner = targetParent;
    p.entryName = name;
    p.shell = true;
    return mPlans[plan(dict, std::move(p))].handle;
  }

  // An object named in a dictionary of the named objects (an image definition,
  // a multiline style): the target's entry of that name, else a copy entered there.
  uint64_t resolveEntry(AcDbObject* o, AcDbDictionary* owner) {
    const uint64_t targetDict = resolveDictionary(owner, 0);
    std::string name;
    if (!targetDict || !entryName(owner, o->handle().value(), name)) return 0;
    if (auto* td = AcDbDictionary::cast(dst(targetDict))) {
      AcDbObjectId id;
      if (td->getAt(std::string_view(name), id) == Acad::eOk) return mMap[o->handle().value()] = id.handle().value();
    }
    Plan p;
    p.place = Plan::kEntry;
    p.owner = targetDict;
    p.entryName = name;
    return mPlans[plan(o, std::move(p))].handle;
  }

  void planOwned(uint64_t h, uint64_t targetOwner) {
    if (!h || mMap.count(h)) return;
    AcDbObject* o = src(h);
    if (!o) return;
    Plan p;
    p.owner = targetOwner;
    plan(o, std::move(p));
  }

  // ---- finding references --------------------------------------------------------

  void scanTags(const DxfTagList& tags, std::string_view subclass, uint64_t copy, bool followOwned) {
    for (const DxfStoredTag& t : tags) {
      if (t.code == 100) {
        subclass = dxfTrimmed(t.value);
        continue;
      }
      if (t.code == 1001) {
        resolveName(kRegApp, t.value);
        continue;
      }
      if (const NameRef* r = nameRef(subclass, t.code)) {
        resolveName(r->table, t.value);
        continue;
      }
      switch (handleRole(t.code)) {
        case HandleRole::kHard: resolve(handleValue(t.value)); break;
        case HandleRole::kOwner:
          if (followOwned) planOwned(handleValue(t.value), copy);
          break;
        default: break;
      }
    }
  }

  void scan(size_t i) {
    AcDbObject* s = mPlans[i].source;
    const uint64_t copy = mPlans[i].handle;
    const bool followOwned = !mPlans[i].shell;
    TagCapture cap;
    AcDbDxfOut out(cap, mSrc, kTransferVersion);
    out.beginObject(nullptr);
    s->dxfOutFields(out);
    out.endObject();
    // Planning below may grow mPlans: no reference into it is held meanwhile.
    scanTags(cap.tags, "", copy, followOwned);
    for (const DxfKeptGroup& g : s->keptTags()) scanTags(g.tags, g.subclass, copy, followOwned);
    scanTags(s->xdataTags(), "", copy, followOwned);
    for (const DxfTagList& g : s->appGroups()) scanTags(g, "", copy, followOwned);
    if (followOwned) {
      std::vector<uint64_t> owned;
      s->ownedHandles(owned);
      if (auto* e = AcDbEntity::cast(s)) e->subEntityHandles(owned);
      if (auto* btr = AcDbBlockTableRecord::cast(s)) {
        owned.push_back(btr->blockBeginHandle());
        owned.insert(owned.end(), btr->entityHandles().begin(), btr->entityHandles().end());
        owned.push_back(btr->blockEndHandle());
      }
      for (uint64_t h : owned) planOwned(h, copy);
    }
    mPlans[i].fields = std::move(cap.tags);
  }

  // ---- making the copies ---------------------------------------------------------

  // The tags with handles and renamed records as they are in the target.
  DxfTagList rewritten(const DxfTagList& tags, std::string_view subclass) const {
    DxfTagList out = tags;
    for (DxfStoredTag& t : out) {
      if (t.code == 100) {
        subclass = dxfTrimmed(t.value);
        continue;
      }
      if (const NameRef* r = nameRef(subclass, t.code)) {
        auto it = mPlanOf.find(sourceRecord(r->table, t.value));
        if (it != mPlanOf.end() && !mPlans[it->second].newName.empty()) t.value = mPlans[it->second].newName;
        continue;
      }
      if (handleRole(t.code) != HandleRole::kNone) {
        uint64_t h = handleValue(t.value);
        if (h) t.value = handleText(mapped(h));
      }
    }
    return out;
  }

  Acad::ErrorStatus make(const Plan& p, std::unique_ptr<AcDbObject>& made, std::string* error) const {
    const AcDbObject* s = p.source;
    made.reset(s->isA()->create());
    auto describe = [&] {
      return std::string("object ") + handleText(s->handle().value()) + " (" + s->isA()->name() + ")";
    };
    if (!made) return fail(Acad::eNotImplementedYet, error, describe() + ": its class cannot be made");
    if (auto* pe = AcDbProxyEntity::cast(s)) AcDbProxyEntity::cast(made.get())->setDxfTypeName(pe->dxfTypeName());
    if (auto* po = AcDbProxyObject::cast(s)) AcDbProxyObject::cast(made.get())->setDxfTypeName(po->dxfTypeName());

    AcDbObject* o = made.get();
    AcDbDxfIn in(mDst, kTransferVersion);
    const DxfTagList tags = rewritten(p.fields, "");
    int index = 0;
    for (const DxfStoredTag& t : tags) {
      ++index;
      if (t.code == 100) {
        in.setSubclass(dxfTrimmed(t.value));
        continue;
      }
      in.setTag(t.code, t.value, index);
      if (!o->dxfInField(in)) o->keepTag(in.subclass(), t.code, t.value);
      if (in.failed()) break;
    }
    if (!in.failed()) {
      Acad::ErrorStatus es = o->dxfInEnd(in);
      if (es != Acad::eOk && !in.failed()) return fail(es, error, describe() + ": " + toUtf8(acadErrorStatusText(es)));
    }
    if (in.failed()) return fail(Acad::eInvalidDxfCode, error, describe() + ": " + in.error());

    // What the class does not model travels as kept, exactly as the source has it.
    std::vector<DxfKeptGroup> kept = s->keptTags();
    for (DxfKeptGroup& g : kept) g.tags = rewritten(g.tags, g.subclass);
    o->setKeptTags(std::move(kept));
    o->setXdataTags(rewritten(s->xdataTags(), ""));
    std::vector<DxfTagList> groups;
    for (const DxfTagList& g : s->appGroups()) groups.push_back(rewritten(g, ""));
    o->setAppGroups(std::move(groups));
    o->setOwnerHandle(p.owner);
    o->setExtensionDictionaryHandle(p.shell ? 0 : mapped(s->extensionDictionaryHandle()));
    std::vector<uint64_t> reactors;
    for (uint64_t r : s->reactorHandles())
      if (uint64_t m = mapped(r)) reactors.push_back(m);
    o->setReactorHandles(std::move(reactors));
    if (auto* d = AcDbDictionary::cast(o)) {
      // A holder gets the entries copied into it; others lose entries left behind.
      if (p.shell) d->entries().clear();
      else std::erase_if(d->entries(), [](const AcDbDictionary::Entry& e) { return e.handle == 0; });
    }
    return Acad::eOk;
  }

  // Puts a copy where its kind lives: sub-entities with their entity, a block's
  // entities with its record, records in their table, entries in their dictionary.
  void place(const Plan& p) {
    AcDbObject* o = p.made;
    if (auto* e = AcDbEntity::cast(o)) {
      std::vector<uint64_t> subs;
      AcDbEntity::cast(p.source)->subEntityHandles(subs);
      if (!subs.empty() && e->dxfTakesSubEntities())
        for (uint64_t h : subs)
          if (uint64_t m = mapped(h); m && mPlanOf.count(h)) e->dxfAddSubEntity(m, isSequenceEnd(src(h)));
    }
    if (auto* btr = AcDbBlockTableRecord::cast(o)) {
      auto* from = AcDbBlockTableRecord::cast(p.source);
      for (uint64_t h : from->entityHandles())
        if (uint64_t m = mapped(h); m && mPlanOf.count(h)) btr->entityHandles().push_back(m);
      btr->setBlockBeginEnd(mapped(from->blockBeginHandle()), mapped(from->blockEndHandle()));
      // Flags and origin travel with BLOCK in the file, not with the record.
      btr->setFlags(from->flags());
      btr->setOrigin(from->origin());
      btr->setPathName(from->pathName());
      btr->setComments(from->comments());
    }
    if (auto* rec = AcDbSymbolTableRecord::cast(o); rec && !p.newName.empty()) rec->setNameUtf8(p.newName);
    switch (p.place) {
      case Plan::kPrimary:
        if (auto* btr = AcDbBlockTableRecord::cast(dst(p.owner))) btr->entityHandles().push_back(p.handle);
        break;
      case Plan::kRecord:
        if (auto* table = AcDbSymbolTable::cast(dst(p.owner))) table->recordHandles().push_back(p.handle);
        break;
      case Plan::kEntry:
        if (auto* dict = AcDbDictionary::cast(dst(p.owner))) dict->entries().push_back({p.entryName, p.handle});
        break;
      case Plan::kOwned: break;
    }
  }

  // A target object matched by name (an image definition the target had) now
  // also serves the copies: the reactors the source listed for it (the copied
  // image's reactor object) are listed on it too.
  void linkReactorsOfMatched() {
    for (const auto& [s, d] : mMap) {
      if (mPlanOf.count(s)) continue;
      AcDbObject* from = src(s);
      AcDbObject* to = dst(d);
      if (!from || !to) continue;
      std::vector<uint64_t> reactors = to->reactorHandles();
      bool changed = false;
      for (uint64_t r : from->reactorHandles()) {
        if (!mPlanOf.count(r)) continue;
        uint64_t m = mapped(r);
        if (std::find(reactors.begin(), reactors.end(), m) == reactors.end()) {
          reactors.push_back(m);
          changed = true;
        }
      }
      if (changed) to->setReactorHandles(std::move(reactors));
    }
  }

  AcDbDatabase* mSrc;
  AcDbDatabase* mDst;
  AcDbObjectId mSrcTables[kTableKinds];
  std::vector<Plan> mPlans;
  std::unordered_map<uint64_t, uint64_t> mMap;     // source handle -> target handle
  std::unordered_map<uint64_t, size_t> mPlanOf;    // source handle -> its copy's plan
  std::unordered_set<uint64_t> mPrimary;
  mutable std::unordered_map<std::string, uint64_t> mNames[kTableKinds];  // name -> source record
  std::unordered_map<std::string, uint64_t> mAnonymousNext;               // "*D" -> next free number
};

}  // namespace

Acad::ErrorStatus wblockCloneObjects(const AcDbObjectIdArray& ids, AcDbDatabase* target, AcDbObjectId ownerInTarget,
                                     AcDbIdMapping& idMap, std::string* error) {
  if (error) error->clear();
  if (!target) return Acad::eNoDatabase;
  if (vqfault::fail(vqfault::kClone)) {
    if (error) *error = "out of memory";
    return Acad::eOutOfMemory;
  }
  if (ownerInTarget.isNull() || ownerInTarget.database() != target ||
      !AcDbBlockTableRecord::cast(target->objectAt(ownerInTarget.slot())) || ownerInTarget.isErased()) {
    if (error) *error = "the owner is not a block of the target";
    return Acad::eInvalidInput;
  }
  if (ids.isEmpty()) return Acad::eOk;
  AcDbDatabase* source = ids[0].database();
  for (const AcDbObjectId& id : ids)
    if (id.isNull() || id.database() != source || source == target) {
      if (error) *error = "the objects must come from one drawing other than the target";
      return Acad::eWrongDatabase;
    }
  Cloner cloner(source, target);
  return cloner.run(ids, ownerInTarget, idMap, error);
}
