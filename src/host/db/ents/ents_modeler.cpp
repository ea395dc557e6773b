// Modeler entities' data, 3D solids, bodies and the ACDSDATA section; see
// ents_modeler.h.
#include "host/db/ents/ents_modeler.h"

#include <cstdlib>
#include <map>

#include "host/db/database.h"
#include "host/db/ents/ents_region.h"
#include "host/db/modeler/sat_dxf.h"
#include "host/db/modeler/sat_transform.h"

// Abstract because it has no DXF name of its own: the two concrete classes below add nothing but
// theirs, and all reading, writing and moving is done here through the shared VqModelerData.
ACRX_DEFINE_ABSTRACT(VqDbModelerEntity, AcDbEntity)
ACRX_DEFINE_MEMBERS(AcDb3dSolid, VqDbModelerEntity, "3DSOLID")
ACRX_DEFINE_MEMBERS(AcDbBody, VqDbModelerEntity, "BODY")

namespace {
constexpr const char* kModelerSubclass = "AcDbModelerGeometry";
}

// ---- the data -----------------------------------------------------------------------

bool VqModelerData::dxfInField(AcDbDxfIn& in) {
  // Refusing other subclasses lets the entity pass those groups on to AcDbEntity.
  if (in.subclass() != kModelerSubclass) return false;
  mTags.push_back({static_cast<int16_t>(in.code()), in.string()});
  // Pushed in step with mTags, one file line per tag; locate() relies on equal lengths.
  mLines.push_back(in.line());
  return true;
}

void VqModelerData::dxfOutFields(AcDbDxfOut& out) const {
  out.subclass(kModelerSubclass);
  out.storedTags(mTags);
}

void VqModelerData::setTags(DxfTagList tags) {
  mTags = std::move(tags);
  // Replaced tags have no place in a file, so locate() then returns a text error as it came.
  mLines.clear();
}

// The new groups go where the first group 1 or 3 stood and the other old text groups are dropped:
// 70, 1, 3, 1, 290 becomes 70, the new text, 290.
void VqModelerData::setText(std::string_view clear) {
  DxfTagList out;
  bool placed = false;
  for (DxfStoredTag& t : mTags) {
    if (t.code == 1 || t.code == 3) {
      if (!placed) {
        for (DxfStoredTag& n : satDxfTagsFromText(clear)) out.push_back(std::move(n));
        placed = true;
      }
      continue;
    }
    out.push_back(std::move(t));
  }
  // Without an old text group there is no place to take over, so the text goes last.
  if (!placed)
    for (DxfStoredTag& n : satDxfTagsFromText(clear)) out.push_back(std::move(n));
  setTags(std::move(out));
}

// Only a group 1 counts as text; a group 3 by itself leaves the data empty.
bool VqModelerData::hasText() const {
  for (const DxfStoredTag& t : mTags)
    if (t.code == 1) return true;
  return false;
}

std::string VqModelerData::payload() const { return mBinary.empty() ? satTextFromDxfTags(mTags) : mBinary; }

std::string VqModelerData::locate(const std::string& error) const {
  if (!mBinary.empty()) return "the binary data: " + error;
  if (error.rfind("line ", 0) != 0 || mLines.size() != mTags.size()) return error;
  char* end = nullptr;
  long n = std::strtol(error.c_str() + 5, &end, 10);
  std::vector<size_t> lines;
  satTextFromDxfTags(mTags, &lines);
  if (n < 1 || static_cast<size_t>(n) > lines.size()) return error;
  return "line " + std::to_string(mLines[lines[static_cast<size_t>(n - 1)]] + 1) + end;
}

// ---- 3D solids and bodies --------------------------------------------------------------

