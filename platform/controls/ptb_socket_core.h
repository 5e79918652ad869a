// The working part of the socket control "PtbSock": one TCP connection to the game server,
// non-blocking, served by whatever loop the owner hands in (the window system's message loop
// in the control; a small poll loop in tests).
//
// - Connect answers at once; the outcome comes later as status 1 (connected) or 0 (failed),
//   also when the attempt fails at once.
// - Receive(n) asks for exactly n further bytes, delivered in one data event; a new request
//   replaces a pending one. Bytes are read from the socket only while a request waits for
//   them, so a peer that sends more than the table asks for is held back by TCP itself.
// - Handlers may call any operation, Close and the destructor included.
// - Close ends everything: no event of the closed connection arrives afterwards.
// - A connection lost after status 1 (closed by the peer or failed) raises status 5 once the
//   bytes that arrived before the loss have been asked for: the table then drops what the
//   server can no longer acknowledge.
// - What the server has not taken yet is queued, up to a limit (platform::SendQueueLimit(),
//   4 MiB unless set): a server that stops reading while more piles up loses the connection
//   (status 5, as any lost connection); below the limit nothing queued is ever dropped.
// - Proxies: SOCKS4 (1), SOCKS5 without (2) and with (3) user name and password, and HTTP
//   CONNECT (4, with basic authorisation when a user name is given). User names and
//   passwords are never traced.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ptb_controls.h"

namespace ptbsock {

// The proxy kinds are the control's own (ptb_controls.h).
namespace proxy_kind = ptb_controls::proxy_kind;

constexpr int16_t kStatusFailed = 0;
constexpr int16_t kStatusConnected = 1;
constexpr int16_t kStatusLost = 5;

// Largest single receive request (a frame the table asks for is far smaller).
constexpr int32_t kMaxReceive = 16 * 1024 * 1024;

// How the socket is served: watch (or re-watch with new events) a descriptor, and stop.
struct LoopHooks {
  std::function<void(int fd, short events, std::function<void(int fd, short revents)> callback)> watch;
  std::function<void(int fd)> unwatch;
};

class SocketCore {
 public:
  using StatusHandler = std::function<void(int16_t status)>;
  using DataHandler = std::function<void(const uint8_t* data, int32_t length)>;

  SocketCore(LoopHooks hooks, StatusHandler onStatus, DataHandler onData);
  ~SocketCore();
  SocketCore(const SocketCore&) = delete;
  SocketCore& operator=(const SocketCore&) = delete;

  void Close();
  // Closes any connection first. False when the attempt could not start (status 0 follows).
  bool Connect(const std::string& host, int32_t port);
  // The whole frame is sent or queued: 1; 0 when there is no connection or nothing to send,
  // and when the frame would take the queue past its limit (the connection is then lost).
  int16_t Send(const uint8_t* data, int32_t length);
  // The most bytes queued for the server (at least one byte).
  void SetSendQueueLimit(size_t bytes) { m_outLimit = bytes > 0 ? bytes : 1; }
  // Bytes sent and not yet taken by the server's side of the connection.
  size_t QueuedBytes() const { return m_out.size(); }
  // The proxy of the following connects; proxy_kind::kNone (or any kind outside 1..4) for none.
  void SetProxy(int16_t kind, const std::string& host, int32_t port, const std::string& user,
                const std::string& password);
  // False when there is no connection (or it is lost with nothing left) or n is out of range.
  bool Receive(int32_t n);
  // After status 1: TCP keep-alive probes after `idleMs` without traffic.
  void SetUp(int32_t idleMs);

  bool IsConnected() const { return m_state == State::kOpen; }

 private:
  enum class State { kIdle, kConnecting, kProxy, kOpen, kLost };

  void Fail();
  void LoseStalledPeer();
  void Opened();
  void OnSocket(short revents);
  void OnConnectDone();
  void ReadProxyReply();
  bool ParseProxyReply();  // true when the handshake moved on or finished; false: keep reading
  void StartProxyStage();
  void ReadForRequest();
  void FlushOut();
  void UpdateWatch();
  void Defer(std::function<void()> fn);
  void RunDeferred();
  void TryDeliver();
  void CloseSocket();
  // Calls a handler; answers false when the handler destroyed this object or started
  // another connection (the caller must then touch nothing more).
  bool FireStatus(int16_t status);
  bool FireData(const uint8_t* data, int32_t length);

  // Cleared by the destructor: a handler may destroy the object that called it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  LoopHooks m_hooks;
  StatusHandler m_onStatus;
  DataHandler m_onData;

  State m_state = State::kIdle;
  int m_fd = -1;
  int m_wakeFd = -1;
  uint64_t m_generation = 0;  // changes at every close and connect
  std::deque<std::pair<uint64_t, std::function<void()>>> m_deferred;

  std::vector<uint8_t> m_in;
  std::vector<uint8_t> m_out;
  size_t m_outLimit;
  int32_t m_pending = 0;

  // Proxy settings and the handshake under way.
  int16_t m_proxyKind = proxy_kind::kNone;
  std::string m_proxyHost;
  int32_t m_proxyPort = 0;
  std::string m_proxyUser;
  std::string m_proxyPassword;
  std::string m_targetHost;
  int32_t m_targetPort = 0;
  int m_proxyStage = 0;
  std::vector<uint8_t> m_reply;
};

}  // namespace ptbsock
