#include "model/RecordPool.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tvk::model {

namespace {

constexpr std::size_t kGrain = 16;        // every block starts at a multiple of this
constexpr std::size_t kLargest = 1024;    // larger blocks come from the general heap
constexpr std::size_t kSlab = 64 * 1024;  // what the pool takes from the heap at a time

static_assert(kGrain >= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

struct FreeBlock {
  FreeBlock* next;
};

// Slabs are kept for the program's life: the records of the next recompute
// reuse them, and the memory stays bounded by the most records held at once.
class Pool {
 public:
  void* allocate(std::size_t bytes) {
    const std::size_t size = sizeClass(bytes);
    const std::lock_guard lock(mutex_);
    FreeBlock*& head = free_[size / kGrain - 1];
    if (head) return std::exchange(head, head->next);
    if (left_ < size) {
      // The rest of the slab goes to the free lists it fits, so nothing is lost.
      while (left_ >= kGrain) {
        const std::size_t piece = std::min(left_ / kGrain * kGrain, kLargest);
        push(cursor_, piece);
        cursor_ += piece;
        left_ -= piece;
      }
      cursor_ = static_cast<std::byte*>(::operator new(kSlab));
      slabs_.push_back(cursor_);
      left_ = kSlab;
    }
    void* block = cursor_;
    cursor_ += size;
    left_ -= size;
    return block;
  }
  void free(void* block, std::size_t bytes) noexcept {
    const std::lock_guard lock(mutex_);
    push(static_cast<std::byte*>(block), sizeClass(bytes));
  }

 private:
  static std::size_t sizeClass(std::size_t bytes) {
    return (std::max<std::size_t>(bytes, 1) + kGrain - 1) / kGrain * kGrain;
  }
  void push(std::byte* at, std::size_t size) {
    FreeBlock*& head = free_[size / kGrain - 1];
    head = new (at) FreeBlock{head};
  }

  std::mutex mutex_;
  std::array<FreeBlock*, kLargest / kGrain> free_{};
  // Every slab taken, so that they stay reachable (and leak checks quiet) for
  // the program's life.
  std::vector<std::byte*> slabs_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
};

Pool& pool() {
  // Never destroyed: records of static documents may be freed at exit after it.
  static Pool* const instance = new Pool;
  return *instance;
}

}  // namespace

void* recordAllocate(std::size_t bytes) {
  if (bytes > kLargest) return ::operator new(bytes);
  return pool().allocate(bytes);
}

void recordFree(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargest) {
    ::operator delete(block);
    return;
  }
  pool().free(block, bytes);
}

}  // namespace tvk::model
