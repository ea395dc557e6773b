/*
 * Keeps the list of open documents, the current one and the host services' working database in
 * step. Opening switches all three before reactors are told. Closing runs the other way round:
 * reactors hear first, then the drawing's editor state goes, and the document is destroyed last.
 */
#include "host/ed/docman.h"

#include <algorithm>

#include "host/db/database.h"
#include "host/ed/docstate.h"

void AcApDocManager::addReactor(AcApDocManagerReactor* r) {
  // A null or already listed reactor is ignored, so adding one twice does not make it hear an
  // event twice.
  if (r && std::find(mReactors.begin(), mReactors.end(), r) == mReactors.end()) mReactors.push_back(r);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* r) {
  mReactors.erase(std::remove(mReactors.begin(), mReactors.end(), r), mReactors.end());
}

AcApDocument* AcApDocManager::openDocument(AcDbDatabase* db, std::wstring fileName) {
  mDocs.push_back(std::make_unique<AcApDocument>(db, std::move(fileName)));
  AcApDocument* doc = mDocs.back().get();
  mCurrent = doc;
  acdbHostApplicationServices()->setWorkingDatabase(db);
  // Reactors may remove themselves while told: walk a copy.
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(mReactors)) r->documentCreated(doc);
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(mReactors)) r->documentBecameCurrent(doc);
  return doc;
}

void AcApDocManager::closeDocument(AcApDocument* doc) {
  auto it = std::find_if(mDocs.begin(), mDocs.end(), [&](const auto& d) { return d.get() == doc; });
  if (it == mDocs.end()) return;
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(mReactors)) r->documentToBeDestroyed(doc);
  // Must run while doc still exists, because the state is keyed by its database.
  vqed::forgetDrawing(doc->database());
  if (mCurrent == doc) {
    mCurrent = nullptr;
    if (acdbHostApplicationServices()->workingDatabase() == doc->database())
      acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  mDocs.erase(it);
  if (!mCurrent && !mDocs.empty()) {
    // Documents are appended as they open, so the last one left is the latest opened.
    mCurrent = mDocs.back().get();
    acdbHostApplicationServices()->setWorkingDatabase(mCurrent->database());
  }
}

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager manager;
  return &manager;
}

AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }
