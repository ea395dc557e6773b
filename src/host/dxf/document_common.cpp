/*
 * Maps between objects in memory and the names a drawing file uses for them, and finds the object
 * that holds unmodelled sections. The reader notes each class a resolver picked for a name, and
 * the name lookup later consults those notes when an object reports no name itself. The notes live
 * in one process-wide map behind a mutex, so they are shared by all databases and outlast any one
 * read. The class record table is constant and needs no lock.
 */
#include "host/dxf/document_common.h"

#include <mutex>
#include <unordered_map>

ACRX_DEFINE_MEMBERS(DxfKeptSections, AcDbObject, "")

namespace {

// Guards resolvedNames(); hold it for every access to that map. Both are function-local statics,
// so they are built on first use, even if that comes during static initialisation.
std::mutex& namesMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<const AcRxClass*, std::string>& resolvedNames() {
  static std::unordered_map<const AcRxClass*, std::string> m;
  return m;
}

// Searched by the first column only, so a name must appear once: a second row with the same name
// would never be found.
const DxfClassRecordInfo kClassRecords[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"PLOTSETTINGS", "AcDbPlotSettings", "ObjectDBX Classes", 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false},
    {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", 0, false},
    {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, false},
    {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153, false},
    {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, false},
    {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", 1152, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", "ObjectDBX Classes", 0, false},
    {"SPATIAL_INDEX", "AcDbSpatialIndex", "ObjectDBX Classes", 32768, false},
    {"LAYER_INDEX", "AcDbLayerIndex", "ObjectDBX Classes", 32768, false},
    {"IDBUFFER", "AcDbIdBuffer", "ObjectDBX Classes", 32768, false},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, false},
    {"DIMASSOC", "AcDbDimAssoc", "AcDbDimAssoc", 0, false},
    {"FIELD", "AcDbField", "ObjectDBX Classes", 1152, false},
    {"FIELDLIST", "AcDbFieldList", "ObjectDBX Classes", 1152, false},
    {"GEODATA", "AcDbGeoData", "ObjectDBX Classes", 4095, false},
    {"SUN", "AcDbSun", "SCENEOE", 1153, false},
    {"DBCOLOR", "AcDbColor", "ObjectDBX Classes", 0, false},
    {"TABLECONTENT", "AcDbTableContent", "ObjectDBX Classes", 1152, false},
    {"TABLEGEOMETRY", "AcDbTableGeometry", "ObjectDBX Classes", 1152, false},
    {"PDFDEFINITION", "AcDbPdfDefinition", "ObjectDBX Classes", 1153, false},
    {"DWFDEFINITION", "AcDbDwfDefinition", "ObjectDBX Classes", 1153, false},
    {"DGNDEFINITION", "AcDbDgnDefinition", "ObjectDBX Classes", 1153, false},
    {"LWPOLYLINE", "AcDbPolyline", "ObjectDBX Classes", 0, true},
    {"HATCH", "AcDbHatch", "ObjectDBX Classes", 0, true},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, true},
    {"WIPEOUT", "AcDbWipeout", "WipeOut", 127, true},
    {"OLE2FRAME", "AcDbOle2Frame", "ObjectDBX Classes", 0, true},
    {"ARC_DIMENSION", "AcDbArcDimension", "ObjectDBX Classes", 1025, true},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", "ObjectDBX Classes", 1025, true},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 3071, true},
    {"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, true},
    {"MESH", "AcDbSubDMesh", "ObjectDBX Classes", 0, true},
    {"HELIX", "AcDbHelix", "ObjectDBX Classes", 4095, true},
    {"LIGHT", "AcDbLight", "SCENEOE", 1025, true},
    {"PDFUNDERLAY", "AcDbPdfReference", "ObjectDBX Classes", 4095, true},
    {"DWFUNDERLAY", "AcDbDwfReference", "ObjectDBX Classes", 4095, true},
    {"DGNUNDERLAY", "AcDbDgnReference", "ObjectDBX Classes", 4095, true},
};

}  // namespace

void dxfNoteResolvedClass(const AcRxClass* cls, const std::string& dxfName) {
  if (!cls || (cls->dxfName() && *cls->dxfName())) return;
  std::lock_guard<std::mutex> lock(namesMutex());
  // emplace leaves an existing entry alone, so the first name noted for a class stays. If a class
  // is noted as "A" and later as "B", its objects are still named "A"; repeated calls for further
  // objects of the class change nothing.
  resolvedNames().emplace(cls, dxfName);
}

std::string dxfDocumentTypeName(const AcDbObject* obj) {
  if (!obj) return {};
  // The reader stores the type name in each proxy entity, since one proxy class stands for many
  // types; the class could not tell them apart.
  if (auto* p = AcDbProxyEntity::cast(obj)) return p->dxfTypeName();
  const char* own = obj->dxfName();
  if (own && *own) return own;
  const AcRxClass* cls = obj->isA();
  {
    // Looked up before the base classes, so a noted name wins over an inherited one. The string is
    // copied out while the lock is still held.
    std::lock_guard<std::mutex> lock(namesMutex());
    auto it = resolvedNames().find(cls);
    if (it != resolvedNames().end()) return it->second;
  }
  // A class derived from a named one without a name of its own writes as its base.
  for (const AcRxClass* c = cls->myParent(); c; c = c->myParent())
    if (c->dxfName() && *c->dxfName()) return c->dxfName();
  return {};
}

const DxfClassRecordInfo* dxfClassRecordInfo(const std::string& dxfName) {
  // The match is exact and case-sensitive. The result points into the static table, so it stays
  // valid and must not be freed.
  for (const auto& c : kClassRecords)
    if (dxfName == c.dxfName) return &c;
  return nullptr;
}

DxfKeptSections* dxfKeptSections(AcDbDatabase* db) {
  if (!db) return nullptr;
  // Runs from the last slot down, because the reader adds the holder after all sections are read,
  // which puts it near the end. Testing before decrementing keeps the unsigned index from
  // wrapping: 3 slots give 2, 1, 0, and 0 slots give no pass.
  for (uint32_t i = db->slotCount(); i-- > 0;)
    if (auto* k = DxfKeptSections::cast(db->objectAt(i))) return k;
  return nullptr;
}
