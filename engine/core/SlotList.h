#pragma once
// SlotList<T>: an ordered list of pointers with O(1) removal at any length.
//
// Each entry keeps its index in the list in the member `Slot` (a size_t member pointer), so
// one class may sit in several lists, each with a slot of its own. Removing one
// leaves a null where it was, so walking the list by index stays safe while entries come and
// go; compact() closes the gaps in one pass, keeping the order, once they are most of the
// list, so that removal costs O(1) amortised. Call compact() only where nobody walks the list.
#include <cstddef>
#include <vector>

namespace ts {

template <class T, auto Slot>
class SlotList {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](size_t i) const { return items_[i]; }
  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

  void push(T* item) {
    item->*Slot = items_.size();
    items_.push_back(item);
  }
  // Does nothing for an item that is not in the list.
  void remove(T* item) {
    const size_t i = item->*Slot;
    if (i >= items_.size() || items_[i] != item) return;
    items_[i] = nullptr;
    item->*Slot = kNone;
    ++holes_;
  }
  bool contains(const T* item) const {
    return item->*Slot < items_.size() && items_[item->*Slot] == item;
  }
  // Closes the gaps when they are at least half the list (and some).
  void compactWhenSparse() {
    if (holes_ > 16 && holes_ * 2 >= items_.size()) compact();
  }
  void compact() {
    size_t kept = 0;
    for (T* item : items_) {
      if (!item) continue;
      item->*Slot = kept;
      items_[kept++] = item;
    }
    items_.resize(kept);
    holes_ = 0;
  }
  void clear() {
    items_.clear();
    holes_ = 0;
  }

 private:
  std::vector<T*> items_;
  size_t holes_ = 0;
};

}  // namespace ts
