// The socket control's proxy handshake: what a SOCKS4, SOCKS5 or HTTP proxy answers. The
// first byte chooses the proxy kind, the second the size of the pieces the answer arrives
// in; the rest is the answer, written by a proxy on 127.0.0.1 one piece per request (or
// after a few idle rounds) while the connection is served, then the proxy closes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/controls/ptb_socket_core.h"
#include "tests/fuzz/check.h"

namespace {

class Loop {
 public:
  ptbsock::LoopHooks Hooks() {
    return {[this](int fd, short events, std::function<void(int, short)> cb) { m_fds[fd] = {events, std::move(cb)}; },
            [this](int fd) { m_fds.erase(fd); }};
  }
  void Step() {
    std::vector<pollfd> p;
    for (auto& [fd, e] : m_fds) p.push_back({fd, e.first, 0});
    if (p.empty() || poll(p.data(), p.size(), 1) <= 0) return;
    for (auto& q : p) {
      if (q.revents == 0) continue;
      auto it = m_fds.find(q.fd);
      if (it == m_fds.end()) continue;
      auto cb = it->second.second;
      cb(q.fd, q.revents);
    }
  }

 private:
  std::map<int, std::pair<short, std::function<void(int, short)>>> m_fds;
};

// Reads what the client sent; answers whether anything came.
bool Drain(int fd) {
  char buf[4096];
  bool any = false;
  while (::read(fd, buf, sizeof buf) > 0) any = true;
  return any;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int16_t kind = int16_t(1 + data[0] % 4);
  const size_t piece = 1 + data[1] % 64;
  const uint8_t* answer = data + 2;
  const size_t length = size - 2;

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (listener >= 0) ::close(listener);
    return 0;
  }

  Loop loop;
  std::vector<int16_t> statuses;
  size_t received = 0;
  {
    ptbsock::SocketCore core(
        loop.Hooks(), [&](int16_t s) { statuses.push_back(s); },
        [&](const uint8_t*, int32_t n) {
          READER_CHECK(n >= 0);
          received += size_t(n);
        });
    core.SetProxy(kind, "127.0.0.1", ntohs(a.sin_port), "alice", "pw");
    core.Connect("127.0.0.1", 4321);
    int proxy = -1;
    bool gone = false;
    size_t sent = 0;
    int idle = 0;
    for (int round = 0; round < 400 && statuses.empty(); ++round) {
      loop.Step();
      if (gone) continue;
      if (proxy < 0) {
        proxy = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        continue;
      }
      // A piece answers each request; a few idle rounds send the next one anyway.
      const bool asked = Drain(proxy);
      if (!asked && ++idle < 4) continue;
      idle = 0;
      if (sent < length) {
        const ssize_t w = ::write(proxy, answer + sent, std::min(piece, length - sent));
        if (w > 0) sent += size_t(w);
      } else {
        ::close(proxy);  // the answer is over: the proxy goes
        proxy = -1;
        gone = true;
      }
    }
    if (statuses.empty() == false && statuses.back() == 1) {
      // Connected through the proxy: whatever followed the handshake is the peer's data.
      core.Receive(1);
      for (int round = 0; round < 20; ++round) loop.Step();
    }
    if (proxy >= 0) ::close(proxy);
  }
  ::close(listener);
  READER_CHECK(received <= length);
  return 0;
}
