#pragma once
// The headless runner: runs the build without a window, frame after frame at a fixed real
// time step, feeding a replay and writing the trace and the dump.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ts {

struct RunOptions {
  std::string build = "assets/build.json";
  int scene = 0;
  std::optional<std::string> replay;
  std::optional<std::string> trace;
  std::optional<std::string> dump;
  std::optional<double> dt;
  std::optional<double> until;
  std::optional<std::string> store;
  std::optional<uint64_t> seed;
  std::vector<std::string> watch;
  bool timeline = false;  // print a short readable timeline to stdout
};

// Exit codes: 0 the run ended, 1 a replay step failed, 2 bad input (one line on stderr).
int runHeadless(const RunOptions& options);

// Where progress is kept when --store is not given.
std::string defaultStorePath();

}  // namespace ts
