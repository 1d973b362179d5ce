/*
 * Reads a list of timed input steps from JSON and plays it into a running engine. Parsing checks
 * all it can without a scene, gathers the problems and throws them together, so the player only
 * ever holds well-formed steps, sorted by time. Each frame the player applies the steps that have
 * come due, looking up paths at that moment because objects come and go. The first step that
 * cannot apply records a message, and from then on no further step runs.
 */
#include "engine/trace/Replay.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Json.h"
#include "engine/data/Reflect.h"
#include "engine/overlay/Overlay.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

// Builds the prefix of a failure or warning, such as: run.json: replay step 3 (at 2.5 s, press
// "Canvas/Win"). The index is the zero-based position in the file, not the place after sorting.
std::string describeStep(const ReplayStep& s, const std::string& file) {
  // Indexed by the value of Kind, so the order must match the enumerators in the header.
  static const char* names[] = {"press", "call", "key", "tap", "tapAt", "pointer", "stick"};
  std::string what = names[static_cast<int>(s.kind)];
  if (!s.text.empty()) what += " \"" + s.text + "\"";
  std::string at = std::to_string(s.at);
  // to_string gives six decimals: 2.5 arrives as 2.500000 and is cut to 2.5, while 2.000000 is cut
  // to "2." and loses its point on the next line.
  at.erase(at.find_last_not_of('0') + 1);
  if (!at.empty() && at.back() == '.') at.pop_back();
  return (file.empty() ? "" : file + ": ") + "replay step " + std::to_string(s.index) + " (at " + at + " s, " + what + ")";
}

// Leaves out untouched when the value is not a list of exactly two numbers.
bool readPoint(const JsonValue& v, Vec2& out) {
  if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) return false;
  out = Vec2(static_cast<float>(v[0].GetDouble()), static_cast<float>(v[1].GetDouble()));
  return true;
}

SceneObject* findObject(Engine& engine, const std::string& path) {
  // The current scene wins when both scenes have an object at the same path.
  if (SceneObject* o = engine.scene().find(path)) return o;
  return engine.keptScene().find(path);
}

}  // namespace

Replay Replay::load(const std::string& file) {
  std::string text;
  try {
    text = readTextFile(file);
  } catch (const InputError& e) {
    // Callers then deal with one exception type, whether the file cannot be read or its content is
    // wrong.
    throw LoadError({e.what()});
  }
  return parse(text, file);
}

