#include "platform/win/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/private_folder.h"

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

// -1 when the lock file cannot be opened, -2 when the objects folder is not private to the user
// (another user could then hold or plant the lock).
int OpenLockFile(const char* name) {
  std::string folder = ObjectsFolder();
  if (!platform::EnsurePrivateFolder(folder)) return -2;
  return open((folder + "/" + FileNameOf(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  return platform::UserRuntimeFolder();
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
    SetLastError(fd == -2 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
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
