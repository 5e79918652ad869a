// Opens the display library beside the running program: by its full path, since a bare name
// would be looked up on behalf of whoever intercepts dlopen (a sanitizer's runtime), not of the
// program.
#include "platform/display/display_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform::display {

const DisplayEntryPoints* LoadDisplay() {
  static const DisplayEntryPoints* const entries = []() -> const DisplayEntryPoints* {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string file = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    file = file.substr(0, file.rfind('/') + 1) + "libplatform_display.so";
    using Get = const DisplayEntryPoints* (*)();
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    Get get = lib ? reinterpret_cast<Get>(dlsym(lib, "TorvaneDisplayEntryPoints")) : nullptr;
    if (!get) {
      std::fprintf(stderr, "display: cannot load %s (%s); running headless\n", file.c_str(), dlerror());
      return nullptr;
    }
    return get();
  }();
  return entries;
}

}  // namespace platform::display
