// What the socket tests share: a small poll loop that serves the socket core, the
// in-process table server and a test proxy in one thread.
#pragma once

#include <poll.h>

#include <functional>
#include <map>

#include "platform/controls/ptb_socket_core.h"
#include "platform/controls/tests/test_proxy.h"
#include "tools/table_server/table_server.h"

// Serves the socket core's descriptors, the table server and the proxy in one thread.
class TestLoop {
 public:
  TableServer* server = nullptr;
  TestProxy* proxy = nullptr;

  ptbsock::LoopHooks Hooks() {
    return {[this](int fd, short events, std::function<void(int, short)> cb) { m_fds[fd] = {events, std::move(cb)}; },
            [this](int fd) { m_fds.erase(fd); }};
  }
  size_t WatchedCount() const { return m_fds.size(); }

  void Step(int ms = 2) {
    if (server) server->RunOnce(0);
    if (proxy) proxy->Step();
    std::vector<pollfd> p;
    for (auto& [fd, e] : m_fds) p.push_back({fd, e.first, 0});
    if (poll(p.data(), p.size(), ms) <= 0) return;
    for (auto& q : p) {
      if (q.revents == 0) continue;
      auto it = m_fds.find(q.fd);
      if (it == m_fds.end()) continue;
      auto cb = it->second.second;
      cb(q.fd, q.revents);
    }
  }
  // Serves until done() or the time is up; answers done().
  template <class F>
  bool Until(F done, int waitMs = 3000) {
    const int64_t deadline = NowMs() + waitMs;
    while (!done()) {
      if (NowMs() > deadline) return false;
      Step();
    }
    return true;
  }
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

 private:
  std::map<int, std::pair<short, std::function<void(int, short)>>> m_fds;
};
