// Writes a database as an ASCII drawing file: HEADER, CLASSES, TABLES, BLOCKS,
// ENTITIES, OBJECTS, the kept extra sections, EOF. Files read as R12 (or older
// than R2000) are written as R2000; others in the version they were read in.
// The target is replaced atomically: a failed write leaves the old file.
#pragma once
#include <string>

#include "host/db/database.h"

class AtomicFile;

class DxfDocumentWriter {
 public:
  explicit DxfDocumentWriter(AcDbDatabase* db) : mDb(db) {}

  // Builds the whole file in memory (see data()); false with error() when an
  // object cannot be written.
  bool build();
  const std::string& data() const { return mData; }
  // The file build() would make, streamed into the atomic replacement of
  // `path` as it is made (data() stays empty).
  bool writeFile(const std::string& path);
  const std::string& error() const { return mError; }

 private:
  // Makes the file: into data(), or with `file` (begun) streamed into it and
  // committed.
  bool make(AtomicFile* file);
  AcDbDatabase* mDb;
  std::string mData;
  std::string mError;
};

// The version a database is written in.
AcDb::AcDbDwgVersion dxfWriteVersion(const AcDbDatabase* db);

// Writes one object as the file holds it: "0 TYPE", handle, 102 groups, owner,
// the class's fields with the kept tags, extended data. False when the object's
// class has no drawing-file name.
bool dxfWriteObjectTags(const AcDbObject* obj, DxfTagSink& sink, AcDb::AcDbDwgVersion version);
