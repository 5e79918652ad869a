// The server's side of a table session, run in-process: login, keep-alive, stamps across
// connections, and the checks of what the table sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/table_server/tests/fake_table.h"

namespace {

// Shared set-up for the tests: an in-process server whose log lines are collected for the checks.
// The table's session state (session value and send counter) is global to the process, so values
// left by one test would reach the next unless they are reset.
struct Fixture : ::testing::Test {
  std::vector<std::string> log;
  // Declared after the log on purpose: members are destroyed in reverse order, so the server,
  // whose callback writes to the log, goes first. A FakeTable holds a raw pointer to it and has to
  // be gone before the next Start replaces it.
  std::unique_ptr<TableServer> server;

  // Zero in either option counts as unset and is replaced by a fixed value, so tests can name
  // exact numbers: with the counter at 500, the table's first stamp is 501. The log is not emptied
  // here.
  void Start(TableServerOptions options = {}) {
    ResetTableSessionState();
    if (!options.sessionValue) options.sessionValue = 0x1234ABCD;
    if (!options.sendCounter) options.sendCounter = 500;
    server = std::make_unique<TableServer>(options, [this](const std::string& l) { log.push_back(l); });
    ASSERT_TRUE(server->Listen());
  }
  // Counts lines that begin with the prefix; rfind with position 0 matches nowhere else in the
  // line.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }
  bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(Fixture, LoginAnswersWithSessionSnapshotAndStateThenKeepAlive) {
  Start();
  FakeTable t(server->Port(), server.get());
  ASSERT_TRUE(t.Connected());
  t.EnterTable(77, 3, 2);

  SeenFrame f;
  ASSERT_TRUE(t.Read(f));
  ASSERT_EQ(f.code, 3010);
  // The login answer itself has stamp 0. It names the base at offset 24, which the stamps of later
  // frames must exceed.
  EXPECT_EQ(f.stamp, 0u);
  ASSERT_EQ(f.body.size(), 28u);
  EXPECT_EQ(wire::GetU32(f.body.data(), 8), 0x1234ABCDu);
  EXPECT_EQ(wire::GetU32(f.body.data(), 16), 500u);
  const uint32_t base = wire::GetU32(f.body.data(), 24);
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x1234ABCDu);

  ASSERT_TRUE(t.Read(f));
  ASSERT_EQ(f.code, 3106);
  ASSERT_EQ(f.body.size(), 256u);
  EXPECT_EQ(wire::GetU32(f.body.data(), 0), 77u);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 4), "user77");
  EXPECT_EQ(wire::GetI16(f.body.data(), 216), 4);  // playing
  EXPECT_EQ(wire::GetI16(f.body.data(), 218), 3);
  EXPECT_EQ(wire::GetI16(f.body.data(), 220), 2);
  EXPECT_GT(f.stamp, base);
  EXPECT_TRUE(f.stampOk);

  ASSERT_TRUE(t.Read(f));
  ASSERT_EQ(f.code, 3002);
  // Person id in four big-endian bytes, two zero bytes, then the 16-bit state at offset 6, here 1.
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 77, 0, 0, 0, 1}));
  EXPECT_TRUE(f.stampOk);

  // The table's answer to 3010 carries the counter + 1 and is checked with the new session.
  EXPECT_EQ(t.KeepAlive(), 501u);
  ASSERT_TRUE(t.Read(f));
  EXPECT_EQ(f.code, 3011);
  // The length counts body and trailer but not the 32-byte header, so a frame without a body has
  // 17.
  EXPECT_EQ(f.length, 17u);
  EXPECT_TRUE(f.stampOk);
  EXPECT_TRUE(f.trailerOk);
  EXPECT_TRUE(Has("recv 1 code=3011 length=17 stamp=501"));
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

