// The socket control's connection against the table server: connect, send, receive exactly
// n bytes, replaced requests, close, a lost connection, and the four proxy kinds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/controls/tests/socket_fixture.h"
#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

namespace {

using ptbsock::SocketCore;

// Runs the socket core against a table server in the same thread. Nothing moves unless the loop is
// turned: Until and Rounds drive the server and the core's descriptors, and the core's callbacks
// fill statuses and events, which the tests then compare.
struct Socket : ::testing::Test {
  std::vector<std::string> serverLog;
  std::unique_ptr<TableServer> server;
  TestLoop loop;
  std::vector<int16_t> statuses;
  std::vector<std::vector<uint8_t>> events;  // data events, each as delivered
  // Optional reaction to a data event, run after the event has been stored.
  std::function<void(const uint8_t*, int32_t)> onData;
  // Declared last and so destroyed first, while the loop whose hooks it uses and the vectors its
  // callbacks write to still exist.
  std::unique_ptr<SocketCore> sock;

  void SetUp() override {
    ResetTableSessionState();
    TableServerOptions o;
    // A recognisable value that the login answer must carry back.
    o.sessionValue = 0xBEEF;
    o.sendCounter = 10;
    server = std::make_unique<TableServer>(o, [this](const std::string& l) { serverLog.push_back(l); });
    ASSERT_TRUE(server->Listen());
    loop.server = server.get();
    sock = std::make_unique<SocketCore>(
        loop.Hooks(), [this](int16_t s) { statuses.push_back(s); },
        [this](const uint8_t* d, int32_t n) {
          // Stored before the handler is called, because a handler may close or even destroy the
          // control.
          events.emplace_back(d, d + n);
          if (onData) onData(d, n);
        });
  }
  // Statuses must be empty on entry: an old entry would end the wait at once and be taken for this
  // connection's outcome. Tests that connect again clear it first.
  bool ConnectDirect() {
    sock->Connect("127.0.0.1", server->Port());
    return loop.Until([&] { return !statuses.empty(); }) && statuses.back() == ptbsock::kStatusConnected;
  }
  void SendEnterTable(uint32_t id) {
    EnterTableMessage m;
    m.person_id = id;
    TableFrameBuffer f;
    m.Pack(f, nullptr);
    // Send answers 1 when it has taken the whole frame, whether or not the bytes have left yet.
    ASSERT_EQ(sock->Send(f.GetData(), static_cast<int32_t>(f.GetSize())), 1);
  }
  // The receive routine's pattern: header, then body and trailer, one request after each event.
  void ReadFramesContinuously() {
    onData = [this](const uint8_t* d, int32_t n) {
      // The size alone tells header from body, which works as long as no body with its trailer is
      // exactly 32 bytes long; those read here are 45, 273 and 25. The length at byte 4 already
      // includes the trailer, so it is the next request as it stands.
      if (n == 32) {
        sock->Receive(static_cast<int32_t>(wire::GetU32(d, 4)));
      } else {
        sock->Receive(32);
      }
    };
    ASSERT_TRUE(sock->Receive(32));
  }
};

TEST_F(Socket, LoginFramesArriveInEventsOfExactlyTheRequestedSize) {
  ASSERT_TRUE(ConnectDirect());
  SendEnterTable(42);
  // Asks for less than the 32-byte header, before the answer has arrived, so the event must wait
  // for the bytes and then stop at 10.
  ASSERT_TRUE(sock->Receive(10));
  ASSERT_TRUE(loop.Until([&] { return events.size() == 1; }));
  ASSERT_EQ(events[0].size(), 10u);
  EXPECT_EQ(wire::GetU16(events[0].data(), 0), 3010);
  // The rest of the header, then body and trailer.
  ASSERT_TRUE(sock->Receive(22));
  ASSERT_TRUE(loop.Until([&] { return events.size() == 2; }));
  ASSERT_EQ(events[1].size(), 22u);
  // The login answer's body is 28 bytes and its trailer 17.
  ASSERT_TRUE(sock->Receive(28 + 17));
  ASSERT_TRUE(loop.Until([&] { return events.size() == 3; }));
  // Byte 8 of the body holds the session value given to the server in SetUp.
  EXPECT_EQ(wire::GetU32(events[2].data(), 8), 0xBEEFu);

  // Snapshot and state follow, read the way the table reads.
  events.clear();
  ReadFramesContinuously();
  // Two frames with two events each: a header, 256 + 17 bytes, a header, 8 + 17 bytes.
  ASSERT_TRUE(loop.Until([&] { return events.size() == 4; }));
  EXPECT_EQ(wire::GetU16(events[0].data(), 0), 3106);
  EXPECT_EQ(events[1].size(), 256u + 17);
  EXPECT_EQ(wire::GetU16(events[2].data(), 0), 3002);
  EXPECT_EQ(events[3].size(), 8u + 17);
  // A request for another header is still pending here, so any stray byte sequence of that size
  // would show up as a fifth event.
  loop.Rounds(10);
  EXPECT_EQ(events.size(), 4u);  // nothing more was sent
  EXPECT_EQ(statuses, (std::vector<int16_t>{1}));
}

TEST_F(Socket, NewRequestReplacesThePendingOne) {
  ASSERT_TRUE(ConnectDirect());
  ASSERT_TRUE(sock->Receive(32));
  // Only this request may be answered. If both were kept, the first event would have 32 bytes or a
  // second one would follow.
  ASSERT_TRUE(sock->Receive(4));
  SendEnterTable(1);
  ASSERT_TRUE(loop.Until([&] { return !events.empty(); }));
  // Further turns give a wrongly kept request the chance to fire before the count is checked.
  loop.Rounds(10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].size(), 4u);
  // Without a further request nothing more arrives; the next bytes are the header's rest.
  ASSERT_TRUE(sock->Receive(28));
  ASSERT_TRUE(loop.Until([&] { return events.size() == 2; }));
  TableFrameHeader h;
  std::vector<uint8_t> header = events[0];
  header.insert(header.end(), events[1].begin(), events[1].end());
  // The 4 and 28 bytes together must form a valid header, which shows that no byte was lost or
  // repeated between the two requests.
  ASSERT_TRUE(TableFrameHeader::FromWire(header.data(), header.size(), h));
  EXPECT_EQ(h.type, 3010);
  // 28 bytes of body and 17 of trailer.
  EXPECT_EQ(h.length, 45u);
}

