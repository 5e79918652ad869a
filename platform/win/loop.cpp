#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

#include "platform/win/internal.h"
#include "platform/win/testing.h"

namespace platform::win::detail {
namespace {

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  uint64_t due;
  TIMERPROC proc;
  uint64_t seq;
};

// <chrono> cannot be used here: its C++20 unit suffixes do not convert to the cp936 execution
// character set.
uint64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

struct Loop {
  std::mutex mutex;  // guards posted, quit*
  std::deque<MSG> posted;
  bool quitPosted = false;
  int quitCode = 0;
  int wakeFd = -1;

  std::vector<Timer> timers;  // user-interface thread only
  uint64_t timerSeq = 0;
  UINT_PTR nextThreadTimerId = 0x7FF0;
  bool realTime = false;
  uint64_t virtualNow = 0;
  uint64_t epochMs = MonotonicMs();
  DWORD lastMessageTime = 0;
  std::map<int, std::pair<short, FdCallback>> fds;
};

Loop& L() {
  static Loop* loop = [] {
    auto* l = new Loop;
    l->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return l;
  }();
  return *loop;
}

uint64_t Now() {
  Loop& l = L();
  if (!l.realTime) return l.virtualNow;
  return MonotonicMs() - l.epochMs;
}

void Wake() {
  uint64_t one = 1;
  ssize_t r = ::write(L().wakeFd, &one, sizeof one);
  (void)r;
}

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }
bool Matches(HWND target, HWND filter) {
  return !filter || target == filter || (target && IsChild(filter, target));
}

Timer* EarliestTimer(HWND filter, UINT lo, UINT hi) {
  if (!InRange(WM_TIMER, lo, hi)) return nullptr;
  Timer* best = nullptr;
  for (Timer& t : L().timers) {
    if (!Matches(t.hwnd, filter)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
  }
  return best;
}

// Serves watched descriptors; timeoutMs -1 waits without limit. Answers whether anything woke.
bool PollFds(int timeoutMs) {
  Loop& l = L();
  std::vector<pollfd> pfds;
  pfds.push_back(pollfd{l.wakeFd, POLLIN, 0});
  for (auto& [fd, e] : l.fds) pfds.push_back(pollfd{fd, e.first, 0});
  int n = ::poll(pfds.data(), pfds.size(), timeoutMs);
  if (n <= 0) return false;
  if (pfds[0].revents) {
    uint64_t v;
    ssize_t r = ::read(l.wakeFd, &v, sizeof v);
    (void)r;
  }
  for (size_t i = 1; i < pfds.size(); ++i) {
    if (!pfds[i].revents) continue;
    auto it = l.fds.find(pfds[i].fd);
    if (it == l.fds.end()) continue;
    FdCallback cb = it->second.second;  // a copy: the callback may unwatch itself
    try {
      cb(pfds[i].fd, pfds[i].revents);
    } catch (const std::exception& e) {
      platform::Trace("descriptor %d: exception caught: %s", pfds[i].fd, e.what());
    } catch (...) {
      platform::Trace("descriptor %d: exception caught", pfds[i].fd);
    }
  }
  return true;
}

// On the virtual clock a loop with nothing to do moves the clock on to the next timer. While
// descriptors are watched it first gives them this much real time to become ready (a peer on
// a real socket answers in real time), once per move of the clock, so that an answer already
// on its way is served before any timer falls due. Without watched descriptors the clock
// moves at once and nothing waits.
constexpr int kDescriptorGraceMs = 50;

// One wait of a loop that found no message: serves descriptors, or moves the virtual clock
// on to the next timer of `filter`, or (real clock) waits for the first of both. `grace`
// says whether the descriptor wait before a move of the clock is still due.
void WaitStep(HWND filter, UINT lo, UINT hi, bool& grace) {
  Loop& l = L();
  Timer* t = EarliestTimer(filter, lo, hi);
  if (!l.realTime) {
    if (grace && !l.fds.empty()) {
      grace = false;
      if (PollFds(t ? kDescriptorGraceMs : -1)) return;
      t = EarliestTimer(filter, lo, hi);
    }
    if (t) {
      // Nothing to do but wait for the timer: virtual time moves on to it.
      l.virtualNow = std::max(l.virtualNow, t->due);
      grace = true;
      return;
    }
    PollFds(-1);
    return;
  }
  int timeout = -1;
  if (t) timeout = static_cast<int>(std::min<uint64_t>(t->due > Now() ? t->due - Now() : 0, 1u << 30));
  PollFds(timeout);
}

MSG MakeMsg(HWND h, UINT m, WPARAM w, LPARAM lp) {
  MSG msg{h, m, w, lp, static_cast<DWORD>(Now()), Ws().cursorPos};
  return msg;
}

// The next message, if any, without waiting.
bool NextMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  Loop& l = L();
  if (!l.fds.empty()) PollFds(0);
  {
    std::lock_guard<std::mutex> g(l.mutex);
    for (auto it = l.posted.begin(); it != l.posted.end(); ++it) {
      if (!InRange(it->message, lo, hi)) continue;
      if (filter && !Matches(it->hwnd, filter)) continue;
      *out = *it;
      if (remove) l.posted.erase(it);
      return true;
    }
    if (l.quitPosted && !filter && InRange(WM_QUIT, lo, hi)) {
      *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(l.quitCode), 0);
      if (remove) l.quitPosted = false;
      return true;
    }
  }
  if (InRange(WM_PAINT, lo, hi)) {
    HWND h = FirstWindowWithUpdate();
    if (h && Matches(h, filter)) {
      *out = MakeMsg(h, WM_PAINT, 0, 0);
      return true;
    }
  }
  Timer* t = EarliestTimer(filter, lo, hi);
  if (t && t->due <= Now()) {
    *out = MakeMsg(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
    if (remove) t->due = Now() + t->period;
    return true;
  }
  return false;
}

}  // namespace

