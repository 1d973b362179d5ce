#pragma once
// The scene indices the game's code loads by number, all in this one table. Every other
// load takes its index from the progress store ("ScNo") or from the length of the scene
// list. Load these through their names, never by a bare number: scripts/scene-flow finds
// the loads by these names to draw docs/scene-flow.svg, and stops at a bare number.
namespace ts::SceneIndex {

// The boot scene: the engine loads it at launch, and no script loads it again.
inline constexpr int kBoot = 0;
// The story's first scene: StartGame on a fresh store, Continue past the last scene, the
// opening house scene's last step.
inline constexpr int kStoryStart = 1;
// The camera sequence scene's `next`.
inline constexpr int kCameraNext = 2;
// `carParking`.
inline constexpr int kCarParking = 3;
// `enterhouse`; the camera sequence scene's `nex`.
inline constexpr int kEnterHouse = 4;
// The makeover's hair step.
inline constexpr int kMakeoverHair = 5;

}  // namespace ts::SceneIndex