TEST_F(Socket, NoDataEventAfterClose) {
  ASSERT_TRUE(ConnectDirect());
  SendEnterTable(1);
  // Bytes already buffered and a request pending: closing drops both.
  ASSERT_TRUE(sock->Receive(32));
  ASSERT_TRUE(loop.Until([&] { return events.size() == 1; }));
  ASSERT_TRUE(sock->Receive(45));
  sock->Close();
  loop.Rounds(20);
  EXPECT_EQ(events.size(), 1u);
  // On a closed connection a request is refused, and so is a send, instead of being kept for a
  // later one.
  EXPECT_FALSE(sock->Receive(32));
  EXPECT_EQ(sock->Send(reinterpret_cast<const uint8_t*>("x"), 1), 0);

  // Closing from inside a data event stops the events of that connection at once.
  events.clear();
  statuses.clear();
  ASSERT_TRUE(ConnectDirect());
  SendEnterTable(2);
  // The answer is far longer than the 8 bytes asked for, so more data is at hand when the handler
  // closes the connection.
  onData = [this](const uint8_t*, int32_t) { sock->Close(); };
  ASSERT_TRUE(sock->Receive(8));
  ASSERT_TRUE(loop.Until([&] { return !events.empty(); }));
  loop.Rounds(20);
  EXPECT_EQ(events.size(), 1u);
  // Closing on our own side produces no status event; the single entry is the connect.
  EXPECT_EQ(statuses, (std::vector<int16_t>{1}));
}

