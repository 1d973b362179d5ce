#pragma once
// TimedSequence: a script routine written as a C++20 coroutine.
//
//   TimedSequence L1::Chat1Co() {
//     hide(MobileHandler->Buttons1);
//     co_await wait(2.0);          // scaled seconds
//     show(MobileHandler->chatbox2);
//   }
//
// Starting one (SceneScript::start) runs its first step inside the starting call and gives
// a SequenceHandle. Each later step runs with the nominal time of its wait: a wait of w
// seconds begun at nominal time T resumes in the first frame whose clock is >= T + w, and the
// step runs as at T + w, so chains of waits never gather frame overshoot. A wait of 0 s, or
// nextFrame(), lasts to the next frame. A scene's sequences end when the scene is unloaded.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/core/Coroutine.h"

namespace ts {

class Scheduler;
class Component;

// Names a started sequence. Stopping through a handle whose sequence has ended does nothing.
struct SequenceHandle {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool empty() const { return slot == UINT32_MAX; }
};

class TimedSequence {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    uint32_t slot = 0;

    TimedSequence get_return_object() {
      return TimedSequence(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    // Frames come from a small free list, so starting sequences in steady state does not
    // reach the general allocator; liveFrameBytes() reports what waiting sequences hold.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  TimedSequence(TimedSequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  TimedSequence& operator=(TimedSequence&& other) noexcept;
  TimedSequence(const TimedSequence&) = delete;
  TimedSequence& operator=(const TimedSequence&) = delete;
  ~TimedSequence();

  // Hands the coroutine to the scheduler.
  Handle release() { return std::exchange(handle_, {}); }

  // Bytes held by coroutine frames that have not ended (all sequences of the process).
  static std::size_t liveFrameBytes();

 private:
  explicit TimedSequence(Handle h) : handle_(h) {}
  Handle handle_;
};

// co_await wait(seconds): scaled seconds from the current step's nominal time.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(TimedSequence::Handle h) const;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }

// co_await nextFrame(): resumes once in the next frame, at that frame's clock.
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(TimedSequence::Handle h) const;
  void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() { return {}; }

}  // namespace ts
