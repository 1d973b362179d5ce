// The scheduler on its own: the order of steps on its one timeline, and that the order
// survives the renumbering of its wait counter (which in a real run comes once in four
// billion waits, here every few).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/Scheduler.h"

namespace ts {
namespace {

using Log = std::vector<std::string>;
const int kOwnerTag = 0;
const Scheduler::Owner kOwner = &kOwnerTag;

void runFrame(Scheduler& s, double clock) {
  s.beginFrame();
  s.runDue(clock);
}

// Waits `first`, then alternates a wait of `step` and a wait for the next frame, noting each
// step as "<name><n>".
TimedSequence Walker(Log& log, std::string name, double first, double step, int steps) {
  co_await wait(first);
  for (int i = 1; i <= steps; ++i) {
    log.push_back(name + std::to_string(i));
    if (i % 2) co_await wait(step);
    else co_await nextFrame();
  }
}

// Starts a batch of walkers whose steps tie often, some stopped on the way; runs 40 frames.
Log play(Scheduler& s) {
  Log log;
  std::vector<SequenceHandle> handles;
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i)
    handles.push_back(s.start(Walker(log, names[i], 0.05 * (i % 3), 0.05 * (1 + i % 2), 12), kOwner, nullptr));
  for (int frame = 1; frame <= 40; ++frame) {
    runFrame(s, frame * 0.025);
    if (frame == 7) s.stop(handles[1]);
    if (frame == 9) handles.push_back(s.start(Walker(log, "g", 0.0, 0.05, 6), kOwner, nullptr));
    if (frame == 11) s.stop(handles[4]);
  }
  return log;
}

TEST(Scheduler, TiesGoByTheOrderOfSchedulingAcrossRenumbering) {
  Scheduler plain;
  Log expected = play(plain);
  ASSERT_GT(expected.size(), 40u);
  for (uint32_t limit : {3u, 5u, 8u, 13u}) {
    SCOPED_TRACE("renumbered every " + std::to_string(limit) + " waits");
    Scheduler renumbering(limit);
    EXPECT_EQ(play(renumbering), expected);
    EXPECT_EQ(renumbering.waitingCount(), plain.waitingCount());
  }
}

// A step that starts a sequence whose first step stops the starter: the starter runs to the
// end of its step, then ends; the started one goes on.
TEST(Scheduler, ASequenceStoppedByOneItStartedEndsAfterItsStep) {
  Scheduler s;
  Log log;
  SequenceHandle outer;
  auto inner = [&]() -> TimedSequence {
    s.stop(outer);
    log.push_back("inner stops outer");
    co_await wait(0.1);
    log.push_back("inner goes on");
  };
  // Named, so that the captures outlive the coroutines.
  auto outerBody = [&]() -> TimedSequence {
    co_await wait(0.1);
    s.start(inner(), kOwner, nullptr);
    log.push_back("outer ends its step");
    co_await wait(0.1);
    log.push_back("outer resumed");
  };
  outer = s.start(outerBody(), kOwner, nullptr);
  for (int frame = 1; frame <= 10; ++frame) runFrame(s, frame * 0.05);
  EXPECT_EQ(log, (Log{"inner stops outer", "outer ends its step", "inner goes on"}));
  EXPECT_FALSE(s.running(outer));
  EXPECT_EQ(s.waitingCount(), 0u);
}

TEST(Scheduler, EndingAnOwnersSequencesLeavesTheOthersAndTheirOrder) {
  const int otherTag = 0;
  Scheduler s;
  Log log;
  for (int i = 0; i < 3; ++i) {
    s.start(Walker(log, "mine" + std::to_string(i), 0.1, 0.1, 4), kOwner, nullptr);
    s.start(Walker(log, "kept" + std::to_string(i), 0.1, 0.1, 4), &otherTag, nullptr);
  }
  runFrame(s, 0.1);
  s.endOwnedBy(kOwner);
  EXPECT_EQ(s.waitingCount(), 3u);
  log.clear();
  for (int frame = 1; frame <= 10; ++frame) runFrame(s, 0.1 + frame * 0.1);
  EXPECT_EQ(log, (Log{"kept02", "kept12", "kept22", "kept03", "kept13", "kept23", "kept04", "kept14",
                      "kept24"}));
}

// What a script started ends with the script, wherever it has been moved; the scripts are
// only compared by address.
TEST(Scheduler, EndingAScriptsSequencesLeavesOthersAndFollowsItsMoves) {
  const char scripts[2] = {};
  const auto* a = reinterpret_cast<const Component*>(&scripts[0]);
  const auto* b = reinterpret_cast<const Component*>(&scripts[1]);
  const int otherTag = 0;
  const Scheduler::Owner other = &otherTag;
  Scheduler s;
  Log log;
  s.start(Walker(log, "a", 0.1, 0.1, 20), kOwner, a);
  s.start(Walker(log, "b", 0.1, 0.1, 20), kOwner, b);
  s.start(Walker(log, "A", 0.1, 0.1, 20), other, a);  // one of its sequences already elsewhere
  s.start(Walker(log, "n", 0.1, 0.1, 20), kOwner, nullptr);
  // A step of a's that ends everything a started: its own step still finishes.
  auto ender = [&]() -> TimedSequence {
    co_await wait(0.15);
    s.endStartedBy(a);
    log.push_back("ender finishes its step");
    co_await wait(0.1);
    log.push_back("ender resumed");
  };
  s.start(ender(), kOwner, a);
  s.moveTo(a, other);
  s.endOwnedBy(kOwner);  // b's and n's; a's moved out of it
  EXPECT_EQ(s.waitingCount(), 3u);
  runFrame(s, 0.1);
  EXPECT_EQ(log, (Log{"a1", "A1"}));
  log.clear();
  runFrame(s, 0.2);
  EXPECT_EQ(log, (Log{"ender finishes its step"}));
  EXPECT_EQ(s.waitingCount(), 0u);
  // Ending again, or for a script with nothing left, does nothing; a new start is ended anew.
  s.endStartedBy(a);
  s.start(Walker(log, "b", 0.0, 0.1, 20), other, b);
  s.start(Walker(log, "a", 0.0, 0.1, 20), other, a);
  s.endStartedBy(b);
  EXPECT_EQ(s.waitingCount(), 1u);
  s.endStartedBy(a);
  EXPECT_EQ(s.waitingCount(), 0u);
}

// Entries found stale half-way through a pass (a step removes a source of events, which
// sweeps every pending entry) hold back none of the others: a next-frame wait still runs
// before a timed one due at the frame's clock and made after it.
TEST(Scheduler, EntriesGoneStaleDuringAPassKeepTheOthersInOrder) {
  struct NoEvents : TimedEvents {
    bool eventLive(uint32_t, uint32_t) const override { return false; }
    void fireEvent(uint32_t) override {}
    void reorderEvent(uint32_t, uint32_t) override {}
  } none;
  Scheduler s;
  Log log;
  const uint8_t source = s.addEvents(&none);
  auto nextFrameThen = [&](std::string name, bool sweep) -> TimedSequence {
    co_await nextFrame();
    log.push_back(name);
    if (sweep) s.removeEvents(source);
  };
  auto timed = [&](std::string name) -> TimedSequence {
    co_await wait(1.0);
    log.push_back(name);
  };
  s.setClock(1.0);
  s.start(nextFrameThen("sweeps", true), kOwner, nullptr);
  SequenceHandle stopped = s.start(nextFrameThen("stopped", false), kOwner, nullptr);
  s.start(nextFrameThen("next frame", false), kOwner, nullptr);
  s.start(timed("timed, due at the clock"), kOwner, nullptr);
  s.stop(stopped);
  runFrame(s, 2.0);
  EXPECT_EQ(log, (Log{"sweeps", "next frame", "timed, due at the clock"}));
}

}  // namespace
}  // namespace ts
