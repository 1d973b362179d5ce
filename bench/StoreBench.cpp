// The store's commits, one per frame as the engine makes them.
//
// Goal: no committing frame over 1 ms at the 99.99th percentile over 10^5 committing frames.
// Each frame writes two keys (a level's progress and a counter) and commits; the timing of
// each commit is kept and the percentiles printed. The second argument is the rest of a
// frame in µs, spent spinning between commits: 0 commits back to back (a hundred times more
// often than any game), 100 still a hundred times more often than frames at 60 Hz. Run on a file in the system's temporary
// folder (TMPDIR), which should be a real disk for the figure to mean anything.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/store/ProgressStore.h"

namespace {

std::string storePath() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tapstory-storebench-" + std::to_string(::getpid()) + ".db";
}

void removeStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

void BM_CommittingFrames(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const auto rest = std::chrono::microseconds(state.range(1));
  std::vector<double> micros;
  double walBytes = 0;
  int blocked = 0, preempted = 0;
  micros.reserve(static_cast<size_t>(frames));
  for (auto _ : state) {
    const std::string path = storePath();
    removeStore(path);
    {
      auto store = ts::ProgressStore::open(path);
      micros.clear();
      for (int i = 0; i < frames; ++i) {
        for (const auto until = std::chrono::steady_clock::now() + rest; std::chrono::steady_clock::now() < until;) {
        }
        store->setInt("LNo", i);
        store->setInt(i % 2 ? "ScNo" : "Coins", i % 17);
        rusage r0 {}, r1 {};
        ::getrusage(RUSAGE_THREAD, &r0);
        const auto t0 = std::chrono::steady_clock::now();
        store->commit();
        const auto t1 = std::chrono::steady_clock::now();
        ::getrusage(RUSAGE_THREAD, &r1);
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        // A slow commit either waited (on the disk or a lock: a voluntary switch) or was
        // descheduled by a busy machine (an involuntary one only).
        if (micros.back() > 1000.0) {
          if (r1.ru_nvcsw > r0.ru_nvcsw) ++blocked;
          else if (r1.ru_nivcsw > r0.ru_nivcsw) ++preempted;
        }
      }
      struct stat st {};
      if (::stat((path + "-wal").c_str(), &st) == 0) walBytes = static_cast<double>(st.st_size);
    }
    removeStore(path);
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["p99.99_us"] = at(0.9999);
  state.counters["max_us"] = micros.back();
  state.counters["over_1ms_waiting"] = blocked;
  state.counters["over_1ms_preempted"] = preempted;
  state.counters["wal_MB_at_end"] = walBytes / 1e6;
  state.counters["over_1ms"] = static_cast<double>(
      micros.end() - std::upper_bound(micros.begin(), micros.end(), 1000.0));
}
BENCHMARK(BM_CommittingFrames)->Args({100000, 0})->Args({100000, 100})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
