// regsvr [-u] <module>...: calls each control module's DllRegisterServer (or, with -u,
// DllUnregisterServer) against the registry stand-in (TORVANE_REGISTRY, else the per-user
// file). Module names are Linux paths; a plain name is looked up in this program's folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/com/com.h"

namespace {

std::string Resolve(const std::string& name, const std::string& self) {
  if (name.find('/') != std::string::npos) return name;
  const size_t cut = self.rfind('/');
  return (cut == std::string::npos ? std::string(".") : self.substr(0, cut)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
    unregister = true;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: regsvr [-u] <module>...\n");
    return 2;
  }
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);
  int failed = 0;
  for (int i = first; i < argc; ++i) {
    const std::string path = Resolve(argv[i], self);
    const HRESULT hr = unregister ? platform::com::UnregisterServerModule(path) : platform::com::RegisterServerModule(path);
    if (FAILED(hr)) {
      std::fprintf(stderr, "regsvr: %s: %s failed (0x%08X)\n", path.c_str(), unregister ? "unregistering" : "registering",
                   static_cast<unsigned>(hr));
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
