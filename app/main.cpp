// tapstory: the game's executable: in a window, or --headless without one.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/BuildFile.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "engine/core/Errors.h"

namespace {

// Memory that runs out ends the run with one line wherever it happens, also inside code that
// catches and logs errors to carry on: nothing is allocated on the way out.
[[noreturn]] void outOfMemory() {
  static const char kLine[] = "tapstory: out of memory; the run stops\n";
  [[maybe_unused]] ssize_t n = ::write(2, kLine, sizeof kLine - 1);
  std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(&outOfMemory);
  ts::RunOptions o;
  bool headless = false;
  CLI::App app{"tapstory: a story told in short scenes, for touch screens"};
  app.add_flag("--headless", headless, "run without a window");
  CLI::Option* build = app.add_option(
      "--build", o.build, "the build's scene list (default assets/build.json here, else beside the program or above it)");
  // Checked here with plain words: the library's own range check prints the largest double.
  auto wholeNumber = CLI::Validator(
      [](std::string& v) {
        uint64_t n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec == std::errc::result_out_of_range) return v + " is too large";
        bool whole = !v.empty() && ec == std::errc() && end == v.data() + v.size();
        return whole ? std::string() : "must be a whole number >= 0, not " + v;
      },
      "WHOLE>=0");
  app.add_option("--scene", o.scene, "start at this SceneIndex instead of 0")->check(wholeNumber);
  app.add_option("--replay", o.replay, "a replay file of input steps");
  app.add_option("--trace", o.trace, "write the trace (JSON Lines) here");
  app.add_option("--dump", o.dump, "write the final scene state (JSON) here");
  app.add_option("--dt", o.dt, "real seconds per frame (default 1/60)");
  app.add_option("--until", o.until, "stop at this real time, seconds");
  app.add_option("--store", o.store, "progress file (:memory: for none)");
  app.add_option("--seed", o.seed, "random seed")->check(wholeNumber);
  app.add_option("--watch", o.watch, "trace the pose of this object every frame (repeatable)");
  app.add_flag("--timeline", o.timeline, "print a short readable timeline");
  app.add_flag("--debug-lines", o.debugLines, "draw the scripts' debug lines (on in Debug builds)");
  app.add_option("--screenshot", o.screenshots, "write a PNG of the frame at the next --at time (repeatable)");
  app.add_option("--at", o.screenshotTimes, "real time of the --screenshot before it, seconds");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    ts::printProblem(std::string(e.what()) + " (see --help)");
    return 2;
  }
  if (o.screenshotTimes.size() != o.screenshots.size()) {
    std::fprintf(stderr, "tapstory: %s\n",
                 o.screenshotTimes.size() > o.screenshots.size()
                     ? "--at without --screenshot: give each --screenshot FILE its --at S"
                     : "--screenshot needs --at S: the real time of the frame to write");
    return 2;
  }
  for (double at : o.screenshotTimes) {
    if (!(at >= 0.0)) {
      std::fprintf(stderr, "tapstory: --at must be a number of seconds >= 0\n");
      return 2;
    }
  }
  // A path given is taken as it stands; only the default is looked for.
  if (build->count() == 0) {
    try {
      o.build = ts::findDefaultBuild(argc > 0 ? argv[0] : nullptr);
    } catch (const ts::InputError& e) {
      ts::printProblem(e.what());
      return 2;
    }
  }
  // Screenshots are frames of a headless run: fixed steps, drawn off screen.
  if (headless || !o.screenshots.empty()) return ts::runHeadless(o);
  return ts::runWindow(o);
}
