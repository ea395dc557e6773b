// Drawing-file reader; see document_reader.h.
#include "host/dxf/document_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/ents/ents_modeler.h"
#include "host/db/layout.h"
#include "host/db/symtab.h"
#include "host/dxf/document_common.h"
#include "host/dxf/tag_reader.h"

namespace {

// A handle of 0, an empty one or one that is not hex counts as missing.
uint64_t handleValue(std::string_view s) { return AcDbHandle::fromText(s).value(); }
std::string handleText(uint64_t h) { return AcDbHandle(h).text(); }

// Collects the subclass markers a class writes (no output otherwise).
class MarkerSink : public DxfTagSink {
 public:
  std::vector<std::string> markers;
  void text(int code, std::string_view v) override {
    if (code == 100) markers.emplace_back(v);
  }
  void real(int, double) override {}
  void integer(int, int64_t) override {}
  void handle(int, uint64_t) override {}
};

enum TableIndex { kVport, kLtype, kLayer, kStyle, kView, kUcs, kAppid, kDimstyle, kBlockRecord, kTableCount };
constexpr const char* kTableNames[kTableCount] = {"VPORT", "LTYPE", "LAYER",    "STYLE",       "VIEW",
                                                  "UCS",   "APPID", "DIMSTYLE", "BLOCK_RECORD"};

AcDbSymbolTable* newTable(int index) {
  switch (index) {
    case kVport: return new AcDbViewportTable();
    case kLtype: return new AcDbLinetypeTable();
    case kLayer: return new AcDbLayerTable();
    case kStyle: return new AcDbTextStyleTable();
    case kView: return new AcDbViewTable();
    case kUcs: return new AcDbUCSTable();
    case kAppid: return new AcDbRegAppTable();
    case kDimstyle: return new AcDbDimStyleTable();
    case kBlockRecord: return new AcDbBlockTable();
    default: return nullptr;
  }
}

enum class Context { Table, TableRecord, Entity, Object };

struct BufTag {
  int code;
  uint32_t off;
  uint32_t len;
  int line;
  DxfTag::Number number;
  union {
    double real;
    int64_t integer;
  };
};

}  // namespace

struct DxfDocumentReader::Impl {
  AcDbDatabase* db = nullptr;
  DxfTagReader reader;
  std::string path;
  std::string error;
  int lastLine = 0;

  AcDb::AcDbDwgVersion version = AcDb::kDHL_1009;
  std::string codepage;
  std::unique_ptr<AcDbDxfIn> in;

  // The object being read: its type, the line of its "0 TYPE", its tags.
  std::string typeName;
  int typeLine = 0;
  std::vector<BufTag> tags;
  std::string arena;

  AcDbObjectId tableIds[kTableCount];
  AcDbBulkVector<std::pair<uint64_t, AcDbEntity*>> topLevel;  // entities of ENTITIES, in file order
  AcDbObject* lastBuilt = nullptr;  // what buildObject() added last
  // Slots finish() looks at again, noted while each object is still in the
  // cache rather than found by walking every object of the drawing twice.
  std::vector<uint32_t> layoutSlots;     // layouts
  std::vector<uint32_t> ownerFixSlots;   // dictionaries and objects with an extension dictionary
  bool objectsSeen = false;
  bool reading = true;
  bool prescanned = false;
  std::vector<std::pair<std::string, DxfTagList>> keptSections;
  std::unordered_map<const AcRxClass*, std::vector<std::string>> writtenMarkers;
  std::vector<std::string> seenMarkers;  // of the object being read, in file order

  // ---- errors and tags -------------------------------------------------------

  bool fail(int line, const std::string& message) {
    if (error.empty())
      error = path + (reader.isBinary() ? ":offset " : ":") + std::to_string(line) + ": " + message;
    return false;
  }

  // The next tag, comments skipped. False at the end of the file (error stays
  // empty) or on a malformed tag (error set).
  bool nextTag(DxfTag& t) {
    while (true) {
      if (!reader.next(t)) {
        if (!reader.ok() && error.empty()) error = reader.error();
        return false;
      }
      lastLine = t.line;
      if (t.code != 999) return true;
    }
  }
  int endLine() const { return lastLine + 1; }

  std::string_view view(const BufTag& t) const { return std::string_view(arena).substr(t.off, t.len); }

  // Gathers the tags of one object up to the next group 0 (left for the next read).
  bool gatherObject() {
    tags.clear();
    arena.clear();
    DxfTag t;
    while (true) {
      if (!nextTag(t)) return error.empty();
      if (t.code == 0) {
        reader.pushBack();
        return true;
      }
      if (t.code == 999) continue;
      BufTag& b = tags.emplace_back();
      b.code = t.code;
      b.off = static_cast<uint32_t>(arena.size());
      b.len = static_cast<uint32_t>(t.value.size());
      b.line = t.line;
      b.number = t.number;
      if (t.number == DxfTag::Number::Real) b.real = t.real;
      else b.integer = t.integer;
      arena.append(t.value);
    }
  }

