/*
 * Plays sound cues by handing clip names to the engine's AudioOut. Shown cues compare each
 * object's visibility with the previous look, so they sound once per appearance; pressed cues play
 * directly. Without an AudioOut nothing is played or noted.
 */
#include "engine/audio/Audio.h"

#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

namespace ts {

void AudioCue::describe(ClassBinder<AudioCue>& d) {
  d.field("clip", &AudioCue::clip).field("when", &AudioCue::when).optional();
}
TAPSTORY_CLASS(AudioCue)

void AudioCue::playShown(Engine& engine, Scene& scene) {
  AudioOut* out = engine.audioOut();
  if (!out) return;
  scene.visit([&](SceneObject& o) {
    for (const auto& c : o.components()) {
      auto* cue = dynamic_cast<AudioCue*>(c.get());
      if (!cue || cue->when != CueWhen::Shown || !cue->enabled() || cue->removed()) continue;
      const bool inView = o.activeInHierarchy();
      // `looked_` keeps objects already in view at the first look silent.
      if (inView && !cue->inView_ && cue->looked_) out->play(cue->clip);
      // Noted even when nothing played, so hiding the object rearms the cue.
      cue->inView_ = inView;
      cue->looked_ = true;
    }
  });
}

void AudioCue::playPressed(Engine& engine, const SceneObject& object) {
  AudioOut* out = engine.audioOut();
  if (!out) return;
  for (const auto& c : object.components())
    if (auto* cue = dynamic_cast<AudioCue*>(c.get());
        cue && cue->when == CueWhen::Pressed && cue->enabled() && !cue->removed())
      out->play(cue->clip);
}

}  // namespace ts