// The watch number decides: none (-1) is a seated player, any number a watcher of the seat.
TEST_F(Fixture, WatchNumberSeparatesPlayersFromWatchers) {
  struct Case {
    int16_t watchno;
    int16_t status;  // in 3106
    uint16_t state;  // in 3002
  };
  // Watch number 0 is already a watcher: the test is for -1, not for zero or less.
  const Case cases[] = {{-1, 4, 1}, {0, 5, 3}, {2, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.watchno);
    Start();
    FakeTable t(server->Port(), server.get());
    t.EnterTable(8, 0, 1, c.watchno);
    SeenFrame f;
    ASSERT_TRUE(t.ReadCode(3106, f));
    EXPECT_EQ(wire::GetI16(f.body.data(), 216), c.status);
    EXPECT_EQ(wire::GetI16(f.body.data(), 222), c.watchno);
    ASSERT_TRUE(t.ReadCode(3002, f));
    EXPECT_EQ(wire::GetU16(f.body.data(), 6), c.state);
  }
}

TEST_F(Fixture, StampsRiseAcrossConnections) {
  Start();
  uint32_t highest = 0;
  // One server and one session state serve all three rounds; only the connection is new, so the
  // stamps have to carry on from round to round.
  for (int round = 0; round < 3; ++round) {
    FakeTable t(server->Port(), server.get());
    t.EnterTable(5, 0, 0);
    SeenFrame f;
    ASSERT_TRUE(t.ReadCode(3010, f));
    // The highest stamp named by 3010 lies above every stamp of the earlier connections.
    EXPECT_GT(wire::GetU32(f.body.data(), 24), highest);
    for (int i = 0; i < 3; ++i) {
      t.KeepAlive();
      ASSERT_TRUE(t.ReadCode(3011, f));
      EXPECT_TRUE(f.stampOk);
      EXPECT_TRUE(f.trailerOk);
      highest = std::max(highest, f.stamp);
    }
  }
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

TEST_F(Fixture, RandomSessionValuesDifferPerConnection) {
  // Start is bypassed because it would fill in a fixed session value; with the options left at
  // zero the server picks its own.
  TableServerOptions o;
  ResetTableSessionState();
  server = std::make_unique<TableServer>(o, [this](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(server->Listen());
  uint32_t values[2] = {};
  for (uint32_t& v : values) {
    FakeTable t(server->Port(), server.get());
    t.EnterTable(5, 0, 0);
    SeenFrame f;
    ASSERT_TRUE(t.ReadCode(3010, f));
    v = wire::GetU32(f.body.data(), 8);
    // Whatever the server chose, the table's next frame passes its checks.
    t.KeepAlive();
    ASSERT_TRUE(t.ReadCode(3011, f));
  }
  EXPECT_NE(values[0], values[1]);
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

// What the server reports about frames that break the table's side of the rules.
TEST_F(Fixture, ChecksWhatTheTableSends) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and work only through the table and
    // the global session state.
    void (*send)(FakeTable&);
    const char* violation;  // prefix of the expected violation line after "violation 1 "
  };
  const Case cases[] = {
      {"repeated stamp",
       [](FakeTable& t) {
         // The frame is packed once and sent twice, so both copies carry stamp 501: the first is
         // accepted, the second is not above it.
         TableFrameHeader h(framework_code::kKeepAlive, 0);
         TableFrameBuffer f;
         h.PackEmpty(f);
         t.SendFrame(f);
         t.SendFrame(f);
       },
       "stamp 501 not above 501"},
      {"stamp below the counter",
       [](FakeTable& t) {
         // Winding the counter back makes the next stamp 101, while the server still expects more
         // than the 500 it gave out at login.
         GetTableSessionState().sendCounter = 100;
         t.KeepAlive();
       },
       "stamp 101 not above 500"},
      {"trailer digest",
       [](FakeTable& t) {
         TableFrameHeader h(framework_code::kKeepAlive, 0);
         TableFrameBuffer f;
         h.PackEmpty(f);
         std::vector<uint8_t> bytes(f.GetData(), f.GetData() + f.GetSize());
         // Byte 33 lies in the trailer, which starts at 32 when there is no body; the header stays
         // intact.
         bytes[33] ^= 1;
         t.SendBytes(bytes.data(), bytes.size());
       },
       "bad trailer digest code=3011"},
      {"session trailer under another session value",
       [](FakeTable& t) {
         // Has to come before Pack, which computes the trailer from the session value in force at
         // that moment.
         GetTableSessionState().sessionValue = 1;
         ExitRequestMessage m;
         TableFrameBuffer f;
         m.Pack(f, nullptr);
         t.SendFrame(f);
       },
       "bad trailer digest code=3031"},
      {"header digest",
       [](FakeTable& t) {
         TableFrameHeader h(framework_code::kKeepAlive, 0);
         TableFrameBuffer f;
         h.PackEmpty(f);
         std::vector<uint8_t> bytes(f.GetData(), f.GetData() + f.GetSize());
         // Byte 12 lies inside the 32-byte header.
         bytes[12] ^= 1;
         t.SendBytes(bytes.data(), bytes.size());
       },
       "bad header digest code=3011"},
      {"keep-alive with a body",
       [](FakeTable& t) {
         TableFrameHeader h(framework_code::kKeepAlive, 4);
         h.Pack();
         const uint8_t body[4] = {1, 2, 3, 4};
         TableFrameBuffer f;
         f.Assemble(h, body, 4);
         t.SendFrame(f);
       },
       "3011 with a body of 4 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line from an earlier case could satisfy the search below. Each new server
    // numbers its connections from 1 again.
    log.clear();
    Start();
    FakeTable t(server->Port(), server.get());
    t.EnterTable(9, 0, 0);
    SeenFrame f;
    // 3002 is the last of the login frames, so the session is in place before the case tampers
    // with it.
    ASSERT_TRUE(t.ReadCode(3002, f));
    c.send(t);
    // The result is ignored; the wait lets the server handle and log what was sent.
    t.Quiet(5);
    const std::string want = std::string("violation 1 ") + c.violation;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; }))
        << ::testing::PrintToString(log);
    EXPECT_TRUE(server->FindConnection(1) != nullptr);  // none of these ends the connection
  }
}

