#include "engine/trace/Replay.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Errors.h"
#include "engine/data/Json.h"
#include "engine/data/Reflect.h"
#include "engine/overlay/Overlay.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

std::string describeStep(const ReplayStep& s) {
  static const char* names[] = {"press", "call", "key", "tap", "tapAt", "pointer", "stick"};
  std::string what = names[static_cast<int>(s.kind)];
  if (!s.text.empty()) what += " \"" + s.text + "\"";
  std::string at = std::to_string(s.at);
  at.erase(at.find_last_not_of('0') + 1);
  if (!at.empty() && at.back() == '.') at.pop_back();
  return "replay step " + std::to_string(s.index) + " (at " + at + " s, " + what + ")";
}

bool readPoint(const JsonValue& v, Vec2& out) {
  if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) return false;
  out = Vec2(static_cast<float>(v[0].GetDouble()), static_cast<float>(v[1].GetDouble()));
  return true;
}

SceneObject* findObject(Engine& engine, const std::string& path) {
  if (SceneObject* o = engine.scene().find(path)) return o;
  return engine.keptScene().find(path);
}

}  // namespace

Replay Replay::load(const std::string& file) { return parse(readTextFile(file), file); }

Replay Replay::parse(const std::string& text, const std::string& file) {
  JsonDocument doc;
  try {
    parseJson(doc, text, file);
  } catch (const LoadError& e) {
    throw InputError(e.messages().front());
  }
  auto fail = [&](const std::string& what) { throw InputError(file + ": " + what); };
  if (!doc.IsObject()) fail("a replay is a JSON object");
  Replay r;
  for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m) {
    std::string key = m->name.GetString();
    const JsonValue& v = m->value;
    if (key == "dt") {
      if (!v.IsNumber() || !(v.GetDouble() > 0.0)) fail("dt: must be a positive number of seconds");
      r.dt = v.GetDouble();
    } else if (key == "seed") {
      if (!v.IsUint64()) fail("seed: must be a whole number >= 0");
      r.seed = v.GetUint64();
    } else if (key == "until") {
      if (!v.IsNumber() || v.GetDouble() < 0.0) fail("until: must be a number of seconds >= 0");
      r.until = v.GetDouble();
    } else if (key == "store") {
      if (!v.IsObject()) fail("store: must be an object of whole numbers");
      for (auto e = v.MemberBegin(); e != v.MemberEnd(); ++e) {
        if (!e->value.IsInt()) fail(std::string("store: ") + e->name.GetString() + ": must be a 32-bit whole number");
        r.store[e->name.GetString()] = e->value.GetInt();
      }
    } else if (key == "steps") {
      if (!v.IsArray()) fail("steps: must be a list");
      int index = 0;
      for (const auto& s : v.GetArray()) {
        std::string where = "steps[" + std::to_string(index) + "]: ";
        if (!s.IsObject()) fail(where + "a step is an object");
        ReplayStep step;
        step.index = index++;
        auto at = s.FindMember("at");
        if (at == s.MemberEnd() || !at->value.IsNumber() || at->value.GetDouble() < 0.0)
          fail(where + "\"at\" (seconds >= 0) is missing or not a number");
        step.at = at->value.GetDouble();
        int actions = 0;
        for (auto f = s.MemberBegin(); f != s.MemberEnd(); ++f) {
          std::string k = f->name.GetString();
          const JsonValue& a = f->value;
          if (k == "at") continue;
          if (k == "button") {
            if (!a.IsInt() || a.GetInt() < 0 || a.GetInt() > 2) fail(where + "button: 0, 1 or 2");
            step.button = a.GetInt();
            continue;
          }
          if (k == "x" || k == "y") {
            if (!a.IsNumber()) fail(where + k + ": must be a number");
            step.point[k == "x" ? 0 : 1] = static_cast<float>(a.GetDouble());
            continue;
          }
          ++actions;
          if (k == "press" || k == "call" || k == "key" || k == "tap" || k == "pointer") {
            if (!a.IsString()) fail(where + k + ": must be a string");
            step.text = a.GetString();
            step.kind = k == "press"  ? ReplayStep::Kind::Press
                        : k == "call" ? ReplayStep::Kind::Call
                        : k == "key"  ? ReplayStep::Kind::Key
                        : k == "tap"  ? ReplayStep::Kind::Tap
                                      : ReplayStep::Kind::Pointer;
            if (k == "key" && !keyFromName(step.text)) fail(where + "key: unknown key \"" + step.text + "\"");
            if (k == "pointer" && step.text != "down" && step.text != "up" && step.text != "move")
              fail(where + "pointer: \"down\", \"up\" or \"move\"");
            if (k == "call" && step.text.find('#') == std::string::npos)
              fail(where + "call: an operation is written \"Path#Class.Operation\"");
          } else if (k == "tapAt" || k == "stick") {
            if (!readPoint(a, step.point)) fail(where + k + ": must be a list of two numbers");
            step.kind = k == "tapAt" ? ReplayStep::Kind::TapAt : ReplayStep::Kind::Stick;
          } else {
            fail(where + "unknown key \"" + k + "\"");
          }
        }
        if (actions != 1) fail(where + "a step has exactly one action (press, call, key, tap, tapAt, pointer, stick)");
        r.steps.push_back(step);
      }
    } else {
      fail("unknown key \"" + key + "\"");
    }
  }
  std::stable_sort(r.steps.begin(), r.steps.end(),
                   [](const ReplayStep& a, const ReplayStep& b) { return a.at < b.at; });
  return r;
}

