#include "host/db/dbobject.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdint>
#include <mutex>
#include <new>

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/fault_inject.h"

AcRxClass* AcDbObject::desc() {
  static AcRxClass cls("AcDbObject", "", AcRxObject::desc(), nullptr);
  return &cls;
}
static AcRxClass* const vq_rx_register_AcDbObject = AcDbObject::desc();

ACRX_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, "")

#if defined(__SANITIZE_ADDRESS__)
#define VQ_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_OBJECT_POOL 0
#endif
#endif
#ifndef VQ_OBJECT_POOL
#define VQ_OBJECT_POOL 1
#endif

// Reading a large drawing spent most of its time faulting in fresh memory one
// 4 KiB page at a time (each fault is dear on virtual machines). Objects and
// the database's large tables are therefore placed in memory the kernel may
// back with 2 MiB pages. Under AddressSanitizer the plain heap is used so that
// every object stays checked.
#if VQ_OBJECT_POOL
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `bytes` (a multiple of the small page) of fresh memory aligned to
// kHugePage; the first `huge` bytes (whole huge pages) may be backed by huge
// pages, the rest by small ones, so that a block costs what it holds.
char* mapHugeAligned(std::size_t bytes, std::size_t huge) {
  void* m = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto* raw = static_cast<char*>(m);
  const auto addr = reinterpret_cast<std::uintptr_t>(raw);
  char* start = raw + (kHugePage - addr % kHugePage) % kHugePage;
  if (start > raw) munmap(raw, static_cast<std::size_t>(start - raw));
  char* end = start + bytes;
  if (end < raw + bytes + kHugePage) munmap(end, static_cast<std::size_t>(raw + bytes + kHugePage - end));
#ifdef MADV_HUGEPAGE
  if (huge > 0) madvise(start, huge, MADV_HUGEPAGE);  // a hint: where huge pages are off nothing changes
#endif
  return start;
}

// Objects are carved from 2 MiB blocks in size classes of 16 bytes; a freed
// object goes to the free list of its class and is reused. Blocks stay with
// the process.
class ObjectPool {
 public:
  void* allocate(std::size_t size) {
    if (size > kMaxPooled) return ::operator new(size);
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    std::lock_guard<std::mutex> lock(mMutex);
    if (FreeCell* c = mFree[cls]) {
      mFree[cls] = c->next;
      return c;
    }
    const std::size_t bytes = cls * kGrain;
    if (static_cast<std::size_t>(mEnd - mNext) < bytes) {
      // The rest of the old block (less than one object) is dropped.
      mNext = mapHugeAligned(kHugePage, kHugePage);
      mEnd = mNext + kHugePage;
    }
    void* p = mNext;
    mNext += bytes;
    return p;
  }

  void release(void* p, std::size_t size) noexcept {
    if (size > kMaxPooled) {
      ::operator delete(p);
      return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    std::lock_guard<std::mutex> lock(mMutex);
    auto* c = static_cast<FreeCell*>(p);
    c->next = mFree[cls];
    mFree[cls] = c;
  }

 private:
  static constexpr std::size_t kGrain = 16;
  static constexpr std::size_t kMaxPooled = 4096;
  struct FreeCell {
    FreeCell* next;
  };
  std::mutex mMutex;
  FreeCell* mFree[kMaxPooled / kGrain + 1] = {};
  char* mNext = nullptr;
  char* mEnd = nullptr;
};

// Never destroyed: objects may still be deleted while static objects of other
// files are torn down.
ObjectPool& objectPool() {
  static ObjectPool* pool = new ObjectPool();
  return *pool;
}

// Below this a table stays on the heap (a 2 MiB page for it would mostly be waste).
constexpr std::size_t kBulkMin = std::size_t{1} << 20;
constexpr std::size_t kSmallPage = 4096;
std::size_t bulkMapped(std::size_t bytes) { return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage; }
}  // namespace

void* AcDbObject::operator new(std::size_t size) { return objectPool().allocate(size); }
void AcDbObject::operator delete(void* p, std::size_t size) noexcept {
  if (p) objectPool().release(p, size);
}