  // ---- handles -----------------------------------------------------------------

  // A handle for an object the file lacks or the reader adds. While the file is
  // being read a later object may still claim any handle, so the first request
  // looks through the whole file once for the largest handle in it.
  uint64_t freshHandle() {
    if (reading && !prescanned) {
      prescanned = true;
      // The bytes being read, not the file again: it may have changed since.
      DxfTagReader scan;
      bool ok = scan.openView(reader.data(), path);
      uint64_t maxHandle = 0;
      DxfTag t;
      while (ok && scan.next(t))
        if (t.code == 5 || t.code == 105) maxHandle = std::max(maxHandle, handleValue(t.value));
      db->setHandseed(maxHandle + 1);
    }
    return db->nextHandle();
  }

  AcDbObject* objectFor(uint64_t h) const {
    if (h == 0) return nullptr;
    AcDbObjectId id = db->idFromHandle(h);
    return id.isNull() ? nullptr : db->objectAt(id.slot());
  }

  // ---- one object ------------------------------------------------------------------

  int group70() const {
    for (const BufTag& t : tags) {
      if (t.code == 1001) break;
      if (t.code == 70) {
        int v = 0;
        std::string_view s = dxfTrimmed(view(t));
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
      }
    }
    return 0;
  }

  // What the registries give for a type name; a drawing uses few names, so
  // they are looked up once per file.
  struct KnownType {
    std::string name;
    DxfClassResolver resolver;
    const AcRxClass* cls;
  };
  std::vector<KnownType> knownTypes;

  const KnownType& knownType() {
    for (const KnownType& k : knownTypes)
      if (k.name == typeName) return k;
    knownTypes.push_back({typeName, dxfClassResolver(typeName), AcRxClass::byDxfName(typeName)});
    return knownTypes.back();
  }

  // The class registered for the type name, through its resolver when it has one;
  // a proxy when there is none or it does not belong where the file puts it.
  std::unique_ptr<AcDbObject> makeObject(Context ctx, const AcRxClass* parent) {
    const KnownType& known = knownType();
    const AcRxClass* cls = nullptr;
    if (known.resolver) {
      cls = known.resolver(group70(), parent);
      if (cls) dxfNoteResolvedClass(cls, typeName);
    }
    if (!cls) cls = known.cls;
    std::unique_ptr<AcDbObject> o(cls ? cls->create() : nullptr);
    if (o) {
      bool fits = true;
      switch (ctx) {
        case Context::Entity: fits = AcDbEntity::cast(o.get()) != nullptr; break;
        case Context::TableRecord: fits = AcDbSymbolTableRecord::cast(o.get()) != nullptr; break;
        case Context::Object:
          fits = !AcDbEntity::cast(o.get()) && !AcDbSymbolTableRecord::cast(o.get()) &&
                 !AcDbSymbolTable::cast(o.get());
          break;
        case Context::Table: break;
      }
      if (!fits) o.reset();
    }
    if (o) return o;
    if (ctx == Context::Entity) {
      auto* p = new AcDbProxyEntity();
      p->setDxfTypeName(typeName);
      return std::unique_ptr<AcDbObject>(p);
    }
    auto* p = new AcDbProxyObject();
    p->setDxfTypeName(typeName);
    return std::unique_ptr<AcDbObject>(p);
  }