void ReplayPlayer::apply(Engine& engine) {
  while (!failed() && next_ < replay_.steps.size() &&
         replay_.steps[next_].at <= engine.realTime() + 1e-9) {
    applyStep(engine, replay_.steps[next_]);
    ++next_;
  }
}

void ReplayPlayer::applyStep(Engine& engine, const ReplayStep& step) {
  auto fail = [&](const std::string& why) { failure_ = describeStep(step) + ": " + why; };
  Trace& trace = engine.trace();
  switch (step.kind) {
    case ReplayStep::Kind::Press: {
      SceneObject* o = findObject(engine, step.text);
      if (!o) return fail("no object at this path");
      Button* b = o->getComponent<Button>();
      if (!b) return fail("the object has no Button");
      if (!o->activeInHierarchy()) return fail("the button is hidden (not active in the hierarchy)");
      if (!b->enabled() || !b->interactable) return fail("the button is disabled");
      trace.event("input").str("kind", "press").str("obj", step.text);
      b->press();
      return;
    }
    case ReplayStep::Kind::Call: {
      size_t hash = step.text.find('#');
      size_t dot = step.text.find('.', hash);
      if (dot == std::string::npos) return fail("an operation is written \"Path#Class.Operation\"");
      SceneObject* o = findObject(engine, step.text.substr(0, hash));
      if (!o) return fail("no object at this path");
      std::string type = step.text.substr(hash + 1, dot - hash - 1);
      int index = 0;
      if (size_t colon = type.find(':'); colon != std::string::npos) {
        const char* first = type.c_str() + colon + 1;
        const char* last = type.c_str() + type.size();
        auto [end, ec] = std::from_chars(first, last, index);
        if (first == last || ec != std::errc() || end != last || index < 0)
          return fail("the component index after ':' must be a whole number");
        type.resize(colon);
      }
      Component* c = o->component(type, index);
      if (!c) return fail("the object has no " + type);
      const OperationInfo* op = c->classInfo().operation(step.text.substr(dot + 1));
      if (!op) return fail(type + " has no operation \"" + step.text.substr(dot + 1) + "\"");
      trace.event("input").str("kind", "call").str("op", step.text);
      engine.callHook(*c, [&] { op->call(*c); });
      return;
    }
    case ReplayStep::Kind::Key:
      trace.event("input").str("kind", "key").str("key", step.text);
      engine.input().pressKey(*keyFromName(step.text));
      return;
    case ReplayStep::Kind::Tap: {
      SceneObject* o = findObject(engine, step.text);
      if (!o) return fail("no object at this path");
      if (!o->activeInHierarchy()) return fail("the object is inactive");
      bool collider = false;
      for (const auto& c : o->components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled()) collider = true;
      if (!collider) return fail("needs a collider (the object has no enabled collider)");
      trace.event("input").str("kind", "tap").str("obj", step.text);
      engine.tap(*o);
      return;
    }
    case ReplayStep::Kind::TapAt:
      trace.event("input").str("kind", "tapAt").vec2("at", step.point);
      engine.input().pointerEvent(0, true, step.point);
      engine.input().pointerEvent(0, false, step.point);
      return;
    case ReplayStep::Kind::Pointer:
      trace.event("input").str("kind", "pointer").str("action", step.text).vec2("at", step.point).integer("button", step.button);
      if (step.text == "move") engine.input().movePointer(step.point);
      else engine.input().pointerEvent(step.button, step.text == "down", step.point);
      return;
    case ReplayStep::Kind::Stick: {
      const Vec2 axes = glm::clamp(step.point, Vec2(-1.0f), Vec2(1.0f));
      if (axes != step.point && !warnedStick_) {
        warnedStick_ = true;
        Log::warning(describeStep(step) + ": stick values lie within -1..1; clamped (said once)");
      }
      trace.event("input").str("kind", "stick").vec2("axes", axes);
      engine.input().setStick(axes);
      return;
    }
  }
}

}  // namespace ts
