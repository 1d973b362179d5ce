/*
 * Looks for the scene list by probing the disk: the working folder first, then each folder from
 * the executable's up to the root. The first regular file found wins; if there is none, the text
 * gathered on the way becomes the InputError's message.
 */
#include "app/BuildFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Errors.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

const fs::path kDefault = fs::path("assets") / "build.json";

bool isFile(const fs::path& p) {
  // The error code keeps this from throwing: a folder that cannot be read counts as "no file" and
  // the search goes on.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path executableFolder(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    // Without /proc the path it was started by is the best guess; a bare name came from PATH.
    if (!argv0 || std::string(argv0).find('/') == std::string::npos) return {};
    exe = fs::absolute(argv0, ec);
    if (ec) return {};
  }
  return exe.lexically_normal().parent_path();
}

}  // namespace

std::string findDefaultBuild(const char* argv0) {
  if (isFile(kDefault)) return kDefault.string();
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  std::string where = "no " + kDefault.string() + " in the working folder" + (ec ? "" : " " + here.string());
  fs::path dir = executableFolder(argv0);
  if (!dir.empty()) {
    const fs::path start = dir;
    for (;;) {
      if (isFile(dir / kDefault)) return (dir / kDefault).string();
      // The root is its own parent, which ends the climb; testing after the probe means the root
      // is searched too.
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
    where += ", nor beside the executable or above it (" + start.string() + " up to " + dir.string() + ")";
  }
  throw InputError(where + "; give --build FILE");
}

}  // namespace ts