  // Tags kept under a subclass the class does not write would lose their marker:
  // the marker is then kept as the group's first tag, and a marker with no tags
  // after it gets a group of its own, so unknown objects keep every marker in
  // file order.
  void keepUnwrittenMarkers(AcDbObject* obj, const std::vector<std::string>& seen) {
    auto& known = writtenMarkers[obj->isA()];
    auto isKnown = [&](const std::string& s) { return std::find(known.begin(), known.end(), s) != known.end(); };
    bool needed = false;
    for (const auto& m : seen)
      if (!isKnown(m)) needed = true;
    for (const auto& g : obj->keptTags())
      if (!g.subclass.empty() && !isKnown(g.subclass)) needed = true;
    if (!needed) return;
    MarkerSink sink;
    AcDbDxfOut out(sink, db, std::max(version, AcDb::kDHL_1015));
    out.beginObject(nullptr);
    obj->dxfOutFields(out);
    out.endObject();
    for (const auto& m : sink.markers)
      if (!isKnown(m)) known.push_back(m);
    auto written = [&](const std::string& s) {
      return std::find(sink.markers.begin(), sink.markers.end(), s) != sink.markers.end();
    };
    std::vector<DxfKeptGroup>& kept = obj->editKeptTags();
    std::vector<DxfKeptGroup> ordered;
    ordered.reserve(kept.size() + seen.size());
    auto take = [&](const std::string& subclass) {
      for (auto& g : kept)
        if (g.subclass == subclass && !(g.subclass.empty() && g.tags.empty())) {
          ordered.push_back(std::move(g));
          g = DxfKeptGroup{};
          return true;
        }
      return false;
    };
    take("");
    for (const auto& m : seen) {
      bool had = take(m);
      if (written(m)) continue;
      if (!had) ordered.push_back(DxfKeptGroup{m, {}});
      auto& g = ordered.back();
      if (g.tags.empty() || g.tags.front().code != 100) g.tags.insert(g.tags.begin(), DxfStoredTag{100, m});
    }
    for (auto& g : kept)
      if (!g.subclass.empty() || !g.tags.empty()) ordered.push_back(std::move(g));
    kept = std::move(ordered);
  }

  // Gives the gathered tags to the object and adds it to the database.
  bool buildObject(std::unique_ptr<AcDbObject> obj, uint64_t& handleOut) {
    AcDbDxfIn& din = *in;
    din.setSubclass("");
    const int handleCode = obj->dxfHandleCode();
    bool marker = false, handleSeen = false, ownerSeen = false;
    seenMarkers.clear();
    uint64_t handle = 0;
    int handleLine = typeLine;
    size_t xdataFrom = tags.size();
    for (size_t i = 0; i < tags.size(); ++i)
      if (tags[i].code == 1001) {
        xdataFrom = i;
        break;
      }
    for (size_t i = 0; i < xdataFrom; ++i) {
      const BufTag& t = tags[i];
      if (t.code < 0) continue;  // taken by the caller
      std::string_view v = view(t);
      if (t.code == 100) {
        marker = true;
        din.setSubclass(dxfTrimmed(v));
        if (std::find(seenMarkers.begin(), seenMarkers.end(), din.subclass()) == seenMarkers.end())
          seenMarkers.push_back(din.subclass());
        continue;
      }
      // Object-level groups stand before the first subclass marker; later codes
      // of the same number belong to the class.
      if (!marker) {
        if (t.code == handleCode && !handleSeen) {
          handleSeen = true;
          handle = handleValue(v);
          handleLine = t.line;
          continue;
        }
        if (t.code == 330 && !ownerSeen) {
          ownerSeen = true;
          obj->setOwnerHandle(handleValue(v));
          continue;
        }
        if (t.code == 102 && !dxfTrimmed(v).empty() && dxfTrimmed(v).front() == '{') {
          size_t j = i + 1;
          while (j < xdataFrom && !(tags[j].code == 102 && dxfTrimmed(view(tags[j])) == "}")) ++j;
          if (j < xdataFrom) {
            std::string_view name = dxfTrimmed(v).substr(1);
            if (name == "ACAD_REACTORS") {
              std::vector<uint64_t> reactors = obj->reactorHandles();
              for (size_t k = i + 1; k < j; ++k)
                if (tags[k].code == 330)
                  if (uint64_t h = handleValue(view(tags[k]))) reactors.push_back(h);
              obj->setReactorHandles(std::move(reactors));
            } else if (name == "ACAD_XDICTIONARY") {
              for (size_t k = i + 1; k < j; ++k)
                if (tags[k].code == 360) obj->setExtensionDictionaryHandle(handleValue(view(tags[k])));
            } else {
              DxfTagList group;
              for (size_t k = i; k <= j; ++k)
                group.push_back({static_cast<int16_t>(tags[k].code), std::string(view(tags[k]))});
              obj->editAppGroups().push_back(std::move(group));
            }
            i = j;
            continue;
          }
        }
      }
      switch (t.number) {
        case DxfTag::Number::Real: din.setRealTag(t.code, v, t.line, t.real); break;
        case DxfTag::Number::Integer: din.setIntegerTag(t.code, v, t.line, t.integer); break;
        case DxfTag::Number::None: din.setTag(t.code, v, t.line); break;
      }
      if (!obj->dxfInField(din)) obj->keepTag(din.subclass(), t.code, v);
      if (din.failed()) break;
    }
    for (size_t k = xdataFrom; k < tags.size(); ++k)
      obj->editXdataTags().push_back({static_cast<int16_t>(tags[k].code), std::string(view(tags[k]))});
    if (!din.failed()) {
      Acad::ErrorStatus es = obj->dxfInEnd(din);
      if (!din.failed() && es != Acad::eOk)
        return fail(typeLine, "cannot read " + typeName + ": " + toUtf8(acadErrorStatusText(es)));
    }
    if (din.failed()) return fail(din.errorLine() > 0 ? din.errorLine() : typeLine, din.error());

    const bool handleFromFile = handle != 0;
    if (!handleFromFile) handle = freshHandle();
    AcDbObjectId id;
    AcDbObject* raw = obj.release();
    Acad::ErrorStatus es = db->addObjectFromFile(id, raw, handle);
    if (es != Acad::eOk) {
      delete raw;
      if (handleFromFile && es == Acad::eHandleInUse) return fail(handleLine, "duplicate handle " + handleText(handle));
      return fail(typeLine, "cannot add " + typeName + ": " + toUtf8(acadErrorStatusText(es)));
    }
    keepUnwrittenMarkers(raw, seenMarkers);
    handleOut = handle;
    lastBuilt = raw;
    if (AcDbLayout::cast(raw)) layoutSlots.push_back(id.slot());
    if (AcDbDictionary::cast(raw) || raw->extensionDictionaryHandle() != 0) ownerFixSlots.push_back(id.slot());
    return true;
  }

