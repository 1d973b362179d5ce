#include "engine/runtime/Engine.h"

#include "engine/animation/AnimationController.h"
#include "engine/audio/Audio.h"
#include "engine/overlay/Joystick.h"
#include "engine/overlay/Overlay.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Trail.h"
#include "engine/scene/SceneScript.h"
#include "engine/tween/TweenRunner.h"

namespace ts {

namespace {

class TraceLogSink : public LogSink {
 public:
  explicit TraceLogSink(Trace& trace) : trace_(trace) {}
  void write(LogLevel level, std::string_view message) override {
    trace_.event("log").str("level", logLevelName(level)).str("msg", message);
  }

 private:
  Trace& trace_;
};

void reportSequenceError(const Component* script, const char* what) {
  if (script)
    script->engine().reportError(script, what);
  else
    Log::error(std::string("sequence: ") + what);
}

}  // namespace

Engine::Engine(EngineOptions options)
    : scenes_(*this),
      store_(options.store ? std::move(options.store) : ProgressStore::inMemory()),
      random_(options.seed),
      seed_(options.seed) {
  scenes_.setBuild(std::move(options.build));
  trace_.setClockSource([this] {
    return Trace::Clock{frame_, realTime_, scheduler_.now() - sceneStart_};
  });
  store_->setWriteListener([this](const std::string& key, int32_t value) {
    trace_.event("store").str("key", key).integer("value", value);
  });
  scheduler_.setErrorReporter(&reportSequenceError);
  traceLog_ = std::make_unique<TraceLogSink>(trace_);
  Log::addSink(traceLog_.get());
  kept_ = std::make_unique<Scene>(*this, "kept across loads", "", -1);
  kept_->finishBuild();
}

Engine::~Engine() {
  Log::removeSink(traceLog_.get());
  scheduler_.endAll();
  scene_.reset();
  kept_.reset();
  store_->commit();
}

void Engine::reportError(const Component* script, const char* what) {
  if (!script) {
    Log::error(what);
    return;
  }
  Log::error(script->className() + " on " + script->object().path() + ": " + what);
}

void Engine::boot(int sceneIndex) {
  if (sceneIndex < 0 || sceneIndex >= scenes_.sceneCount())
    throw InputError("scene " + std::to_string(sceneIndex) + " is not in the build (0.." +
                     std::to_string(scenes_.sceneCount() - 1) + ")");
  makeCurrent(scenes_.build(sceneIndex));
}

void Engine::bootScene(std::unique_ptr<Scene> scene) { makeCurrent(std::move(scene)); }

void Engine::makeCurrent(std::unique_ptr<Scene> next) {
  if (scene_) {
    scheduler_.endOwnedBy(scene_.get());
    scene_.reset();
  }
  scene_ = std::move(next);
  sceneStart_ = time_;
  sceneLoadedAt_ = realTime_;
  scheduler_.setClock(time_);
  trace_.event("load").integer("scene", scene_->index()).str("name", scene_->name());
  // Scenes are independent: each draws the same numbers whatever was played before it, so
  // a scene's replay plays it the same way anywhere in the game.
  random_.reseed(seed_);
  scene_->finishBuild();
}

void Engine::performLoad(int index) {
  store_->checkpointSoon();
  try {
    makeCurrent(scenes_.build(index));
  } catch (const LoadError& e) {
    Log::error("SceneManager: scene " + std::to_string(index) +
               " cannot be loaded; the current scene stays: " + e.messages().front());
  }
}

void Engine::setTimeScale(float scale) {
  timeScale_ = scale;
  trace_.event("timescale").num("value", scale);
}

void Engine::forgetTweensOf(SceneObject& object) {
  if (kept_) kept_->tweens().forgetObject(object);
  if (scene_) scene_->tweens().forgetObject(object);
}

void Engine::keepAcrossLoads(SceneObject& object) {
  if (object.parent()) throw SceneDataError(object.path() + ": only a root object is kept across loads");
  Scene& from = object.scene();
  if (&from == kept_.get()) return;
  std::unique_ptr<SceneObject> owned = from.detachRoot(object);
  if (!owned) return;
  // Sequences its scripts started so far go on after the load, as the scripts do.
  auto move = [&](auto& self, SceneObject& o) -> void {
    for (const auto& c : o.components()) scheduler_.moveTo(c.get(), kept_.get());
    for (const auto& child : o.children()) self(self, *child);
  };
  move(move, *owned);
  kept_->adoptRoot(std::move(owned));
}

void Engine::routePointer() {
  static constexpr int kPrimary = 0;
  for (const Input::PointerEvent& e : input_.pointerEvents()) {
    if (e.button != kPrimary) continue;
    // The topmost button is the last one drawn: the last in scene order, and objects kept
    // across loads are drawn over the scene.
    Button* hit = nullptr;
    auto consider = [&](SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      Button* b = o.getComponent<Button>();
      ScreenRect* r = o.getComponent<ScreenRect>();
      if (b && r && b->enabled() && !b->removed() && b->interactable && r->contains(e.position))
        hit = b;
    };
    scene_->visit(consider);
    kept_->visit(consider);
    if (e.down) {
      pressed_ = hit ? Ref<Button>(hit) : Ref<Button>();
      if (!hit && !pressJoystick(e.position)) tapAt(e.position);
    } else {
      if (hit && pressed_.tryGet() == hit) hit->press();
      pressed_.reset();
      for (Scene* s : {scene_.get(), kept_.get()})
        for (Joystick* j : s->joysticks)
          if (j) j->release();
    }
  }
  for (Scene* s : {scene_.get(), kept_.get()})
    for (Joystick* j : s->joysticks)
      if (j) j->follow(input_);
}

bool Engine::pressJoystick(Vec2 at) {
  // The last in scene order is drawn on top.
  for (Scene* s : {kept_.get(), scene_.get()})
    for (auto it = s->joysticks.rbegin(); it != s->joysticks.rend(); ++it)
      if (Joystick* j = *it; j && j->isActiveAndEnabled() && j->press(at)) return true;
  return false;
}

SceneObject* Engine::tapAt(Vec2 screen) {
  Camera* camera = Camera::view(*this);
  if (!camera) return nullptr;
  const Camera::Ray ray = camera->screenPointToRay(screen);
  const float reach = camera->farClip - camera->nearClip;
  RaycastHit hit;
  bool found = false;
  for (Scene* s : {scene_.get(), kept_.get()}) {
    RaycastHit h;
    if (s->hasPhysics() && s->physics().raycast(ray.origin, ray.direction, found ? hit.distance : reach, kAllLayers, h)) {
      hit = h;
      found = true;
    }
  }
  if (!found) return nullptr;
  tap(*hit.object);
  return hit.object;
}

void Engine::tap(SceneObject& object) {
  // Collected first: a tap hook may add components. A stack, as a tap hook may tap another
  // object, whose part goes above this one's.
  const size_t from = tapping_.size();
  for (const auto& c : object.components())
    if (auto* s = dynamic_cast<SceneScript*>(c.get())) tapping_.push_back(s);
  const size_t to = tapping_.size();
  for (size_t i = from; i < to; ++i)
    if (SceneScript* s = tapping_[i]; !s->removed() && s->created() && s->isActiveAndEnabled())
      callHook(*s, [s] { s->onTap(); });
  tapping_.resize(from);
}

void Engine::frame(double realDt) {
  ++frame_;
  realTime_ += realDt;
  debugLines_.clear();
  // A scale set from here on, even by a scene-start hook, acts from the next frame.
  const double scale = timeScale_;
  scheduler_.beginFrame();

  // 1. Scene-start hooks of scripts enabled and active but not yet started.
  kept_->runSceneStarts();
  scene_->runSceneStarts();

  // 2. Clock: the scene clock advances by the scaled step.
  deltaTime_ = static_cast<float>(realDt * scale);
  time_ += realDt * scale;
  scheduler_.setClock(time_);

  // 3. Fixed physics steps of 0.02 scaled seconds (at most 8 a frame, none at scale 0).
  if (scale > 0.0) {
    physicsDebt_ += realDt * scale;
    int steps = 0;
    float frameDelta = deltaTime_;
    while (physicsDebt_ >= kFixedStep - 1e-9 && steps < 8) {
      physicsDebt_ -= kFixedStep;
      ++steps;
      deltaTime_ = kFixedStep;
      kept_->runPhysicsStepHooks();
      scene_->runPhysicsStepHooks();
      // Simulation, then contact hooks.
      for (Scene* s : {kept_.get(), scene_.get()})
        if (s->hasPhysics()) s->physics().step(kFixedStep);
    }
    if (steps == 8 && physicsDebt_ > kFixedStep) physicsDebt_ = 0.0;  // drop what cannot be caught up
    deltaTime_ = frameDelta;
  }

  // 4. Input: the sources fill this frame's state; overlay presses go to buttons.
  input_.beginFrame();
  if (inputSource_) inputSource_->apply(*this);
  routePointer();

  // 5. Frame hooks, in creation order.
  kept_->runFrameHooks();
  scene_->runFrameHooks();

  // 6. Timed steps due by the clock, in the order of their nominal times.
  scheduler_.runDue(time_);

  // 7. Running tweens advance to the clock (those that completed wrote their end in 6).
  kept_->tweens().advance(time_);
  scene_->tweens().advance(time_);

  // 8. Animation controllers: requested states are entered.
  for (Scene* s : {kept_.get(), scene_.get()})
    for (size_t i = 0; i < s->animators.size(); ++i)
      if (AnimationController* a = s->animators[i]; a && !a->removed()) a->update();
  // Trails note where their objects ended up after everything that moves them.
  for (Scene* s : {kept_.get(), scene_.get()})
    for (Trail* t : s->trails)
      if (t && !t->removed()) t->sample(time_);
  // Sound cues of what came into view this frame (only with a sound out attached).
  if (audioOut_) {
    AudioCue::playShown(*this, *kept_);
    AudioCue::playShown(*this, *scene_);
  }

  // 9. End of frame: removals, the store's one transaction, a requested load, the trace.
  // Deletion comes first so that a load never frees code that is still running.
  kept_->endOfFrame();
  scene_->endOfFrame();
  store_->commit();
  if (scenes_.loadPending()) performLoad(scenes_.takePending());
  trace_.flush();
}

}  // namespace ts