// Kept data follows a similarity exactly through its bodies' transforms; other
// maps, and data that cannot be read, refuse.
Acad::ErrorStatus vqTransformModelerData(VqModelerData& d, const AcGeMatrix3d& m) {
  // Tested before the data is read, so even unreadable data accepts the identity.
  if (m.isIdentity()) return Acad::eOk;
  if (d.isEmpty()) return Acad::eOk;
  std::string out, why;
  if (!satTransformData(d.payload(), m, out, why)) return Acad::eNotApplicable;
  // Written back in the form payload() took it from, so binary data stays binary and text stays in
  // its groups.
  if (!d.binary().empty()) d.setBinary(std::move(out));
  else d.setText(out);
  return Acad::eOk;
}

// The shape is not evaluated here, so callers get fresh extents and an error, not a box.
Acad::ErrorStatus VqDbModelerEntity::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  return Acad::eInvalidExtents;
}

Acad::ErrorStatus VqDbModelerEntity::transformBy(const AcGeMatrix3d& m) {
  assertWriteEnabled();
  return vqTransformModelerData(mData, m);
}

// The data is asked first; it takes only its own subclass's groups, and the rest fall through to
// the base.
bool VqDbModelerEntity::dxfInField(AcDbDxfIn& in) { return mData.dxfInField(in) || AcDbEntity::dxfInField(in); }

void VqDbModelerEntity::dxfOutFields(AcDbDxfOut& out) const {
  AcDbEntity::dxfOutFields(out);
  mData.dxfOutFields(out);
}

// ---- the ACDSDATA section ------------------------------------------------------------

namespace {

// One schema or record of the section: tags [begin, end).
struct AcdsItem {
  // Indices into the tag list the items were cut from, which must outlive any copying by them.
  size_t begin = 0, end = 0;
  bool record = false;
  bool asmData = false;    // a record of modeler data
  bool hasHandle = false;
  uint64_t handle = 0;
  int64_t schema = -1;     // a record's schema index (its first group 90)
  // Stays -1 without a group 94, which no byte count can equal.
  int64_t declaredSize = -1;
  std::string bytes;
  bool hexOk = true;
  std::string schemaName;  // a schema's name (group 1)
};

constexpr const char* kAsmSchema = "AcDb3DSolid_ASM_Data";

// Cuts the tags in one pass: each group 0 ends the item before it and starts the next. What
// precedes the first is the preamble, [0, preambleEnd); without any group 0 that is the whole
// list.
std::vector<AcdsItem> acdsItems(const DxfTagList& tags, size_t& preambleEnd) {
  std::vector<AcdsItem> items;
  preambleEnd = tags.size();
  for (size_t i = 0; i < tags.size(); ++i) {
    const DxfStoredTag& t = tags[i];
    if (t.code == 0) {
      if (items.empty()) preambleEnd = i;
      if (!items.empty()) items.back().end = i;
      AcdsItem it;
      it.begin = i;
      it.record = dxfTrimmed(t.value) == "ACDSRECORD";
      items.push_back(std::move(it));
      continue;
    }
    if (items.empty()) continue;
    AcdsItem& it = items.back();
    std::string_view v = dxfTrimmed(t.value);
    // Only the first group 90 counts, since blocks nested in a schema have their own: the modeler
    // schema of freshSection() has 0, then 1 to 4, and keeps index 0.
    if (t.code == 90 && it.schema < 0) it.schema = std::strtoll(std::string(v).c_str(), nullptr, 10);
    if (t.code == 1 && !it.record && it.schemaName.empty()) it.schemaName = std::string(v);
    if (!it.record) continue;
    if (t.code == 320) {
      it.hasHandle = true;
      it.handle = std::strtoull(std::string(v).c_str(), nullptr, 16);
    }
    // Stays set for the rest of the record, so sizes and hex data ahead of this name are not taken
    // for modeler data.
    if (t.code == 2 && v == "ASM_Data") it.asmData = true;
    if (it.asmData && t.code == 94) it.declaredSize = std::strtoll(std::string(v).c_str(), nullptr, 10);
    // satAppendHex stands first so that it runs even after a bad chunk; one failure leaves hexOk
    // false for good.
    if (it.asmData && t.code == 310) it.hexOk = satAppendHex(v, it.bytes) && it.hexOk;
  }
  if (!items.empty()) items.back().end = tags.size();
  return items;
}

// Upper-case hex without leading zeros, as group 320 is parsed back in base 16. At most 16 digits
// and the terminator, so 20 bytes suffice.
std::string handleText(uint64_t h) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
  return buf;
}

