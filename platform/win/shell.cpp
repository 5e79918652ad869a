// ShellExecute "open" of web addresses (shell.h).
#include "platform/win/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/base.h"
#include "platform/base/text.h"

extern char** environ;

namespace {

std::vector<platform::win::testing::ShellExecuteRecord>& Records() {
  static auto* r = new std::vector<platform::win::testing::ShellExecuteRecord>;
  return *r;
}

bool StartsNoCase(const std::string& s, const char* prefix) {
  const std::string p(prefix);
  return s.size() > p.size() && platform::EqualsNoCase(s.substr(0, p.size()), p);
}

// An address the opener may take: http or https, a host after the scheme, and no byte that a
// program could read as a separator or an option.
bool IsWebAddress(const std::string& s) {
  if (!StartsNoCase(s, "http://") && !StartsNoCase(s, "https://")) return false;
  if (s.size() > 2048) return false;
  const size_t host = s.find("//") + 2;
  if (host >= s.size() || s[host] == '/') return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '`') return false;
  return true;
}

void Launch(const std::string& address) {
  const char* opener = std::getenv("TORVANE_URL_OPENER");
  if (!opener || !*opener) {
    platform::Trace("ShellExecute: no opener set for %s", address.c_str());
    return;
  }
  const std::string url = platform::Cp936ToUtf8(address);
  char* argv[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
    platform::Trace("ShellExecute: cannot start the opener");
    return;
  }
  // The opener is not waited for; a child that ended is reaped without blocking.
  waitpid(-1, nullptr, WNOHANG);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, int showCmd) {
  platform::win::testing::ShellExecuteRecord rec{hwnd, operation ? operation : "open", file ? file : "",
                                                 parameters ? parameters : "", showCmd, {}};
  const bool open = platform::EqualsNoCase(rec.operation, "open");
  std::string address = IsWebAddress(rec.file) ? rec.file : rec.parameters;
  const bool ok = open && IsWebAddress(address);
  if (ok) rec.address = address;
  else platform::Trace("ShellExecute: refused (%s)", open ? "not a web address" : "operation");
  Records().push_back(rec);
  if (!ok) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  Launch(address);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

namespace platform::win::testing {

std::vector<ShellExecuteRecord> TakeShellExecutes() {
  std::vector<ShellExecuteRecord> out;
  out.swap(Records());
  return out;
}

}  // namespace platform::win::testing
