// Reads a whole drawing file (ASCII or binary) into an empty database.
//
// The file is read in one pass. Each object's tags (up to the next group 0) are
// gathered first, so a class chosen by one of them (POLYLINE's flags) can be
// made before any tag is given to it; the object then takes its own tags through
// dxfInField and whatever it does not model is kept and written back. Kinds the
// host has no class for are read as proxies that keep every tag, so a class
// registered later for that name takes over without a change here.
//
// Errors read "<file>:<line>: <message>". On an error the database may hold part
// of the drawing; the caller discards it.
#pragma once
#include <memory>
#include <string>

class AcDbDatabase;

class DxfDocumentReader {
 public:
  explicit DxfDocumentReader(AcDbDatabase* db);
  ~DxfDocumentReader();
  DxfDocumentReader(const DxfDocumentReader&) = delete;
  DxfDocumentReader& operator=(const DxfDocumentReader&) = delete;

  bool readFile(const std::string& path);
  // The same from memory; `name` stands for the file in messages.
  bool readBuffer(std::string data, const std::string& name);
  const std::string& error() const { return mError; }

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  AcDbDatabase* mDb;
  std::string mError;
};
