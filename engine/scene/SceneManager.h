#pragma once
// SceneManager: the build's ordered scene list and loading by SceneIndex.
// A load requested during a frame happens at its end, never under the code that asked.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

class Engine;
class Scene;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}

  // Reads build.json ({"scenes": ["scenes/boot.json", ...]}, paths relative to it).
  // Throws InputError or LoadError naming the file.
  static std::vector<std::string> readBuildFile(const std::string& path);
  // The same for the file's text; `path` names it and is where its entries are relative to.
  static std::vector<std::string> parseBuildFile(std::string_view text, const std::string& path);
  void setBuild(std::vector<std::string> sceneFiles) { files_ = std::move(sceneFiles); }
  const std::vector<std::string>& build() const { return files_; }
  // The assets folder: scene files may name files inside it only. "" (the default) takes
  // the folder above each scene file's own, as in assets/scenes/.
  void setAssetRoot(std::string folder) { assetRoot_ = std::move(folder); }
  const std::string& assetRoot() const { return assetRoot_; }

  int sceneCount() const { return static_cast<int>(files_.size()); }
  // Index of the current scene, -1 before the first load.
  int currentIndex() const;
  // Requests a load at the end of this frame; the last request of a frame wins. An index
  // outside the list writes an error line and keeps the current scene.
  void loadScene(int index);
  bool loadPending() const { return pending_ >= 0; }
  int takePending();

  // Builds every scene of the list once, running no hook; throws LoadError with every
  // error of every file. `inspect`, when given, sees each scene that built.
  void validateAll(const std::function<void(const Scene&)>& inspect = nullptr);
  // Builds the scene at `index` (throws LoadError).
  std::unique_ptr<Scene> build(int index);

 private:
  Engine& engine_;
  std::vector<std::string> files_;
  std::string assetRoot_;
  int pending_ = -1;
};

}  // namespace ts
