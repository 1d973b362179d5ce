/*
 * Recycles coroutine frames through free lists by size and passes a sequence's waits and errors to
 * its scheduler. A TimedSequence destroys the frame it holds unless it was moved from. The
 * awaiters find scheduler and slot in the promise, so both must be set before the first wait.
 */
#include "engine/time/TimedSequence.h"

#include <exception>
#include <new>
#include <vector>

#include "engine/time/Scheduler.h"

namespace ts {

namespace {

// Size classes of 32 bytes up to 1 KiB; larger frames go to the general allocator.
constexpr std::size_t kClass = 32;
constexpr std::size_t kClasses = 32;

struct FramePool {
  std::vector<void*> free[kClasses];
  std::size_t liveBytes = 0;
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
};

FramePool& pool() {
  static FramePool p;
  return p;
}

}  // namespace

void* TimedSequence::promise_type::operator new(std::size_t size) {
  FramePool& p = pool();
  p.liveBytes += size;
  // Rounds up, so 100 bytes gives class 4 and a 128-byte block that fits any frame of that class.
  std::size_t c = (size + kClass - 1) / kClass;
  if (c < kClasses && !p.free[c].empty()) {
    void* mem = p.free[c].back();
    p.free[c].pop_back();
    return mem;
  }
  return ::operator new(c < kClasses ? c * kClass : size);
}

void TimedSequence::promise_type::operator delete(void* mem, std::size_t size) noexcept {
  FramePool& p = pool();
  p.liveBytes -= size;
  std::size_t c = (size + kClass - 1) / kClass;
  if (c < kClasses) {
    // Growing the list can throw; the block then goes to the general allocator instead.
    try {
      p.free[c].push_back(mem);
      return;
    } catch (...) {
    }
  }
  ::operator delete(mem);
}

std::size_t TimedSequence::liveFrameBytes() { return pool().liveBytes; }

void TimedSequence::promise_type::unhandled_exception() noexcept {
  if (!scheduler) return;
  try {
    // Rethrows the exception in flight to recover its type and message.
    throw;
  } catch (const std::exception& e) {
    scheduler->reportError(slot, e.what());
  } catch (...) {
    scheduler->reportError(slot, "unknown error");
  }
}

TimedSequence& TimedSequence::operator=(TimedSequence&& other) noexcept {
  // A self-move would otherwise destroy the frame and keep its dangling handle.
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

TimedSequence::~TimedSequence() {
  if (handle_) handle_.destroy();
}

void WaitSeconds::await_suspend(TimedSequence::Handle h) const {
  h.promise().scheduler->waitSeconds(h.promise().slot, seconds);
}

void WaitNextFrame::await_suspend(TimedSequence::Handle h) const {
  h.promise().scheduler->waitNextFrame(h.promise().slot);
}

}  // namespace ts
