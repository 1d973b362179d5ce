#pragma once
// NameIndex: names mapped to small numbers, for the lookups a load makes per key (a class by
// its name, a field of a class by its key, an operation by its name).
//
// A name is keyed by its length and two words of its bytes: the first and the last eight
// (overlapping when shorter than 16), or the first and last four, or its first, middle and
// last byte. Those cover every byte of a name up to 16 long, so a lookup hashes the two
// words and compares them in place; only longer names compare their middle as well. The
// table is open-addressed and at most half full, and its hash is chosen when names are added
// so that, as a rule, every name sits in the slot it hashes to: a lookup reads one slot.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ts {

struct NameSlot {
  uint64_t head = 0, tail = 0;
  const char* name = nullptr;
  uint32_t length = ~0u;  // an empty slot's matches no name
  uint32_t value = ~0u;   // NameIndex::kNone
};

class NameIndex {
 public:
  static constexpr uint32_t kNone = ~0u;

  // Adds `name` with `value` unless the name is in already (the first stands); false then.
  // The index keeps a pointer to the name's bytes: they must outlive it and stay put.
  bool add(std::string_view name, uint32_t value);
  // All at once: names[i] numbered i (the first of a repeated name stands).
  void assign(const std::vector<std::string_view>& names);
  uint32_t find(std::string_view name) const {
    const Key k = keyOf(name);
    const size_t i = slotOf(k, name.size());
    const Slot& s = table_[i];
    if (s.length == name.size() && s.head == k.head && s.tail == k.tail && name.size() <= 16) [[likely]]
      return s.value;
    return s.value == kNone ? kNone : findFrom(i, k.head, k.tail, name);
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear();
  // How many names do not sit where they hash to (each costs its lookups a step more).
  size_t displaced() const;

  NameIndex() = default;
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

 private:
  struct Key {
    uint64_t head, tail;
  };
  using Slot = NameSlot;

  static uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint32_t load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static Key keyOf(std::string_view n) {
    const char* p = n.data();
    const size_t len = n.size();
    if (len >= 8) return {load8(p), load8(p + len - 8)};
    if (len >= 4) return {load4(p), load4(p + len - 4)};
    if (len == 0) return {0, 0};
    auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    return {byte(0) | byte(len / 2) << 8 | byte(len - 1) << 16, 0};
  }
  size_t slotOf(const Key& k, size_t length) const {
    const uint64_t h = (k.head ^ (k.tail << 29 | k.tail >> 35) ^ length) * multiplier_;
    return static_cast<size_t>(h >> shift_);
  }
  // Lays `names` out in the smallest table, and with the multiplier, that leaves the fewest
  // of them displaced.
  void rebuild(const std::vector<Slot>& names);
  void setSize(size_t size);
  // The rare paths of find, from slot i on: a name longer than 16, a name not in its slot.
  [[gnu::noinline]] uint32_t findFrom(size_t i, uint64_t head, uint64_t tail, std::string_view name) const;
  size_t place(std::vector<Slot>& into, const Slot& s) const;

  static constexpr NameSlot kNoSlots[2] = {};
  std::vector<Slot> slots_;
  const Slot* table_ = kNoSlots;  // slots_, or kNoSlots while empty
  size_t mask_ = 1;
  unsigned shift_ = 63;
  uint64_t multiplier_ = 0x9E3779B97F4A7C15ull;
  size_t count_ = 0;
};

// Whether `key` is `word`, a word written in the code: the length first, then the bytes in
// place (a memcmp of a known small size becomes a few loads).
template <size_t N>
inline bool isKey(std::string_view key, const char (&word)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), word, N - 1) == 0;
}

// The keys of a map (std::map or the like: its entries never move) looked up by name
// through a NameIndex, for a map that only grows while it is looked in; indexed again when
// it has.
template <class Map>
class KeyIndex {
 public:
  using Value = typename Map::mapped_type;
  const Value* find(const Map& map, std::string_view key) {
    if (names_.size() != map.size()) reindex(map);
    const uint32_t i = names_.find(key);
    return i == NameIndex::kNone ? nullptr : values_[i];
  }

 private:
  void reindex(const Map& map) {
    std::vector<std::string_view> keys;
    keys.reserve(map.size());
    values_.clear();
    values_.reserve(map.size());
    for (const auto& [k, v] : map) {
      keys.push_back(k);
      values_.push_back(&v);
    }
    names_.assign(keys);
  }
  NameIndex names_;
  std::vector<const Value*> values_;
};

}  // namespace ts
