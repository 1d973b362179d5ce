// An hour of game time of the chat levels, headless: the demo replay played round after
// round on a build of the chat levels alone (each round ends where the next begins, on
// level 1). The heap at the end is within
// 10 % of the heap after the first minute, measured at the same moment of a round, and no
// error or warning is logged.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/trace/Replay.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Bytes in use on the heap (not what the process has mapped, which the allocator keeps).
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class Problems : public LogSink {
 public:
  Problems() { Log::addSink(this); }
  ~Problems() override { Log::removeSink(this); }
  void write(LogLevel level, std::string_view message) override {
    if (level != LogLevel::Info && lines.size() < 5) lines.emplace_back(message);
    if (level != LogLevel::Info) ++count;
  }
  std::vector<std::string> lines;
  int count = 0;
};

// Notes the real time of every load of scene 1 from the trace.
class LoadTimes : public TraceSink {
 public:
  void line(std::string_view l) override {
    if (l.find("\"ev\":\"load\",\"scene\":1,") == std::string_view::npos) return;
    const size_t rt = l.find("\"rt\":") + 5;
    times.push_back(std::stod(std::string(l.substr(rt, l.find(',', rt) - rt))));
  }
  std::vector<double> times;
};

constexpr double kDt = 1.0 / 60.0;

// The boot scene and the chat levels of the game's build: Continue from the last level then
// goes back to level 1, round after round.
std::vector<std::string> chatBuild() {
  std::vector<std::string> out;
  for (const std::string& file : SceneManager::readBuildFile(test::sourcePath("assets/build.json")))
    if (file.find("/boot.json") != std::string::npos || file.find("/level") != std::string::npos) out.push_back(file);
  return out;
}

std::unique_ptr<Engine> newEngine(const Replay& replay) {
  EngineOptions options;
  options.build = chatBuild();
  options.store = ProgressStore::inMemory();
  options.seed = replay.seed.value_or(1);
  for (const auto& [key, value] : replay.store) options.store->setInt(key, value);
  options.store->commit();
  return std::make_unique<Engine>(std::move(options));
}

TEST(Soak, AnHourOfTheChatLevelsKeepsTheHeapFlatAndLogsNoProblem) {
  const Replay demo = Replay::load(test::sourcePath("assets/replays/chat-levels.json"));
  // One round of the demo gives the length of a round: from the first load of level 1 to the
  // load of level 1 after the last level's Continue.
  double first = 0, period = 0;
  {
    auto engine = newEngine(demo);
    LoadTimes loads;
    engine->trace().addSink(&loads);
    ReplayPlayer player(demo);
    engine->setInputSource(&player);
    engine->boot(0);
    for (double t = 0; t < *demo.until + 1; t += kDt) engine->frame(kDt);
    ASSERT_GE(loads.times.size(), 2u);
    first = loads.times.front();
    period = loads.times.back() - first;
    // Whole frames: every round then meets the frame grid as the first did.
    period = std::round(period / kDt) * kDt;
  }
  ASSERT_GT(period, 30.0);

  constexpr double kHour = 3600.0;
  Replay soak = demo;
  soak.steps.clear();
  soak.until = kHour;
  const int rounds = static_cast<int>(std::ceil((kHour - first) / period));
  for (int k = 0; k < rounds; ++k)
    for (ReplayStep s : demo.steps) {
      s.at += k * period;
      s.index = static_cast<int>(soak.steps.size());
      soak.steps.push_back(s);
    }

  Problems problems;
  auto engine = newEngine(soak);
  ReplayPlayer player(soak);
  engine->setInputSource(&player);
  engine->boot(0);
  // Sampled one second into level 1 of each round.
  std::optional<size_t> afterAMinute;
  size_t atEnd = 0;
  int roundsPlayed = 0;
  const auto frames = static_cast<long long>(std::ceil(kHour / kDt));
  double nextSample = first + 1.0;
  for (long long f = 0; f < frames && !player.failed(); ++f) {
    engine->frame(kDt);
    if (engine->realTime() + 1e-9 >= nextSample) {
      atEnd = heapInUse();
      if (!afterAMinute && engine->realTime() >= 60.0) afterAMinute = atEnd;
      ++roundsPlayed;
      nextSample += period;
    }
  }
  EXPECT_FALSE(player.failed()) << player.failure();
  EXPECT_GE(roundsPlayed, 40);
  EXPECT_GE(engine->store().getInt("LNo", 0), 7 * 40);
  ASSERT_TRUE(afterAMinute);
  EXPECT_LE(static_cast<double>(atEnd), 1.1 * static_cast<double>(*afterAMinute))
      << "heap after a minute " << *afterAMinute << " B, at the end " << atEnd << " B";
  EXPECT_EQ(problems.count, 0) << ::testing::PrintToString(problems.lines);
}

}  // namespace
}  // namespace ts
