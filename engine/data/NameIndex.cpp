#include "engine/data/NameIndex.h"

namespace ts {

uint32_t NameIndex::findFrom(size_t i, uint64_t head, uint64_t tail, std::string_view name) const {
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
  if (2 * count_ > slots_.size()) {
    slots_.push_back(added);  // kept with the rest until laid out again
    rebuild();
    return true;
  }
  const size_t home = slotOf(k, name.size());
  const size_t at = place(slots_, added);
  if (at != home) rebuild();
  return true;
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

void NameIndex::rebuild() {
  std::vector<Slot> names;
  for (const Slot& s : slots_)
    if (s.value != kNone) names.push_back(s);
  // Tables up to 16 slots a name, each size with a few multipliers (odd, so all bits count).
  size_t size = 4;
  while (size < 2 * names.size()) size *= 2;
  size_t bestDisplaced = ~size_t{0}, bestSize = size;
  uint64_t bestMultiplier = multiplier_;
  std::vector<Slot> trial;
  for (; size <= 16 * names.size() || size <= 16; size *= 2) {
    mask_ = size - 1;
    shift_ = 64;
    for (size_t s = size; s > 1; s >>= 1) --shift_;
    for (uint64_t seed = 0; seed < 16; ++seed) {
      multiplier_ = 0x9E3779B97F4A7C15ull * (2 * seed + 1);
      trial.assign(size, Slot{});
      size_t off = 0;
      for (const Slot& s : names) off += place(trial, s) != slotOf({s.head, s.tail}, s.length);
      if (off < bestDisplaced) {
        bestDisplaced = off;
        bestSize = size;
        bestMultiplier = multiplier_;
      }
      if (off == 0) break;
    }
    if (bestDisplaced == 0) break;
  }
  mask_ = bestSize - 1;
  shift_ = 64;
  for (size_t s = bestSize; s > 1; s >>= 1) --shift_;
  multiplier_ = bestMultiplier;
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
