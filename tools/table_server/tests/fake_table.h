// A table as the tests need one: a TCP client that sends through the project's own packer
// and checks what it receives as the table does (stamp test, trailer test with the exempt
// codes, session values from 3010). With an in-process server it serves the server's loop
// while it waits; otherwise it waits on its socket.
#pragma once

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"
#include "tools/table_server/table_server.h"

// Milliseconds of the monotonic clock (<chrono> does not build with the cp936 literals).
inline int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct SeenFrame {
  uint16_t code = 0;
  uint32_t length = 0;
  uint32_t stamp = 0;
  std::vector<uint8_t> body;
  bool lengthBad = false;  // the header's length cannot be a frame; nothing more was read
  bool stampOk = true;
  bool trailerOk = true;
};

class FakeTable {
 public:
  static constexpr uint32_t kMaxLength = 1u << 16;

  FakeTable(uint16_t port, TableServer* server) : m_server(server) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    Serve(0);
  }
  ~FakeTable() { Close(); }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  bool Connected() const { return m_connected; }

  void SendBytes(const uint8_t* data, size_t n) {
    size_t done = 0;
    while (done < n) {
      const ssize_t k = send(m_fd, data + done, n - done, MSG_NOSIGNAL);
      if (k <= 0) return;
      done += static_cast<size_t>(k);
    }
    Serve(0);
  }
  void SendFrame(const TableFrameBuffer& f) { SendBytes(f.GetData(), f.GetSize()); }
  // As many of the bytes as the socket takes now, without serving the server; answers how
  // many went.
  size_t SendSome(const uint8_t* data, size_t n) {
    const ssize_t k = send(m_fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    return k > 0 ? static_cast<size_t>(k) : 0;
  }
  // Exactly n raw bytes (false when they do not come).
  bool ReadRaw(std::vector<uint8_t>& out, size_t n, int waitMs = 3000) {
    out.assign(n, 0);
    return n == 0 || ReadExactly(out.data(), n, waitMs);
  }
  // Any game or framework record packed as the table packs it.
  template <typename Record>
  void SendRecord(const Record& record) {
    TableFrameBuffer f;
    record.Pack(f, nullptr);
    SendFrame(f);
  }

  // A watch number of -1 (none) enters a player, any other a watcher of the seat.
  void EnterTable(uint32_t id, int16_t desk, int16_t seat, int16_t watchno = -1) {
    EnterTableMessage m;
    m.person_id = id;
    m.desk = desk;
    m.seat = seat;
    m.watchno = watchno;
    TableFrameBuffer f;
    m.Pack(f, nullptr);
    SendFrame(f);
  }
  // The keep-alive as the table packs it; answers the frame's stamp.
  uint32_t KeepAlive() {
    TableFrameHeader h(framework_code::kKeepAlive, 0);
    TableFrameBuffer f;
    h.PackEmpty(f);
    SendFrame(f);
    return wire::GetU32(f.GetData(), 8);
  }

  // The next frame, checked; false when the connection ended or nothing came in time.
  bool Read(SeenFrame& out, int waitMs = 3000) {
    uint8_t header[TableFrameHeader::kSize];
    if (!ReadExactly(header, sizeof header, waitMs)) return false;
    TableFrameHeader h;
    TableFrameHeader::FromWire(header, sizeof header, h);
    out = SeenFrame{};
    out.code = h.type;
    out.length = h.length;
    out.stamp = h.stamp;
    if (h.length < TableFrameHeader::kTrailerSize || h.length > kMaxLength) {
      out.lengthBad = true;
      return true;
    }
    std::vector<uint8_t> rest(h.length);
    if (!ReadExactly(rest.data(), rest.size(), waitMs)) return false;
    out.body.assign(rest.begin(), rest.end() - TableFrameHeader::kTrailerSize);
    // Stamp test: 0 passes unrecorded, else it must rise.
    if (h.stamp != 0) {
      out.stampOk = h.stamp > m_lastRecvStamp;
      if (out.stampOk) m_lastRecvStamp = h.stamp;
    }
    if (!IsTrailerExemptCode(h.type))
      out.trailerOk = TableFrameTrailer::Verify(rest.data() + out.body.size(), m_lastRecvStamp, out.body.size(),
                                                out.body.data());
    if (h.type == framework_code::kSessionStart) {
      SessionStartMessage s;
      if (s.NetToHost(out.body.data(), out.body.size())) {
        s.ApplyToSession();
        m_lastRecvStamp = s.recv_stamp;
      }
    }
    return true;
  }
  // Reads until a frame of `code` (skipping others); false when none comes.
  bool ReadCode(uint16_t code, SeenFrame& out) {
    while (Read(out))
      if (out.code == code) return true;
    return false;
  }
  // True when the server closed the connection (after any frames still in flight).
  bool ClosedByServer(int waitMs = 3000) {
    uint8_t b;
    const int64_t deadline = MonotonicMs() + waitMs;
    while (MonotonicMs() < deadline) {
      Serve(0);
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, m_server ? 5 : 50) > 0) {
        const ssize_t n = recv(m_fd, &b, 1, 0);
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN) return true;
      }
    }
    return false;
  }
  // Nothing arrives while the server is served this many rounds.
  bool Quiet(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      Serve(5);
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) return false;
    }
    return true;
  }
  uint32_t LastRecvStamp() const { return m_lastRecvStamp; }

 private:
  void Serve(int ms) {
    if (m_server) m_server->RunOnce(ms);
  }
  bool ReadExactly(uint8_t* out, size_t n, int waitMs) {
    size_t got = 0;
    const int64_t deadline = MonotonicMs() + waitMs;
    while (got < n) {
      if (MonotonicMs() > deadline) return false;
      Serve(0);
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, m_server ? 5 : 50) <= 0) continue;
      const ssize_t k = recv(m_fd, out + got, n - got, 0);
      if (k <= 0) return false;
      got += static_cast<size_t>(k);
    }
    return true;
  }

  TableServer* m_server;
  int m_fd = -1;
  bool m_connected = false;
  uint32_t m_lastRecvStamp = 0;
};