TEST_F(Socket, HandlersMayDestroyTheControl) {
  // From the data event, with more bytes buffered than asked for.
  ASSERT_TRUE(ConnectDirect());
  SendEnterTable(1);
  // The core is destroyed while it is still inside its own callback, so after a handler returns it
  // must not touch its members until it knows that it still exists.
  onData = [this](const uint8_t*, int32_t) { sock.reset(); };
  ASSERT_TRUE(sock->Receive(8));
  ASSERT_TRUE(loop.Until([&] { return !events.empty(); }));
  loop.Rounds(10);
  EXPECT_EQ(events.size(), 1u);
  // A destroyed core leaves nothing registered with the loop, not even the wake-up descriptor that
  // a living one keeps.
  EXPECT_EQ(loop.WatchedCount(), 0u);

  // From the status events, success and failure alike.
  for (int32_t port : {static_cast<int32_t>(server->Port()), 0}) {
    statuses.clear();
    sock = std::make_unique<SocketCore>(
        loop.Hooks(),
        [this](int16_t s) {
          statuses.push_back(s);
          sock.reset();
        },
        nullptr);
    sock->Connect("127.0.0.1", port);
    ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
    loop.Rounds(5);
    // Destroying the core in its first status event must also stop any further one.
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(loop.WatchedCount(), 0u);
  }
}

TEST_F(Socket, FailedConnectionsReportStatusZeroLater) {
  // Nothing listens on this port any more.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  const int deadPort = ntohs(a.sin_port);
  // The port was bound but never listened on, so after closing it the number is known and a
  // connection to it is refused.
  close(probe);

  struct Case {
    std::string host;
    int32_t port;
  };
  // A refused connection, two ports outside 1 to 65535 and an empty host: failures found by the
  // network and failures found from the arguments must look the same to the caller.
  const Case cases[] = {{"127.0.0.1", deadPort}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + ":" + std::to_string(c.port));
    statuses.clear();
    sock->Connect(c.host, c.port);
    EXPECT_TRUE(statuses.empty());  // never inside the call
    ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
    // Extra turns, to catch a failure that is reported twice.
    loop.Rounds(5);
    EXPECT_EQ(statuses, (std::vector<int16_t>{0}));
    EXPECT_FALSE(sock->Receive(32));
  }
  // Only the core's own wake-up descriptor is left watched.
  EXPECT_EQ(loop.WatchedCount(), 1u);
}

TEST_F(Socket, CloseBeforeTheOutcomeSuppressesIt) {
  sock->Connect("127.0.0.1", 0);  // fails at once, reported later
  // The failure is already decided but not yet delivered; closing must withdraw it.
  sock->Close();
  sock->Connect("127.0.0.1", server->Port());
  // This attempt could succeed, and its outcome must be dropped just the same.
  sock->Close();
  loop.Rounds(20);
  EXPECT_TRUE(statuses.empty());
}

TEST_F(Socket, LostConnectionDeliversWhatArrivedThenStatusFive) {
  ASSERT_TRUE(ConnectDirect());
  SendEnterTable(3);
  ReadFramesContinuously();
  // Three frames of two events each. The handler has then asked for the next header, so a request
  // is pending when the connection goes.
  ASSERT_TRUE(loop.Until([&] { return events.size() == 6; }));  // 3010, 3106, 3002
  events.clear();
  // The server sends one more frame and drops the connection right after, so data and end may
  // reach the core together. An empty answer means that the command was accepted.
  ASSERT_EQ(server->Command("3033"), "");
  ASSERT_EQ(server->Command("drop"), "");
  ASSERT_TRUE(loop.Until([&] { return statuses.size() == 2; }));
  // Header and body of the last frame both arrive, although the second request is made only inside
  // the first event, when the connection may already have ended.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(wire::GetU16(events[0].data(), 0), 3033);
  EXPECT_EQ(statuses, (std::vector<int16_t>{1, 5}));
  EXPECT_FALSE(sock->IsConnected());
  // A new connection works as the first did.
  statuses.clear();
  // ConnectDirect on the same object shows that the loss left no state behind that blocks a new
  // connection.
  ASSERT_TRUE(ConnectDirect());
}

