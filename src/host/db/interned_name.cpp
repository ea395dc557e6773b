#include "host/db/interned_name.h"

#include <mutex>
#include <unordered_set>

namespace {
struct Pool {
  std::mutex mutex;
  // Nodes never move, so the pointers handed out stay valid as the set grows.
  std::unordered_set<std::string> names;
};
// Never destroyed: objects holding names may outlive other static objects.
Pool& pool() {
  static Pool* p = new Pool();
  return *p;
}
}  // namespace

const std::string& AcDbInternedName::emptyText() {
  static const std::string* e = intern({});
  return *e;
}

const std::string* AcDbInternedName::intern(std::string_view text) {
  // Consecutive entities of a file mostly share their layer and linetype: the
  // last two names of this thread answer without the lock.
  thread_local const std::string* recent[2] = {nullptr, nullptr};
  for (const std::string* r : recent)
    if (r && *r == text) return r;
  Pool& p = pool();
  const std::string* found;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    std::string key(text);
    auto it = p.names.find(key);
    if (it == p.names.end()) it = p.names.insert(std::move(key)).first;
    found = &*it;
  }
  recent[1] = recent[0];
  recent[0] = found;
  return found;
}
