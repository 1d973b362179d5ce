#include "engine/core/Pool.h"

namespace ts::pool {

void* refill(size_t sizeClass) {
  constexpr size_t kSlab = 64 * 1024;
  const size_t block = sizeClass * kStep;
  auto* slab = static_cast<char*>(::operator new(kSlab));
  const size_t count = kSlab / block;
  FreeBlock*& head = lists.heads[sizeClass];
  // Threaded in address order, so that blocks handed out one after another sit together.
  for (size_t i = count; i-- > 1;) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * block);
    b->next = head;
    head = b;
  }
  return slab;
}

}  // namespace ts::pool
