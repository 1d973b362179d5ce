/*
 * Maps names to numbers through a hash table with linear probing, tuned so that names sit in their
 * home slots where possible. A new name goes into its home slot if that is free; otherwise all
 * names are gathered and a new table size and multiplier are searched. Slots point at the caller's
 * bytes, which must outlive their use here.
 */
#include "engine/data/NameIndex.h"

namespace ts {

uint32_t NameIndex::findFrom(size_t i, uint64_t head, uint64_t tail, std::string_view name) const {
  // Ends because the table is at most half full: an empty slot stops the probe.
  for (;; i = (i + 1) & mask_) {
    const Slot& s = table_[i];
    if (s.length == name.size() && s.head == head && s.tail == tail &&
        (name.size() <= 16 || std::memcmp(s.name + 8, name.data() + 8, name.size() - 16) == 0))
      return s.value;
    if (s.value == kNone) return kNone;
  }
}

bool NameIndex::add(std::string_view name, uint32_t value) {
  if (find(name) != kNone) return false;
  const Key k = keyOf(name);
  const Slot added{k.head, k.tail, name.data(), static_cast<uint32_t>(name.size()), value};
  ++count_;
  // The size check comes first, so `place` runs only with room: in 4 slots a third name (6 > 4)
  // goes straight to the rebuild.
  if (2 * count_ <= slots_.size() && place(slots_, added) == slotOf(k, name.size())) return true;
  std::vector<Slot> names;
  names.reserve(count_);
  // Skips the new name if `place` just put it in a displaced slot; it is appended once below.
  for (const Slot& s : slots_)
    if (s.value != kNone && !(s.name == added.name && s.length == added.length)) names.push_back(s);
  names.push_back(added);
  rebuild(names);
  return true;
}

void NameIndex::assign(const std::vector<std::string_view>& names) {
  clear();
  std::vector<Slot> unique;
  unique.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    bool seen = false;  // the first of a name stands
    for (const Slot& s : unique) seen = seen || std::string_view(s.name, s.length) == names[i];
    if (seen) continue;
    const Key k = keyOf(names[i]);
    // The value is the place in `names`, repeats counted: a, b, a, c gives c 3.
    unique.push_back({k.head, k.tail, names[i].data(), static_cast<uint32_t>(names[i].size()), static_cast<uint32_t>(i)});
  }
  count_ = unique.size();
  if (!unique.empty()) rebuild(unique);
}

size_t NameIndex::place(std::vector<Slot>& into, const Slot& s) const {
  size_t i = slotOf({s.head, s.tail}, s.length);
  while (into[i].value != kNone) i = (i + 1) & mask_;
  into[i] = s;
  return i;
}

size_t NameIndex::displaced() const {
  size_t n = 0;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].value != kNone && slotOf({slots_[i].head, slots_[i].tail}, slots_[i].length) != i) ++n;
  return n;
}

void NameIndex::setSize(size_t size) {
  mask_ = size - 1;
  shift_ = 64;
  // `size` must be a power of two: 8 gives a shift of 61, leaving 3 bits.
  for (size_t s = size; s > 1; s >>= 1) --shift_;
}

void NameIndex::rebuild(const std::vector<Slot>& names) {
  // Tables up to 16 slots a name, each size with a few multipliers (odd, so that every bit
  // of the words counts); the first that displaces no name, or the best.
  size_t smallest = 4;
  while (smallest < 2 * names.size()) smallest *= 2;
  // Five names try 16, 32 and 64 slots.
  size_t largest = smallest;
  while (largest * 2 <= 16 * names.size() || largest < 16) largest *= 2;
  size_t bestDisplaced = ~size_t{0}, bestSize = smallest;
  uint64_t bestMultiplier = multiplier_;
  for (size_t size = smallest; size <= largest && bestDisplaced > 0; size *= 2) {
    setSize(size);
    for (uint64_t seed = 0; seed < 16; ++seed) {
      multiplier_ = 0x9E3779B97F4A7C15ull * (2 * seed + 1);
      slots_.assign(size, Slot{});
      size_t off = 0;
      for (const Slot& s : names) off += place(slots_, s) != slotOf({s.head, s.tail}, s.length);
      // Strictly less, so a tie keeps the smaller table.
      if (off < bestDisplaced) {
        bestDisplaced = off;
        bestSize = size;
        bestMultiplier = multiplier_;
      }
      if (off == 0) break;
    }
  }
  setSize(bestSize);
  multiplier_ = bestMultiplier;
  // The slots hold the last try, not necessarily the best, so they are filled again.
  slots_.assign(bestSize, Slot{});
  for (const Slot& s : names) place(slots_, s);
  table_ = slots_.data();
}

void NameIndex::clear() {
  slots_.clear();
  table_ = kNoSlots;
  mask_ = 1;
  shift_ = 63;
  multiplier_ = 0x9E3779B97F4A7C15ull;
  count_ = 0;
}

}  // namespace ts
