#pragma once
// Image: RGBA pixels, 8 bits a channel, rows from the bottom up (as OpenGL reads them and
// as screen coordinates count: pixel (0, 0) is the bottom-left one).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ts {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  std::array<uint8_t, 4> pixel(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Writes a PNG file; throws ViewerError when it cannot.
  void writePng(const std::string& path) const;
};

}  // namespace ts
