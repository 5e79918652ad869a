/*
 * Keeps a count of locks and ends the message loop once it has stayed at zero. ReleaseLock signals
 * an event, the monitor thread wakes in ShutdownWatch, lets a quiet period pass and then runs the
 * quit action. One mutex guards the event and stop flags; the count and the activity flag are
 * atomic. Init belongs before StartShutdownWatch, because the default quit posts to the thread id
 * it stores.
 */
#include "table_client/server_module.h"

#include <thread>

#include "platform/win/window.h"

ServerModule::~ServerModule() { Term(); }

void ServerModule::Init(DWORD mainThreadId) { m_dwThreadID = mainThreadId; }

void ServerModule::Term() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_bStop = true;
  }
  m_cv.notify_all();
  // Term must not run on the monitor thread, which cannot join itself.
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> g(m_lock);
  m_bStop = false;
  m_bEventCreated = false;
  m_bSignalled = false;
}

BOOL ServerModule::StartShutdownWatch() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_bEventCreated = true;
    m_bSignalled = false;
  }
  try {
    m_thread = std::thread([this] { ShutdownWatch(); });
  } catch (const std::system_error&) {
    return FALSE;
  }
  return TRUE;
}

LONG ServerModule::Lock() { return ++m_nLockCnt; }

LONG ServerModule::ReleaseLock() {
  LONG n = --m_nLockCnt;
  if (n == 0) {
    m_bActivity = true;
    Signal();
  }
  return n;
}

void ServerModule::Signal() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_bEventCreated) return;
    m_bSignalled = true;
  }
  m_cv.notify_all();
}

bool ServerModule::WaitEvent(int ms) {
  std::unique_lock<std::mutex> g(m_lock);
  auto ready = [this] { return m_bSignalled || m_bStop; };
  if (ms < 0) {
    m_cv.wait(g, ready);
  } else if (!m_cv.wait_for(g, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  if (m_bStop) return false;
  m_bSignalled = false;  // auto-reset
  return true;
}

void ServerModule::ShutdownWatch() {
  for (;;) {
    if (!WaitEvent(-1)) return;  // stopped
    // Each further signal restarts the delay: with 1000 ms, releases at 0 and 600 ms end the wait
    // at 1600 ms.
    do {
      m_bActivity = false;
    } while (WaitEvent(m_nDelayMs));
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_bStop) return;
    }
    // Lock does not signal, so an object made during the quiet period shows only in the count; the
    // monitor then waits for the next drop to zero.
    if (!m_bActivity && m_nLockCnt.load() == 0) break;
  }
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_bEventCreated = false;
  }
  if (m_quit)
    m_quit();
  else
    PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
}
