/*
 * Steps a session through a number of frames fixed beforehand and turns the outcome into an exit
 * code. The session opens first, since its frame count and step give the end time that screenshots
 * are checked against. In each frame the engine advances, the session looks for a failed replay
 * step, and only then are due screenshots drawn.
 */
#include "app/Headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/Screenshots.h"
#include "app/Session.h"
#include "engine/core/Errors.h"
#include "viewer/ViewerError.h"

namespace ts {

namespace {

int fail(const std::string& message) {
  printProblem(message);
  return 2;
}

}  // namespace

std::string defaultStorePath() {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative XDG_DATA_HOME is void by the base-directory rules: it would put the progress
  // wherever the run happens to stand.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) base = fs::path(home) / ".local/share";
  else return ":memory:";
  std::error_code ec;
  fs::create_directories(base / "tapstory", ec);
  return (base / "tapstory" / "progress.db").string();
}

int runHeadless(const RunOptions& o) {
  int code = 0;
  std::unique_ptr<Session> session = Session::open(o, code, &Screenshots::check);
  if (!session) return code;
  std::unique_ptr<Screenshots> shots;
  if (!o.screenshots.empty()) {
    try {
      // The end is counted in whole frames: with dt 0.4 and until 1.0 the session runs 3 frames,
      // so a shot at 1.1 still fits before 1.2.
      shots = std::make_unique<Screenshots>(o, session->frames() * session->dt());
    } catch (const InputError& e) {
      return fail(e.what());
    } catch (const ViewerError& e) {
      return fail(e.what());
    }
  }
  Engine& engine = session->engine();
  for (long long f = 0; f < session->frames(); ++f) {
    engine.frame(session->dt());
    if (!session->afterFrame()) {
      code = 1;
      break;
    }
    if (shots) {
      try {
        shots->afterFrame(engine);
      } catch (const ViewerError& e) {
        fail(e.what());
        code = 2;
        break;
      }
    }
  }
  // The loop breaks rather than returns on failure, so that the trace is still flushed and the
  // dump written.
  return session->finish(code);
}

}  // namespace ts
