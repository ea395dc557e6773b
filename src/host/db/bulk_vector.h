// Lists of a megabyte and more: put where the kernel may back them with 2 MiB
// pages (one fault for 512 of the small ones), and given back to the system
// the moment they are freed, whatever the allocator's own rule for large
// blocks. Smaller ones stay on the heap.
#pragma once
#include <cstddef>
#include <vector>

void* acdbBulkAllocate(size_t bytes);
void acdbBulkFree(void* p, size_t bytes) noexcept;
template <typename T>
struct AcDbBulkAllocator {
  using value_type = T;
  AcDbBulkAllocator() = default;
  template <typename U>
  AcDbBulkAllocator(const AcDbBulkAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(acdbBulkAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { acdbBulkFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const AcDbBulkAllocator<U>&) const noexcept { return true; }
};
template <typename T>
using AcDbBulkVector = std::vector<T, AcDbBulkAllocator<T>>;
