// Sequences waiting, resuming, starting and ending on the Scheduler.
//
// Goals: a waiting sequence holds at most 128 bytes and costs nothing in frames where it is
// not due; a timed resume costs at most 15 ns with 10^5 due in one frame (20 ns with mixed
// waits of 1 to 8 frames) and allocates nothing. Counters are per sequence or per step; allocations are counted by replacing the
// global operator new (AllocationCounter.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/time/Scheduler.h"
#include "engine/time/TimedSequence.h"


namespace {

using ts::Scheduler;
using ts::TimedSequence;

constexpr double kDt = 1.0 / 60.0;  // s
constexpr int kOwnerTag = 0;
const Scheduler::Owner kOwner = &kOwnerTag;

TimedSequence waitFarAway() { co_await ts::wait(1e9); }
TimedSequence everyFrame() {
  for (;;) co_await ts::nextFrame();
}
TimedSequence everyDt(double dt) {
  for (;;) co_await ts::wait(dt);
}
long long gSteps = 0;
TimedSequence everyDtCounted(double dt) {
  for (;;) {
    co_await ts::wait(dt);
    ++gSteps;
  }
}
TimedSequence endsAtOnce() { co_return; }
TimedSequence waitsOnceThenEnds(double s) { co_await ts::wait(s); }

// One frame's part of the scheduler: next-frame waits become due, then the timed pass.
void runFrame(Scheduler& s, double clock) {
  s.beginFrame();
  s.runDue(clock);
}

double nsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// n sequences waiting far in the future; each iteration is one frame in which none is due.
void BM_IdleFrameWithWaiting(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  long long liveBefore = bench::liveBytes;
  size_t frameBytesBefore = TimedSequence::liveFrameBytes();
  auto sched = std::make_unique<Scheduler>();
  size_t schedBytesEmpty = sched->memoryBytes();
  for (size_t i = 0; i < n; ++i) sched->start(waitFarAway(), kOwner, nullptr);
  size_t frameBytes = TimedSequence::liveFrameBytes() - frameBytesBefore;
  size_t schedBytes = sched->memoryBytes() - schedBytesEmpty;
  long long heapBytes = bench::liveBytes - liveBefore;

  double clock = 0.0;
  long long allocs0 = bench::allocations;
  for (auto _ : state) {
    clock += kDt;
    runFrame(*sched, clock);
  }
  if (sched->waitingCount() != n) state.SkipWithError("a far wait resumed");
  const double dn = static_cast<double>(n);
  state.counters["frame_B_per_seq"] = static_cast<double>(frameBytes) / dn;
  state.counters["sched_B_per_seq"] = static_cast<double>(schedBytes) / dn;
  state.counters["total_B_per_seq"] = static_cast<double>(frameBytes + schedBytes) / dn;
  state.counters["heap_B_per_seq"] = static_cast<double>(heapBytes) / dn;
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations - allocs0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrameWithWaiting)->RangeMultiplier(10)->Range(1000, 1000000);

// n sequences all due in every frame: each iteration is one frame of n resumed steps.
template <class Make>
void resumeEveryFrame(benchmark::State& state, Make make) {
  const auto n = static_cast<size_t>(state.range(0));
  Scheduler sched;
  for (size_t i = 0; i < n; ++i) sched.start(make(), kOwner, nullptr);
  double clock = 0.0;
  for (int warm = 0; warm < 3; ++warm) runFrame(sched, clock += kDt);  // vectors at full size

  long long allocs0 = bench::allocations;
  double ns = 0.0;
  for (auto _ : state) {
    clock += kDt;
    auto t0 = std::chrono::steady_clock::now();
    runFrame(sched, clock);
    ns += nsSince(t0);
  }
  const double steps = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["ns_per_step"] = ns / steps;
  state.counters["allocs_per_step"] = static_cast<double>(bench::allocations - allocs0) / steps;
  if (sched.waitingCount() != n) state.SkipWithError("a looping sequence ended");
}
void BM_ResumeNextFrame(benchmark::State& state) {
  resumeEveryFrame(state, [] { return everyFrame(); });
}
void BM_ResumeWaitDt(benchmark::State& state) {
  resumeEveryFrame(state, [] { return everyDt(kDt); });
}
BENCHMARK(BM_ResumeNextFrame)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ResumeWaitDt)->Arg(1000)->Arg(100000);

