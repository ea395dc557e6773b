// Per-document data: one CDocData per open document, dropped when the document
// is about to be destroyed. It holds nothing; the frame keeps the map so that a
// later need has its place.
#pragma once
#include <map>

#include "host/ed/docman.h"

class CDocData {};

template <typename T>
class AcApDataManager : public AcApDocManagerReactor {
 public:
  AcApDataManager() {
    if (AcApDocManager* dm = acDocManagerPtr()) dm->addReactor(this);
  }
  ~AcApDataManager() override {
    if (AcApDocManager* dm = acDocManagerPtr()) dm->removeReactor(this);
  }
  AcApDataManager(const AcApDataManager&) = delete;
  AcApDataManager& operator=(const AcApDataManager&) = delete;
  void documentToBeDestroyed(AcApDocument* doc) override { mData.erase(doc); }
  T& docData(AcApDocument* doc) { return mData[doc]; }
  T& docData() { return docData(curDoc()); }
  size_t size() const { return mData.size(); }

 private:
  std::map<AcApDocument*, T> mData;
};

AcApDataManager<CDocData>& docDataManager();
