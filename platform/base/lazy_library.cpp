// The library loader of lazy_library.h.
#include "platform/base/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void* LazyLibrary::Symbol(const char* name) const {
  void* h = handle_.load(std::memory_order_acquire);
  if (!h) {
    // Two first calls at once both open it; dlopen answers the same handle to both.
    h = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "torvane: cannot load %s: %s\n", file_, dlerror());
      std::abort();
    }
    handle_.store(h, std::memory_order_release);
  }
  void* f = dlsym(h, name);
  if (!f) {
    std::fprintf(stderr, "torvane: %s is missing from %s\n", name, file_);
    std::abort();
  }
  return f;
}

}  // namespace platform