  // Reads the object whose "0 TYPE" was just read.
  bool readObject(const DxfTag& zero, Context ctx, const AcRxClass* parent, uint64_t& handle) {
    // A nameless object could be kept but never written back under a name.
    if (dxfTrimmed(zero.value).empty()) return fail(zero.line, "object without a type name");
    typeName.assign(zero.value);
    typeLine = zero.line;
    if (!gatherObject()) return false;
    return buildObject(makeObject(ctx, parent), handle);
  }

  // An entity and, when it takes them, the VERTEX/ATTRIB entities and SEQEND
  // after it; `built` is the entity's object.
  bool readEntity(const DxfTag& zero, uint64_t& handle, AcDbObject*& built) {
    if (!readObject(zero, Context::Entity, nullptr, handle)) return false;
    built = lastBuilt;
    auto* ent = AcDbEntity::cast(lastBuilt);
    if (!ent || !ent->dxfTakesSubEntities()) return true;
    const AcRxClass* parentClass = ent->isA();
    DxfTag t;
    while (true) {
      if (!nextTag(t)) {
        if (!error.empty()) return false;
        return closeSequence(ent, handle);
      }
      bool seqend = t.code == 0 && t.value == "SEQEND";
      if (t.code != 0 || !(seqend || t.value == "VERTEX" || t.value == "ATTRIB")) {
        reader.pushBack();
        return closeSequence(ent, handle);
      }
      uint64_t sub = 0;
      if (!readObject(t, Context::Entity, parentClass, sub)) return false;
      lastBuilt->setOwnerHandle(handle);
      ent->dxfAddSubEntity(sub, seqend);
      if (seqend) return true;
    }
  }

  // Some writers end a POLYLINE's vertices (or an INSERT's attributes) without
  // SEQEND, at the end of the section or before the next entity: the sequence is
  // closed with one made here.
  bool closeSequence(AcDbEntity* ent, uint64_t parent) {
    AcRxClass* cls = AcRxClass::byDxfName("SEQEND");
    std::unique_ptr<AcDbObject> o(cls ? cls->create() : nullptr);
    if (!AcDbEntity::cast(o.get())) {
      auto* p = new AcDbProxyEntity();
      p->setDxfTypeName("SEQEND");
      o.reset(p);
    }
    auto* seq = AcDbEntity::cast(o.get());
    seq->setLayerName(ent->layerName());
    seq->setOwnerHandle(parent);
    AcDbObjectId id;
    AcDbObject* raw = o.release();
    if (db->addObjectClosed(id, raw, freshHandle()) != Acad::eOk) {
      delete raw;
      return fail(lastLine, "cannot add SEQEND");
    }
    ent->dxfAddSubEntity(raw->handle().value(), true);
    return true;
  }

  // ---- sections ---------------------------------------------------------------------

  void applyEncoding() {
    if (version >= AcDb::kDHL_1021) {
      reader.setUtf8(true);
    } else {
      reader.setUtf8(false);
      if (!codepage.empty()) reader.setCodepage(codepage);  // an unknown page keeps ANSI_1252
    }
  }

  void headerVarRead(const std::string& name, const DxfTagList& t) {
    if (t.empty()) return;
    if (name == "$ACADVER") {
      dwgVersionFromName(t.front().value, version);
      applyEncoding();
    } else if (name == "$DWGCODEPAGE") {
      codepage = std::string(dxfTrimmed(t.front().value));
      applyEncoding();
    } else if (name == "$HANDSEED") {
      db->setHandseed(handleValue(t.front().value));
    }
  }

