/*
 * Turns a build file into an ordered list of scene paths and builds scenes by their position in
 * it. A load request is just a stored index: loadScene checks and records it, and takePending
 * hands it over and clears it, so no scene is built under the code that asked. validateAll runs
 * the same build over the whole list.
 */
#include "engine/scene/SceneManager.h"

#include <filesystem>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"

namespace ts {

std::vector<std::string> SceneManager::readBuildFile(const std::string& path) {
  return parseBuildFile(readTextFile(path), path);
}

std::vector<std::string> SceneManager::parseBuildFile(std::string_view text, const std::string& path) {
  JsonDocument doc;
  parseJson(doc, text, path);
  const JsonValue* scenes = nullptr;
  if (doc.IsObject())
    if (auto it = doc.FindMember("scenes"); it != doc.MemberEnd()) scenes = &it->value;
  if (!scenes || !scenes->IsArray())
    throw LoadError({path + ": a build file is {\"scenes\": [\"scenes/boot.json\", ...]}"});
  // Entries hang off the build file's own folder: "assets/build.json" with "scenes/boot.json"
  // gives "assets/scenes/boot.json".
  std::filesystem::path base = std::filesystem::path(path).parent_path();
  std::vector<std::string> files;
  for (const auto& s : scenes->GetArray()) {
    if (!s.IsString()) throw LoadError({path + ": scenes: every entry must be a file name"});
    files.push_back((base / std::string(s.GetString(), s.GetStringLength())).lexically_normal().string());
  }
  if (files.empty()) throw LoadError({path + ": scenes: the list is empty"});
  return files;
}

int SceneManager::currentIndex() const { return engine_.scene().index(); }

void SceneManager::loadScene(int index) {
  // With three scenes, 0 to 2 pass; a refused index also leaves an earlier pending request in
  // place.
  if (index < 0 || index >= sceneCount()) {
    Log::error("SceneManager: scene index " + std::to_string(index) + " is not in the build (0.." +
               std::to_string(sceneCount() - 1) + "); the current scene stays");
    return;
  }
  pending_ = index;
}

int SceneManager::takePending() {
  int p = pending_;
  pending_ = -1;
  return p;
}

void SceneManager::validateAll(const std::function<void(const Scene&)>& inspect) {
  std::vector<std::string> errors;
  for (int i = 0; i < sceneCount(); ++i) {
    // Caught per scene, so one broken file does not hide the errors of the next; other exception
    // types end the pass at once.
    try {
      std::unique_ptr<Scene> scene = build(i);
      if (inspect) inspect(*scene);
    } catch (const LoadError& e) {
      errors.insert(errors.end(), e.messages().begin(), e.messages().end());
    }
  }
  if (!errors.empty()) throw LoadError(std::move(errors));
}

std::unique_ptr<Scene> SceneManager::build(int index) {
  return SceneLoader::loadFile(engine_, files_.at(static_cast<size_t>(index)), index);
}

}  // namespace ts