void KillTimersOf(HWND hwnd) {
  auto& t = L().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

void ResetTimersAndQueue() {
  Loop& l = L();
  l.timers.clear();
  {
    std::lock_guard<std::mutex> g(l.mutex);
    l.posted.clear();
    l.quitPosted = false;
    l.quitCode = 0;
  }
  l.virtualNow = 0;
  l.fds.clear();
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

// ---- Posting ----------------------------------------------------------------------------------
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Loop& l = L();
  {
    std::lock_guard<std::mutex> g(l.mutex);
    l.posted.push_back(MSG{hwnd, msg, wParam, lParam, 0, POINT{}});
  }
  Wake();
  return TRUE;
}

BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_QUIT) {
    PostQuitMessage(static_cast<int>(wParam));
    return TRUE;
  }
  return PostMessageA(nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  Loop& l = L();
  {
    std::lock_guard<std::mutex> g(l.mutex);
    l.quitPosted = true;
    l.quitCode = exitCode;
  }
  Wake();
}

// ---- Getting and dispatching ---------------------------------------------------------------------
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  return NextMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  bool grace = true;
  for (;;) {
    if (NextMessage(msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    WaitStep(hwnd, filterMin, filterMax, grace);
  }
}

BOOL WaitMessage() {
  MSG m;
  if (NextMessage(&m, nullptr, 0, 0, false)) return TRUE;
  bool grace = true;
  WaitStep(nullptr, 0, 0, grace);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z') ch = shift ? static_cast<int>(vk) : static_cast<int>(vk) + 32;
  else if (vk >= '0' && vk <= '9' && !shift) ch = static_cast<int>(vk);
  else if (vk == VK_SPACE) ch = ' ';
  else if (vk == VK_RETURN) ch = '\r';
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_TAB) ch = 9;
  else if (vk == VK_ESCAPE) ch = 27;
  if (!ch) return FALSE;
  PostMessageA(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  L().lastMessageTime = msg->time;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    } catch (const std::exception& e) {
      platform::Trace("timer %lu: exception caught: %s", static_cast<unsigned long>(msg->wParam), e.what());
    } catch (...) {
      platform::Trace("timer %lu: exception caught", static_cast<unsigned long>(msg->wParam));
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  uint64_t before = 0;
  if (msg->message == WM_PAINT)
    if (auto w = Find(msg->hwnd)) before = w->invalidations;
  LRESULT r = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window that does not validate is not asked again, unless it invalidated itself anew.
  if (msg->message == WM_PAINT)
    if (auto w = Find(msg->hwnd); w && w->invalidations == before) w->hasUpdate = false;
  return r;
}

DWORD GetMessageTime() { return L().lastMessageTime; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

// ---- Timers -----------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Loop& l = L();
  UINT period = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  if (!hwnd) {
    bool exists = std::any_of(l.timers.begin(), l.timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; });
    if (!exists || id == 0) id = ++l.nextThreadTimerId;
  }
  for (Timer& t : l.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.period = period;
      t.due = Now() + period;
      t.proc = proc;
      t.seq = ++l.timerSeq;
      return hwnd ? (id ? id : 1) : id;
    }
  l.timers.push_back(Timer{hwnd, id, period, Now() + period, proc, ++l.timerSeq});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& t = L().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(Now()); }
ULONGLONG GetTickCount64() { return Now(); }

void Sleep(DWORD ms) {
  if (L().realTime) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  else L().virtualNow += ms;
}

namespace platform::win {

void SetRealTimeClock(bool realTime) {
  Loop& l = L();
  if (l.realTime == realTime) return;
  uint64_t now = Now();
  l.realTime = realTime;
  if (realTime) l.epochMs = MonotonicMs() - now;
  else l.virtualNow = now;
}

bool IsRealTimeClock() { return L().realTime; }

int RunMessageLoop() {
  MSG m;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) != 0) {
    if (r == -1) return -1;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}

// `done` is asked again after every message and after every wait, so that work done in a
// descriptor callback alone (no message posted) ends the loop too.
bool RunModalLoop(const std::function<bool()>& done) {
  bool grace = true;
  while (!done()) {
    MSG m;
    if (!NextMessage(&m, nullptr, 0, 0, true)) {
      // Looking for a message serves ready descriptors, which may have ended the loop.
      if (done()) break;
      WaitStep(nullptr, 0, 0, grace);
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    grace = true;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return true;
}

void WatchFd(int fd, short events, FdCallback callback) {
  L().fds[fd] = {events, std::move(callback)};
  Wake();
}

void UnwatchFd(int fd) { L().fds.erase(fd); }

namespace testing {

void AdvanceClock(DWORD ms) {
  Loop& l = L();
  if (l.realTime) return;
  uint64_t target = l.virtualNow + ms;
  for (;;) {
    Timer* t = EarliestTimer(nullptr, 0, 0);
    if (!t || t->due > target) break;
    l.virtualNow = std::max(l.virtualNow, t->due);
    MSG m = MakeMsg(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
    t->due += t->period;
    DispatchMessageA(&m);
  }
  l.virtualNow = std::max(l.virtualNow, target);
}

int PumpMessages() {
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    ++n;
  }
  return n;
}

void ResetWindowSystem() {
  DestroyAllWindows();
  ResetTimersAndQueue();
  ResetInput();
  ResetGdi();
  ResetDialogs();
}

}  // namespace testing
}  // namespace platform::win
