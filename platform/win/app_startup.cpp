/*
 * Start-up calls here change nothing on the platform; they record themselves in a single
 * mutex-guarded State. Calls that can fail ask Fails first and leave the counts alone when they
 * do. SetStartupFailure may be called at any time and affects the next start-up call. WSACleanup
 * is the sole call that lowers a count, so each successful WSAStartup needs one.
 */
#include "platform/win/app_startup.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace platform::win {
namespace {

struct State {
  std::mutex lock;
  std::set<StartupStep> forcedFail;
  std::set<StartupStep> forcedOk;
  StartupCounts counts;
};
// The State is allocated once and not deleted, so calls made during static destruction still find
// it.
State& S() {
  static State* s = new State;
  return *s;
}

const char* NameOf(StartupStep step) {
  switch (step) {
    case StartupStep::Winsock: return "winsock";
    case StartupStep::WinsockVersion: return "winsock-version";
    case StartupStep::Ole: return "ole";
  }
  return "";
}

// Forced settings win over the environment. The caller must hold the lock, since Fails reads the
// sets without taking it. The added commas make whole names match: the list "ole,winsock-version"
// becomes ",ole,winsock-version,", in which ",winsock," is not found.
bool Fails(StartupStep step) {
  State& s = S();
  if (s.forcedFail.count(step)) return true;
  if (s.forcedOk.count(step)) return false;
  const char* env = std::getenv("TORVANE_FAIL_STARTUP");
  if (!env) return false;
  std::string list = std::string(",") + env + ",";
  return list.find(std::string(",") + NameOf(step) + ",") != std::string::npos;
}

}  // namespace

void SetStartupFailure(StartupStep step, bool fail) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // Erasing from both sets first keeps a step in at most one of them.
  s.forcedFail.erase(step);
  s.forcedOk.erase(step);
  (fail ? s.forcedFail : s.forcedOk).insert(step);
}

StartupCounts GetStartupCounts() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().counts;
}

}  // namespace platform::win

using namespace platform::win;

int WSAStartup(WORD versionRequested, WSADATA* data) {
  std::lock_guard<std::mutex> g(S().lock);
  if (!data) return 10014;  // WSAEFAULT
  if (Fails(StartupStep::Winsock)) return WSASYSNOTREADY;
  std::memset(data, 0, sizeof *data);
  // This failure still answers 0 and raises the count: the caller sees it by comparing wVersion,
  // here 1.1, with its request, and still owes a WSACleanup.
  WORD version = Fails(StartupStep::WinsockVersion) ? MAKEWORD(1, 1) : versionRequested;
  data->wVersion = version;
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "Torvane sockets");
  std::strcpy(data->szSystemStatus, "Running");
  ++S().counts.winsock;
  return 0;
}

int WSACleanup() {
  std::lock_guard<std::mutex> g(S().lock);
  if (S().counts.winsock == 0) return 10093;  // WSANOTINITIALISED
  --S().counts.winsock;
  return 0;
}

BOOL AfxOleInit() {
  std::lock_guard<std::mutex> g(S().lock);
  if (Fails(StartupStep::Ole)) return FALSE;
  ++S().counts.ole;
  return TRUE;
}

void AfxEnableControlContainer() {
  std::lock_guard<std::mutex> g(S().lock);
  ++S().counts.controlContainer;
}

void InitCommonControls() {
  std::lock_guard<std::mutex> g(S().lock);
  ++S().counts.commonControls;
}

BOOL Enable3dControls() {
  std::lock_guard<std::mutex> g(S().lock);
  ++S().counts.controls3d;
  return TRUE;
}

