// A scene file of any bytes, read both ways: what the one-pass tape builds, the DOM builds the
// same; what the tape declines, the ordinary load reports exactly as the DOM does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include "engine/core/Errors.h"
#include "engine/data/Assets.h"
#include "engine/data/Json.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/trace/Dump.h"

namespace {

using Reading = ts::SceneLoader::Reading;

// A load's outcome: the built scene's form, or the messages of its error.
struct Outcome {
  std::optional<std::string> scene;
  std::vector<std::string> messages;
  bool operator==(const Outcome&) const = default;
};

// The dump shows an operation's text, not the component it reached: a load binds repeats
// through a cache of what it resolved before, so each button's operations are bound again
// here, cold, against the finished scene, and must reach the same components.
void checkBoundTargets(ts::Scene& scene) {
  scene.visit([&](ts::SceneObject& o) {
    for (const auto& c : o.components()) {
      const auto* button = dynamic_cast<const ts::Button*>(c.get());
      if (!button) continue;
      for (const ts::BoundOperation& op : button->onClick) {
        ts::JsonDocument args;
        if (!op.args.empty()) args.Parse(op.args.data(), op.args.size());
        ts::BoundOperation cold;
        std::string error;
        if (!ts::SceneLoader::bindOperation(scene, op.text.str(), op.args.empty() ? nullptr : &args, cold, error) ||
            cold.target.tryGet() != op.target.tryGet() || cold.operation != op.operation) {
          std::fprintf(stderr, "%s: %s bound otherwise than a cold binding (%s)\n", o.path().c_str(),
                       op.text.str().c_str(), error.c_str());
          __builtin_trap();
        }
      }
    }
  });
}

Outcome load(ts::Engine& engine, std::string_view text, Reading reading) {
  Outcome r;
  try {
    if (auto scene = ts::SceneLoader::load(engine, "fuzz/scene.json", text, 1, reading)) {
      r.scene = ts::dumpBuiltScene(*scene);
      checkBoundTargets(*scene);
    }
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

// Most byte mutations break the JSON, and then only the DOM reads it. Half the mutations
// instead change one value of a document that parses and write it out again: a member moved
// to another object, a value copied over another or dropped, a key given twice, a number at
// the edge of its kind, so that the tape's side is fuzzed as much as the DOM's.
using Doc = rapidjson::Document;
using Value = rapidjson::Value;

void collect(Value& v, std::vector<Value*>& all) {
  all.push_back(&v);
  if (v.IsObject())
    for (rapidjson::SizeType i = 0; i < v.MemberCount(); ++i) collect((v.MemberBegin() + i)->value, all);
  else if (v.IsArray())
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) collect(v[i], all);
}

void edgeNumber(Value& v, std::minstd_rand& rng) {
  switch (rng() % 12) {
    case 0: v.SetInt(0); break;
    case 1: v.SetInt(-1); break;
    case 2: v.SetInt(std::numeric_limits<int32_t>::max()); break;
    case 3: v.SetInt(std::numeric_limits<int32_t>::min()); break;
    case 4: v.SetInt64(int64_t{std::numeric_limits<int32_t>::max()} + 1); break;
    case 5: v.SetUint64(std::numeric_limits<uint64_t>::max()); break;
    case 6: v.SetInt64(std::numeric_limits<int64_t>::min()); break;
    case 7: v.SetDouble(3.4028235e38); break;
    case 8: v.SetDouble(3.5e38); break;
    case 9: v.SetDouble(1e-46); break;
    case 10: v.SetDouble(-0.0); break;
    default: v.SetDouble(static_cast<double>(static_cast<int32_t>(rng())) / 1024.0); break;
  }
}

bool mutateDocument(Doc& doc, std::minstd_rand& rng) {
  std::vector<Value*> all;
  collect(doc, all);
  auto& alloc = doc.GetAllocator();
  Value& v = *all[rng() % all.size()];
  Value other(*all[rng() % all.size()], alloc);  // copied before anything moves
  switch (rng() % 4) {
    case 0:  // the value replaced: by another one of the file, or by a number at an edge
      if (v.IsNumber() || rng() % 4 == 0) edgeNumber(v, rng);
      else v = other;
      return true;
    case 1:  // a member or an entry dropped
      if (v.IsObject() && v.MemberCount()) v.EraseMember(v.MemberBegin() + rng() % v.MemberCount());
      else if (v.IsArray() && !v.Empty()) v.Erase(v.Begin() + rng() % v.Size());
      else return false;
      return true;
    case 2: {  // a member of another object added, or one of this object's given twice
      if (!v.IsObject()) return v.IsArray() ? (v.PushBack(other, alloc), true) : false;
      if (other.IsObject() && other.MemberCount()) {
        auto m = other.MemberBegin() + rng() % other.MemberCount();
        v.AddMember(m->name, m->value, alloc);
      } else if (v.MemberCount()) {
        auto m = v.MemberBegin() + rng() % v.MemberCount();
        Value name(m->name, alloc), value(m->value, alloc);
        v.AddMember(name, value, alloc);
      } else {
        return false;
      }
      return true;
    }
    default:  // a string changed at its end: an escape, a byte above ASCII, a NUL
      if (!v.IsString()) return false;
      {
        std::string text(v.GetString(), v.GetStringLength());
        const unsigned pick = rng() % 6;
        if (pick == 0) text += '"';
        else if (pick == 1) text += '\\';
        else if (pick == 2) text += std::string(1, '\0');
        else if (pick == 3) text += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
        else if (pick == 4) text.append(15 + rng() % 3, 'y');
        else if (!text.empty()) text.pop_back();
        v.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), alloc);
      }
      return true;
  }
}

// RapidJSON's document, its writer and `collect` all recurse: only shallow texts are parsed.
bool shallow(const uint8_t* data, size_t size) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > 64) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand rng(seed);
  if (rng() % 2 || !shallow(data, size)) return LLVMFuzzerMutate(data, size, maxSize);
  Doc doc;
  doc.Parse(reinterpret_cast<const char*>(data), size);
  if (doc.HasParseError() || !mutateDocument(doc, rng)) return LLVMFuzzerMutate(data, size, maxSize);
  rapidjson::StringBuffer out;
  if (rng() % 2) {
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    doc.Accept(w);
  } else {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
    doc.Accept(w);
  }
  if (out.GetSize() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.GetString(), out.GetSize());
  return out.GetSize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ts::Engine engine(ts::EngineOptions{});
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Half the inputs are read by the tape's worker while the builder walks behind it.
  Outcome tape = load(engine, text, size % 2 ? Reading::kTapeOnWorker : Reading::kTapeOnly);
  if (!tape.messages.empty()) __builtin_trap();  // the tape declines; it never reports
  Outcome dom = load(engine, text, Reading::kDomOnly);
  if (tape.scene && tape != dom) disagree("the tape built what the DOM builds otherwise", "tape", tape, "dom", dom);
  if (Outcome any = load(engine, text, Reading::kAny); any != dom)
    disagree("a load does not end as the DOM's reading", "load", any, "dom", dom);
  return 0;
}
