#pragma once
// The command line's runs: headless (frame after frame at a fixed real time step, feeding a
// replay, writing the trace, the dump and screenshots) and in a window (real time, mouse,
// touch and keys; a replay plays along when given).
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
  bool debugLines = false;  // draw the scripts' debug lines (always on in Debug builds)
  // PNG files of the frames at these real times (seconds), pair by pair; headless runs only.
  std::vector<std::string> screenshots;
  std::vector<double> screenshotTimes;
};

// Exit codes: 0 the run ended, 1 a replay step failed, 2 bad input (one line on stderr).
int runHeadless(const RunOptions& options);
// The same codes; 2 also when no window can be opened (no display, no OpenGL 3.3).
int runWindow(const RunOptions& options);

// Where progress is kept when --store is not given.
std::string defaultStorePath();

}  // namespace ts
