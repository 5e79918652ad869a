// The recorded ShellExecuteA of shell.h.
#include "platform/win/shell.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_lock;
std::vector<platform::win::testing::ShellExecuteRecord> g_calls;
std::string Text(LPCSTR s) { return s ? std::string(s) : std::string(); }
}  // namespace

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  platform::win::testing::ShellExecuteRecord r{hwnd, Text(verb), Text(file), Text(parameters), Text(directory), show};
  OutputDebugStringA(("ShellExecute: " + r.verb + " " + r.file + " " + r.parameters + " (not started here)\n").c_str());
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back(std::move(r));
  // Above 32: the platform's success.
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
}

namespace platform::win::testing {
std::vector<ShellExecuteRecord> TakeShellExecutes() {
  std::lock_guard<std::mutex> hold(g_lock);
  return std::exchange(g_calls, {});
}
}  // namespace platform::win::testing
