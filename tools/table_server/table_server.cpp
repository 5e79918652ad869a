/*
 * Runs a single-threaded poll loop that accepts tables, cuts their byte streams into frames,
 * checks and logs each frame and passes it to the handler for its code. Replies go through Send or
 * SendUnstamped to Queue and Flush, and what the socket does not take waits for a later round. All
 * connections draw their stamps from one counter, m_lastStamp. Closing sets a connection's fd to
 * -1, and Reap frees the object later, so fd must be tested again after anything that sends or
 * calls a hook. Listen comes before Run, and control lines enter through Command.
 */
#include "tools/table_server/table_server.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

namespace {

// Adds the flag to those already set; writing O_NONBLOCK alone would clear the others.
bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// These codes carry a trailer that is verified without stamp or session value. A table entering
// has no session value yet, as it comes with the login answer.
bool IsFixedFormCode(uint16_t code) {
  return code == framework_code::kEnterTable || code == framework_code::kLeaveBeforeStart ||
         code == framework_code::kChatOnStart;
}

// Received and sent frames share this form, for example "sent 3 code=3011 length=17 stamp=42" for
// an empty body.
std::string FrameLine(const char* what, int conn, uint16_t code, uint32_t length, uint32_t stamp) {
  return std::string(what) + " " + std::to_string(conn) + " code=" + std::to_string(code) +
         " length=" + std::to_string(length) + " stamp=" + std::to_string(stamp);
}

// Starts at 1, so 0 is never drawn, and stays positive when read as a signed 32-bit number.
uint32_t RandomValue() {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<uint32_t>(1, 0x7FFFFFFF)(gen);
}

// A whole decimal (or 0x hex) number, signed allowed; false for anything else.
bool ParseNumber(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  // Lets through everything that fits 32 bits, signed or unsigned: -1 and 4294967295 both pass,
  // and the caller casts to the field's type.
  if (v < INT32_MIN || v > UINT32_MAX) return false;
  out = v;
  return true;
}

// Two digits make a byte, the high half first, so "1f" gives 31. An empty text is valid and adds
// nothing. After a bad digit the bytes before it are already in `out`, so the caller must discard
// it.
bool ParseHex(const std::string& s, std::vector<uint8_t>& out) {
  if (s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = s[j];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return false;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

}  // namespace

// The counter is raised before use, so a first stamp of 100 makes 101 the first one given out. The
// members read m_options because the parameter has been moved from.
TableServer::TableServer(TableServerOptions options, LogSink log)
    : m_options(std::move(options)), m_log(std::move(log)), m_table(m_options.seatCount),
      m_lastStamp(m_options.firstStamp) {
  SetHandler(framework_code::kEnterTable, [this](TableConnection& c, const ReceivedFrame& f) { OnEnterTable(c, f); });
  SetHandler(framework_code::kKeepAlive, [this](TableConnection& c, const ReceivedFrame& f) { OnKeepAlive(c, f); });
  for (uint16_t code : {framework_code::kLeaveBeforeStart, framework_code::kLeaveTable, framework_code::kWatcherLeave})
    SetHandler(code, [this](TableConnection& c, const ReceivedFrame& f) { OnLeave(c, f); });
}

TableServer::~TableServer() {
  // Whoever added hooks may be gone already.
  m_closed = nullptr;
  for (auto& c : m_connections) CloseFd(*c);
  if (m_listenFd >= 0) close(m_listenFd);
}

bool TableServer::Listen(std::string* error) {
  auto fail = [&](const char* what) {
    // The text is made before close runs, which could overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (m_listenFd >= 0) close(m_listenFd);
    m_listenFd = -1;
    return false;
  };
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return fail("socket");
  const int one = 1;
  // Lets a restarted server take its port again while old connections on it are still winding
  // down.
  setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(m_options.port);
  // Bound to loopback, so only programs on this machine can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (listen(m_listenFd, 16) != 0) return fail("listen");
  // Accept loops until nothing is waiting; on a blocking socket its last call would hang the whole
  // server.
  if (!SetNonBlocking(m_listenFd)) return fail("fcntl");
  socklen_t len = sizeof addr;
  // Reads the address back because with port 0 the system has chosen the port; the log line tells
  // whoever started the server which one it is.
  if (getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail("getsockname");
  m_port = ntohs(addr.sin_port);
  Log("listening " + std::to_string(m_port));
  return true;
}

// One callback per descriptor: watching the same one again replaces the earlier callback.
void TableServer::WatchFd(int fd, std::function<void()> onReadable) { m_watched[fd] = std::move(onReadable); }

void TableServer::UnwatchFd(int fd) { m_watched.erase(fd); }

void TableServer::Run() {
  // Cleared here so that Run can be called again after it has ended.
  m_stop = false;
  while (!m_stop) RunOnce(1000);
}

// Milliseconds: 2 s and 345000000 ns give 2345. The monotonic clock keeps timers from shifting
// when the system time is set. A clock in the options replaces it for timers and the accept rest
// alike.
int64_t TableServer::Now() const {
  if (m_options.clock) return m_options.clock();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// `when` is a point on Now's scale, not a delay. One already past runs in the next round.
int TableServer::ScheduleAt(int64_t when, std::function<void()> fn) {
  const int id = m_nextTimer++;
  m_timers.push_back({id, when, std::move(fn)});
  return id;
}

void TableServer::CancelTimer(int id) {
  std::erase_if(m_timers, [id](const Timer& t) { return t.id == id; });
}

void TableServer::RunDueTimers() {
  // Timers added while these run wait for a later round.
  const int64_t now = Now();
  // Ids are collected rather than iterators, because a callback may add or cancel timers and so
  // shift the list. Due timers run in the order they were added, not by their times.
  std::vector<int> due;
  for (const Timer& t : m_timers)
    if (t.when <= now) due.push_back(t.id);
  for (int id : due) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == m_timers.end()) continue;  // cancelled by an earlier one
    // The function is moved out and its timer removed before the call, so the callback can change
    // the timer list without destroying itself.
    std::function<void()> fn = std::move(it->fn);
    m_timers.erase(it);
    fn();
  }
  // Timer callbacks may have closed connections; no loop holds a pointer to one here.
  Reap();
}

// One round: wait, serve the connections, then the watched descriptors, then accept, free closed
// connections and run due timers. The poll list keeps that grouping: the listening socket if it is
// polled, the connections, the watched descriptors.
void TableServer::RunOnce(int timeoutMs) {
  const int64_t now = Now();
  if (m_acceptResting && now >= m_acceptRestUntil) m_acceptResting = false;
  // Wait no longer than the next timer or the end of the accept rest.
  int64_t wait = timeoutMs;
  // At time 5000 with a limit of 1000, a timer for 5200 shortens the wait to 200. An overdue one
  // gives 0, since a negative value would make poll wait without end.
  for (const Timer& t : m_timers) wait = std::min<int64_t>(wait, std::max<int64_t>(0, t.when - now));
  if (m_acceptResting) wait = std::min<int64_t>(wait, std::max<int64_t>(0, m_acceptRestUntil - now));

  std::vector<pollfd> fds;
  if (m_listenFd >= 0 && !m_acceptResting) fds.push_back({m_listenFd, POLLIN, 0});
  // Is 1 when the listening socket is in the list and 0 when it is not, which the accept step
  // below relies on.
  const size_t firstConn = fds.size();
  for (auto& c : m_connections) {
    short events = POLLIN;
    // Asked for only while output is pending. An idle socket is nearly always writable, so poll
    // would otherwise return at once every time.
    if (!c->out.empty()) events |= POLLOUT;
    fds.push_back({c->fd, events, 0});
  }
  const size_t firstWatched = fds.size();
  for (auto& [fd, fn] : m_watched) fds.push_back({fd, POLLIN, 0});

  const int n = poll(fds.data(), fds.size(), static_cast<int>(wait));
  // Covers both a timeout and a failed call, such as one interrupted by a signal; the revents are
  // not looked at then.
  if (n <= 0) {
    RunDueTimers();
    return;
  }

  // Connections first, by id (the vector may grow while handlers run); each gets one read.
  std::vector<int> ids;
  // The index sum holds because m_connections has not changed since the poll list was built.
  for (size_t i = firstConn; i < firstWatched; ++i)
    if (fds[i].revents != 0) ids.push_back(m_connections[i - firstConn]->id);
  for (int id : ids) {
    TableConnection* c = FindConnection(id);
    if (c == nullptr || c->fd < 0) continue;
    // Sends pending output first. That may close the connection, hence the second test of fd.
    Flush(*c);
    if (c->fd >= 0) ReadFrom(*c);
  }
  for (size_t i = firstWatched; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    // Looked up again because an earlier callback may have unwatched this descriptor.
    auto it = m_watched.find(fds[i].fd);
    if (it != m_watched.end()) {
      auto fn = it->second;  // the callback may unwatch itself
      fn();
    }
  }
  // Entry 0 is the listening socket only if firstConn is 1; otherwise it belongs to a connection
  // or a watched descriptor.
  if (firstConn == 1 && (fds[0].revents & POLLIN)) Accept();
  Reap();
  RunDueTimers();
}

void TableServer::Accept() {
  for (;;) {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // The first two mean that the queue is empty. After the other two, a table still waiting
      // keeps the socket readable, so the next round takes it.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
      // No descriptor (or no memory) for the waiting table: it stays queued and the
      // listening socket stays readable, so rest instead of polling it again at once.
      Log(std::string("accept failed: ") + std::strerror(errno) + ", resting " +
          std::to_string(m_options.acceptBackoffMs) + " ms");
      // While this is set, RunOnce leaves the listening socket out of the poll list; it clears the
      // flag once the time is over.
      m_acceptResting = true;
      m_acceptRestUntil = Now() + m_options.acceptBackoffMs;
      return;
    }
    const int one = 1;
    // Small frames go out at once instead of being held back to be merged with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_unique<TableConnection>();
    // Ids count up and are not given out again, so a stale id finds nothing rather than some other
    // connection.
    conn->id = m_nextId++;
    conn->fd = fd;
    Log("open " + std::to_string(conn->id));
    m_connections.push_back(std::move(conn));
  }
}

// The buffer has at least one byte: recv with size 0 would return 0, which reads as the peer
// having closed.
void TableServer::ReadFrom(TableConnection& conn) {
  // One read per round: whatever else the table sent waits for its next turn.
  std::vector<uint8_t> buf(std::max<size_t>(1, m_options.readBudget));
  ssize_t got;
  do {
    got = recv(conn.fd, buf.data(), buf.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    conn.in.insert(conn.in.end(), buf.begin(), buf.begin() + got);
    TakeFrames(conn);
    return;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // Whatever arrived before the end is still served.
  TakeFrames(conn);
  // TakeFrames may have dropped the connection and logged that already; this line is for one still
  // open.
  if (conn.fd >= 0) {
    Log("closed " + std::to_string(conn.id) + " by peer");
    CloseFd(conn);
  }
}

// Handles each complete frame in the input and keeps an incomplete one for the next read. `pos`
// counts the bytes used up, which are removed together at the end.
void TableServer::TakeFrames(TableConnection& conn) {
  size_t pos = 0;
  // fd is tested first because a handler may close the connection, which empties `in`; the
  // subtraction would then wrap to a huge number.
  while (conn.fd >= 0 && conn.in.size() - pos >= TableFrameHeader::kSize) {
    const uint8_t* header = conn.in.data() + pos;
    TableFrameHeader h;
    TableFrameHeader::FromWire(header, TableFrameHeader::kSize, h);
    // The lower limit keeps the body length below from wrapping, the upper one keeps the server
    // from buffering towards a huge frame. The next frame's start cannot be known after a bad
    // length, so the connection ends.
    if (h.length < TableFrameHeader::kTrailerSize || h.length > m_options.maxFrameLength) {
      Violation(conn, "bad length " + std::to_string(h.length) + " code=" + std::to_string(h.type));
      Drop(conn, "bad length");
      return;
    }
    // Leaves the loop without returning, so that the frames already handled are still removed
    // below.
    if (conn.in.size() - pos < TableFrameHeader::kSize + h.length) break;
    ReceivedFrame frame;
    frame.code = h.type;
    frame.length = h.length;
    frame.stamp = h.stamp;
    const uint8_t* body = header + TableFrameHeader::kSize;
    const size_t bodyLength = h.length - TableFrameHeader::kTrailerSize;
    frame.body.assign(body, body + bodyLength);
    pos += TableFrameHeader::kSize + h.length;

    // Copy the header and trailer: a handler may send and so touch the buffers.
    uint8_t headerCopy[TableFrameHeader::kSize];
    uint8_t trailerCopy[TableFrameTrailer::kSize];
    std::memcpy(headerCopy, header, sizeof headerCopy);
    std::memcpy(trailerCopy, body + bodyLength, sizeof trailerCopy);
    Log(FrameLine("recv", conn.id, frame.code, frame.length, frame.stamp));
    // Check only logs. A frame that breaks a rule still reaches its handler.
    Check(conn, frame, headerCopy, trailerCopy);
    auto it = m_handlers.find(frame.code);
    if (it != m_handlers.end()) {
      // Runs a copy, so the function stays alive even if its entry in the table of handlers
      // changes during the call.
      Handler handler = it->second;
      handler(conn, frame);
    }
  }
  // For a closed connection the input is already empty, and erasing `pos` bytes would run past its
  // end.
  if (conn.fd >= 0) conn.in.erase(conn.in.begin(), conn.in.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The tests do not depend on each other, so one frame can log several violations.
void TableServer::Check(TableConnection& conn, const ReceivedFrame& frame, const uint8_t* header,
                        const uint8_t* trailer) {
  uint8_t digest[16];
  TableFrameHeader::ComputeDigest(frame.code, frame.length, frame.stamp, digest);
  if (std::memcmp(digest, header + 12, 16) != 0) Violation(conn, "bad header digest code=" + std::to_string(frame.code));

  // Stamps must rise strictly: after 10, another 10 is a violation and 11 is fine. A bad stamp
  // does not replace the remembered one, so later frames are still measured against the highest.
  // The very first frame may carry any stamp.
  if (conn.haveStamp && frame.stamp <= conn.lastStamp) {
    Violation(conn, "stamp " + std::to_string(frame.stamp) + " not above " + std::to_string(conn.lastStamp) +
                        " code=" + std::to_string(frame.code));
  } else {
    conn.lastStamp = frame.stamp;
    conn.haveStamp = true;
  }

  const bool ok = IsFixedFormCode(frame.code)
                      ? TableFrameTrailer::VerifyFixed(trailer, frame.body.size(), frame.body.data())
                      : TableFrameTrailer::Verify(trailer, frame.stamp, conn.sessionValue, frame.body.size(),
                                                  frame.body.data());
  if (!ok) Violation(conn, "bad trailer digest code=" + std::to_string(frame.code));

  // `entered` is set by the handler, which runs after this, so the entering frame itself has to be
  // let through by its code.
  if (!conn.entered && frame.code != framework_code::kEnterTable)
    Violation(conn, "code=" + std::to_string(frame.code) + " before 3001");
}

// Logs only. Callers that want the connection to end call Drop as well.
void TableServer::Violation(const TableConnection& conn, const std::string& what) {
  Log("violation " + std::to_string(conn.id) + " " + what);
}

void TableServer::Queue(TableConnection& conn, uint16_t code, uint32_t stamp, const std::vector<uint8_t>& body,
                        const FrameFault& fault) {
  // A silent connection gets nothing and logs nothing, though its incoming frames are still
  // handled.
  if (conn.fd < 0 || conn.silent) return;
  const std::vector<uint8_t> frame = BuildServerFrame(code, stamp, conn.sessionValue, body, fault);
  // The length as it stands in the header: body and the 17-byte trailer, or the faulty value.
  const uint32_t length = fault.hasLength ? fault.length : static_cast<uint32_t>(body.size() + 17);
  Log(FrameLine("sent", conn.id, code, length, stamp));
  // Bounds the memory used for a table that stops reading. The new frame and the output still
  // pending are both given up.
  if (conn.out.size() + frame.size() > m_options.maxPendingOutput) {
    Drop(conn, "overflow");
    return;
  }
  conn.out.insert(conn.out.end(), frame.begin(), frame.end());
  // Tries to send right away, which can close the connection under the caller.
  Flush(conn);
  // Nothing could follow a header of that length in step with it.
  if (fault.hasLength && fault.length > kLargestFaultLength) Drop(conn, "after bad length");
}

void TableServer::Send(TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body,
                       const FrameFault& fault, bool repeatStamp) {
  // Tested before a stamp is drawn, so that a closed or silent connection uses up no number.
  if (conn.fd < 0 || conn.silent) return;
  // With the counter at 41 a normal send takes 42; a repeated stamp then sends 42 again and leaves
  // the counter alone.
  const uint32_t stamp = repeatStamp ? m_lastStamp : ++m_lastStamp;
  Queue(conn, code, stamp, body, fault);
}

// Sends stamp 0 and leaves m_lastStamp as it is, which the login answer needs.
void TableServer::SendUnstamped(TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body,
                                const FrameFault& fault) {
  Queue(conn, code, 0, body, fault);
}

void TableServer::Flush(TableConnection& conn) {
  while (conn.fd >= 0 && !conn.out.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the program.
    const ssize_t n = send(conn.fd, conn.out.data(), conn.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // The socket may take part of the data; the loop offers the rest until it is gone or the
      // socket is full.
      conn.out.erase(conn.out.begin(), conn.out.begin() + n);
      continue;
    }
    // What is left stays in `out`, and RunOnce asks for writability as long as it is there.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    Log("closed " + std::to_string(conn.id) + " by peer");
    CloseFd(conn);
  }
}

void TableServer::Drop(TableConnection& conn, const char* why) {
  // A connection already closed logs no second line.
  if (conn.fd < 0) return;
  Log("closed " + std::to_string(conn.id) + " " + why);
  CloseFd(conn);
}

// Gives up the descriptor and both buffers but leaves the object in the list, so references held
// further up the call chain still point to something.
void TableServer::CloseFd(TableConnection& conn) {
  const bool wasOpen = conn.fd >= 0;
  if (wasOpen) close(conn.fd);
  conn.fd = -1;
  conn.out.clear();
  conn.in.clear();
  // Called last, when fd is already -1: anything the hook sends to this connection is ignored, and
  // closing it again does not call the hook twice.
  if (wasOpen && m_closed) m_closed(conn);
}

// Frees the closed connections, so it must not run while a handler or loop still uses a pointer to
// one.
void TableServer::Reap() {
  std::erase_if(m_connections, [](const std::unique_ptr<TableConnection>& c) { return c->fd < 0; });
}

// A closed connection is not found, even if it has not been freed yet.
TableConnection* TableServer::FindConnection(int id) {
  for (auto& c : m_connections)
    if (c->id == id && c->fd >= 0) return c.get();
  return nullptr;
}

// Goes by `entered`, not `loggedIn`, so a silent connection that has entered is included.
std::vector<TableConnection*> TableServer::Tables() {
  std::vector<TableConnection*> out;
  for (auto& c : m_connections)
    if (c->fd >= 0 && c->entered) out.push_back(c.get());
  return out;
}

std::vector<int> TableServer::ConnectionIds() const {
  std::vector<int> ids;
  for (auto& c : m_connections)
    if (c->fd >= 0) ids.push_back(c->id);
  return ids;
}

// ---- built-in handlers ----

void TableServer::OnEnterTable(TableConnection& conn, const ReceivedFrame& frame) {
  // A short body leaves the connection as it was, not entered.
  if (frame.body.size() < static_cast<size_t>(EnterTableMessage::kSize)) {
    Violation(conn, "3001 body of " + std::to_string(frame.body.size()) + " bytes");
    return;
  }
  // Logged, but then handled like a first one, with a new login answer.
  if (conn.entered) Violation(conn, "second 3001");
  const uint8_t* b = frame.body.data();
  conn.entered = true;
  conn.personId = wire::GetU32(b, 0);
  conn.desk = wire::GetI16(b, 4);
  conn.seat = wire::GetI16(b, 6);
  conn.watchno = wire::GetI16(b, 8);
  const ServerPerson& person = m_table.Enter(conn.personId, conn.desk, conn.seat, conn.watchno);
  // A silent connection's person is listed at the table but gets no login answer, and loggedIn
  // keeps its value.
  if (conn.silent) return;

  // Values fixed in the options make a login repeatable; otherwise both are drawn, the counter
  // below 1000000.
  conn.sessionValue = m_options.sessionValue ? *m_options.sessionValue : RandomValue();
  conn.sendCounter = m_options.sendCounter ? *m_options.sendCounter : RandomValue() % 1000000u;
  // The login answer goes out with stamp 0 and names a fresh stamp as the highest one
  // received, so that every later frame's stamp lies above it, on this connection and on
  // every connection before it.
  if (m_beforeLogin) m_beforeLogin(conn);
  // The hook may have closed the connection.
  if (conn.fd < 0) return;
  // With the counter at 100 the answer names 101, and the snapshot that follows carries 102.
  const uint32_t base = ++m_lastStamp;
  SendUnstamped(conn, SessionStartMessage::kCode,
                server_body::SessionStart(conn.personId, conn.seat, conn.sessionValue, conn.sendCounter, base));
  conn.loggedIn = true;
  // The table's next frame carries the counter + 1.
  conn.lastStamp = conn.sendCounter;
  conn.haveStamp = true;

  if (m_options.loginEcho) {
    const uint16_t snapshotCode = 3106;
    // Enter ran before this, so the snapshot includes the person who has just come.
    Send(conn, snapshotCode, server_body::PersonSnapshot(m_table.PersonsAtDesk(conn.desk)));
    const bool player = person.status == TableModel::kStatusPlaying;
    // 1 for a new player, 2 for a returning one, 3 for a watcher.
    const uint16_t state = player ? (conn.returning ? 2 : 1) : 3;
    Send(conn, EnterStateMessage::kCode, server_body::EnterState(conn.personId, 0, state));
  }
  if (m_afterLogin && conn.fd >= 0) m_afterLogin(conn);
}

void TableServer::OnKeepAlive(TableConnection& conn, const ReceivedFrame& frame) {
  if (!frame.body.empty()) Violation(conn, "3011 with a body of " + std::to_string(frame.body.size()) + " bytes");
  // Before the login answer there is no session value to build the trailer with, so nothing is
  // sent.
  if (!conn.loggedIn) return;
  Send(conn, framework_code::kKeepAlive, {});
}

// The person to remove is named by the first four body bytes, not taken from the connection. The
// connection stays open and entered.
void TableServer::OnLeave(TableConnection& conn, const ReceivedFrame& frame) {
  if (frame.body.size() < 4) return;
  m_table.Leave(wire::GetU32(frame.body.data(), 0));
}

// ---- control lines ----

std::string TableServer::Command(const std::string& line) {
  // An empty answer means success, anything else is the error text. The words go to the table
  // command hook first, then to one connection or to all open ones.
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return "";
  if (m_tableCommand) {
    std::string error;
    // True means that the hook has taken the line, even if it reports an error, and nothing below
    // sees it.
    if (m_tableCommand(words, error)) {
      Reap();
      return error;
    }
  }

  std::vector<TableConnection*> targets;
  // "@2 drop" closes connection 2 alone. The prefix is removed, so CommandFor sees the same words
  // either way.
  if (words[0].size() > 1 && words[0][0] == '@') {
    int64_t id = 0;
    if (!ParseNumber(words[0].substr(1), id)) return "bad connection " + words[0];
    TableConnection* c = FindConnection(static_cast<int>(id));
    if (c == nullptr) return "no connection " + words[0].substr(1);
    targets.push_back(c);
    words.erase(words.begin());
    if (words.empty()) return "nothing to do";
  } else {
    for (auto& c : m_connections)
      if (c->fd >= 0) targets.push_back(c.get());
    if (targets.empty()) return "no connection";
  }
  for (TableConnection* c : targets) {
    std::string err = CommandFor(*c, words);
    // The first error ends the loop; connections served before it have already had their message.
    if (!err.empty()) return err;
  }
  // Run after the loop, because `targets` holds plain pointers and a command may have closed some
  // of them.
  Reap();
  return "";
}

// Reads a line as fault words, then a code, then its values, and sends one message. "drop" and
// "silent" are handled before that and send nothing.
std::string TableServer::CommandFor(TableConnection& conn, const std::vector<std::string>& all) {
  const std::string& verb = all[0];
  if (verb == "drop") {
    Drop(conn);
    return "";
  }
  if (verb == "silent") {
    if (all.size() != 2 || (all[1] != "on" && all[1] != "off")) return "silent on|off";
    conn.silent = all[1] == "on";
    return "";
  }

  // Faults in front of a message: bad-digest, bad-stamp, bad-length[=N].
  FrameFault fault;
  bool repeatStamp = false;
  size_t i = 0;
  for (; i < all.size(); ++i) {
    const std::string& w = all[i];
    if (w == "bad-digest") {
      fault.badDigest = true;
    } else if (w == "bad-stamp") {
      repeatStamp = true;
    } else if (w == "bad-length" || w.rfind("bad-length=", 0) == 0) {
      int64_t n = 8;  // shorter than a trailer
      // "bad-length" has 10 characters, so the number starts at 11, after the equals sign. Nothing
      // after the sign is an error; the bare word keeps 8.
      if (w.size() > 10 && !ParseNumber(w.substr(11), n)) return "bad " + w;
      fault.hasLength = true;
      // A negative number wraps: -1 becomes 4294967295, which is above the largest followed
      // length, so the header goes out alone.
      fault.length = static_cast<uint32_t>(n);
    } else {
      // The first other word ends the faults, so they have to stand before the code.
      break;
    }
  }
  std::vector<std::string> words(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
  if (words.empty()) {
    // A fault alone: on a message whose handler changes nothing at the table. A digest
    // needs a code whose trailer the table checks.
    words.push_back(fault.badDigest ? "3032" : "3011");
  }

  std::vector<uint8_t> body;
  int64_t code = 0;
  size_t argStart = 1;
  // Sends any 16-bit code with the given bytes as its body, or with an empty body when there are
  // none. The hex must be one word without spaces.
  if (words[0] == "raw") {
    if (words.size() < 2 || !ParseNumber(words[1], code) || code < 0 || code > 0xFFFF) return "raw <code> [hex]";
    if (words.size() > 3 || (words.size() == 3 && !ParseHex(words[2], body))) return "raw <code> [hex]";
  } else {
    if (!ParseNumber(words[0], code)) return "unknown command " + words[0];
    std::vector<int64_t> a;
    for (size_t k = argStart; k < words.size(); ++k) {
      int64_t v = 0;
      if (!ParseNumber(words[k], v)) return "bad number " + words[k];
      a.push_back(v);
    }
    // Argument k, or the default when not given.
    auto arg = [&a](size_t k, int64_t dflt) { return k < a.size() ? a[k] : dflt; };
    // Default for most person ids, so a bare "3016" names the connection's own person.
    const int64_t me = conn.personId;
    // The casts keep the low bits, so a field can be given in either form: 65535 and -1 make the
    // same 16-bit value.
    auto u32 = [](int64_t v) { return static_cast<uint32_t>(v); };
    auto i16 = [](int64_t v) { return static_cast<int16_t>(v); };
    size_t maxArgs = 0;
    switch (code) {
      case 3002: body = server_body::EnterState(u32(arg(0, me)), static_cast<uint16_t>(arg(1, 0)), static_cast<uint16_t>(arg(2, 1))); maxArgs = 3; break;
      case 3003: body = server_body::StartAbort(i16(arg(0, 0)), i16(arg(1, -1)), u32(arg(2, me))); maxArgs = 3; break;
      case 3004: body = server_body::ConnectRefused(); break;
      case 3011: break;
      case 3016: body = server_body::PlayerOffline(u32(arg(0, me))); maxArgs = 1; break;
      case 3026: body = server_body::LeaveTable(u32(arg(0, me)), conn.seat, i16(arg(1, 0))); maxArgs = 2; break;
      case 3027: body = server_body::WatcherLeave(u32(arg(0, me)), conn.seat, conn.watchno); maxArgs = 1; break;
      case 3031: body = server_body::ExitRequest(u32(arg(0, me)), conn.seat); maxArgs = 1; break;
      case 3032: body = server_body::ExitAnswer(u32(arg(0, me)), u32(arg(1, me)), i16(arg(2, 0))); maxArgs = 3; break;
      case 3033: body = server_body::FinishHandFirst(u32(arg(0, me))); maxArgs = 1; break;
      case 3041: body = server_body::MagicActionFailed(u32(arg(0, me)), static_cast<uint16_t>(arg(1, 0))); maxArgs = 2; break;
      case 3045: body = server_body::PlayTimeNotice(i16(arg(0, conn.seat)), static_cast<uint16_t>(arg(1, 1))); maxArgs = 2; break;
      // Codes above 65535 end here too, so the cast in the send below loses nothing.
      default: return "no writer for code " + words[0] + " (use raw)";
    }
    // Surplus values are refused rather than ignored, before anything is sent. Codes that take
    // none keep the limit of 0.
    if (a.size() > maxArgs) return "too many values for " + words[0];
  }
  // Reports success even if the connection is silent and the message was therefore not sent.
  Send(conn, static_cast<uint16_t>(code), body, fault, repeatStamp);
  return "";
}
