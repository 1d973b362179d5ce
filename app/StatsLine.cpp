/*
 * Formats the engine's state as one line and appends it to the caller's overlay labels.
 */
#include "app/StatsLine.h"

#include <cstdio>

namespace ts {

void StatsLine::add(std::vector<OverlayRenderer::Label>& out, const Engine& engine, double frameMs) {
  char line[160];
  // Text beyond 159 characters is cut, so a long scene name cannot overrun the buffer.
  std::snprintf(line, sizeof line, "%.1f ms  scene %d %s  clock %.2f s  real %.2f s", frameMs,
                engine.scene().index(), engine.scene().name().c_str(), engine.sceneTime(),
                engine.realTime());
  out.push_back({line, kCentre, kSize, kFontSize, {1, 1, 1, 1}, {0, 0, 0, 0.6f}});
  out.back().align = TextAlign::Left;
}

}  // namespace ts
