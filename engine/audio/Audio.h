#pragma once
// Sound: the engine names the clips to play; what plays them is the app's (OpenAL in the
// window, nothing in a headless run, which then needs no audio device at all).
//
// AudioCue, a component of the scene data, plays its clip when its object comes into view
// (it becomes active in the hierarchy while the scene runs: a panel, a chat bubble) or, on
// an object with a Button, when the button is pressed. Cues are looked at once a frame,
// after the animation phase, and only while an AudioOut is attached.
#include <span>
#include <string>
#include <string_view>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Engine;

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // A short clip, by name (the app finds its file); it must not block.
  virtual void play(std::string_view clip) = 0;
};

enum class CueWhen { Shown, Pressed };
inline std::span<const char* const> enumNames(CueWhen) {
  static constexpr const char* names[] = {"shown", "pressed"};
  return names;
}

class AudioCue : public Component {
 public:
  std::string clip;
  CueWhen when = CueWhen::Shown;

  static void describe(ClassBinder<AudioCue>& d);
  // The frame's cues of one scene: those whose object came into view since the last look.
  // The first look after a load only notes what is in view.
  static void playShown(Engine& engine, class Scene& scene);
  // The cues of a pressed button's object.
  static void playPressed(Engine& engine, const class SceneObject& object);

 private:
  bool looked_ = false, inView_ = false;
};

}  // namespace ts
