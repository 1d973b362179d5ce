#pragma once
// Engine: one run of the game — the frame pipeline and the facilities scripts reach.
//
// Engine::frame(realDt) runs the phases of a frame in a fixed order (see Engine.cpp). Only
// three things outlive a scene change: the progress store, the objects kept across loads and
// the global time scale.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/DebugLines.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/ProgressStore.h"
#include "engine/time/Scheduler.h"
#include "engine/trace/Trace.h"

namespace ts {

class SceneScript;
class Button;
class AudioOut;

struct EngineOptions {
  std::vector<std::string> build;  // scene files by SceneIndex
  std::unique_ptr<ProgressStore> store;  // in memory when not given
  uint64_t seed = 1;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Loads a scene at once, before the first frame (the launch); throws LoadError.
  void boot(int sceneIndex = 0);
  // Loads a scene built elsewhere (tests), at once.
  void bootScene(std::unique_ptr<Scene> scene);
  void frame(double realDt);

  Scene& scene() const { return *scene_; }
  Scene& keptScene() const { return *kept_; }
  SceneManager& scenes() { return scenes_; }
  Scheduler& scheduler() { return scheduler_; }
  ProgressStore& store() { return *store_; }
  Trace& trace() { return trace_; }
  Input& input() { return input_; }
  // Reseeded with the run's seed at every scene load.
  Random& random() { return random_; }
  // Lines drawn over this frame in development builds.
  DebugLines& debugLines() { return debugLines_; }
  void setInputSource(InputSource* source) { inputSource_ = source; }
  // Where AudioCues play; none (the default) plays nothing and looks at no cue.
  void setAudioOut(AudioOut* out) { audioOut_ = out; }
  AudioOut* audioOut() const { return audioOut_; }

  // Global time scale; a change acts from the next frame's clock step. Traced.
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale);
  // This frame's scaled time step, seconds (the fixed step inside physics-step hooks).
  float deltaTime() const { return deltaTime_; }
  static constexpr float kFixedStep = 0.02f;
  // Scaled seconds since the current scene became current.
  double sceneTime() const { return time_ - sceneStart_; }
  // Absolute scaled seconds of the run (the scheduler's timeline).
  double timeline() const { return time_; }
  long long frameNumber() const { return frame_; }
  double realTime() const { return realTime_; }
  // Real seconds of the run at which the current scene became current (0 for the launch).
  double sceneLoadedAt() const { return sceneLoadedAt_; }

  // The overlay button under the primary pointer's press while it is held, or null.
  const Button* pressedButton() const { return pressed_.tryGet(); }

  // An object with tweens is being destroyed: every scene's tweens on it end quietly.
  void forgetTweensOf(SceneObject& object);

  // Keeps a root object (and its subtree) alive across scene loads.
  void keepAcrossLoads(SceneObject& object);

  // Runs a script hook; a run-time error is logged with the script and object and ends
  // only this call.
  template <class F>
  void callHook(Component& script, F&& hook) {
    try {
      hook();
    } catch (const std::exception& e) {
      reportError(&script, e.what());
    }
  }
  void reportError(const Component* script, const char* what);

  // Casts the view camera's ray through a point of the reference screen and calls the tap
  // hooks of the scripts on the first object hit (any layer); returns it, or nullptr.
  SceneObject* tapAt(Vec2 screen);
  // Calls the tap hooks of the enabled scripts on the object, in order.
  void tap(SceneObject& object);

 private:
  void performLoad(int index);
  void makeCurrent(std::unique_ptr<Scene> scene);
  void routePointer();
  bool pressJoystick(Vec2 at);

  SceneManager scenes_;
  Scheduler scheduler_;
  std::unique_ptr<ProgressStore> store_;
  Trace trace_;
  Input input_;
  Random random_;
  uint64_t seed_;
  DebugLines debugLines_;
  InputSource* inputSource_ = nullptr;
  AudioOut* audioOut_ = nullptr;
  std::unique_ptr<LogSink> traceLog_;

  std::unique_ptr<Scene> kept_;
  std::unique_ptr<Scene> scene_;
  float timeScale_ = 1.0f;
  float deltaTime_ = 0.0f;
  double time_ = 0.0;
  double sceneStart_ = 0.0;
  double physicsDebt_ = 0.0;
  double realTime_ = 0.0;
  double sceneLoadedAt_ = 0.0;
  long long frame_ = 0;
  Ref<Button> pressed_;  // the button under the primary pointer's press
  std::vector<SceneScript*> tapping_;  // the scripts whose tap hooks are being called
};

}  // namespace ts