  bool unterminated(const std::string& section, int line) {
    return fail(line, "unterminated section " + section);
  }

  // Reads the next tag of a section: false with an error at the end of the file.
  bool sectionTag(DxfTag& t, const std::string& section) {
    if (nextTag(t)) return true;
    if (error.empty()) unterminated(section, endLine());
    return false;
  }

  bool endsSection(const DxfTag& t, const std::string& section, bool& done) {
    done = false;
    if (t.code != 0) return true;
    if (t.value == "ENDSEC") {
      done = true;
      return true;
    }
    if (t.value == "EOF" || t.value == "SECTION") return unterminated(section, t.line);
    return true;
  }

  bool readHeader() {
    std::string name;
    DxfTagList vars;
    auto flush = [&] {
      if (name.empty()) return;
      headerVarRead(name, vars);
      db->setHeaderVar(name, std::move(vars));
      vars.clear();
      name.clear();
    };
    DxfTag t;
    while (sectionTag(t, "HEADER")) {
      bool done;
      if (!endsSection(t, "HEADER", done)) return false;
      if (done) {
        flush();
        return true;
      }
      if (t.code == 0) return fail(t.line, "unexpected " + std::string(t.value) + " in section HEADER");
      if (t.code == 9) {
        flush();
        name = std::string(dxfTrimmed(t.value));
        continue;
      }
      if (name.empty()) return fail(t.line, "group code " + std::to_string(t.code) + " outside a header variable");
      vars.push_back({static_cast<int16_t>(t.code), std::string(t.value)});
    }
    return false;
  }

  bool readClasses() {
    DxfTag t;
    while (sectionTag(t, "CLASSES")) {
      bool done;
      if (!endsSection(t, "CLASSES", done)) return false;
      if (done) return true;
      if (t.code != 0 || t.value != "CLASS")
        return fail(t.line, "expected CLASS in section CLASSES, found " + describe(t));
      if (!gatherObject()) return false;
      DxfTagList c{{0, "CLASS"}};
      for (const BufTag& b : tags) c.push_back({static_cast<int16_t>(b.code), std::string(view(b))});
      db->classes().push_back(std::move(c));
    }
    return false;
  }

  static std::string describe(const DxfTag& t) {
    if (t.code == 0) return "'" + std::string(t.value.substr(0, 40)) + "'";
    return "group code " + std::to_string(t.code);
  }

  void updateTableIds() {
    db->setTableIds(tableIds[kBlockRecord], tableIds[kLayer], tableIds[kLtype], tableIds[kStyle],
                    tableIds[kDimstyle], tableIds[kVport], tableIds[kView], tableIds[kUcs], tableIds[kAppid]);
  }

  bool readTables() {
    DxfTag t;
    while (sectionTag(t, "TABLES")) {
      bool done;
      if (!endsSection(t, "TABLES", done)) return false;
      if (done) return true;
      if (t.code != 0 || t.value != "TABLE")
        return fail(t.line, "expected TABLE in section TABLES, found " + describe(t));
      if (!readTable(t)) return false;
    }
    return false;
  }

  bool readTable(const DxfTag& zero) {
    typeName = "TABLE";
    typeLine = zero.line;
    const int tableLine = zero.line;
    if (!gatherObject()) return false;
    // "2 NAME" comes first; it names the table and is not a field of it.
    std::string name;
    for (BufTag& b : tags)
      if (b.code == 2) {
        name = std::string(dxfTrimmed(view(b)));
        b.code = -1;
        break;
      }
    if (name.empty()) return fail(tableLine, "table without a name");
    int index = -1;
    for (int k = 0; k < kTableCount; ++k)
      if (name == kTableNames[k]) index = k;
    if (index < 0) return fail(tableLine, "unknown table " + name);
    uint64_t tableHandle = 0;
    if (tableIds[index].isNull()) {
      if (!buildObject(std::unique_ptr<AcDbObject>(newTable(index)), tableHandle)) return false;
      objectFor(tableHandle)->setOwnerHandle(0);
      tableIds[index] = db->idFromHandle(tableHandle);
      updateTableIds();
    } else {
      // A second table of the same kind: its records join the first.
      tableHandle = tableIds[index].handle().value();
    }
    DxfTag t;
    while (true) {
      if (!nextTag(t)) {
        if (error.empty()) fail(endLine(), "missing ENDTAB for table " + name);
        return false;
      }
      if (t.code != 0) return fail(t.line, "unexpected group code " + std::to_string(t.code) + " in table " + name);
      if (t.value == "ENDTAB") return gatherObject();
      if (t.value == "ENDSEC" || t.value == "EOF" || t.value == "SECTION" || t.value == "TABLE")
        return fail(t.line, "missing ENDTAB for table " + name);
      uint64_t h = 0;
      if (!readObject(t, Context::TableRecord, nullptr, h)) return false;
      objectFor(h)->setOwnerHandle(tableHandle);
      AcDbSymbolTable::cast(objectFor(tableHandle))->recordHandles().push_back(h);
    }
  }