Replay Replay::parse(const std::string& text, const std::string& file) {
  JsonDocument doc;
  parseJson(doc, text, file);
  if (!doc.IsObject()) throw LoadError({file + ": a replay is a JSON object"});
  // Every problem of the file is collected, so that one run shows them all.
  std::vector<std::string> problems;
  auto problem = [&](const std::string& what) { problems.push_back(file + ": " + what); };
  Replay r;
  r.file = file;
  static const std::vector<std::string_view> kKeys = {"dt", "seed", "until", "store", "steps"};
  static const std::vector<std::string_view> kStepKeys = {"at", "press", "call", "args", "key", "tap",
                                                          "tapAt", "pointer", "x", "y", "button", "stick"};
  for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m) {
    std::string key(m->name.GetString(), m->name.GetStringLength());
    const JsonValue& v = m->value;
    if (key == "dt") {
      if (!v.IsNumber() || !(v.GetDouble() > 0.0)) problem("dt: must be a positive number of seconds");
      else r.dt = v.GetDouble();
    } else if (key == "seed") {
      // Negative numbers and fractions are both refused here, as is a number too large for 64
      // bits.
      if (!v.IsUint64()) problem("seed: must be a whole number >= 0");
      else r.seed = v.GetUint64();
    } else if (key == "until") {
      if (!v.IsNumber() || v.GetDouble() < 0.0) problem("until: must be a number of seconds >= 0");
      else r.until = v.GetDouble();
    } else if (key == "store") {
      if (!v.IsObject()) {
        problem("store: must be an object of whole numbers");
        continue;
      }
      for (auto e = v.MemberBegin(); e != v.MemberEnd(); ++e) {
        std::string name(e->name.GetString(), e->name.GetStringLength());
        // A value such as 2147483648 does not fit and is reported instead of wrapping. If a name
        // occurs twice, the later value stays.
        if (!e->value.IsInt()) problem("store: " + name + ": must be a 32-bit whole number");
        else r.store[name] = e->value.GetInt();
      }
    } else if (key == "steps") {
      if (!v.IsArray()) {
        problem("steps: must be a list");
        continue;
      }
      int index = 0;
      for (const auto& s : v.GetArray()) {
        std::string where = "steps[" + std::to_string(index) + "]: ";
        ReplayStep step;
        // Counted before any check can skip the entry, so the numbers in messages match the file
        // even after a broken step.
        step.index = index++;
        if (!s.IsObject()) {
          problem(where + "a step is an object");
          continue;
        }
        // Remembers how many problems existed before this step; an unchanged count at the end
        // means the step itself is clean.
        const size_t before = problems.size();
        auto at = s.FindMember("at");
        if (at == s.MemberEnd() || !at->value.IsNumber() || at->value.GetDouble() < 0.0)
          problem(where + "\"at\" (seconds >= 0) is missing or not a number");
        else
          step.at = at->value.GetDouble();
        int actions = 0;
        bool hasArgs = false;
        for (auto f = s.MemberBegin(); f != s.MemberEnd(); ++f) {
          std::string k(f->name.GetString(), f->name.GetStringLength());
          const JsonValue& a = f->value;
          if (k == "at") continue;
          if (k == "button") {
            if (!a.IsInt() || a.GetInt() < 0 || a.GetInt() > 2) problem(where + "button: 0, 1 or 2");
            else step.button = a.GetInt();
            continue;
          }
          if (k == "x" || k == "y") {
            // x and y fill the same point that tapAt and stick use, one axis at a time, and may
            // come in either order. An axis that is not given stays 0.
            if (!a.IsNumber()) problem(where + k + ": must be a number");
            else step.point[k == "x" ? 0 : 1] = static_cast<float>(a.GetDouble());
            continue;
          }
          if (k == "args") {
            hasArgs = true;
            if (!a.IsArray()) {
              problem(where + "args: must be a list of the operation's arguments");
            } else {
              // The arguments are kept as text because the parsed document dies with this
              // function, while the step lives on. They are parsed again when the call is applied.
              rapidjson::StringBuffer buffer;
              JsonWriter w(buffer);
              a.Accept(w);
              step.args.assign(buffer.GetString(), buffer.GetSize());
            }
            continue;
          }
          // Keys that only describe an action have left the loop body by now. An unknown key is
          // counted too, so a lone misspelt action gives one message with a suggestion, not a
          // second one about a missing action.
          ++actions;
          if (k == "press" || k == "call" || k == "key" || k == "tap" || k == "pointer") {
            step.kind = k == "press"  ? ReplayStep::Kind::Press
                        : k == "call" ? ReplayStep::Kind::Call
                        : k == "key"  ? ReplayStep::Kind::Key
                        : k == "tap"  ? ReplayStep::Kind::Tap
                                      : ReplayStep::Kind::Pointer;
            if (!a.IsString()) {
              problem(where + k + ": must be a string");
              continue;
            }
            step.text.assign(a.GetString(), a.GetStringLength());
            // This check is what lets applyStep dereference the result of keyFromName without
            // testing it.
            if (k == "key" && !keyFromName(step.text))
              problem(where + "key: unknown key \"" + step.text + "\"");
            if (k == "pointer" && step.text != "down" && step.text != "up" && step.text != "move")
              problem(where + "pointer: \"down\", \"up\" or \"move\"");
            // The dot must come after the '#', since object names in the path may hold dots
            // themselves. "Menu/v1.2#Shop" is refused, "Menu/v1.2#Shop.Open" passes.
            if (k == "call" && (step.text.find('#') == std::string::npos ||
                                step.text.find('.', step.text.find('#')) == std::string::npos))
              problem(where + "call: an operation is written \"Path#Class.Operation\"");
          } else if (k == "tapAt" || k == "stick") {
            step.kind = k == "tapAt" ? ReplayStep::Kind::TapAt : ReplayStep::Kind::Stick;
            if (!readPoint(a, step.point)) problem(where + k + ": must be a list of two numbers");
          } else {
            problem(where + "unknown key \"" + k + "\"" + didYouMean(k, kStepKeys));
          }
        }
        // With two actions the later one has overwritten kind, so the step cannot be trusted to
        // mean either. For the same reason args is judged only once there is exactly one action.
        if (actions != 1)
          problem(where + "a step has exactly one action (press, call, key, tap, tapAt, pointer, stick)");
        else if (hasArgs && step.kind != ReplayStep::Kind::Call)
          problem(where + "args: only a call takes arguments");
        if (problems.size() == before) r.steps.push_back(step);
      }
    } else {
      problem("unknown key \"" + key + "\"" + didYouMean(key, kKeys));
    }
  }
  if (!problems.empty()) throw LoadError(std::move(problems));
  // The sort must be stable: a pointer "down" and "up" with the same time have to stay in file
  // order.
  std::stable_sort(r.steps.begin(), r.steps.end(),
                   [](const ReplayStep& a, const ReplayStep& b) { return a.at < b.at; });
  return r;
}

