#include "viewer/Image.h"

#include <stb_image_write.h>

#include "viewer/ViewerError.h"

namespace ts {

void Image::writePng(const std::string& path) const {
  const int stride = width * 4;
  // PNG rows run top-down: start at the last row and step backwards.
  const uint8_t* top = rgba.data() + static_cast<size_t>(height - 1) * stride;
  if (width <= 0 || height <= 0 || !stbi_write_png(path.c_str(), width, height, 4, top, -stride))
    throw ViewerError("cannot write the PNG file " + path);
}

}  // namespace ts
