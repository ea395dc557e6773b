// Drawing-file writer; see document_writer.h.
#include "host/dxf/document_writer.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "host/db/dictionary.h"
#include "host/db/ents/ents_dim.h"
#include "host/db/ents/ents_modeler.h"
#include "host/db/symtab.h"
#include "host/dxf/atomic_file.h"
#include "host/dxf/document_common.h"
#include "host/dxf/tag_types.h"
#include "host/dxf/tag_writer.h"

namespace {

// Adapts the tag writer to what the classes write through AcDbDxfOut.
class WriterSink : public DxfTagSink {
 public:
  // Holds only a reference, so the tag writer must outlive the sink.
  explicit WriterSink(DxfTagWriter& w) : mW(w) {}
  void text(int code, std::string_view v) override {
    // Kept reals from binary files carry their shortest text ("1"); written
    // as such an integer-looking value some readers take the wrong type.
    if (dxfValueType(code) == DxfValueType::Double && v.find_first_of(".eEnN") == std::string_view::npos &&
        !v.empty()) {
      // A value is turned into a double only if strtod consumes the whole text: "1" goes out
      // through the real-number overload, while "1.5" and "1e3" never get here and anything with
      // trailing characters is passed on unchanged below.
      double d = 0.0;
      std::string s(v);
      char* end = nullptr;
      d = std::strtod(s.c_str(), &end);
      if (end && *end == '\0') {
        mW.tag(code, d);
        return;
      }
    }
    mW.tag(code, v);
  }
  void real(int code, double v) override { mW.tag(code, v); }
  void integer(int code, int64_t v) override { mW.tag(code, v); }
  void handle(int code, uint64_t v) override { mW.handle(code, v); }

 private:
  DxfTagWriter& mW;
};

// False for handle 0, for a null database, for a handle the database does not know and for one
// whose object is erased, so references to such objects can be left out of the output.
bool isLiveHandle(const AcDbDatabase* db, uint64_t h) {
  if (!db || h == 0) return false;
  AcDbObjectId id = db->idFromHandle(h);
  return !id.isNull() && !id.isErased();
}

}  // namespace

// Raises versions older than kDHL_1015 to that one and leaves newer ones alone, so the rest of the
// writer never has to deal with an earlier layout.
AcDb::AcDbDwgVersion dxfWriteVersion(const AcDbDatabase* db) {
  AcDb::AcDbDwgVersion v = db->originalFileVersion();
  return v < AcDb::kDHL_1015 ? AcDb::kDHL_1015 : v;
}

// Writes everything after the group 0 line in a fixed order: table name, handle, application
// groups, reactors, extension dictionary, owner, the class's own fields, then extended data. Only
// tables pass tableName, because their name comes before the handle; everything else passes null.
static void writeObjectBody(const AcDbObject* obj, const char* tableName, DxfTagSink& sink,
                            AcDb::AcDbDwgVersion version) {
  AcDbDatabase* db = obj->database();
  if (tableName) sink.text(2, tableName);
  // The object supplies the group code because DXF does not use 5 everywhere: DIMSTYLE records
  // carry their handle under 105.
  sink.handle(obj->dxfHandleCode(), obj->handle().value());
  for (const DxfTagList& g : obj->appGroups())
    for (const DxfStoredTag& t : g) sink.text(t.code, t.value);
  // A first pass looks for at least one live reactor, so that no empty {ACAD_REACTORS group is
  // written when all of them are erased or unknown.
  bool anyReactor = false;
  for (uint64_t r : obj->reactorHandles()) anyReactor = anyReactor || isLiveHandle(db, r);
  if (anyReactor) {
    sink.text(102, "{ACAD_REACTORS");
    for (uint64_t r : obj->reactorHandles())
      if (isLiveHandle(db, r)) sink.handle(330, r);
    sink.text(102, "}");
  }
  if (isLiveHandle(db, obj->extensionDictionaryHandle())) {
    sink.text(102, "{ACAD_XDICTIONARY");
    sink.handle(360, obj->extensionDictionaryHandle());
    sink.text(102, "}");
  }
  sink.handle(330, obj->ownerHandle());
  AcDbDxfOut out(sink, db, version);
  // The tags kept from reading are handed over before the fields are written, so the fields and
  // the unmodelled tags share one output pass that endObject closes.
  out.beginObject(&obj->keptTags());
  obj->dxfOutFields(out);
  out.endObject();
  // Extended data comes last in a DXF object, so it has to wait until endObject has finished the
  // fields and kept tags.
  for (const DxfStoredTag& t : obj->xdataTags()) sink.text(t.code, t.value);
}

