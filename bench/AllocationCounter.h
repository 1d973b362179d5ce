#pragma once
// Counts a benchmark program's allocations by replacing the global operator new and
// delete. Include it from exactly one file of each program.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
// Counting can be switched off, so that a timed part takes the allocator's plain path.
inline bool counting = true;
inline long long allocations = 0;
inline long long liveBytes = 0;  // usable bytes of counted live blocks (no malloc headers)

inline void* countedAlloc(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (counting) {
    ++allocations;
    liveBytes += static_cast<long long>(malloc_usable_size(p));
  }
  return p;
}
inline void countedFree(void* p) noexcept {
  if (!p) return;
  if (counting) liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace bench

void* operator new(std::size_t size) { return bench::countedAlloc(size); }
void* operator new[](std::size_t size) { return bench::countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept { bench::countedFree(p); }
void operator delete[](void* p) noexcept { bench::countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { bench::countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::countedFree(p); }
