#pragma once
// SceneLoader: builds a Scene from a scene file, checking everything it can see.
//
// Every error of a file is collected and thrown at once as a LoadError, one message per
// problem: "file: object path: Class.field: what is wrong". A scene with errors is not built.
// Building runs no hook: the engine runs creation hooks once the scene is current.
#include <memory>
#include <string>
#include <string_view>

#include "engine/data/Json.h"

namespace ts {

class Engine;
class Scene;
class SceneObject;
struct BoundOperation;

struct TemplateData {
  std::string name;
  std::string file;
  std::shared_ptr<const JsonDocument> document;  // keeps `node` alive
  const JsonValue* node = nullptr;
  // Built and checked once at load, outside the scene tree; copies are made from it. Its
  // scene frees it when it ends (a template kept past its scene can no longer be copied).
  mutable std::unique_ptr<SceneObject> prototype;
  ~TemplateData();
};

class SceneLoader {
 public:
  // How a file is read. A load reads it first into a JsonTape and builds the scene in that one
  // pass; a file the tape does not take, or with any error, is read again into RapidJSON's
  // DOM, and built from there with every message's line and column. The others are for
  // tests that compare the readings: kTapeOnly gives null where the DOM would be needed;
  // kTapeOnWorker does the same with the tape's worker reading all but the first few values,
  // whatever the size (a load hands it only large files).
  enum class Reading { kAny, kTapeOnly, kTapeOnWorker, kDomOnly };

  // `file` names the scene in messages; `index` is its SceneIndex.
  static std::unique_ptr<Scene> load(Engine& engine, const std::string& file, std::string_view text,
                                     int index, Reading reading = Reading::kAny);
  static std::unique_ptr<Scene> loadFile(Engine& engine, const std::string& path, int index);
  // A copy of a template's prototype, under `parent` or at the scene root: every object and
  // component with the prototype's field values (references to the template's own objects
  // and components re-pointed to the copy's) and fresh state. No hooks run here.
  static SceneObject& instantiate(Scene& scene, const TemplateData& t, SceneObject* parent);
  // Binds "Path#Class.Operation" with its arguments (a JSON list, or nullptr) against a
  // running scene, as the loader binds a button's; false with `error` when it does not fit.
  static bool bindOperation(Scene& scene, std::string_view call, const JsonValue* args, BoundOperation& out,
                            std::string& error);
};

// The path that `path` most likely meant when it names no object of `scene`: each name that
// matches no object is replaced by the nearest name at its level. "" when there is none.
std::string nearestObjectPath(const Scene& scene, std::string_view path);

}  // namespace ts