// Tables go out under the fixed name TABLE, everything else under its drawing-file name. False
// means there is no such name; it is returned before any tag is written, so the sink holds no
// half-written object.
bool dxfWriteObjectTags(const AcDbObject* obj, DxfTagSink& sink, AcDb::AcDbDwgVersion version) {
  if (auto* table = AcDbSymbolTable::cast(obj)) {
    sink.text(0, "TABLE");
    writeObjectBody(obj, table->tableName(), sink, version);
    return true;
  }
  std::string name = dxfDocumentTypeName(obj);
  if (name.empty()) return false;
  sink.text(0, name);
  writeObjectBody(obj, nullptr, sink, version);
  return true;
}

namespace {

struct Writer {
  Writer(AcDbDatabase* d, AcDb::AcDbDwgVersion v) : db(d), version(v) {}
  AcDbDatabase* db;
  AcDb::AcDbDwgVersion version;
  DxfTagWriter w;
  // Bound to this Writer's own w, so a Writer must not be copied: the copy's sink would still
  // write into the original's w.
  WriterSink sink{w};
  std::string error;
  std::vector<uint64_t> subs;  // reused for every entity
  DxfKeptSections* kept = nullptr;

  // What the writer needs to know of a class, worked out once per class rather
  // than per object (a drawing has few classes and many objects).
  struct ClassKind {
    bool entity = false, table = false, record = false, keptSections = false, proxy = false;
    bool classChecked = false;  // its CLASS record was looked for
  };
  // Elements of an unordered_map stay where they are when it grows, which keeps lastKind and the
  // references returned by kindOf valid while further classes are added.
  std::unordered_map<const AcRxClass*, ClassKind> kinds;
  // One-entry cache in front of the map; a run of objects of the same class costs one pointer
  // comparison each.
  const AcRxClass* lastClass = nullptr;
  ClassKind* lastKind = nullptr;

  ClassKind& kindOf(const AcDbObject* o) {
    const AcRxClass* cls = o->isA();
    if (cls == lastClass) return *lastKind;
    auto [it, added] = kinds.try_emplace(cls);
    if (added) {
      ClassKind& k = it->second;
      k.entity = AcDbEntity::cast(o) != nullptr;
      k.table = AcDbSymbolTable::cast(o) != nullptr;
      k.record = AcDbSymbolTableRecord::cast(o) != nullptr;
      k.keptSections = DxfKeptSections::cast(o) != nullptr;
      k.proxy = AcDbProxyEntity::cast(o) || AcDbProxyObject::cast(o);
    }
    lastClass = cls;
    lastKind = &it->second;
    return it->second;
  }

  // Finds erased objects too; use live() where those must be left out. Handle 0 and unknown
  // handles give null.
  AcDbObject* objectFor(uint64_t h) const {
    if (h == 0) return nullptr;
    AcDbObjectId id = db->idFromHandle(h);
    return id.isNull() ? nullptr : db->objectAt(id.slot());
  }
  AcDbObject* live(uint64_t h) const {
    AcDbObject* o = objectFor(h);
    return o && !o->isErased() ? o : nullptr;
  }

  // Writes one object and then lets the tag writer flush, so chunks end on object boundaries. On
  // failure the first error is kept, and it names the handle in hex and the class.
  bool object(const AcDbObject* o) {
    if (dxfWriteObjectTags(o, sink, version)) {
      w.flushChunk();
      return true;
    }
    if (error.empty()) {
      char h[24];
      std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(o->handle().value()));
      error = std::string("cannot write object ") + h + " of class " + o->isA()->name() +
              ": the class has no drawing-file name";
    }
    return false;
  }

  // Writes an entity followed directly by its live subentities. These go through object(), not
  // entity(), because a nested call would clear subs while this loop is still walking it.
  bool entity(const AcDbEntity* e) {
    if (!object(e)) return false;
    subs.clear();
    e->subEntityHandles(subs);
    for (uint64_t h : subs)
      if (AcDbObject* s = live(h))
        if (!object(s)) return false;
    return true;
  }

