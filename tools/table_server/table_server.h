// The table-server stand-in: a game server for the table protocol on 127.0.0.1.
//
// One single-threaded poll loop serves the listening socket, every table connection and
// any further descriptor the caller watches (the program's control lines on stdin). Per
// connection it keeps a session (the session value and send counter it gave the table,
// the highest stamp received) and checks every frame the table sends as the table checks
// the server's: header digest, increasing stamps, trailer digest (fixed form for 3001,
// 3005 and 3009, session form otherwise). Violations are logged, never fatal, except a
// header length that cannot be a frame, which drops the connection.
//
// Handlers are kept by message code; the framework's login (3001 -> 3010, snapshot 3106,
// 3002) and the keep-alive answer (3011) are built in, the game's hands are added there
// (link_game.h) through the handlers, the login and close hooks, the timers and the table
// commands.
//
// Connections are served in turn: each ready connection gets one read of at most
// `readBudget` bytes per round, so a table that floods never holds up another. What waits to
// be sent to a table is bounded (`maxPendingOutput`); a table that stops reading is dropped.
// A failing accept (no descriptors left) stops polling the listening socket for
// `acceptBackoffMs` instead of spinning on it.
//
// Time comes from `clock` (milliseconds); tests drive it and call RunOnce, and every due
// timer runs at the end of that round.
//
// Every line the server has to say goes to the log sink:
//   listening <port>
//   open <conn>                 closed <conn> (by peer|dropped|bad length)
//   recv <conn> code=<c> length=<l> stamp=<s>
//   sent <conn> code=<c> length=<l> stamp=<s>
//   violation <conn> <what>
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/table_server/server_frames.h"
#include "tools/table_server/table_model.h"

struct TableServerOptions {
  uint16_t port = 0;  // 0: the system picks one (see Port)
  int seatCount = 6;
  // The session value and send counter given in 3010; random per connection when unset.
  std::optional<uint32_t> sessionValue;
  std::optional<uint32_t> sendCounter;
  // The server's stamps (one counter for every connection) start above this value.
  uint32_t firstStamp = 0;
  // After 3010 also send the table's person snapshot and the entering person's state.
  bool loginEcho = true;
  // Largest header length (body + trailer) accepted from a table.
  uint32_t maxFrameLength = 1u << 16;
  // Bytes read from one connection per round.
  size_t readBudget = 16384;
  // Bytes that may wait to be sent to one connection; more drops it.
  size_t maxPendingOutput = 1u << 20;
  // How long the listening socket rests after a failing accept.
  int acceptBackoffMs = 500;
  // Milliseconds of a monotonic clock; the system's when unset.
  std::function<int64_t()> clock;
};

// One frame received from a table, in host order.
struct ReceivedFrame {
  uint16_t code = 0;
  uint32_t length = 0;  // body + 17
  uint32_t stamp = 0;
  std::vector<uint8_t> body;
};

struct TableConnection {
  int id = 0;
  int fd = -1;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  bool entered = false;   // 3001 received
  bool loggedIn = false;  // 3010 sent
  bool silent = false;    // sends nothing at all
  // The person was at the table before (set by the before-login hook): a player is then
  // reported waiting (state 2) in 3002, which makes the table wait for the game's resume.
  bool returning = false;
  uint32_t sessionValue = 0;
  uint32_t sendCounter = 0;
  bool haveStamp = false;
  uint32_t lastStamp = 0;  // highest stamp received from the table
  uint32_t personId = 0;
  int16_t desk = 0;
  int16_t seat = 0;
  int16_t watchno = 0;
};

class TableServer {
 public:
  using LogSink = std::function<void(const std::string&)>;
  using Handler = std::function<void(TableConnection&, const ReceivedFrame&)>;
  using ConnectionHook = std::function<void(TableConnection&)>;
  // A table command (no connection named): true when it was taken; `error` says what was
  // wrong with it.
  using TableCommand = std::function<bool(const std::vector<std::string>& words, std::string& error)>;

  TableServer(TableServerOptions options, LogSink log);
  ~TableServer();
  TableServer(const TableServer&) = delete;
  TableServer& operator=(const TableServer&) = delete;

