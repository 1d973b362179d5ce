#pragma once
// Error types of the runtime.
//
// Load time: LoadError carries every problem of one file at once, each formatted as
// "file: object path: Class.field: what is wrong".
// Run time: MissingReference (a null or dead Ref was used) and SceneDataError (scene data
// that only shows its fault while running, such as a list index out of range) are thrown
// by the engine's accessors; the hook caller and the scheduler catch them, log one error
// line naming the script and object, and end that hook call or sequence.
// InputError: bad command-line arguments, replay or build files (exit code 2).
#include <stdexcept>
#include <string>
#include <vector>

namespace ts {

class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SceneDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadError : public std::runtime_error {
 public:
  explicit LoadError(std::vector<std::string> messages);
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

}  // namespace ts
