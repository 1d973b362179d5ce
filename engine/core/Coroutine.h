#pragma once
// One place that knows where the coroutine library lives: <coroutine> on current standard
// libraries, <experimental/coroutine> on the browser build's older libc++.
#if __has_include(<coroutine>)
#include <coroutine>
namespace ts::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ts::coro
#else
#include <experimental/coroutine>
namespace ts::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ts::coro
#endif
