/*
 * Turns scenes into JSON by streaming keys and values straight into a writer, so the order of
 * calls is the order of the text and each key must be followed by exactly one value. One routine
 * writes a single object, and both the run-time dump and the load comparison reach it through a
 * scene visit. The file writer takes the run-time dump as compact text, repairs its encoding,
 * indents it and only then opens the file.
 */
#include "engine/trace/Dump.h"

#include <rapidjson/prettywriter.h>

#include <cstdio>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"
#include "engine/data/Reflect.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"

namespace ts {

void writeObjectDump(SceneObject& o, JsonWriter& w) {
  w.StartObject();
  w.Key("path");
  w.String(o.path());
  w.Key("tag");
  w.String(o.tag());
  w.Key("layer");
  w.Int(o.layer());
  w.Key("active");
  w.Bool(o.activeSelf());
  w.Key("activeInHierarchy");
  w.Bool(o.activeInHierarchy());
  w.Key("position");
  Vec3 p = o.position();
  writeFloats(&p[0], 3, w);
  w.Key("rotation");
  Vec3 r = quatToEuler(o.rotation());
  writeFloats(&r[0], 3, w);
  w.Key("scale");
  Vec3 s = o.lossyScale();
  writeFloats(&s[0], 3, w);
  w.Key("components");
  w.StartArray();
  for (const auto& c : o.components()) {
    w.StartObject();
    w.Key("type");
    w.String(c->className());
    w.Key("enabled");
    w.Bool(c->enabled());
    // The fields come from the class description, not from code here, so a newly described field
    // appears in the dump by itself. Its save must write one value, since the key is already out.
    for (const auto& f : c->classInfo().fields) {
      w.Key(f->name.c_str(), static_cast<rapidjson::SizeType>(f->name.size()));
      f->save(*c, w);
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

namespace {

// Writes parent before children, all as neighbours in the caller's open array; nesting shows only
// in the paths. Null child entries are skipped.
void writeTree(SceneObject& o, JsonWriter& w) {
  writeObjectDump(o, w);
  for (const auto& child : o.children())
    if (child) writeTree(*child, w);
}

}  // namespace

std::string dumpBuiltScene(const Scene& scene) {
  rapidjson::StringBuffer out;
  JsonWriter w(out);
  w.StartObject();
  w.Key("name");
  w.String(scene.name());
  w.Key("objects");
  w.StartArray();
  scene.visit([&](SceneObject& o) { writeObjectDump(o, w); });
  w.EndArray();
  w.Key("templates");
  w.StartArray();
  // Names and contents alternate in one flat array: a template's name, then its prototype's
  // objects, or null when it has none.
  for (const auto& [name, t] : scene.templates) {
    w.String(name);
    if (t->prototype) writeTree(*t->prototype, w);
    else w.Null();
  }
  w.EndArray();
  w.Key("assets");
  w.StartArray();
  // Sprites and materials share the array without a marker: a sprite adds four entries (name,
  // colour, texture, radius), a material two.
  for (const auto& [name, s] : scene.sprites) {
    w.String(name);
    writeFloats(&s->color[0], 4, w);
    w.String(s->texture);
    w.Double(s->radius);
  }
  for (const auto& [name, m] : scene.materials) {
    w.String(name);
    writeFloats(&m->color[0], 4, w);
  }
  w.EndArray();
  w.EndObject();
  return {out.GetString(), out.GetSize()};
}

std::string dumpScene(Engine& engine) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartObject();
  w.Key("scene");
  w.Int(engine.scene().index());
  w.Key("name");
  w.String(engine.scene().name());
  w.Key("frame");
  w.Int64(engine.frameNumber());
  w.Key("sceneTime");
  w.Double(engine.sceneTime());
  w.Key("objects");
  w.StartArray();
  // Objects of the kept scene come first, then those of the current one, in a single list.
  for (Scene* s : {&engine.keptScene(), &engine.scene()})
    s->visit([&](SceneObject& o) { writeObjectDump(o, w); });
  w.EndArray();
  w.EndObject();
  return buffer.GetString();
}

static std::string indentJson(std::string_view compact) {
  // Strings of a scene were checked at load, but scripts set texts at run time: the dump
  // stays valid JSON whatever they hold.
  std::string valid = toValidUtf8(compact);
  JsonDocument doc;
  // Full precision keeps the numbers from shifting in their last digits on the way through the
  // parser.
  doc.Parse<rapidjson::kParseFullPrecisionFlag>(valid.data(), valid.size());
  // Text that does not parse is still returned, only unindented, so a dump is written either way.
  if (doc.HasParseError()) return valid;
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.SetIndent(' ', 2);
  doc.Accept(w);
  return std::string(buffer.GetString(), buffer.GetSize());
}

void writeDump(Engine& engine, const std::string& path) {
  // Built before the open, because mode "w" empties an existing file.
  std::string text = indentJson(dumpScene(engine));
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw InputError("cannot write the dump file " + path);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace ts
