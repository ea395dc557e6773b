// Pieces the drawing-file reader and writer share: the drawing-file name of an
// object's class, the classes that need a CLASS record, and the holder of
// sections the host keeps without modelling them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/db/database.h"

// The name after "0" in the drawing file for this object: a proxy's own name,
// its class's name, or the name whose resolver creates the class. Empty when
// the class has none (the writer refuses to write it).
std::string dxfDocumentTypeName(const AcDbObject* obj);
// The reader tells which class a resolver chose for a name, so that the writer
// finds the name again for classes registered without one.
void dxfNoteResolvedClass(const AcRxClass* cls, const std::string& dxfName);

// A drawing-file name that files of R2000 and later declare in CLASSES, with
// what its CLASS record says. Null for built-in names (LINE, DICTIONARY, ...).
struct DxfClassRecordInfo {
  const char* dxfName;
  const char* cppName;
  const char* appName;
  int proxyFlags;
  bool isEntity;
};
const DxfClassRecordInfo* dxfClassRecordInfo(const std::string& dxfName);

// Sections other than the six the host models (ACDSDATA and whatever a newer
// writer adds), kept as read and written back after OBJECTS. One such object
// per database at most; it has no owner and is not written as an object.
class DxfKeptSections : public AcDbObject {
  ACRX_DECLARE_MEMBERS(DxfKeptSections)
 public:
  std::vector<std::pair<std::string, DxfTagList>> sections;  // name, tags after "2 name"
};
// The database's holder, or null.
DxfKeptSections* dxfKeptSections(AcDbDatabase* db);