  bool entitiesOf(const AcDbBlockTableRecord* rec) {
    for (uint64_t h : rec->entityHandles())
      if (auto* e = AcDbEntity::cast(live(h)))
        if (!entity(e)) return false;
    return true;
  }

  void beginSection(const char* name) {
    w.tag(0, "SECTION");
    w.tag(2, name);
  }
  void endSection() { w.tag(0, "ENDSEC"); }

  // ---- header -------------------------------------------------------------------

  void prepareHeader() {
    db->setHeaderString("$ACADVER", 1, dwgVersionName(version));
    std::string cp = db->headerString("$DWGCODEPAGE", "ANSI_1252");
    // From kDHL_1021 on the text is UTF-8. Older versions use the drawing's code page, and one the
    // tag writer does not accept is replaced by ANSI_1252.
    if (version >= AcDb::kDHL_1021) {
      w.setUtf8(true);
    } else if (!w.setCodepage(cp)) {
      cp = "ANSI_1252";
      w.setCodepage(cp);
    }
    // Stored only when missing or different, so after a fallback the header names the code page
    // the text is really encoded in.
    if (!db->headerVar("$DWGCODEPAGE") || db->headerString("$DWGCODEPAGE") != cp)
      db->setHeaderString("$DWGCODEPAGE", 3, cp);
    if (!db->headerVar("$INSBASE")) db->setHeaderPoint("$INSBASE", 10, {0, 0, 0});
    // Minimum above maximum marks the extents as empty: the first point compared with them
    // replaces both corners.
    if (!db->headerVar("$EXTMIN")) db->setHeaderPoint("$EXTMIN", 10, {1e20, 1e20, 1e20});
    if (!db->headerVar("$EXTMAX")) db->setHeaderPoint("$EXTMAX", 10, {-1e20, -1e20, -1e20});
    if (!db->headerVar("$LIMMIN")) db->setHeaderPoint("$LIMMIN", 10, {0, 0, 0}, false);
    if (!db->headerVar("$LIMMAX")) db->setHeaderPoint("$LIMMAX", 10, {420, 297, 0}, false);
    if (!db->headerVar("$TILEMODE")) db->setHeaderInt("$TILEMODE", 70, 1);
    if (!db->headerVar("$CLAYER")) db->setHeaderString("$CLAYER", 8, "0");
    char seed[24];
    std::snprintf(seed, sizeof seed, "%llX", static_cast<unsigned long long>(db->handseed()));
    db->setHeaderString("$HANDSEED", 5, seed);
  }

  void header() {
    beginSection("HEADER");
    auto var = [&](const DxfHeaderVar& v) {
      w.tag(9, v.name);
      for (const DxfStoredTag& t : v.tags) sink.text(t.code, t.value);
    };
    // Two passes put $ACADVER first and keep the stored order for the rest; a reader needs the
    // version before it can interpret what follows.
    for (const DxfHeaderVar& v : db->headerVars())
      if (v.name == "$ACADVER") var(v);
    for (const DxfHeaderVar& v : db->headerVars())
      if (v.name != "$ACADVER") var(v);
    endSection();
  }

  // ---- classes --------------------------------------------------------------------

  // Names of the objects written that need a CLASS record the file lacks.
  void prepareClasses() {
    std::unordered_set<std::string> have;
    for (const DxfTagList& c : db->classes())
      for (const DxfStoredTag& t : c)
        if (t.code == 1) have.insert(t.value);
    for (uint32_t s = 0; s < db->slotCount(); ++s) {
      AcDbObject* o = db->objectAt(s);
      if (!o) continue;
      ClassKind& k = kindOf(o);
      // The holder of kept sections: the last one, as dxfKeptSections() finds it.
      if (k.keptSections) kept = static_cast<DxfKeptSections*>(o);
      // Erased objects are skipped before their class is marked as checked, so a later live object
      // of the same class still gets its CLASS record.
      if (o->isErased() || k.keptSections || k.table) continue;
      // Proxies carry their own names; other classes need looking at once.
      if (!k.proxy) {
        if (k.classChecked) continue;
        k.classChecked = true;
      }
      std::string name = dxfDocumentTypeName(o);
      // Proxies of many kinds share one class, so they are told apart by name here; the set
      // ensures each missing name is added once.
      if (name.empty() || have.count(name)) continue;
      if (const DxfClassRecordInfo* info = dxfClassRecordInfo(name)) {
        db->ensureClass(info->dxfName, info->cppName, info->appName, info->proxyFlags, info->isEntity);
        have.insert(name);
      }
    }
  }

