// Memory for the result cache's records: its entries, what each feature read
// and the lists of keys it reached.
//
// A recompute stores such records for every feature it builds, and keeps them
// until an edit or a full rebuild frees them together. Taken from the general
// heap they lie between the kernel's many small blocks of each feature's
// solid; the kernel's own allocations then cost markedly more (in a rebuild of
// a thousand small solids, as much as a seventh of the whole). Here they come
// from large slabs of their own, and a freed record's room is handed out again
// first, so the kernel finds its heap as a bare loop of the same builds would.
#pragma once

#include <cstddef>

namespace tvk::model {

// Thread-safe; blocks larger than the pool serves come from the general heap.
void* recordAllocate(std::size_t bytes);
void recordFree(void* block, std::size_t bytes) noexcept;

template <class T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}  // NOLINT: allocators convert
  T* allocate(std::size_t n) { return static_cast<T*>(recordAllocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { recordFree(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const RecordAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tvk::model