void* acdbBulkAllocate(std::size_t bytes) {
  if (bytes < kBulkMin) return ::operator new(bytes);
  return mapHugeAligned(bulkMapped(bytes), bytes / kHugePage * kHugePage);
}
void acdbBulkFree(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kBulkMin) {
    ::operator delete(p);
  } else {
    munmap(p, bulkMapped(bytes));
  }
}
#else
void* AcDbObject::operator new(std::size_t size) { return ::operator new(size); }
void AcDbObject::operator delete(void* p, std::size_t size) noexcept { ::operator delete(p, size); }
void* acdbBulkAllocate(std::size_t bytes) { return ::operator new(bytes); }
void acdbBulkFree(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

AcDbObject::AcDbObject(const AcDbObject& o)
    : AcRxObject(o),
      mOwner(o.mOwner),
      mXDict(o.mXDict),
      mExtras(o.mExtras ? std::make_unique<Extras>(*o.mExtras) : nullptr) {}

const AcDbObject::Extras& AcDbObject::extras() const {
  static const Extras kNone;
  return mExtras ? *mExtras : kNone;
}

AcDbObject::Extras& AcDbObject::editExtras() {
  if (!mExtras) mExtras = std::make_unique<Extras>();
  return *mExtras;
}

void AcDbObject::setReactorHandles(std::vector<uint64_t> handles) {
  if (handles.empty() && !mExtras) return;
  editExtras().reactors = std::move(handles);
}

void AcDbObject::setXdataTags(const DxfTagList& tags) {
  if (tags.empty() && !mExtras) return;
  editExtras().xdata = tags;
}

void AcDbObject::setAppGroups(std::vector<DxfTagList> groups) {
  if (groups.empty() && !mExtras) return;
  editExtras().appGroups = std::move(groups);
}

void AcDbObject::setKeptTags(std::vector<DxfKeptGroup> kept) {
  if (kept.empty() && !mExtras) return;
  editExtras().kept = std::move(kept);
}

AcDbObjectId AcDbObject::ownerId() const {
  return mDb && mOwner ? mDb->idFromHandle(mOwner) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  mOwner = owner.isNull() ? 0 : owner.handle().value();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::close() {
  if (!mDb) return Acad::eOk;  // not in a database: the caller owns it
  if (mWriter) {
    mWriter = false;
    onClosed();
    return Acad::eOk;
  }
  if (mReaders > 0) {
    if (--mReaders == 0) onClosed();
    return Acad::eOk;
  }
  return Acad::eNotOpenForRead;
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (!mDb) return Acad::eOk;
  if (vqfault::fail(vqfault::kOpen)) return Acad::eHadMultipleReaders;
  if (mWriter) return Acad::eWasOpenForWrite;
  if (mReaders != 1) return mReaders == 0 ? Acad::eNotOpenForRead : Acad::eHadMultipleReaders;
  mReaders = 0;
  mWriter = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!mDb) return Acad::eOk;
  if (!mWriter) return Acad::eNotOpenForWrite;
  mWriter = false;
  mReaders = 1;
  return Acad::eOk;
}

void AcDbObject::assertReadEnabled() const { assert(!mDb || mReaders > 0 || mWriter); }
void AcDbObject::assertWriteEnabled() { assert(!mDb || mWriter); }

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (mDb && !mWriter) return Acad::eNotOpenForWrite;
  if (mErased == erasing) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
  mErased = erasing;
  return Acad::eOk;
}

AcDbObjectId AcDbObject::extensionDictionary() const {
  return mDb && mXDict ? mDb->idFromHandle(mXDict) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (!mDb) return Acad::eNotInDatabase;
  if (!mWriter) return Acad::eNotOpenForWrite;
  if (!extensionDictionary().isNull()) return Acad::eAlreadyInDb;
  auto* dict = new AcDbDictionary();
  dict->setTreatElementsAsHard(true);
  dict->setOwnerHandle(mHandle.value());
  AcDbObjectId id;
  Acad::ErrorStatus es = mDb->addAcDbObject(id, dict);
  if (es != Acad::eOk) {
    delete dict;
    return es;
  }
  dict->addPersistentReactor(mId);
  dict->close();
  mXDict = id.handle().value();
  return Acad::eOk;
}

void AcDbObject::addPersistentReactor(AcDbObjectId id) {
  uint64_t h = id.handle().value();
  for (uint64_t r : reactorHandles())
    if (r == h) return;
  editExtras().reactors.push_back(h);
}

void AcDbObject::removePersistentReactor(AcDbObjectId id) {
  if (!mExtras) return;
  std::erase(mExtras->reactors, id.handle().value());
}

void AcDbObject::keepTag(const std::string& subclass, int code, std::string_view value) {
  std::vector<DxfKeptGroup>& kept = editExtras().kept;
  if (kept.empty() || kept.back().subclass != subclass) {
    // Group tags of one subclass together, also when the marker repeats.
    DxfKeptGroup* g = nullptr;
    for (auto& k : kept)
      if (k.subclass == subclass) g = &k;
    if (!g) {
      kept.push_back({subclass, {}});
      g = &kept.back();
    }
    g->tags.push_back({static_cast<int16_t>(code), std::string(value)});
    return;
  }
  kept.back().tags.push_back({static_cast<int16_t>(code), std::string(value)});
}

const char* AcDbObject::dxfName() const {
  const char* n = isA()->dxfName();
  return n ? n : "";
}

bool AcDbObject::dxfInField(AcDbDxfIn&) { return false; }

void AcDbObject::dxfOutFields(AcDbDxfOut&) const {}

void AcDbObject::ownedHandles(std::vector<uint64_t>& out) const {
  if (mXDict) out.push_back(mXDict);
}

void AcDbObject::remapOwnedHandles(const std::function<uint64_t(uint64_t)>& map) {
  if (mXDict) mXDict = map(mXDict);
}