// The order matters to acdsItems(): ASM_Data has to precede the byte count and the hex chunks or
// they would be skipped.
void appendRecord(DxfTagList& out, int64_t schema, uint64_t handle, const std::string& bytes) {
  out.push_back({0, "ACDSRECORD"});
  out.push_back({90, std::to_string(schema)});
  out.push_back({2, "AcDbDs::ID"});
  out.push_back({280, "10"});
  out.push_back({320, handleText(handle)});
  out.push_back({2, "ASM_Data"});
  out.push_back({280, "15"});
  out.push_back({94, std::to_string(bytes.size())});
  for (std::string& chunk : satHexChunks(bytes)) out.push_back({310, std::move(chunk)});
}

// A section of the modeler data schema (index 0) and the property schemas its
// records name (1 to 4), as the host writes it for drawings that had none.
DxfTagList freshSection() {
  return {
      {70, "2"}, {71, "8"},
      {0, "ACDSSCHEMA"}, {90, "0"}, {1, kAsmSchema}, {2, "AcDbDs::ID"}, {280, "10"}, {91, "8"}, {2, "ASM_Data"},
      {280, "15"}, {91, "0"},
      {101, "ACDSRECORD"}, {95, "0"}, {90, "1"}, {2, "AcDbDs::TreatedAsObjectData"}, {280, "1"}, {291, "1"},
      {101, "ACDSRECORD"}, {95, "0"}, {90, "2"}, {2, "AcDbDs::Legacy"}, {280, "1"}, {291, "1"},
      {101, "ACDSRECORD"}, {1, "AcDbDs::ID"}, {90, "3"}, {2, "AcDs:Indexable"}, {280, "1"}, {291, "1"},
      {101, "ACDSRECORD"}, {1, "AcDbDs::ID"}, {90, "4"}, {2, "AcDbDs::HandleAttribute"}, {280, "7"}, {282, "1"},
      {0, "ACDSSCHEMA"}, {90, "1"}, {1, "AcDbDs::TreatedAsObjectDataSchema"}, {2, "AcDbDs::TreatedAsObjectData"},
      {280, "1"}, {91, "0"},
      {0, "ACDSSCHEMA"}, {90, "2"}, {1, "AcDbDs::LegacySchema"}, {2, "AcDbDs::Legacy"}, {280, "1"}, {91, "0"},
      {0, "ACDSSCHEMA"}, {90, "3"}, {1, "AcDbDs::IndexedPropertySchema"}, {2, "AcDs:Indexable"}, {280, "1"},
      {91, "0"},
      {0, "ACDSSCHEMA"}, {90, "4"}, {1, "AcDbDs::HandleAttributeSchema"}, {2, "AcDbDs::HandleAttribute"},
      {280, "7"}, {91, "1"}, {284, "1"},
  };
}

// Regions are tested apart because they do not derive from VqDbModelerEntity.
bool isModelerEntity(const AcDbObject* o) { return VqDbModelerEntity::cast(o) || AcDbRegion::cast(o); }

VqModelerData* modelerDataOf(AcDbObject* o) {
  auto* e = VqDbModelerEntity::cast(o);
  return e ? &e->modelerData() : nullptr;
}

}  // namespace

// A record is skipped when its handle is missing, its hex is bad, its declared size differs from
// the decoded bytes, or `find` knows no such object. The items are this call's own, so their bytes
// can be moved out.
void vqAttachModelerSection(const DxfTagList& section, const std::function<AcDbObject*(uint64_t)>& find) {
  size_t pre = 0;
  for (AcdsItem& it : acdsItems(section, pre)) {
    if (!it.record || !it.asmData || !it.hasHandle || !it.hexOk) continue;
    if (it.declaredSize != static_cast<int64_t>(it.bytes.size())) continue;
    AcDbObject* o = find(it.handle);
    if (!o) continue;
    if (VqModelerData* d = modelerDataOf(o)) d->setBinary(std::move(it.bytes));
    else if (auto* r = AcDbRegion::cast(o)) vqRegionAttachBinary(r, std::move(it.bytes));
  }
}

