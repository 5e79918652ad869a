#include "platform/win/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::win {
namespace {

struct Kernel {
  std::mutex lock;
  std::map<uintptr_t, std::function<void()>> handles;
  uintptr_t next = 0x1000;
};
Kernel& K() {
  static Kernel* k = new Kernel;
  return *k;
}

void MakeFolder(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
}

// A name made safe for a file name: anything but letters, digits, '-', '_' and '.' becomes '_'.
std::string FileNameOf(const char* name) {
  std::string r;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    r += ok ? c : '_';
  }
  return "mutex-" + r;
}

int OpenLockFile(const char* name) {
  std::string folder = ObjectsFolder();
  MakeFolder(folder);
  return open((folder + "/" + FileNameOf(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

HANDLE MutexHandle(int fd) {
  return RegisterKernelHandle([fd] { close(fd); });
}

}  // namespace

HANDLE RegisterKernelHandle(std::function<void()> close) {
  Kernel& k = K();
  std::lock_guard<std::mutex> g(k.lock);
  uintptr_t h = k.next;
  k.next += 4;
  k.handles[h] = std::move(close);
  return reinterpret_cast<HANDLE>(h);
}

std::string ObjectsFolder() {
  if (const char* d = std::getenv("TORVANE_OBJECTS_DIR"); d && *d) return d;
  if (const char* reg = std::getenv("TORVANE_REGISTRY"); reg && *reg) return std::string(reg) + ".objects";
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/torvane";
  return "/tmp/torvane-" + std::to_string(getuid());
}

}  // namespace platform::win

using namespace platform::win;

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = OpenLockFile(name);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Whoever holds the lock owns the mutex; a second creator gets a handle to the existing one.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return MutexHandle(fd);
  }
  (void)initialOwner;  // the creator always holds it until the handle closes
  SetLastError(ERROR_SUCCESS);
  return MutexHandle(fd);
}

HANDLE OpenMutexA(DWORD, BOOL, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = OpenLockFile(name);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {  // nobody holds it: it does not exist
    flock(fd, LOCK_UN);
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return MutexHandle(fd);
}

BOOL ReleaseMutex(HANDLE mutex) { return mutex ? TRUE : FALSE; }

BOOL CloseHandle(HANDLE h) {
  std::function<void()> close;
  {
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.lock);
    auto it = k.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == k.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    close = std::move(it->second);
    k.handles.erase(it);
  }
  close();
  return TRUE;
}