  void classes() {
    beginSection("CLASSES");
    for (const DxfTagList& c : db->classes())
      for (const DxfStoredTag& t : c) sink.text(t.code, t.value);
    endSection();
  }

  // ---- tables, blocks, entities, objects -------------------------------------------

  bool tables() {
    beginSection("TABLES");
    const AcDbObjectId ids[] = {db->viewportTableId(), db->linetypeTableId(), db->layerTableId(),
                                db->textStyleTableId(), db->viewTableId(),     db->UCSTableId(),
                                db->regAppTableId(),    db->dimStyleTableId(), db->blockTableId()};
    for (const AcDbObjectId& id : ids) {
      auto* table = id.isNull() ? nullptr : AcDbSymbolTable::cast(db->objectAt(id.slot()));
      if (!table) continue;
      if (!object(table)) return false;
      for (uint64_t h : table->recordHandles())
        if (AcDbObject* rec = live(h))
          if (!object(rec)) return false;
      w.tag(0, "ENDTAB");
    }
    endSection();
    return true;
  }

  // Every block record gets its BLOCK and ENDBLK, also records made in memory.
  void prepareBlocks() {
    auto* blocks = AcDbSymbolTable::cast(objectFor(db->blockTableId().handle().value()));
    if (!blocks) return;
    for (uint64_t rh : blocks->recordHandles()) {
      auto* rec = AcDbBlockTableRecord::cast(live(rh));
      if (!rec || (live(rec->blockBeginHandle()) && live(rec->blockEndHandle()))) continue;
      uint64_t b = rec->blockBeginHandle(), e = rec->blockEndHandle();
      AcDbObjectId id;
      if (!live(b)) {
        auto* begin = new AcDbBlockBegin();
        begin->setOwnerHandle(rh);
        db->addObjectClosed(id, begin, 0);
        b = begin->handle().value();
      }
      if (!live(e)) {
        auto* end = new AcDbBlockEnd();
        end->setOwnerHandle(rh);
        db->addObjectClosed(id, end, 0);
        e = end->handle().value();
      }
      rec->setBlockBeginEnd(b, e);
    }
  }

  // Exact name only: a further layout such as "*Paper_Space0" does not match, so its entities are
  // written inside its block.
  static bool isActivePaper(const AcDbBlockTableRecord* rec) { return symbolNameEquals(rec->name(), "*Paper_Space"); }

  // Each record gives BLOCK, its entities and ENDBLK in that order, even where the entities are
  // left to entities().
  bool blocks() {
    beginSection("BLOCKS");
    auto* table = AcDbSymbolTable::cast(objectFor(db->blockTableId().handle().value()));
    if (table)
      for (uint64_t rh : table->recordHandles()) {
        auto* rec = AcDbBlockTableRecord::cast(live(rh));
        if (!rec) continue;
        if (AcDbObject* b = live(rec->blockBeginHandle()))
          if (!object(b)) return false;
        // Model space and the active paper space are written in ENTITIES.
        if (!rec->isModelSpace() && !isActivePaper(rec) && !entitiesOf(rec)) return false;
        if (AcDbObject* e = live(rec->blockEndHandle()))
          if (!object(e)) return false;
      }
    endSection();
    return true;
  }

  // Picks the two spaces by id, whereas blocks() leaves them out by record; both must mean the
  // same records, or entities would be written twice or not at all.
  bool entities() {
    beginSection("ENTITIES");
    if (auto* ms = AcDbBlockTableRecord::cast(objectFor(db->modelSpaceId().handle().value())))
      if (!entitiesOf(ms)) return false;
    if (auto* ps = AcDbBlockTableRecord::cast(objectFor(db->paperSpaceId().handle().value())))
      if (!entitiesOf(ps)) return false;
    endSection();
    return true;
  }

  bool ownedByTable(const AcDbObject* o) {
    AcDbObject* owner = objectFor(o->ownerHandle());
    return owner && kindOf(owner).table;
  }

