// A scene file of any bytes, read both ways: what the one-pass tape builds, the DOM builds the
// same; what the tape declines, the ordinary load reports exactly as the DOM does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/trace/Dump.h"

namespace {

using Reading = ts::SceneLoader::Reading;

void writeTree(ts::SceneObject& o, ts::JsonWriter& w) {
  ts::writeObjectDump(o, w);
  for (const auto& c : o.children())
    if (c) writeTree(*c, w);
}

void writeColor(const ts::Vec4& c, ts::JsonWriter& w) { ts::writeFloats(&c[0], 4, w); }

// Everything a load leaves in a scene: its name, objects, assets and template prototypes.
std::string built(ts::Scene& scene) {
  rapidjson::StringBuffer out;
  ts::JsonWriter w(out);
  w.StartArray();
  w.String(scene.name());
  scene.visit([&](ts::SceneObject& o) { ts::writeObjectDump(o, w); });
  for (const auto& [name, s] : scene.sprites) {
    w.String(name);
    w.String(s->texture);
    w.Double(s->radius);
    writeColor(s->color, w);
  }
  for (const auto& [name, m] : scene.materials) {
    w.String(name);
    writeColor(m->color, w);
  }
  for (const auto& [name, t] : scene.templates) {
    w.String(name);
    if (t->prototype) writeTree(*t->prototype, w);
    else w.Null();
  }
  w.EndArray();
  return {out.GetString(), out.GetSize()};
}

// A load's outcome: the built scene's form, or the messages of its error.
struct Outcome {
  std::optional<std::string> scene;
  std::vector<std::string> messages;
  bool operator==(const Outcome&) const = default;
};

Outcome load(ts::Engine& engine, std::string_view text, Reading reading) {
  Outcome r;
  try {
    if (auto scene = ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1, reading)) r.scene = built(*scene);
  } catch (const ts::LoadError& e) {
    if (e.messages().empty()) __builtin_trap();  // an error must say what is wrong
    r.messages = e.messages();
  }
  return r;
}

void print(const char* what, const Outcome& o) {
  std::fprintf(stderr, "%s: %s\n", what, o.scene ? o.scene->c_str() : "(no scene)");
  for (const auto& m : o.messages) std::fprintf(stderr, "  %s\n", m.c_str());
}

[[noreturn]] void disagree(const char* why, const char* a, const Outcome& x, const char* b, const Outcome& y) {
  std::fprintf(stderr, "%s\n", why);
  print(a, x);
  print(b, y);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ts::Engine engine(ts::EngineOptions{});
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Outcome tape = load(engine, text, Reading::kTapeOnly);
  if (!tape.messages.empty()) __builtin_trap();  // the tape declines; it never reports
  Outcome dom = load(engine, text, Reading::kDomOnly);
  if (tape.scene && tape != dom) disagree("the tape built what the DOM builds otherwise", "tape", tape, "dom", dom);
  if (Outcome any = load(engine, text, Reading::kAny); any != dom)
    disagree("a load does not end as the DOM's reading", "load", any, "dom", dom);
  return 0;
}
