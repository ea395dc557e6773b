// Documents: each open drawing is a document; the document manager knows the
// current one and tells reactors when a document goes away.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/db/acstring.h"

class AcDbDatabase;

class AcApDocument {
 public:
  AcApDocument(AcDbDatabase* db, std::wstring fileName) : mDb(db), mFileName(std::move(fileName)) {}
  AcDbDatabase* database() const { return mDb; }
  const ACHAR* fileName() const { return mFileName.c_str(); }

 private:
  AcDbDatabase* mDb;
  std::wstring mFileName;
};

class AcApDocManagerReactor {
 public:
  virtual ~AcApDocManagerReactor() = default;
  virtual void documentCreated(AcApDocument*) {}
  virtual void documentToBeDestroyed(AcApDocument*) {}
  virtual void documentBecameCurrent(AcApDocument*) {}
};

class AcApDocManager {
 public:
  AcApDocument* curDocument() const { return mCurrent; }
  AcApDocument* mdiActiveDocument() const { return mCurrent; }
  int documentCount() const { return static_cast<int>(mDocs.size()); }
  void addReactor(AcApDocManagerReactor* r);
  void removeReactor(AcApDocManagerReactor* r);

  // Host side: a document for a drawing the host opened (it becomes the
  // working drawing), and its closing (reactors hear of it first).
  AcApDocument* openDocument(AcDbDatabase* db, std::wstring fileName);
  void closeDocument(AcApDocument* doc);
  int reactorCount() const { return static_cast<int>(mReactors.size()); }

 private:
  std::vector<std::unique_ptr<AcApDocument>> mDocs;
  std::vector<AcApDocManagerReactor*> mReactors;
  AcApDocument* mCurrent = nullptr;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
AcApDocument* curDoc();
