// The scheduler's order against a plain reference: 10^5 random waits of sequences and of
// another source of timed events (as tweens are), some of one length and many of others,
// some made by steps of the timed pass and some from outside it, some stopped. Every resume
// must come in the first frame whose clock reaches its nominal time, and all of them in the
// order of a sort by nominal time, then by the order in which the waits were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/core/Random.h"
#include "engine/time/Scheduler.h"

namespace ts {
namespace {

const int kOwnerTag = 0;
const Scheduler::Owner kOwner = &kOwnerTag;

struct Resume {
  double due;       // nominal time the wait was made for
  uint64_t made;    // the count of waits made before it
  double ran;       // Scheduler::now() when it ran
  long long frame;  // the frame it ran in
};

struct Run {
  Scheduler* scheduler;
  Random random{7};
  uint64_t made = 0;
  long long frame = 0;
  int budget = 0;  // waits still to make
  double lastDue = 0.0;
  std::vector<Resume> resumes;
  std::vector<double> clocks{0.0};  // by frame

  // A few common lengths (as scripts and tweens mostly use), else anything.
  double length() {
    static const double common[] = {1.0 / 60, 1.0 / 30, 0.1, 0.25, 0.5, 1.0, 0.2f, 0.7f};
    if (random.value() < 0.7f) return common[random.range(0, 8)];
    return 0.001 + random.value() * 1.5;
  }
};

TimedSequence Waiter(Run& run, int waits) {
  for (int i = 0; i < waits && run.budget > 0; ++i, --run.budget) {
    double w = run.length();
    Resume r{run.scheduler->now() + w, run.made++, 0.0, 0};
    run.lastDue = std::max(run.lastDue, r.due);
    co_await wait(w);
    r.ran = run.scheduler->now();
    r.frame = run.frame;
    run.resumes.push_back(r);
  }
}

// Events of another source, each rescheduling itself a random length later when it fires.
class Chains : public TimedEvents {
 public:
  explicit Chains(Run& run) : run_(run) {}
  void setNumber(uint8_t number) { number_ = number; }
  void start(uint32_t id) { schedule(id); }
  bool eventLive(uint32_t id, uint32_t order) const override { return pending_[id].order == order; }
  void reorderEvent(uint32_t id, uint32_t order) override { pending_[id].order = order; }
  void fireEvent(uint32_t id) override {
    Resume r = pending_[id].resume;
    r.ran = run_.scheduler->now();
    r.frame = run_.frame;
    run_.resumes.push_back(r);
    pending_[id].order = UINT32_MAX;
    if (run_.budget > 0 && run_.random.value() < 0.95f) {
      --run_.budget;
      schedule(id);
    }
  }

 private:
  struct Pending {
    Resume resume{};
    uint32_t order = UINT32_MAX;
  };
  void schedule(uint32_t id) {
    if (pending_.size() <= id) pending_.resize(id + 1);
    double w = run_.length();
    pending_[id].resume = Resume{run_.scheduler->now() + w, run_.made++, 0.0, 0};
    run_.lastDue = std::max(run_.lastDue, pending_[id].resume.due);
    pending_[id].order = run_.scheduler->scheduleEvent(number_, id, w);
  }
  Run& run_;
  uint8_t number_ = 0;
  std::vector<Pending> pending_;
};

std::vector<Resume> play(uint32_t orderLimit, std::vector<double>& clocks) {
  Scheduler s(orderLimit);
  Run run;
  run.scheduler = &s;
  run.budget = 100000;
  Chains live(run);
  live.setNumber(s.addEvents(&live));

  std::vector<SequenceHandle> handles;
  for (int i = 0; i < 300; ++i) handles.push_back(s.start(Waiter(run, 400), kOwner, nullptr));
  for (uint32_t id = 0; id < 100; ++id) live.start(id);
  double clock = 0.0;
  while (run.budget > 0 || clock < run.lastDue + 0.1) {
    ++run.frame;
    s.beginFrame();
    clock += 0.004 + run.random.value() * 0.05;  // frame times vary
    run.clocks.push_back(clock);
    s.setClock(clock);
    // Waits made outside the pass, at the frame's clock: a later nominal time than the
    // steps of this pass will give waits of the same length.
    if (run.frame % 3 == 0 && run.budget > 0) handles.push_back(s.start(Waiter(run, 50), kOwner, nullptr));
    if (run.frame % 7 == 0 && !handles.empty()) s.stop(handles[run.random.range(0, static_cast<int>(handles.size()))]);
    s.runDue(clock);
  }
  EXPECT_EQ(s.waitingCount(), 0u);
  s.endAll();
  clocks = std::move(run.clocks);
  return std::move(run.resumes);
}

TEST(SchedulerOrder, RandomWaitsResumeInTheReferenceOrderInTheirFrames) {
  for (uint32_t limit : {UINT32_MAX - 1, 20000u}) {
    SCOPED_TRACE(limit == 20000u ? "renumbered every 20000 waits" : "never renumbered");
    std::vector<double> clocks;
    std::vector<Resume> got = play(limit, clocks);
    ASSERT_GT(got.size(), 90000u);
    std::vector<Resume> reference = got;
    std::stable_sort(reference.begin(), reference.end(), [](const Resume& a, const Resume& b) {
      return std::tie(a.due, a.made) < std::tie(b.due, b.made);
    });
    size_t firstWrong = got.size();
    for (size_t i = 0; i < got.size() && firstWrong == got.size(); ++i)
      if (got[i].made != reference[i].made) firstWrong = i;
    EXPECT_EQ(firstWrong, got.size()) << "the order leaves the reference at resume " << firstWrong;
    for (const Resume& r : got) {
      ASSERT_EQ(r.ran, r.due) << "a step runs at its nominal time";
      ASSERT_GE(clocks[r.frame], r.due - 1e-6) << "not before it is due";
      ASSERT_LT(clocks[r.frame - 1], r.due - 1e-6) << "in the first frame it is due";
    }
  }
}

}  // namespace
}  // namespace ts
