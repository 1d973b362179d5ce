#pragma once
// LayerMask: a 32-bit set of layers, bit i for layer i. Scene data writes it as a whole
// number (512 is layer 9) or as a list of layer numbers ([9, 10]).
#include <cstdint>

#include "engine/data/FieldTraits.h"

namespace ts {

struct LayerMask {
  uint32_t bits = 0;
  bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  friend LayerMask operator|(LayerMask a, LayerMask b) { return {a.bits | b.bits}; }
};

template <>
struct FieldTraits<LayerMask> : ScalarTraitsBase {
  static std::string kind() { return "layer mask (a whole number, or a list of layers 0..31)"; }
  static bool read(LayerMask& out, const JsonValue& v, LoadContext&, std::string& error) {
    if (v.IsUint()) {
      out.bits = v.GetUint();
      return true;
    }
    if (v.IsArray()) {
      uint32_t bits = 0;
      for (const auto& e : v.GetArray()) {
        if (!e.IsInt() || e.GetInt() < 0 || e.GetInt() > 31)
          return (error = "a layer of the list is a whole number from 0 to 31", false);
        bits |= 1u << e.GetInt();
      }
      out.bits = bits;
      return true;
    }
    error = wrongType(kind().c_str(), v);
    return false;
  }
  static void write(LayerMask v, JsonWriter& w) { w.Uint(v.bits); }
};

}  // namespace ts