// Regions decide for themselves; for other objects `bytes` is left untouched when the result is
// false.
bool vqModelerBinaryForWrite(const AcDbObject* obj, AcDb::AcDbDwgVersion version, std::string& bytes) {
  if (auto* r = AcDbRegion::cast(obj)) return vqRegionBinaryForWrite(r, version, bytes);
  auto* e = VqDbModelerEntity::cast(obj);
  const VqModelerData* d = e ? &e->modelerData() : nullptr;
  if (!d || d->isEmpty()) return false;
  // Data read as text from an older drawing goes into the section as it is:
  // the modeler tells its two forms apart by their first bytes.
  bytes = d->payload();
  return true;
}

DxfTagList vqModelerSectionForWrite(AcDbDatabase* db, const DxfTagList* kept, AcDb::AcDbDwgVersion version) {
  // Below this version the entities are not consulted and the section passes through as read.
  if (version < AcDb::kDHL_1027) return kept ? *kept : DxfTagList();
  // What every live modeler entity is to be written with, by handle.
  std::map<uint64_t, std::string> data;
  for (uint32_t s = 0; s < db->slotCount(); ++s) {
    AcDbObject* o = db->objectAt(s);
    if (!o || o->isErased() || !isModelerEntity(o)) continue;
    std::string bytes;
    // An entity with nothing to write gets no entry, which later leaves its old record, if any, as
    // read.
    if (vqModelerBinaryForWrite(o, version, bytes)) data[o->handle().value()] = std::move(bytes);
  }
  size_t pre = 0;
  std::vector<AcdsItem> items = kept ? acdsItems(*kept, pre) : std::vector<AcdsItem>();
  int64_t asmSchema = -1;
  // A matching schema without an index stays at -1 and counts as not found.
  for (const AcdsItem& it : items)
    if (!it.record && it.schemaName == kAsmSchema) asmSchema = it.schema;
  if (!kept || asmSchema < 0) {
    if (data.empty()) return kept ? *kept : DxfTagList();
    // No modeler data schema to file the records under: a section of the
    // host's own (a preview image the old one held would be stale anyway).
    DxfTagList out = freshSection();
    for (const auto& [h, bytes] : data) appendRecord(out, 0, h, bytes);
    return out;
  }
  DxfTagList out(kept->begin(), kept->begin() + static_cast<std::ptrdiff_t>(pre));
  for (const AcdsItem& it : items) {
    bool copy = true;
    if (it.record && it.asmData && it.hasHandle) {
      AcDbObjectId id = db->idFromHandle(it.handle);
      AcDbObject* o = id.isNull() ? nullptr : db->objectAt(id.slot());
      auto d = data.find(it.handle);
      // Only a handle whose object is known to be erased loses its record.
      if (o && o->isErased()) {
        copy = false;  // a record of a handle the drawing never had stays as read
      } else if (o && d != data.end()) {
        // Equal bytes keep the record's original tags; different ones are rewritten in the same
        // place under the record's own schema.
        if (d->second != it.bytes) {
          appendRecord(out, it.schema, it.handle, d->second);
          copy = false;
        }
        // Taken out so that the last loop does not add a second record for this handle; done last
        // because `d` is used above.
        data.erase(d);
      }
    }
    if (copy) out.insert(out.end(), kept->begin() + static_cast<std::ptrdiff_t>(it.begin),
                         kept->begin() + static_cast<std::ptrdiff_t>(it.end));
  }
  // What is left had no record of its own: with data for 2A and 2F and a record for 2A only, 2F is
  // added. The map gives them in ascending handle order.
  for (const auto& [h, bytes] : data) appendRecord(out, asmSchema, h, bytes);
  return out;
}
