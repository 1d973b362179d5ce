#pragma once
// The window's F3 line: frame time, scene, the scene's clock and the run's real time.
#include <vector>

#include "engine/runtime/Engine.h"
#include "viewer/OverlayRenderer.h"

namespace ts {

// A strip along the top edge of the reference screen, above every scene's top row of labels
// (the level's pill and the games' titles end 30 pixels below the edge): the line covers
// nothing the player reads. The letterbox scales it with everything else, so this holds at
// every window shape.
struct StatsLine {
  static constexpr Vec2 kCentre{540.0f, 1905.0f};
  static constexpr Vec2 kSize{1040.0f, 30.0f};
  static constexpr float kFontSize = 24.0f;  // reference pixels

  static void add(std::vector<OverlayRenderer::Label>& out, const Engine& engine, double frameMs);
};

}  // namespace ts
