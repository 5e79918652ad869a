/*
 * Runs one TCP connection as a state machine driven by poll events: idle, connecting, an optional
 * proxy handshake, open, lost. Connect starts it, and OnSocket uses the state to decide whether
 * readiness finishes the connect, advances the handshake or moves data. m_out holds bytes on their
 * way out, m_in holds bytes waiting for a request, and m_reply collects the proxy's answer.
 * Results known inside a call are queued and run later through an eventfd. m_generation marks
 * queued work as stale, and m_alive tells a running method that a handler has destroyed the
 * object. No locks are taken, so calls and callbacks belong on one thread.
 */
#include "platform/controls/ptb_socket_core.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/base.h"
#include "platform/base/private_folder.h"

namespace ptbsock {

namespace {

// A proxy reply longer than this is not a proxy reply.
constexpr size_t kMaxProxyReply = 8192;

// explicit_bzero is used because a compiler may drop an ordinary memset of a buffer that is about
// to be discarded. The bytes must be overwritten before clear(), while size() still covers them.
void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// Each three bytes become four 6-bit indexes into the alphabet, and a remainder of one or two
// bytes is padded with '='. The single byte "a" (0x61) gives indexes 24 and 16, so "YQ==". The
// uint8_t casts keep bytes above 0x7F from being sign-extended into the neighbouring bits.
std::string Base64(const std::string& in) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint8_t(in[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool ValidPort(int32_t port) { return port > 0 && port <= 65535; }

// The IPv4 address of a host (a dotted address or a name); false when there is none.
bool ResolveIpv4(const std::string& host, in_addr& out) {
  // A dotted address is taken as it stands; a name goes through getaddrinfo, which blocks until it
  // has an answer.
  if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

}  // namespace

SocketCore::SocketCore(LoopHooks hooks, StatusHandler onStatus, DataHandler onData)
    : m_hooks(std::move(hooks)),
      m_onStatus(std::move(onStatus)),
      m_onData(std::move(onData)),
      m_outLimit(platform::SendQueueLimit()) {
  // Non-blocking, so the read in RunDeferred returns at once even when the counter is already
  // zero.
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd >= 0 && m_hooks.watch)
    m_hooks.watch(m_wakeFd, POLLIN, [this](int, short) { RunDeferred(); });
}

// Clearing the shared flag first lets a method further up the stack, whose handler is destroying
// the object, see that it must stop. No status is fired from here. The wake descriptor is
// unwatched before it is closed because its callback holds this.
SocketCore::~SocketCore() {
  *m_alive = false;
  CloseSocket();
  Wipe(m_proxyUser);
  Wipe(m_proxyPassword);
  if (m_wakeFd >= 0) {
    if (m_hooks.unwatch) m_hooks.unwatch(m_wakeFd);
    close(m_wakeFd);
  }
}

// ---- deferred work (events never fire inside the call that caused them) ----

void SocketCore::Defer(std::function<void()> fn) {
  // The work is tagged with the current generation, so a later Close or Connect makes it stale.
  // The write makes the eventfd readable; several writes before the loop runs add up and one read
  // clears them all.
  m_deferred.emplace_back(m_generation, std::move(fn));
  const uint64_t one = 1;
  if (m_wakeFd >= 0) {
    ssize_t r = write(m_wakeFd, &one, sizeof one);
    (void)r;
  }
}

void SocketCore::RunDeferred() {
  uint64_t v;
  ssize_t r = read(m_wakeFd, &v, sizeof v);
  (void)r;
  // The queue is moved out before anything runs, so work that a handler defers goes to the next
  // wake-up and cannot disturb this loop.
  auto work = std::move(m_deferred);
  m_deferred.clear();
  const std::shared_ptr<bool> alive = m_alive;
  for (auto& [generation, fn] : work) {
    // Work of a connection that has been closed since is dropped.
    if (!*alive) return;
    // Compared afresh for each item, because an earlier item may have closed or replaced the
    // connection.
    if (generation == m_generation) fn();
  }
}

// ---- connection ----

void SocketCore::CloseSocket() {
  if (m_fd >= 0) {
    // Unwatch comes before close: once closed, the descriptor number can be handed out again, and
    // a late unwatch would hit the new owner.
    if (m_hooks.unwatch) m_hooks.unwatch(m_fd);
    close(m_fd);
  }
  m_fd = -1;
}

void SocketCore::Close() {
  CloseSocket();
  // Work already queued for the old connection no longer matches and is dropped by RunDeferred.
  // FireStatus and FireData also notice the change and tell their callers to stop.
  ++m_generation;
  m_state = State::kIdle;
  m_in.clear();
  m_out.clear();
  m_reply.clear();
  m_pending = 0;
}

void SocketCore::SetProxy(int16_t kind, const std::string& host, int32_t port, const std::string& user,
                          const std::string& password) {
  // The range test relies on the kinds being numbered consecutively from kSocks4 to kHttp.
  m_proxyKind = (kind >= proxy_kind::kSocks4 && kind <= proxy_kind::kHttp) ? kind : proxy_kind::kNone;
  m_proxyHost = host;
  m_proxyPort = port;
  // The old credentials are overwritten before the assignment, which might otherwise move to a new
  // buffer and leave them in freed memory.
  Wipe(m_proxyUser);
  Wipe(m_proxyPassword);
  m_proxyUser = user;
  m_proxyPassword = password;
}

// Resolves the first hop (the proxy if one is set, else the target) and starts a non-blocking
// connect to the first address found. The name lookup itself blocks. The target is kept in members
// because the proxy handshake needs it later.
bool SocketCore::Connect(const std::string& host, int32_t port) {
  Close();
  m_targetHost = host;
  m_targetPort = port;
  const bool viaProxy = m_proxyKind != proxy_kind::kNone;
  const std::string& hopHost = viaProxy ? m_proxyHost : host;
  const int32_t hopPort = viaProxy ? m_proxyPort : port;

  // Close has already raised the generation, so the deferred Fail carries the new one. Another
  // Connect or Close before the loop runs drops it, and the abandoned attempt reports nothing.
  auto failLater = [this](const char* why) {
    platform::Trace("PtbSock: connect to %s:%d failed: %s", m_targetHost.c_str(), m_targetPort, why);
    m_state = State::kIdle;
    Defer([this] { Fail(); });
    return false;
  };
  if (!ValidPort(port) || !ValidPort(hopPort) || host.empty() || hopHost.empty()) return failLater("bad address");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* res = nullptr;
  const std::string service = std::to_string(hopPort);
  if (getaddrinfo(hopHost.c_str(), service.c_str(), &hints, &res) != 0 || res == nullptr)
    return failLater("unknown host");
  m_fd = socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    freeaddrinfo(res);
    return failLater("no socket");
  }
  const int one = 1;
  // Turns off Nagle's delay, so small frames leave at once and do not wait for earlier ones to be
  // acknowledged.
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int rc = connect(m_fd, res->ai_addr, res->ai_addrlen);
  freeaddrinfo(res);
  // EINPROGRESS is the normal answer of a non-blocking connect. An immediate success takes the
  // same path, since a connected socket polls as writable and so reaches OnConnectDone.
  if (rc != 0 && errno != EINPROGRESS) {
    CloseSocket();
    return failLater(std::strerror(errno));
  }
  m_state = State::kConnecting;
  UpdateWatch();
  return true;
}

// Close runs before the status, so the handler finds an idle object and may call Connect from
// inside the event.
void SocketCore::Fail() {
  Close();
  FireStatus(kStatusFailed);
}

void SocketCore::Opened() {
  m_state = State::kOpen;
  UpdateWatch();
  FireStatus(kStatusConnected);
}

// The flag is copied to the stack because the member goes away with the object. In the return,
// *alive must be tested first: m_generation may be read only while the object still exists.
bool SocketCore::FireStatus(int16_t status) {
  const std::shared_ptr<bool> alive = m_alive;
  const uint64_t generation = m_generation;
  if (m_onStatus) m_onStatus(status);
  return *alive && generation == m_generation;
}

// The bytes belong to the caller's temporary buffer, so a handler must copy what it wants to keep.
bool SocketCore::FireData(const uint8_t* data, int32_t length) {
  const std::shared_ptr<bool> alive = m_alive;
  const uint64_t generation = m_generation;
  if (m_onData) m_onData(data, length);
  return *alive && generation == m_generation;
}

void SocketCore::SetUp(int32_t idleMs) {
  if (m_fd < 0) return;
  const int one = 1;
  setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  // TCP_KEEPIDLE counts whole seconds, at least one: 2500 ms becomes 2, and 400 ms becomes 1.
  const int idle = idleMs >= 1000 ? idleMs / 1000 : 1;
  setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
}

// Derives the poll events from the state, the queue and the request, so it has to run again after
// any of them changes. A connect in progress waits for writability, which signals its end.
void SocketCore::UpdateWatch() {
  if (m_fd < 0 || !m_hooks.watch) return;
  short events = 0;
  switch (m_state) {
    case State::kConnecting: events = POLLOUT; break;
    case State::kProxy: events = POLLIN | (m_out.empty() ? 0 : POLLOUT); break;
    case State::kOpen:
      // With 100 bytes asked for and 60 held, POLLIN is on; at 100 it goes off. Unread data then
      // fills the kernel's buffer and TCP slows the sender.
      if (m_pending > 0 && m_in.size() < static_cast<size_t>(m_pending)) events |= POLLIN;
      if (!m_out.empty()) events |= POLLOUT;
      break;
    default: break;
  }
  m_hooks.watch(m_fd, events, [this](int, short revents) { OnSocket(revents); });
}

void SocketCore::OnSocket(short revents) {
  const std::shared_ptr<bool> alive = m_alive;
  const uint64_t generation = m_generation;
  switch (m_state) {
    case State::kConnecting:
      OnConnectDone();
      return;
    case State::kProxy:
      if (revents & POLLOUT) FlushOut();
      // FlushOut can fail the handshake and fire a status, so the object, the connection and the
      // state are checked before reading.
      if (*alive && generation == m_generation && m_state == State::kProxy &&
          (revents & (POLLIN | POLLHUP | POLLERR)))
        ReadProxyReply();
      return;
    case State::kOpen:
      if (revents & POLLOUT) FlushOut();
      if (!*alive || generation != m_generation || m_state != State::kOpen) return;
      if (revents & (POLLIN | POLLHUP | POLLERR)) ReadForRequest();
      return;
    default:
      return;
  }
}

void SocketCore::OnConnectDone() {
  int err = 0;
  socklen_t len = sizeof err;
  // Writability alone does not mean success; SO_ERROR holds the real outcome of the non-blocking
  // connect.
  if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    platform::Trace("PtbSock: connect to %s:%d failed: %s", m_targetHost.c_str(), m_targetPort,
                    std::strerror(err != 0 ? err : errno));
    Fail();
    return;
  }
  if (m_proxyKind == proxy_kind::kNone) {
    Opened();
    return;
  }
  m_state = State::kProxy;
  m_proxyStage = 0;
  StartProxyStage();
}

// ---- proxies ----

void SocketCore::StartProxyStage() {
  // Builds the request for the current stage in m_out and sends it. SOCKS4 and HTTP need one
  // exchange. SOCKS5 uses stage 0 for the method, 1 for the password and 2 for the connect
  // request.
  m_reply.clear();
  std::vector<uint8_t>& o = m_out;
  o.clear();
  // Ports travel high byte first: 443 (0x01BB) becomes 1, 187.
  auto putPort = [&o](int32_t port) {
    o.push_back(static_cast<uint8_t>(port >> 8));
    o.push_back(static_cast<uint8_t>(port));
  };
  switch (m_proxyKind) {
    case proxy_kind::kSocks4: {
      in_addr addr{};
      // A plain SOCKS4 request has room for an IPv4 address only, so a name must be resolved here
      // and not by the proxy.
      if (!ResolveIpv4(m_targetHost, addr)) {
        platform::Trace("PtbSock: no IPv4 address for %s", m_targetHost.c_str());
        Fail();
        return;
      }
      o = {4, 1};
      putPort(m_targetPort);
      // s_addr is already in network byte order, so its bytes are copied as they lie in memory.
      const uint8_t* a = reinterpret_cast<const uint8_t*>(&addr.s_addr);
      o.insert(o.end(), a, a + 4);
      o.push_back(0);  // no user id
      break;
    }
    case proxy_kind::kSocks5:
    case proxy_kind::kSocks5WithPassword:
      if (m_proxyStage == 0) {
        // Version 5, one method offered: 2 for user name and password, 0 for no authentication.
        o = {5, 1, static_cast<uint8_t>(m_proxyKind == proxy_kind::kSocks5WithPassword ? 2 : 0)};
      } else if (m_proxyStage == 1) {
        // Each length is sent as a single byte, so 255 is the longest that can be expressed.
        if (m_proxyUser.size() > 255 || m_proxyPassword.size() > 255) {
          platform::Trace("PtbSock: proxy credentials too long");
          Fail();
          return;
        }
        o = {1, static_cast<uint8_t>(m_proxyUser.size())};
        o.insert(o.end(), m_proxyUser.begin(), m_proxyUser.end());
        o.push_back(static_cast<uint8_t>(m_proxyPassword.size()));
        o.insert(o.end(), m_proxyPassword.begin(), m_proxyPassword.end());
      } else {
        o = {5, 1, 0};
        in_addr addr{};
        // A dotted IPv4 address goes as address type 1. Anything else goes as a name, type 3 with
        // a length byte, and is resolved by the proxy.
        if (inet_pton(AF_INET, m_targetHost.c_str(), &addr) == 1) {
          o.push_back(1);
          const uint8_t* a = reinterpret_cast<const uint8_t*>(&addr.s_addr);
          o.insert(o.end(), a, a + 4);
        } else {
          if (m_targetHost.size() > 255) {
            Fail();
            return;
          }
          o.push_back(3);
          o.push_back(static_cast<uint8_t>(m_targetHost.size()));
          o.insert(o.end(), m_targetHost.begin(), m_targetHost.end());
        }
        putPort(m_targetPort);
      }
      break;
    case proxy_kind::kHttp: {
      const std::string authority = m_targetHost + ":" + std::to_string(m_targetPort);
      std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
      if (!m_proxyUser.empty() || !m_proxyPassword.empty()) {
        std::string credentials = m_proxyUser + ":" + m_proxyPassword;
        request += "Proxy-Authorization: Basic " + Base64(credentials) + "\r\n";
        Wipe(credentials);
      }
      request += "\r\n";
      o.assign(request.begin(), request.end());
      Wipe(request);
      break;
    }
    default:
      Fail();
      return;
  }
  // FlushOut may fail the handshake, and the status handler may then destroy the object, so the
  // flag is held on the stack before the call.
  const std::shared_ptr<bool> alive = m_alive;
  FlushOut();
  if (*alive && m_state == State::kProxy) UpdateWatch();
}

// Collects the reply across as many reads as it takes and parses after each one. EAGAIN leaves the
// partial reply in m_reply for the next readiness; an end of stream or an oversized reply fails
// the connection.
void SocketCore::ReadProxyReply() {
  uint8_t buf[1024];
  for (;;) {
    const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    if (n > 0) {
      m_reply.insert(m_reply.end(), buf, buf + n);
      if (m_reply.size() > kMaxProxyReply) break;
      // Read no further than the reply: what follows belongs to the connection.
      if (ParseProxyReply()) return;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    break;  // closed or failed during the handshake
  }
  platform::Trace("PtbSock: proxy handshake for %s:%d failed", m_targetHost.c_str(), m_targetPort);
  Fail();
}

// Answers true when the reply so far has been dealt with completely (next stage started,
// connection open, or failed); false when more bytes are needed.
bool SocketCore::ParseProxyReply() {
  const std::vector<uint8_t>& r = m_reply;
  size_t used = 0;
  bool ok = false;
  switch (m_proxyKind) {
    case proxy_kind::kSocks4:
      // A SOCKS4 reply is eight bytes long, and 90 in its second byte means the request was
      // granted.
      if (r.size() < 8) return false;
      used = 8;
      ok = r[1] == 90;
      break;
    case proxy_kind::kSocks5:
    case proxy_kind::kSocks5WithPassword:
      if (m_proxyStage == 0) {
        if (r.size() < 2) return false;
        used = 2;
        // The proxy must pick the one method that was offered; any other value, 255 for "none
        // acceptable" included, counts as a refusal.
        const uint8_t wanted = m_proxyKind == proxy_kind::kSocks5WithPassword ? 2 : 0;
        ok = r[0] == 5 && r[1] == wanted;
      } else if (m_proxyStage == 1) {
        if (r.size() < 2) return false;
        used = 2;
        ok = r[0] == 1 && r[1] == 0;
      } else {
        // Five bytes are needed before the length is known, as the fifth holds the name length for
        // address type 3. A name of 9 bytes gives addrLen 10 and a reply of 4 + 10 + 2 = 16 bytes.
        if (r.size() < 5) return false;
        size_t addrLen = 0;
        switch (r[3]) {
          case 1: addrLen = 4; break;
          case 3: addrLen = 1 + r[4]; break;
          case 4: addrLen = 16; break;
          default: addrLen = 0; break;
        }
        if (addrLen == 0) {
          used = r.size();
          ok = false;
        } else {
          if (r.size() < 4 + addrLen + 2) return false;
          used = 4 + addrLen + 2;
          ok = r[0] == 5 && r[1] == 0;
        }
      }
      break;
    case proxy_kind::kHttp: {
      static const char kEnd[] = "\r\n\r\n";
      // The array also holds a terminating zero, so the search pattern stops at kEnd + 4.
      auto it = std::search(r.begin(), r.end(), kEnd, kEnd + 4);
      if (it == r.end()) return false;
      used = static_cast<size_t>(it - r.begin()) + 4;
      const std::string status(r.begin(), r.begin() + std::min<size_t>(used, 16));
      // In "HTTP/1.1 200" index 9 is the first digit of the status code, so any 2xx answer is
      // accepted. Twelve characters are the least that hold the whole code.
      ok = status.size() >= 12 && status.rfind("HTTP/1.", 0) == 0 && status[9] == '2';
      break;
    }
    default:
      break;
  }
  if (!ok) {
    platform::Trace("PtbSock: proxy refused the connection to %s:%d", m_targetHost.c_str(), m_targetPort);
    Fail();
    return true;
  }
  // Copied out before m_reply is cleared, because r refers to it. After the last stage these bytes
  // already belong to the target's stream and move into m_in.
  std::vector<uint8_t> rest(r.begin() + static_cast<std::ptrdiff_t>(used), r.end());
  const bool socks5 = m_proxyKind == proxy_kind::kSocks5 || m_proxyKind == proxy_kind::kSocks5WithPassword;
  if (socks5 && m_proxyStage < 2) {
    m_proxyStage = (m_proxyStage == 0 && m_proxyKind == proxy_kind::kSocks5WithPassword) ? 1 : 2;
    StartProxyStage();
    return true;
  }
  m_reply.clear();
  m_out.clear();
  m_in = std::move(rest);
  const bool pendingBytes = !m_in.empty();
  m_state = State::kOpen;
  UpdateWatch();
  if (FireStatus(kStatusConnected) && pendingBytes) Defer([this] { TryDeliver(); });
  return true;
}

// ---- data ----

int16_t SocketCore::Send(const uint8_t* data, int32_t length) {
  // Frames are accepted only in the open state; nothing is queued while connecting or during the
  // handshake.
  if (m_state != State::kOpen || data == nullptr || length <= 0) return 0;
  if (m_out.size() + static_cast<size_t>(length) > m_outLimit) {
    FlushOut();  // the server may have taken some since
    if (m_state != State::kOpen) return 0;
    if (m_out.size() + static_cast<size_t>(length) > m_outLimit) {
      LoseStalledPeer();
      return 0;
    }
  }
  // New bytes go behind those still queued, which keeps the stream in order. A result of 1
  // therefore means sent or queued, not received by the peer.
  m_out.insert(m_out.end(), data, data + length);
  FlushOut();
  return 1;
}

// The server has stopped reading: the connection is given up as lost, like one the server
// closed. Whatever it sent before stays to be asked for; status 5 follows that, later.
void SocketCore::LoseStalledPeer() {
  platform::Trace("PtbSock: %s:%d stopped reading (%zu bytes waiting); connection lost", m_targetHost.c_str(),
                  m_targetPort, m_out.size());
  // CloseSocket and not Close: m_in, m_pending and the generation must survive, or the received
  // bytes and the deferred work below would be lost.
  CloseSocket();
  m_out.clear();
  m_state = State::kLost;
  Defer([this] {
    if (m_pending > 0 || !m_in.empty()) {
      TryDeliver();
      return;
    }
    m_state = State::kIdle;
    ++m_generation;
    FireStatus(kStatusLost);
  });
}

void SocketCore::FlushOut() {
  while (m_fd >= 0 && !m_out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // could end the process.
    const ssize_t n = send(m_fd, m_out.data(), m_out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      m_out.erase(m_out.begin(), m_out.begin() + n);
      continue;
    }
    // The kernel's buffer is full. The rest stays in m_out, and the UpdateWatch at the end asks
    // for POLLOUT to continue.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // The peer is gone; what was queued cannot be delivered.
    m_out.clear();
    if (m_state == State::kProxy) {
      Fail();
      return;
    }
    break;
  }
  UpdateWatch();
}

bool SocketCore::Receive(int32_t n) {
  if (n <= 0 || n > kMaxReceive) return false;
  if (m_state != State::kOpen && !(m_state == State::kLost && !m_in.empty())) return false;
  m_pending = n;
  UpdateWatch();
  // Delivery is deferred even when the bytes are already here, so that no event fires inside
  // Receive. On a lost connection this run either delivers or reports the loss.
  if (m_in.size() >= static_cast<size_t>(n) || m_state == State::kLost) Defer([this] { TryDeliver(); });
  return true;
}

void SocketCore::ReadForRequest() {
  uint8_t buf[16384];
  while (m_pending > 0 && m_in.size() < static_cast<size_t>(m_pending)) {
    // Reads no more than the request still lacks: for 20000 bytes with none held, at most 16384
    // and then 3616.
    const size_t want = std::min(sizeof buf, static_cast<size_t>(m_pending) - m_in.size());
    const ssize_t n = recv(m_fd, buf, want, 0);
    if (n > 0) {
      m_in.insert(m_in.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // Closed by the peer or failed: what arrived before stays to be asked for.
    platform::Trace("PtbSock: connection to %s:%d lost", m_targetHost.c_str(), m_targetPort);
    // The buffered bytes and the request stay, and TryDeliver below decides between data and
    // status 5.
    CloseSocket();
    m_state = State::kLost;
    break;
  }
  TryDeliver();  // updates the watch itself while the connection stays open
}

// Hands over complete requests, looping because the handler may call Receive again while enough
// bytes are held. The run which that Receive deferred then finds no request left to serve.
void SocketCore::TryDeliver() {
  while (m_pending > 0 && m_in.size() >= static_cast<size_t>(m_pending)) {
    // The chunk is taken out and the request cleared before the handler runs, so a new request
    // made inside it is not overwritten afterwards.
    const int32_t n = m_pending;
    std::vector<uint8_t> chunk(m_in.begin(), m_in.begin() + n);
    m_in.erase(m_in.begin(), m_in.begin() + n);
    m_pending = 0;
    if (!FireData(chunk.data(), n)) return;  // closed, reconnected or destroyed by the handler
  }
  // With 100 bytes asked for and 60 left, the 60 are discarded and status 5 is fired. The state is
  // already idle by then, so the handler may reconnect.
  if (m_state == State::kLost && m_pending > 0) {
    // The request can never be met.
    m_pending = 0;
    m_in.clear();
    m_state = State::kIdle;
    ++m_generation;
    FireStatus(kStatusLost);
    return;
  }
  if (m_state == State::kOpen) UpdateWatch();
}

}  // namespace ptbsock
