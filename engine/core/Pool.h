#pragma once
// Free lists by size for the runtime's many small blocks of a few sizes: scene objects,
// components and the life tokens of Refs. A copy of a template makes and a destroy frees
// several of them; taken from a list they cost a few instructions instead of the allocator's
// search, and the blocks of one size sit together.
//
// Blocks come from slabs of 64 KB and go back to their list, never to the system, so a scene
// loaded again reuses them. Each thread has its own lists. Under AddressSanitizer every block
// is the system allocator's, so use after free is still caught.
#include <cstddef>
#include <new>

namespace ts::pool {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

inline constexpr size_t kStep = 16;        // bytes; also the blocks' alignment
inline constexpr size_t kLargest = 1024;   // larger blocks go to the system allocator

struct FreeBlock {
  FreeBlock* next;
};
struct Lists {
  FreeBlock* heads[kLargest / kStep + 1] = {};
};
inline thread_local Lists lists;

// Carves a slab into blocks of `sizeClass` steps, keeps all but one on the list.
void* refill(size_t sizeClass);

inline void* allocate(size_t bytes) {
  if (!kPooled || bytes > kLargest) return ::operator new(bytes);
  const size_t sizeClass = (bytes + kStep - 1) / kStep;
  FreeBlock*& head = lists.heads[sizeClass];
  if (!head) return refill(sizeClass);
  FreeBlock* block = head;
  head = block->next;
  // The next block of this size, for the next object made: on the list since a large scene
  // went, it is seldom still in the cache.
  __builtin_prefetch(head, 1);
  return block;
}

// `bytes` as given to allocate().
inline void release(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (!kPooled || bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  FreeBlock*& head = lists.heads[(bytes + kStep - 1) / kStep];
  auto* block = static_cast<FreeBlock*>(p);
  block->next = head;
  head = block;
}

// For std::allocate_shared and containers.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { pool::release(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};

}  // namespace ts::pool