  AcDbSymbolTable* table(int index) {
    if (tableIds[index].isNull()) {
      AcDbObjectId id;
      db->addObjectClosed(id, newTable(index), freshHandle());
      tableIds[index] = id;
      updateTableIds();
    }
    return AcDbSymbolTable::cast(db->objectAt(tableIds[index].slot()));
  }

  // The record a BLOCK belongs to: the one its owner names, else the one of its
  // name; files without block records (R12) get one made from the BLOCK.
  AcDbBlockTableRecord* recordFor(AcDbBlockBegin* begin) {
    auto* rec = AcDbBlockTableRecord::cast(objectFor(begin->ownerHandle()));
    std::string name = begin->blockName;
    if (symbolNameEquals(name, "$MODEL_SPACE")) name = "*Model_Space";
    if (symbolNameEquals(name, "$PAPER_SPACE")) name = "*Paper_Space";
    AcDbSymbolTable* blocks = table(kBlockRecord);
    if (!rec) {
      AcDbObjectId id;
      if (blocks->getIdAt(name, id) == Acad::eOk) rec = AcDbBlockTableRecord::cast(db->objectAt(id.slot()));
    }
    if (!rec) {
      rec = new AcDbBlockTableRecord();
      rec->setNameUtf8(name);
      rec->setOwnerHandle(blocks->handle().value());
      AcDbObjectId id;
      db->addObjectClosed(id, rec, freshHandle());
      blocks->recordHandles().push_back(rec->handle().value());
    }
    if (rec->name().empty()) rec->setNameUtf8(name);
    rec->setFlags(begin->flags);
    rec->setOrigin(begin->origin);
    return rec;
  }

  bool readBlocks() {
    uint64_t beginHandle = 0;
    AcDbBlockTableRecord* current = nullptr;  // between BLOCK and ENDBLK
    DxfTag t;
    while (sectionTag(t, "BLOCKS")) {
      bool done;
      if (!endsSection(t, "BLOCKS", done)) return false;
      if (done) {
        if (current) return fail(t.line, "missing ENDBLK for block " + current->name());
        return true;
      }
      if (t.code != 0) return fail(t.line, "unexpected group code " + std::to_string(t.code) + " in section BLOCKS");
      if (t.value == "BLOCK") {
        if (current) return fail(t.line, "missing ENDBLK for block " + current->name());
        if (!readObject(t, Context::Entity, nullptr, beginHandle)) return false;
        auto* begin = AcDbBlockBegin::cast(objectFor(beginHandle));
        if (!begin) return fail(typeLine, "BLOCK is not read as a block");
        AcDbBlockTableRecord* rec = recordFor(begin);
        begin = AcDbBlockBegin::cast(objectFor(beginHandle));
        begin->setOwnerHandle(rec->handle().value());
        current = rec;
      } else if (t.value == "ENDBLK") {
        if (!current) return fail(t.line, "ENDBLK without BLOCK");
        uint64_t endHandle = 0;
        if (!readObject(t, Context::Entity, nullptr, endHandle)) return false;
        objectFor(endHandle)->setOwnerHandle(current->handle().value());
        // A block defined twice keeps its first BLOCK and ENDBLK.
        if (!objectFor(current->blockBeginHandle())) current->setBlockBeginEnd(beginHandle, endHandle);
        current = nullptr;
      } else {
        if (!current) return fail(t.line, std::string(t.value) + " outside a block definition");
        uint64_t h = 0;
        AcDbObject* built = nullptr;
        if (!readEntity(t, h, built)) return false;
        built->setOwnerHandle(current->handle().value());
        current->entityHandles().push_back(h);
      }
    }
    return false;
  }

  bool readEntities() {
    DxfTag t;
    while (sectionTag(t, "ENTITIES")) {
      bool done;
      if (!endsSection(t, "ENTITIES", done)) return false;
      if (done) return true;
      if (t.code != 0)
        return fail(t.line, "unexpected group code " + std::to_string(t.code) + " in section ENTITIES");
      uint64_t h = 0;
      AcDbObject* built = nullptr;
      if (!readEntity(t, h, built)) return false;
      topLevel.emplace_back(h, AcDbEntity::cast(built));
    }
    return false;
  }