  bool objects() {
    beginSection("OBJECTS");
    AcDbObjectId nodId = db->namedObjectsDictionaryId();
    AcDbObject* nod = nodId.isNull() ? nullptr : db->objectAt(nodId.slot());
    // The named objects dictionary has to be the first object in the section, so it is written
    // ahead of the loop, which then passes over it.
    if (nod && !nod->isErased() && !object(nod)) return false;
    // The rest in the order they came: file order for a drawing read, then
    // objects added since.
    for (uint32_t s = 0; s < db->slotCount(); ++s) {
      AcDbObject* o = db->objectAt(s);
      if (!o || o == nod || o->isErased()) continue;
      const ClassKind& k = kindOf(o);
      // These kinds are written by the other sections; letting them through would put them in the
      // file twice.
      if (k.entity || k.table || k.record || k.keptSections) continue;
      // A record of a kind the host does not know was written with its table.
      if (k.proxy && ownedByTable(o)) continue;
      if (!object(o)) return false;
    }
    endSection();
    return true;
  }

  void keptSections() {
    // ACDSDATA holds the modeler data of R2013+ drawings: kept records for
    // unchanged entities, new ones for the rest.
    bool modelerSection = false;
    auto write = [&](const std::string& name, const DxfTagList& tags) {
      beginSection(name.c_str());
      for (const DxfStoredTag& t : tags) sink.text(t.code, t.value);
      endSection();
    };
    if (kept && !kept->isErased()) {
      for (const auto& [name, tags] : kept->sections) {
        if (name != "ACDSDATA") {
          write(name, tags);
          continue;
        }
        // Set even if the section turns out empty, so the fallback below does not build a second
        // ACDSDATA.
        modelerSection = true;
        DxfTagList section = vqModelerSectionForWrite(db, &tags, version);
        if (!section.empty()) write(name, section);
      }
    }
    if (!modelerSection) {
      DxfTagList section = vqModelerSectionForWrite(db, nullptr, version);
      if (!section.empty()) write("ACDSDATA", section);
    }
  }

  // The three prepare steps change the database and must all finish before header() writes the
  // first tag. Sections then follow in file order, and the first one that fails stops the rest.
  bool run() {
    prepareBlocks();
    prepareHeader();
    prepareClasses();
    // Room for the whole file up front: growing by doubling would copy it
    // several times over. Pages never written are never touched.
    w.reserve((size_t{1} << 20) + static_cast<size_t>(db->slotCount()) * 320);
    header();
    classes();
    if (!tables() || !blocks() || !entities() || !objects()) return false;
    keptSections();
    w.tag(0, "EOF");
    if (w.errorCount() > 0 && error.empty()) error = w.error();
    return true;
  }
};

}  // namespace

// With a file the output is streamed to it; with null it is collected in mData.
bool DxfDocumentWriter::make(AtomicFile* file) {
  bakeTransformedDimensionBlocks(mDb);
  Writer writer(mDb, dxfWriteVersion(mDb));
  if (file) writer.w.streamTo(file);
  bool ok = writer.run();
  mError = writer.error;
  if (!ok) return false;  // a begun file's destructor removes the temporary
  if (!file) {
    mData = writer.w.takeData();
    return true;
  }
  // The remaining output has to reach the file before commit() makes it final.
  if (writer.w.finishStream() && file->commit()) return true;
  mError = file->error();
  return false;
}

bool DxfDocumentWriter::build() { return make(nullptr); }

bool DxfDocumentWriter::writeFile(const std::string& path) {
  mData.clear();
  AtomicFile file(path);
  if (!file.begin()) {
    // A drawing that cannot be written is reported before a file that cannot.
    if (!build()) return false;
    mData.clear();
    mError = file.error();
    return false;
  }
  return make(&file);
}

// Drawing and file failures both return eFileAccessErr; only the optional error text tells them
// apart. On success that text is cleared.
Acad::ErrorStatus AcDbDatabase::writeDxfFile(const std::string& path, std::string* error) {
  DxfDocumentWriter writer(this);
  if (!writer.writeFile(path)) {
    if (error) *error = writer.error();
    return Acad::eFileAccessErr;
  }
  if (error) error->clear();
  return Acad::eOk;
}
