// A minimal proxy for the socket tests (the socket control's own and the session's end to
// end): SOCKS4, SOCKS5 and HTTP CONNECT on 127.0.0.1, served by calling Step from a loop.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// The monotonic clock does not jump when the wall clock is set, so differences between two
// readings can be used as time limits; a single value means nothing by itself. For example, 2 s
// and 345678901 ns give 2345. The cast comes before the multiplication so that it is done in 64
// bits.
inline int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A minimal proxy: SOCKS4, SOCKS5 (no authentication or user name and password) and HTTP
// CONNECT, told apart by the first byte; it records what the client sent and relays.
class TestProxy {
 public:
  // Both are empty by default, and then only an empty name with an empty password passes. They are
  // compared only when the client chose the password method.
  std::string acceptUser, acceptPassword;  // SOCKS5 credentials it accepts
  // Looked at after a request has been parsed, so target is filled in even for a refused one. In
  // SOCKS5 that is after any password check.
  bool refuse = false;                     // refuse every connection request
  // What it saw.
  std::string user, password, httpRequest, target;
  // Stays 0 while only HTTP requests have come in. Like the strings above, it is shared by all
  // sessions and holds the latest value.
  int socksVersion = 0;

  TestProxy() {
    // Non-blocking, so that Step returns from accept at once when no client is waiting.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, which lets the system pick a free one; getsockname below finds
    // out which, and tests running side by side don't collide.
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 4);
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
  }
  ~TestProxy() {
    for (auto& s : m_sessions) {
      close(s.client);
      // A session that was refused or has not finished its handshake has no upstream socket.
      if (s.upstream >= 0) close(s.upstream);
    }
    close(m_listen);
  }
  uint16_t Port() const { return m_port; }

  // Takes at most one new client per call, leaving others in the backlog, and then gives each
  // session one turn. Accepting comes before the loop, so the vector does not grow while
  // references into it are in use.
  void Step() {
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK);
    if (fd >= 0) {
      Session s;
      s.client = fd;
      m_sessions.push_back(std::move(s));
    }
    for (auto& s : m_sessions) Serve(s);
  }

 private:
  struct Session {
    int client = -1;
    int upstream = -1;
    int stage = 0;  // 0 greeting/request, 1 SOCKS5 auth, 2 SOCKS5 connect, 3 relay, 4 done
    // Handshake bytes not yet used up. A message may arrive in pieces, so Serve leaves them here
    // and returns until the message is complete.
    std::vector<uint8_t> buf;
  };

  // Appends up to 4096 bytes. When nothing is waiting, or the peer has ended, the vector is left
  // as it was.
  static void ReadSome(int fd, std::vector<uint8_t>& into) {
    uint8_t b[4096];
    const ssize_t n = recv(fd, b, sizeof b, 0);
    if (n > 0) into.insert(into.end(), b, b + n);
  }
  // MSG_NOSIGNAL turns a write to a closed peer into an error result instead of a SIGPIPE that
  // would end the test program.
  static void Put(int fd, const std::vector<uint8_t>& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Connects to loopback whatever host the client named; only the port is used. A request for a
  // host name therefore needs no lookup here.
  void Open(Session& s, uint16_t port) {
    s.upstream = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s.upstream, reinterpret_cast<sockaddr*>(&a), sizeof a);  // loopback: at once
    // Switched after connecting, so that the connection is complete when Open returns but the
    // relay's reads don't wait.
    fcntl(s.upstream, F_SETFL, fcntl(s.upstream, F_GETFL, 0) | O_NONBLOCK);
  }
  void Serve(Session& s) {
    // A refused client is no longer read, yet its socket stays open until the proxy is destroyed.
    // The client has to recognise the refusal from the reply itself.
    if (s.stage == 4) return;
    if (s.stage == 3) {
      std::vector<uint8_t> a, b;
      ReadSome(s.client, a);
      if (!a.empty()) Put(s.upstream, a);
      ReadSome(s.upstream, b);
      if (!b.empty()) Put(s.client, b);
      return;
    }
    ReadSome(s.client, s.buf);
    std::vector<uint8_t>& r = s.buf;
    if (r.empty()) return;
    if (s.stage == 0 && r[0] == 4) {
      // Eight fixed bytes and a user id closed by a zero, so 9 is the shortest request; a last
      // byte other than zero means that the user id is still coming.
      if (r.size() < 9 || r.back() != 0) return;
      socksVersion = 4;
      // Ports are sent high byte first: 0x1F, 0x90 gives 8080.
      const uint16_t port = static_cast<uint16_t>((r[2] << 8) | r[3]);
      target = std::to_string(r[4]) + "." + std::to_string(r[5]) + "." + std::to_string(r[6]) + "." +
               std::to_string(r[7]) + ":" + std::to_string(port);
      if (refuse) {
        // In a SOCKS4 reply, 91 means rejected and 90, below, means granted.
        Put(s.client, {0, 91, 0, 0, 0, 0, 0, 0});
        s.stage = 4;
        return;
      }
      Open(s, port);
      Put(s.client, {0, 90, 0, 0, 0, 0, 0, 0});
      r.clear();
      s.stage = 3;
    } else if (s.stage == 0 && r[0] == 5) {
      if (r.size() < 2 || r.size() < 2u + r[1]) return;
      socksVersion = 5;
      // The first method the client offers is taken and echoed as the choice, so the client's
      // order decides whether a password is asked for.
      const uint8_t method = r[2];
      // Removes just the greeting, for instance 3 bytes of 5, 1, 0, because the next message may
      // already be behind it. The call to Serve below handles that at once, or returns if nothing
      // is there.
      r.erase(r.begin(), r.begin() + 2 + r[1]);
      Put(s.client, {5, method});
      s.stage = method == 2 ? 1 : 2;
      Serve(s);
    } else if (s.stage == 1) {
      // The tests run from left to right so that the password's length byte is read only once it
      // is there. With a 5-byte name and a 3-byte password, 8 bytes must be present to read index
      // 7, and 11 for the whole message.
      if (r.size() < 2 || r.size() < 3u + r[1] || r.size() < 3u + r[1] + r[2 + r[1]]) return;
      const size_t ulen = r[1], plen = r[2 + ulen];
      user.assign(r.begin() + 2, r.begin() + 2 + ulen);
      password.assign(r.begin() + 3 + ulen, r.begin() + 3 + ulen + plen);
      r.erase(r.begin(), r.begin() + 3 + ulen + plen);
      const bool ok = user == acceptUser && password == acceptPassword;
      Put(s.client, {1, static_cast<uint8_t>(ok ? 0 : 1)});
      s.stage = ok ? 2 : 4;
      if (ok) Serve(s);
    } else if (s.stage == 2) {
      if (r.size() < 5) return;
      // For a name, the length byte counts too: "localhost" gives 1 + 9 = 10, which puts the port
      // at indices 14 and 15 and makes the request 16 bytes long.
      size_t addrLen = r[3] == 1 ? 4 : r[3] == 3 ? 1 + r[4] : 16;
      if (r.size() < 4 + addrLen + 2) return;
      const uint16_t port = static_cast<uint16_t>((r[4 + addrLen] << 8) | r[5 + addrLen]);
      // A name is recorded as sent, while a numeric address becomes just the word "ipv4", which is
      // enough for a test to tell which form the client used.
      target = r[3] == 3 ? std::string(r.begin() + 5, r.begin() + 5 + r[4]) : std::string("ipv4");
      target += ":" + std::to_string(port);
      r.erase(r.begin(), r.begin() + 4 + addrLen + 2);
      if (refuse) {
        Put(s.client, {5, 5, 0, 1, 0, 0, 0, 0, 0, 0});
        s.stage = 4;
        return;
      }
      Open(s, port);
      // A domain-name bound address, to exercise the variable-length reply.
      Put(s.client, {5, 0, 0, 3, 4, 'p', 'r', 'o', 'x', 0, 0});
      s.stage = 3;
    } else if (s.stage == 0 && r[0] == 'C') {
      const std::string text(r.begin(), r.end());
      const size_t end = text.find("\r\n\r\n");
      // The request is acted on only when the blank line that ends its headers has arrived.
      if (end == std::string::npos) return;
      httpRequest = text.substr(0, end + 4);
      const size_t colon = text.find(':', 8);
      const uint16_t port = static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1));
      target = text.substr(8, text.find(' ', 8) - 8);
      if (refuse) {
        const std::string no = "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n";
        Put(s.client, std::vector<uint8_t>(no.begin(), no.end()));
        s.stage = 4;
        return;
      }
      Open(s, port);
      const std::string yes = "HTTP/1.1 200 Connection established\r\n\r\n";
      Put(s.client, std::vector<uint8_t>(yes.begin(), yes.end()));
      s.stage = 3;
    }
  }

  int m_listen = -1;
  uint16_t m_port = 0;
  std::vector<Session> m_sessions;
};