// A server that accepts one connection and reads only when told to.
struct SilentServer {
  int listenFd = -1;
  int peer = -1;
  int port = 0;
  SilentServer() {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    // Set before listen so that the accepted socket inherits it. A small receive buffer makes the
    // sender back up sooner.
    setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // If any step fails the port stays 0, which the tests check before connecting.
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listenFd, 1) == 0 &&
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (peer >= 0) close(peer);
    close(listenFd);
  }
  bool Accept() {
    // Does not wait, so call it after the client has reported its connection; by then the
    // connection is in the backlog.
    peer = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return peer >= 0;
  }
  // Everything waiting, without blocking; false once the connection has ended.
  bool ReadSome(std::vector<uint8_t>& into) {
    uint8_t b[65536];
    for (;;) {
      ssize_t n = recv(peer, b, sizeof b, 0);
      if (n > 0) {
        into.insert(into.end(), b, b + n);
        continue;
      }
      // A result of 0 is an orderly end and gives false; an error that just means "nothing
      // waiting" gives true.
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
};

TEST_F(Socket, AServerThatStopsReadingLosesTheConnectionAndTheQueueStaysBounded) {
  SilentServer silent;
  ASSERT_GT(silent.port, 0);
  constexpr size_t kLimit = 64 * 1024;
  // Lowered so that the limit is reached quickly. With 1000-byte frames, 65 make 65000 bytes and
  // fit into 65536, while a 66th would make 66000.
  sock->SetSendQueueLimit(kLimit);
  sock->Connect("127.0.0.1", silent.port);
  ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
  ASSERT_EQ(statuses, std::vector<int16_t>{ptbsock::kStatusConnected});
  ASSERT_TRUE(silent.Accept());
  ASSERT_TRUE(sock->Receive(32));  // the table always waits for the next header
  const std::vector<uint8_t> frame(1000, 0x5A);
  int sent = 0;
  size_t most = 0;
  int16_t last = 1;
  // Ends with the first refused frame. The count of 100000 only keeps the test finite if the queue
  // never refuses.
  for (; sent < 100000 && last == 1; ++sent) {
    last = sock->Send(frame.data(), static_cast<int32_t>(frame.size()));
    most = std::max(most, sock->QueuedBytes());
    // Turning the loop now and then lets queued bytes move into the socket, so the queue fills up
    // because the peer has stopped reading and not because nobody was writing.
    if (sent % 64 == 0) loop.Step(0);
  }
  EXPECT_EQ(last, 0);  // the frame that would not fit was refused
  EXPECT_LE(most, kLimit);
  // Generous real-time bounds: the loop moves megabytes through loopback on a loaded machine.
  ASSERT_TRUE(loop.Until([&] { return statuses.size() == 2; }, 20000));
  // Refusing the frame also gives up the connection, and that is reported afterwards through the
  // loop.
  EXPECT_EQ(statuses.back(), ptbsock::kStatusLost);
  EXPECT_FALSE(sock->IsConnected());
  EXPECT_EQ(sock->Send(frame.data(), 10), 0);
  loop.Rounds(5);
  EXPECT_EQ(statuses.size(), 2u);  // lost once
}

TEST_F(Socket, AServerThatReadsLateGetsEveryByteInOrder) {
  SilentServer slow;
  ASSERT_GT(slow.port, 0);
  sock->Connect("127.0.0.1", slow.port);
  ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
  ASSERT_TRUE(slow.Accept());
  // More than the sockets hold, so that the queue is in use, and well below its limit.
  std::vector<uint8_t> expected;
  int queuedFrom = -1;
  // Goes on until the kernel's buffers are full and the queue starts to fill, then adds about 500
  // frames more, which is where the 400000 bytes expected below come from. The loop is not turned
  // here, and 20000 frames is the upper bound.
  for (int i = 0; i < 20000 && (queuedFrom < 0 || i < queuedFrom + 500); ++i) {
    // Each frame carries its number, so swapped or repeated frames show: frame 300 is filled with
    // 0x2C and starts with 0x01.
    std::vector<uint8_t> frame(1000, static_cast<uint8_t>(i));
    frame[0] = static_cast<uint8_t>(i >> 8);
    ASSERT_EQ(sock->Send(frame.data(), static_cast<int32_t>(frame.size())), 1) << i;
    expected.insert(expected.end(), frame.begin(), frame.end());
    if (queuedFrom < 0 && sock->QueuedBytes() > 0) queuedFrom = i;
  }
  ASSERT_GE(queuedFrom, 0);
  EXPECT_GT(sock->QueuedBytes(), 400000u);
  std::vector<uint8_t> got;
  // The condition itself does the reading. Each turn frees room at the peer, and the loop can then
  // write more of the queue.
  ASSERT_TRUE(loop.Until([&] {
    slow.ReadSome(got);
    return got.size() >= expected.size();
  }, 20000));
  EXPECT_TRUE(got == expected);
  // Everything has been handed over, and having been slow did not cost the connection.
  EXPECT_EQ(sock->QueuedBytes(), 0u);
  EXPECT_EQ(statuses, std::vector<int16_t>{ptbsock::kStatusConnected});
}

// The same fixture with a proxy that the loop serves as well. SetProxy has to come before Connect,
// and the proxy's public fields then show what the client sent.
struct Proxied : Socket {
  TestProxy proxy;
  void SetUp() override {
    Socket::SetUp();
    loop.proxy = &proxy;
  }
  // Connect through the proxy and log in; answers whether the login answer arrived.
  bool LoginThroughProxy() {
    sock->Connect("127.0.0.1", server->Port());
    if (!loop.Until([&] { return !statuses.empty(); }) || statuses.back() != 1) return false;
    SendEnterTable(9);
    ReadFramesContinuously();
    // The first event must start with the login answer's type. If any byte of the proxy's own
    // reply were passed on as data, this would read something else.
    return loop.Until([&] { return events.size() >= 2; }) && wire::GetU16(events[0].data(), 0) == 3010;
  }
};

TEST_F(Proxied, Socks4) {
  sock->SetProxy(ptbsock::proxy_kind::kSocks4, "127.0.0.1", proxy.Port(), "", "");
  ASSERT_TRUE(LoginThroughProxy());
  EXPECT_EQ(proxy.socksVersion, 4);
  // SOCKS4 carries the address as four bytes, from which the proxy puts this text together.
  EXPECT_EQ(proxy.target, "127.0.0.1:" + std::to_string(server->Port()));
}

TEST_F(Proxied, Socks5WithoutPassword) {
  sock->SetProxy(ptbsock::proxy_kind::kSocks5, "127.0.0.1", proxy.Port(), "", "");
  ASSERT_TRUE(LoginThroughProxy());
  EXPECT_EQ(proxy.socksVersion, 5);
  EXPECT_EQ(proxy.user, "");
  // A numeric host must be sent as an address and not as a name, or the proxy would have recorded
  // the digits.
  EXPECT_EQ(proxy.target, "ipv4:" + std::to_string(server->Port()));
}

TEST_F(Proxied, Socks5WithPasswordByName) {
  proxy.acceptUser = "alice";
  // One byte lies outside ASCII, so the password must be passed on byte for byte, without
  // conversion.
  proxy.acceptPassword = "s3cr\xb5t";
  sock->SetProxy(ptbsock::proxy_kind::kSocks5WithPassword, "127.0.0.1", proxy.Port(), "alice", "s3cr\xb5t");
  // The host name must reach the proxy as a name, leaving the lookup to it.
  sock->Connect("localhost", server->Port());
  ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
  EXPECT_EQ(statuses.back(), 1);
  EXPECT_EQ(proxy.user, "alice");
  EXPECT_EQ(proxy.password, "s3cr\xb5t");
  EXPECT_EQ(proxy.target, "localhost:" + std::to_string(server->Port()));
}

TEST_F(Proxied, HttpConnectWithBasicAuthorisation) {
  sock->SetProxy(ptbsock::proxy_kind::kHttp, "127.0.0.1", proxy.Port(), "bob", "pw");
  ASSERT_TRUE(LoginThroughProxy());
  const std::string authority = "127.0.0.1:" + std::to_string(server->Port());
  // Compared as a whole, so the order of the headers, the line ends and the closing blank line are
  // all fixed by this test.
  EXPECT_EQ(proxy.httpRequest, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority +
                                   "\r\nProxy-Authorization: Basic Ym9iOnB3\r\n\r\n");
}

TEST_F(Proxied, HttpConnectWithoutUser) {
  sock->SetProxy(ptbsock::proxy_kind::kHttp, "127.0.0.1", proxy.Port(), "", "");
  ASSERT_TRUE(LoginThroughProxy());
  // An empty user means that the header is left out altogether, not sent with empty credentials.
  EXPECT_EQ(proxy.httpRequest.find("Proxy-Authorization"), std::string::npos);
}

TEST_F(Proxied, RefusalsFailTheConnection) {
  struct Case {
    int16_t kind;
    bool refuse;
    const char* password;
  };
  // Three are refused at the connection request. The third fails earlier, at the password check,
  // with the proxy otherwise willing.
  const Case cases[] = {{ptbsock::proxy_kind::kSocks4, true, ""},
                        {ptbsock::proxy_kind::kSocks5, true, ""},
                        {ptbsock::proxy_kind::kSocks5WithPassword, false, "wrong"},
                        {ptbsock::proxy_kind::kHttp, true, ""}};
  proxy.acceptUser = "u";
  proxy.acceptPassword = "right";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    statuses.clear();
    proxy.refuse = c.refuse;
    sock->SetProxy(c.kind, "127.0.0.1", proxy.Port(), "u", c.password);
    sock->Connect("127.0.0.1", server->Port());
    // The proxy keeps a refused socket open, so the status has to come from reading the reply. The
    // same core is used for all four, each starting after a failure.
    ASSERT_TRUE(loop.Until([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, (std::vector<int16_t>{0}));
  }
}

TEST_F(Proxied, CredentialsNeverReachTheTrace) {
  char path[] = "/tmp/ptbsock-trace-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // Keeps the real error output so that it can be put back after the capture.
  const int saved = dup(2);
  setenv("TORVANE_TRACE", "1", 1);
  // Redirects the descriptor itself, so output is caught however the code writes to standard
  // error.
  dup2(file, 2);
  // A success and two failures, which trace the most.
  proxy.acceptUser = "carol";
  proxy.acceptPassword = "hunter2";
  sock->SetProxy(ptbsock::proxy_kind::kSocks5WithPassword, "127.0.0.1", proxy.Port(), "carol", "hunter2");
  sock->Connect("127.0.0.1", server->Port());
  // Not asserted, because leaving early would keep standard error redirected and tracing on. The
  // statuses are checked after both have been restored.
  loop.Until([&] { return !statuses.empty(); });
  // The wrong password contains the right one, so the single search at the end finds either of
  // them.
  sock->SetProxy(ptbsock::proxy_kind::kSocks5WithPassword, "127.0.0.1", proxy.Port(), "carol", "nothunter2");
  sock->Connect("127.0.0.1", server->Port());
  loop.Until([&] { return statuses.size() == 2; });
  // Port 0 makes the proxy itself unreachable, a failure before any credentials are sent.
  sock->SetProxy(ptbsock::proxy_kind::kHttp, "127.0.0.1", 0, "carol", "hunter2");
  sock->Connect("127.0.0.1", server->Port());
  loop.Until([&] { return statuses.size() == 3; });
  // Buffered output must go to the file before the descriptor is switched back.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  unsetenv("TORVANE_TRACE");
  std::string text;
  char buf[4096];
  // The writes moved the offset that this descriptor shares with its duplicate, so reading has to
  // start over from the beginning.
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(file);
  unlink(path);
  EXPECT_EQ(statuses, (std::vector<int16_t>{1, 0, 0}));
  // Without this check an empty capture would pass the two searches below.
  EXPECT_NE(text.find("PtbSock"), std::string::npos) << "the trace was not captured";
  EXPECT_EQ(text.find("carol"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

}  // namespace
