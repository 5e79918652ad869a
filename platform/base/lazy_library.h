// Shared libraries loaded at the first call of a function forwarded to them, not when a program
// linking the stand-in that needs them starts (a library that brings dozens of others costs a
// start-up more than everything else does). A stand-in defines, inside itself, each function
// it calls with TORVANE_FORWARD; the first call of one opens its library and looks the function
// up, later calls go straight to it.
#pragma once

#include <atomic>

#include "platform/base/base.h"

namespace platform {

// One library by the file name dlopen looks for (opened RTLD_NOW | RTLD_LOCAL, never closed).
// Objects are constinit at namespace scope, so a forwarder may be called during static start-up.
class LazyLibrary {
 public:
  constexpr explicit LazyLibrary(const char* file) : file_(file) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The library's function `name`. A library that cannot be loaded, or lacks the function, ends
  // the program with the reason on standard error: the forwarder has nothing to answer.
  PLATFORM_API void* Symbol(const char* name) const;

 private:
  const char* file_;
  mutable std::atomic<void*> handle_{nullptr};
};

}  // namespace platform

// Defines `ret name params` to call the function of that name in the LazyLibrary `lib`.
#define TORVANE_FORWARD(lib, ret, name, params, args)                                    \
  ret name params {                                                                      \
    static auto* const real = reinterpret_cast<decltype(&name)>((lib).Symbol(#name));    \
    return real args;                                                                    \
  }