  // Binds and listens on 127.0.0.1; false with a reason in `error` when it cannot.
  bool Listen(std::string* error = nullptr);
  uint16_t Port() const { return m_port; }

  // Waits up to timeoutMs for any served descriptor and handles all that are ready.
  void RunOnce(int timeoutMs);
  // Serves until Stop.
  void Run();
  void Stop() { m_stop = true; }

  // Also waits on `fd` and calls `onReadable` when it can be read.
  void WatchFd(int fd, std::function<void()> onReadable);
  void UnwatchFd(int fd);

  // One control line (see README.md); answers an empty text or what was wrong.
  std::string Command(const std::string& line);

  void SetHandler(uint16_t code, Handler handler) { m_handlers[code] = std::move(handler); }
  // Runs before the login answer 3010 (frames sent here go out with stamp 0).
  void SetBeforeLoginHook(ConnectionHook hook) { m_beforeLogin = std::move(hook); }
  // Runs after the login answer and its echo.
  void SetAfterLoginHook(ConnectionHook hook) { m_afterLogin = std::move(hook); }
  // Runs when a connection ends, whoever ends it (its buffers are already gone).
  void SetClosedHook(ConnectionHook hook) { m_closed = std::move(hook); }
  void SetTableCommand(TableCommand command) { m_tableCommand = std::move(command); }

  int64_t Now() const;
  // Runs `fn` in the first round at or after `when`; answers an id for CancelTimer.
  int ScheduleAt(int64_t when, std::function<void()> fn);
  void CancelTimer(int id);
  // Runs every timer that is due now.
  void RunDueTimers();

  // Sends one frame with the next stamp (or, with `repeatStamp`, the last stamp again).
  void Send(TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body,
            const FrameFault& fault = {}, bool repeatStamp = false);
  // Sends with stamp 0 (the login answer).
  void SendUnstamped(TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body,
                     const FrameFault& fault = {});
  void Drop(TableConnection& conn, const char* why = "dropped");

  TableConnection* FindConnection(int id);
  std::vector<int> ConnectionIds() const;
  // The open connections that entered the table, in the order they opened.
  std::vector<TableConnection*> Tables();
  TableModel& Table() { return m_table; }
  // One line to the log sink.
  void Log(const std::string& line) { if (m_log) m_log(line); }
  uint32_t LastStamp() const { return m_lastStamp; }

 private:
  void Accept();
  void ReadFrom(TableConnection& conn);
  void Flush(TableConnection& conn);
  void TakeFrames(TableConnection& conn);
  void Check(TableConnection& conn, const ReceivedFrame& frame, const uint8_t* header, const uint8_t* trailer);
  void Queue(TableConnection& conn, uint16_t code, uint32_t stamp, const std::vector<uint8_t>& body,
             const FrameFault& fault);
  void Violation(const TableConnection& conn, const std::string& what);
  void CloseFd(TableConnection& conn);
  void Reap();

  void OnEnterTable(TableConnection& conn, const ReceivedFrame& frame);
  void OnKeepAlive(TableConnection& conn, const ReceivedFrame& frame);
  void OnLeave(TableConnection& conn, const ReceivedFrame& frame);
  std::string CommandFor(TableConnection& conn, const std::vector<std::string>& words);

  TableServerOptions m_options;
  LogSink m_log;
  TableModel m_table;
  int m_listenFd = -1;
  uint16_t m_port = 0;
  bool m_stop = false;
  int m_nextId = 1;
  uint32_t m_lastStamp = 0;
  std::vector<std::unique_ptr<TableConnection>> m_connections;
  std::map<uint16_t, Handler> m_handlers;
  std::map<int, std::function<void()>> m_watched;
  ConnectionHook m_beforeLogin;
  ConnectionHook m_afterLogin;
  ConnectionHook m_closed;
  TableCommand m_tableCommand;
  struct Timer {
    int id;
    int64_t when;
    std::function<void()> fn;
  };
  std::vector<Timer> m_timers;
  int m_nextTimer = 1;
  int64_t m_acceptRestUntil = 0;  // the listening socket is not polled before this time
  bool m_acceptResting = false;
};
