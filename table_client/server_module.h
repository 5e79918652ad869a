// The COM server module of the table client: the lock count of live objects and server locks,
// and the shutdown monitor, the process's only second thread, which ends the message loop once
// the lobby has let go of every object and one further second has passed without activity.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/base.h"

class ServerModule {
 public:
  ServerModule() = default;
  ~ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  // The user-interface thread, which receives WM_QUIT.
  void Init(DWORD mainThreadId);
  // Stops the monitor (if it runs) and waits for it.
  void Term();

  // Creates the shutdown event and starts the monitor. FALSE when the thread could not start.
  BOOL StartShutdownWatch();
  // The monitor's loop (runs on its own thread).
  void ShutdownWatch();

  LONG Lock();
  // When the count reaches 0: sets the activity flag and signals the shutdown event.
  LONG ReleaseLock();
  LONG GetLockCount() const { return m_nLockCnt.load(); }

  // What the monitor does at the end: by default WM_QUIT to the main thread.
  void SetQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }
  // How long the monitor waits for a further release before it quits (1000 ms).
  void SetShutdownDelay(int ms) { m_nDelayMs = ms; }
  bool Running() const { return m_thread.joinable(); }

 private:
  // The auto-reset shutdown event.
  void Signal();
  // Waits for the event (forever when ms < 0); answers whether it came. Resets it.
  bool WaitEvent(int ms);

  std::atomic<LONG> m_nLockCnt{0};
  std::atomic<bool> m_bActivity{false};
  DWORD m_dwThreadID = 0;
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_bSignalled = false;
  bool m_bStop = false;
  bool m_bEventCreated = false;
  int m_nDelayMs = 1000;
  std::function<void()> m_quit;
  std::thread m_thread;
};