  bool readObjects() {
    DxfTag t;
    while (sectionTag(t, "OBJECTS")) {
      bool done;
      if (!endsSection(t, "OBJECTS", done)) return false;
      if (done) return true;
      if (t.code != 0)
        return fail(t.line, "unexpected group code " + std::to_string(t.code) + " in section OBJECTS");
      uint64_t h = 0;
      if (!readObject(t, Context::Object, nullptr, h)) return false;
      if (!objectsSeen) {
        // The first object is the root of the named objects.
        objectsSeen = true;
        if (AcDbDictionary::cast(objectFor(h))) db->setNamedObjectsDictionaryId(db->idFromHandle(h));
      }
    }
    return false;
  }

  // A section the host does not model: kept tag for tag (THUMBNAILIMAGE is
  // dropped: the preview would go stale once the drawing is edited, and readers
  // do without it).
  bool readOtherSection(const std::string& name) {
    DxfTagList kept;
    DxfTag t;
    while (sectionTag(t, name)) {
      bool done;
      if (!endsSection(t, name, done)) return false;
      if (done) {
        if (name != "THUMBNAILIMAGE") keptSections.emplace_back(name, std::move(kept));
        return true;
      }
      kept.push_back({static_cast<int16_t>(t.code), std::string(t.value)});
    }
    return false;
  }

  bool readAll() {
    // Objects average well over this many bytes in ASCII and binary files
    // alike; room for the count it gives saves growing the object table step
    // by step. An overestimate costs little: lists are reserved, not touched.
    constexpr size_t kMinBytesPerObject = 128;
    db->reserveObjects(reader.size() / kMinBytesPerObject);
    topLevel.reserve(reader.size() / kMinBytesPerObject);
    DxfTag t;
    bool any = false;
    while (true) {
      if (!nextTag(t)) {
        if (!error.empty()) return false;
        return fail(endLine(), any ? "missing EOF" : "empty file");
      }
      any = true;
      if (t.code == 0 && t.value == "EOF") break;
      if (t.code != 0 || t.value != "SECTION") return fail(t.line, "expected SECTION, found " + describe(t));
      const int sectionLine = t.line;
      if (!nextTag(t)) {
        if (error.empty()) fail(sectionLine, "section without a name");
        return false;
      }
      if (t.code != 2) return fail(t.line, "section without a name");
      std::string name(dxfTrimmed(t.value));
      in = std::make_unique<AcDbDxfIn>(db, version);
      bool ok;
      if (name == "HEADER") ok = readHeader();
      else if (name == "CLASSES") ok = readClasses();
      else if (name == "TABLES") ok = readTables();
      else if (name == "BLOCKS") ok = readBlocks();
      else if (name == "ENTITIES") ok = readEntities();
      else if (name == "OBJECTS") ok = readObjects();
      else ok = readOtherSection(name);
      if (!ok) return false;
    }
    finish();
    return true;
  }

  // ---- after the last section -----------------------------------------------------

  bool ownerValid(const AcDbObject* o) const { return o->ownerHandle() != 0 && objectFor(o->ownerHandle()); }

