#pragma once

// C++20 coroutines under their standard names on every toolchain: the browser toolchain's library has them
// only in std::experimental (its compiler still looks there for the traits).
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