// Applies all steps that are due, so a long frame may take several at once. The small tolerance
// absorbs rounding in summed frame times: ten frames of 0.1 s add up to slightly less than 1.0,
// yet a step at 1.0 should run then. A failing step is also counted as passed, so finished() can
// be true together with failed(); check failed() first.
void ReplayPlayer::apply(Engine& engine) {
  while (!failed() && next_ < replay_.steps.size() &&
         replay_.steps[next_].at <= engine.realTime() + 1e-9) {
    applyStep(engine, replay_.steps[next_]);
    ++next_;
  }
}

void ReplayPlayer::applyStep(Engine& engine, const ReplayStep& step) {
  auto fail = [&](const std::string& why) { failure_ = describeStep(step, replay_.file) + ": " + why; };
  // "no object at this path", with the path it most likely meant.
  auto noObject = [&](const std::string& path) {
    // The kept scene is asked for a suggestion only when the current one offers none.
    std::string near = nearestObjectPath(engine.scene(), path);
    if (near.empty()) near = nearestObjectPath(engine.keptScene(), path);
    fail("no object at this path" + (near.empty() ? "" : "; did you mean '" + near + "'?"));
  };
  Trace& trace = engine.trace();
  switch (step.kind) {
    case ReplayStep::Kind::Press: {
      SceneObject* o = findObject(engine, step.text);
      if (!o) return noObject(step.text);
      Button* b = o->getComponent<Button>();
      if (!b) return fail("the object has no Button");
      // The button is pressed directly, not through the pointer, so the states that would make it
      // unusable have to be tested here.
      if (!o->activeInHierarchy()) return fail("the button is hidden (not active in the hierarchy)");
      if (!b->enabled() || !b->interactable) return fail("the button is disabled");
      // The trace line ends with this statement, before the press, so the input stands ahead of
      // the events it causes. It must not stay open across the press, because all events share one
      // line buffer.
      trace.event("input").str("kind", "press").str("obj", step.text);
      b->press();
      return;
    }
    case ReplayStep::Kind::Call: {
      // Bound as a button's operation is bound at load: the same checks, the same messages.
      JsonDocument args;
      if (!step.args.empty()) args.Parse(step.args.data(), step.args.size());
      // No args gives a null pointer, while an explicit empty list is passed on as a list with no
      // elements.
      const JsonValue* argsValue = step.args.empty() ? nullptr : &args;
      BoundOperation op;
      std::string error;
      // The kept scene is the second choice. If both fail, the message from the current scene is
      // the one reported.
      if (!SceneLoader::bindOperation(engine.scene(), step.text, argsValue, op, error)) {
        std::string keptError;
        if (!SceneLoader::bindOperation(engine.keptScene(), step.text, argsValue, op, keptError)) return fail(error);
      }
      trace.event("input").str("kind", "call").str("op", step.text);
      Component& c = op.target.get();
      engine.callHook(c, [&] { op.call(); });
      return;
    }
    case ReplayStep::Kind::Key:
      trace.event("input").str("kind", "key").str("key", step.text);
      engine.input().pressKey(*keyFromName(step.text));
      return;
    case ReplayStep::Kind::Tap: {
      SceneObject* o = findObject(engine, step.text);
      if (!o) return noObject(step.text);
      if (!o->activeInHierarchy()) return fail("the object is inactive");
      bool collider = false;
      // Matches every class derived from Collider; one that is active and enabled is enough.
      for (const auto& c : o->components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled()) collider = true;
      if (!collider) return fail("needs a collider (the object has no enabled collider)");
      trace.event("input").str("kind", "tap").str("obj", step.text);
      engine.tap(*o);
      return;
    }
    case ReplayStep::Kind::TapAt:
      trace.event("input").str("kind", "tapAt").vec2("at", step.point);
      // Press and release of button 0 go in together at the same point, within one step.
      engine.input().pointerEvent(0, true, step.point);
      engine.input().pointerEvent(0, false, step.point);
      return;
    case ReplayStep::Kind::Pointer:
      trace.event("input").str("kind", "pointer").str("action", step.text).vec2("at", step.point).integer("button", step.button);
      // A move ignores the button. Parsing admits only three words, so what is not "move" or
      // "down" here is "up".
      if (step.text == "move") engine.input().movePointer(step.point);
      else engine.input().pointerEvent(step.button, step.text == "down", step.point);
      return;
    case ReplayStep::Kind::Stick: {
      // Each axis is limited on its own: (1.5, -0.2) becomes (1, -0.2). The trace and the input
      // both get the limited values.
      const Vec2 axes = glm::clamp(step.point, Vec2(-1.0f), Vec2(1.0f));
      if (axes != step.point && !warnedStick_) {
        warnedStick_ = true;
        Log::warning(describeStep(step, replay_.file) + ": stick values lie within -1..1; clamped (said once)");
      }
      trace.event("input").str("kind", "stick").vec2("axes", axes);
      engine.input().setStick(axes);
      return;
    }
  }
}

}  // namespace ts