TEST_F(Fixture, FrameBeforeEnterTableIsReported) {
  Start();
  FakeTable t(server->Port(), server.get());
  t.KeepAlive();
  t.Quiet(5);
  EXPECT_TRUE(Has("violation 1 code=3011 before 3001")) << ::testing::PrintToString(log);
  // And it is not answered: there is no session yet.
  EXPECT_EQ(Count("sent"), 0);
}

TEST_F(Fixture, LengthThatCannotBeAFrameDropsTheConnection) {
  // 0 and 16 are shorter than the 17-byte trailer alone; 65537 is one above 1 << 16.
  for (uint32_t length : {0u, 16u, (1u << 16) + 1}) {
    SCOPED_TRACE(length);
    log.clear();
    Start();
    FakeTable t(server->Port(), server.get());
    uint8_t header[32] = {};
    wire::PutU16(header, 0, 3011);
    wire::PutU32(header, 4, length);
    // Only the header is sent, so the server must judge the length without waiting for a body.
    t.SendBytes(header, sizeof header);
    EXPECT_TRUE(t.ClosedByServer());
    EXPECT_TRUE(Has("closed 1 bad length")) << ::testing::PrintToString(log);
    EXPECT_TRUE(server->ConnectionIds().empty());
  }
}

TEST_F(Fixture, FrameSplitAcrossWritesIsTakenWhole) {
  Start();
  FakeTable t(server->Port(), server.get());
  EnterTableMessage m;
  m.person_id = 4;
  TableFrameBuffer f;
  m.Pack(f, nullptr);
  // One byte per write, 65 in all: 32 of header and the 33 that the length names. A single recv
  // line shows they were joined into one frame.
  for (size_t i = 0; i < f.GetSize(); ++i) t.SendBytes(f.GetData() + i, 1);
  SeenFrame seen;
  ASSERT_TRUE(t.ReadCode(3010, seen));
  EXPECT_EQ(Count("recv 1 code=3001 length=33"), 1);
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

TEST_F(Fixture, LeavingTableTakesThePersonOffTheTable) {
  Start();
  FakeTable t(server->Port(), server.get());
  t.EnterTable(12, 1, 0);
  SeenFrame f;
  ASSERT_TRUE(t.ReadCode(3002, f));
  ASSERT_NE(server->Table().Find(12), nullptr);
  LeaveTableMessage leave;
  leave.person_id = 12;
  TableFrameBuffer buf;
  // Packed after login, so the stamp and trailer fit the session and no violation is logged.
  leave.Pack(buf, nullptr);
  t.SendFrame(buf);
  t.Quiet(5);
  EXPECT_EQ(server->Table().Find(12), nullptr);
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

}  // namespace
