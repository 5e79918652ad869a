/*
 * Chooses the user's runtime folder, creates folders that must be closed to other users, and reads
 * the send queue limit from the environment. EnsurePrivateFolder tries to create the whole path,
 * then judges what is actually there, so a folder that existed before has to meet the same
 * conditions as a new one.
 */
#include "platform/base/private_folder.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {

std::string UserRuntimeFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/torvane";
  return "/tmp/torvane-" + std::to_string(getuid());
}

namespace {

// What is wrong with the folder at `path`, or "" when it is private to this user.
std::string Check(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link and hide it from the next test.
  if (lstat(path.c_str(), &st) != 0) return std::string("it cannot be made (") + std::strerror(errno) + ")";
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "it is owned by another user (uid " + std::to_string(st.st_uid) + ")";
  // Any group or other permission bit fails: 0750 & 077 leaves 050, while 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("other users have access to it (mode ") + mode + ", 0700 expected)";
  }
  return "";
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path, std::string* why) {
  if (path.empty()) {
    if (why) *why = "no folder named";
    return false;
  }
  // Parents first; an existing component is left as it is (mkdir never changes one).
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
  std::string problem = Check(path);
  if (why) *why = problem;
  if (problem.empty()) return true;
  static std::mutex lock;
  static std::set<std::string>* told = new std::set<std::string>;
  std::lock_guard<std::mutex> g(lock);
  // Each refused path is reported once per process, though every call still returns false.
  if (told->insert(path).second)
    std::fprintf(stderr, "torvane: refusing to use the folder %s: %s\n", path.c_str(), problem.c_str());
  return false;
}

size_t SendQueueLimit() {
  if (const char* v = std::getenv("TORVANE_SEND_QUEUE_LIMIT"); v && *v) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it. Overflow, trailing text such as "64k"
    // and values below 4096 all fall back to the default.
    errno = 0;
    unsigned long long n = std::strtoull(v, &end, 10);
    if (errno == 0 && end && *end == '\0' && n >= 4096) return static_cast<size_t>(n);
  }
  return kDefaultSendQueueLimit;
}

}  // namespace platform