  void finish() {
    reading = false;
    db->setOriginalFileVersion(version);
    for (int k = 0; k < kTableCount; ++k) table(k);
    // The modeler data of R2013+ drawings sits in its own section, found by handle.
    for (const auto& [name, tags] : keptSections)
      if (name == "ACDSDATA") vqAttachModelerSection(tags, [this](uint64_t h) { return objectFor(h); });
    if (!keptSections.empty()) {
      auto* holder = new DxfKeptSections();
      holder->sections = std::move(keptSections);
      AcDbObjectId id;
      db->addObjectClosed(id, holder, 0);
    }
    // Layouts and block records name each other; where a file gave the records
    // no handles (R12-style tables with R2000 objects) one side points nowhere.
    auto* blockTable = AcDbSymbolTable::cast(objectFor(tableIds[kBlockRecord].handle().value()));
    for (uint64_t rh : blockTable->recordHandles()) {
      auto* rec = AcDbBlockTableRecord::cast(objectFor(rh));
      auto* layout = rec ? AcDbLayout::cast(objectFor(rec->layoutHandle())) : nullptr;
      if (layout && !AcDbBlockTableRecord::cast(objectFor(layout->blockTableRecordHandle())))
        layout->setBlockTableRecordHandle(rh);
    }
    // Objects the reader makes itself (tables, block records, SEQENDs) are no
    // layouts, dictionaries or owners of extension dictionaries; those read are noted.
    const uint32_t readSlots = db->slotCount();
    for (uint32_t s : layoutSlots)
      if (auto* layout = AcDbLayout::cast(db->objectAt(s)))
        if (auto* rec = AcDbBlockTableRecord::cast(objectFor(layout->blockTableRecordHandle()));
            rec && !AcDbLayout::cast(objectFor(rec->layoutHandle())))
          rec->setLayoutHandle(layout->handle().value());
    // With ACAD_PLOTSTYLENAME and its "Normal" entry, which files of R2000 and
    // later name the plot styles of layers by (readers that add a layer take it).
    ensureDrawingStructure(db);

    // Entities of ENTITIES go where their owner says when it names a block
    // record, else to model or paper space by their group 67.
    auto* ms = AcDbBlockTableRecord::cast(objectFor(db->modelSpaceId().handle().value()));
    auto* ps = AcDbBlockTableRecord::cast(objectFor(db->paperSpaceId().handle().value()));
    // Most of them go to model space: room for all at once.
    if (ms && !topLevel.empty()) ms->entityHandles().reserve(ms->entityHandles().size() + topLevel.size());
    uint64_t lastOwner = 0;
    AcDbBlockTableRecord* lastTarget = nullptr;
    for (const auto& [h, e] : topLevel) {
      if (!e) continue;
      // Runs of entities name the same owner: look it up once per run.
      AcDbBlockTableRecord* target = nullptr;
      if (e->ownerHandle() != 0 && e->ownerHandle() == lastOwner) {
        target = lastTarget;
      } else {
        target = AcDbBlockTableRecord::cast(objectFor(e->ownerHandle()));
        lastOwner = e->ownerHandle();
        lastTarget = target;
      }
      if (!target) target = e->readInPaperSpace() ? ps : ms;
      e->setOwnerHandle(target->handle().value());
      target->entityHandles().push_back(h);
    }

    // Every block record gets its BLOCK and ENDBLK; records the file named but
    // never defined get them made here.
    auto* blocks = AcDbSymbolTable::cast(objectFor(tableIds[kBlockRecord].handle().value()));
    for (uint64_t rh : blocks->recordHandles()) {
      auto* rec = AcDbBlockTableRecord::cast(objectFor(rh));
      if (!rec || (objectFor(rec->blockBeginHandle()) && objectFor(rec->blockEndHandle()))) continue;
      auto* b = new AcDbBlockBegin();
      auto* e = new AcDbBlockEnd();
      b->setOwnerHandle(rh);
      e->setOwnerHandle(rh);
      AcDbObjectId bid, eid;
      db->addObjectClosed(bid, b, 0);
      db->addObjectClosed(eid, e, 0);
      rec = AcDbBlockTableRecord::cast(objectFor(rh));
      rec->setBlockBeginEnd(b->handle().value(), e->handle().value());
    }

    // Objects whose owner is missing or names nothing belong to the dictionary
    // that lists them, or to the object whose extension dictionary they are.
    for (uint32_t s = readSlots; s < db->slotCount(); ++s) ownerFixSlots.push_back(s);
    for (uint32_t s : ownerFixSlots) {
      AcDbObject* o = db->objectAt(s);
      if (!o) continue;
      if (auto* d = AcDbDictionary::cast(o))
        for (const auto& entry : d->entries())
          if (AcDbObject* child = objectFor(entry.handle); child && !ownerValid(child))
            child->setOwnerHandle(d->handle().value());
      if (AcDbObject* x = objectFor(o->extensionDictionaryHandle()); x && !ownerValid(x))
        x->setOwnerHandle(o->handle().value());
    }
  }
};

DxfDocumentReader::DxfDocumentReader(AcDbDatabase* db) : mImpl(std::make_unique<Impl>()), mDb(db) {
  mImpl->db = db;
}
DxfDocumentReader::~DxfDocumentReader() = default;

bool DxfDocumentReader::readFile(const std::string& path) {
  mImpl->path = path;
  if (!mImpl->reader.open(path)) {
    mError = mImpl->reader.error();
    return false;
  }
  bool ok = mImpl->readAll();
  mError = mImpl->error;
  return ok;
}

bool DxfDocumentReader::readBuffer(std::string data, const std::string& name) {
  mImpl->path = name;
  if (!mImpl->reader.openBuffer(std::move(data), name)) {
    mError = mImpl->reader.error();
    return false;
  }
  bool ok = mImpl->readAll();
  mError = mImpl->error;
  return ok;
}

Acad::ErrorStatus AcDbDatabase::readDxfFile(const std::string& path, std::string* error) {
  if (slotCount() != 0) {
    if (error) *error = path + ": the database to read into is not empty";
    return Acad::eInvalidInput;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (error) *error = path + ": no such file";
    return Acad::eFileNotFound;
  }
  DxfDocumentReader reader(this);
  if (!reader.readFile(path)) {
    if (error) *error = reader.error();
    return Acad::eInvalidDxfFile;
  }
  setFileName(path);
  if (error) error->clear();
  return Acad::eOk;
}