// Waits of different lengths (1..8 frames), so due and not-due entries share the heap.
void BM_ResumeMixedWaits(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  Scheduler sched;
  for (size_t i = 0; i < n; ++i)
    sched.start(everyDtCounted(kDt * static_cast<double>(1 + i % 8)), kOwner, nullptr);
  double clock = 0.0;
  for (int warm = 0; warm < 16; ++warm) runFrame(sched, clock += kDt);

  long long allocs0 = bench::allocations;
  double ns = 0.0;
  double steps = 0.0;
  for (auto _ : state) {
    clock += kDt;
    long long before = gSteps;
    auto t0 = std::chrono::steady_clock::now();
    runFrame(sched, clock);
    ns += nsSince(t0);
    steps += static_cast<double>(gSteps - before);
  }
  state.counters["ns_per_step"] = ns / steps;
  state.counters["allocs_per_step"] = static_cast<double>(bench::allocations - allocs0) / steps;
}
BENCHMARK(BM_ResumeMixedWaits)->Arg(100000);

// Start + end, 1000 per iteration.
constexpr int kBatch = 1000;

void BM_StartEndAtOnce(benchmark::State& state) {
  Scheduler sched;
  for (int i = 0; i < kBatch; ++i) sched.start(endsAtOnce(), kOwner, nullptr);  // warm the pool
  long long allocs0 = bench::allocations;
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) sched.start(endsAtOnce(), kOwner, nullptr);
  const double seqs = static_cast<double>(state.iterations()) * kBatch;
  state.SetItemsProcessed(static_cast<int64_t>(seqs));
  state.counters["ns_per_seq"] =
      benchmark::Counter(seqs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_seq"] = static_cast<double>(bench::allocations - allocs0) / seqs;
}
BENCHMARK(BM_StartEndAtOnce);

// Each iteration starts a batch that waits one frame, then runs the frame that ends it.
void BM_StartWaitOnceEnd(benchmark::State& state) {
  Scheduler sched;
  double clock = 0.0;
  auto batch = [&] {
    for (int i = 0; i < kBatch; ++i) sched.start(waitsOnceThenEnds(kDt / 2), kOwner, nullptr);
    runFrame(sched, clock += kDt);
  };
  batch();
  long long allocs0 = bench::allocations;
  for (auto _ : state) batch();
  if (sched.waitingCount() != 0) state.SkipWithError("a sequence did not end");
  const double seqs = static_cast<double>(state.iterations()) * kBatch;
  state.SetItemsProcessed(static_cast<int64_t>(seqs));
  state.counters["ns_per_seq"] =
      benchmark::Counter(seqs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_seq"] = static_cast<double>(bench::allocations - allocs0) / seqs;
}
BENCHMARK(BM_StartWaitOnceEnd);

// Start, then stop through the handle while it waits.
void BM_StartStop(benchmark::State& state) {
  Scheduler sched;
  std::vector<ts::SequenceHandle> handles(kBatch);
  auto batch = [&] {
    for (int i = 0; i < kBatch; ++i) handles[i] = sched.start(waitFarAway(), kOwner, nullptr);
    for (int i = 0; i < kBatch; ++i) sched.stop(handles[i]);
  };
  batch();
  long long allocs0 = bench::allocations;
  for (auto _ : state) batch();
  const double seqs = static_cast<double>(state.iterations()) * kBatch;
  state.counters["ns_per_seq"] =
      benchmark::Counter(seqs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_seq"] = static_cast<double>(bench::allocations - allocs0) / seqs;
}
BENCHMARK(BM_StartStop);

// A scene's sequences ending with it: start n waiting, end them through their owner.
void BM_EndOwnedBy(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Scheduler sched;
  double ns = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) sched.start(waitFarAway(), kOwner, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    sched.endOwnedBy(kOwner);
    ns += nsSince(t0);
  }
  state.counters["end_ns_per_seq"] = ns / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_EndOwnedBy)->Arg(10000);

// Scripts removed one by one (destroyed copies), each having started one waiting sequence,
// with n waiting in all; and one script that started n sequences removed at once.
// The scripts are only compared by address.
const ts::Component* fakeScript(const std::vector<char>& scripts, int i) {
  return reinterpret_cast<const ts::Component*>(scripts.data() + i);
}

void BM_EndStartedByEach(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Scheduler sched;
  std::vector<char> scripts(static_cast<size_t>(n));
  double ns = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) sched.start(waitFarAway(), kOwner, fakeScript(scripts, i));
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) sched.endStartedBy(fakeScript(scripts, i));
    ns += nsSince(t0);
  }
  if (sched.waitingCount() != 0) state.SkipWithError("a sequence did not end");
  state.counters["end_ns_per_script"] = ns / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_EndStartedByEach)->Arg(100)->Arg(10000);

void BM_EndStartedByOne(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Scheduler sched;
  std::vector<char> scripts(2);
  for (int i = 0; i < n; ++i) sched.start(waitFarAway(), kOwner, fakeScript(scripts, 1));  // others'
  double ns = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) sched.start(waitFarAway(), kOwner, fakeScript(scripts, 0));
    auto t0 = std::chrono::steady_clock::now();
    sched.endStartedBy(fakeScript(scripts, 0));
    ns += nsSince(t0);
  }
  state.counters["end_ns_per_seq"] = ns / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_EndStartedByOne)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
