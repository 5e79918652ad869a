// The control lines: every message and misbehaviour a test can ask of the server, checked
// from the table's side (bytes written out by hand, and the table's own stamp and trailer
// tests).
#include <gtest/gtest.h>

#include "tools/table_server/tests/fake_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Commands : ::testing::Test {
  std::vector<std::string> log;
  std::unique_ptr<TableServer> server;
  std::unique_ptr<FakeTable> table;

  void SetUp() override {
    ResetTableSessionState();
    TableServerOptions o;
    o.sessionValue = 0xCAFE;
    o.sendCounter = 40;
    server = std::make_unique<TableServer>(o, [this](const std::string& l) { log.push_back(l); });
    ASSERT_TRUE(server->Listen());
    table = std::make_unique<FakeTable>(server->Port(), server.get());
    table->EnterTable(0x01020304, 1, 3);
    SeenFrame f;
    ASSERT_TRUE(table->ReadCode(3002, f));
  }
};

TEST_F(Commands, MessagesCarryTheirFields) {
  struct Case {
    const char* line;
    uint16_t code;
    Bytes body;
  };
  const Case cases[] = {
      {"3002 7 0 2", 3002, {0, 0, 0, 7, 0, 0, 0, 2}},
      {"3002 7 1", 3002, {0, 0, 0, 7, 0, 1, 0, 1}},
      {"3003 0 -1 9", 3003, {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 9}},
      {"3003 2", 3003, {0, 0, 0, 2, 0xFF, 0xFF, 0, 0, 1, 2, 3, 4}},
      {"3004", 3004, Bytes(8, 0)},
      {"3016 6", 3016, {0, 0, 0, 6, 0, 0, 0, 0}},
      // The seat is the entering table's server seat.
      {"3026 1234 7", 3026, {0, 0, 0x04, 0xD2, 0, 3, 0, 7}},
      {"3026", 3026, {1, 2, 3, 4, 0, 3, 0, 0}},
      // The connection's seat and watch number (-1: the table's person plays).
      {"3027", 3027, {1, 2, 3, 4, 0, 3, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"3027 77", 3027, {0, 0, 0, 77, 0, 3, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"3031", 3031, {1, 2, 3, 4, 0, 3, 0, 1}},
      {"3031 5", 3031, {0, 0, 0, 5, 0, 3, 0, 1}},
      {"3032 5 6 1", 3032, {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 1}},
      {"3033", 3033, {0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
      {"3033 99", 3033, {0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0}},
      {"3041 7 4", 3041, {0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}},
      {"3045 2 1", 3045, {0, 2, 0, 1, 0, 0, 0, 0}},
      {"3011", 3011, {}},
      {"raw 601 0a0B", 601, {0x0A, 0x0B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(server->Command(c.line), "");
    SeenFrame f;
    ASSERT_TRUE(table->Read(f));
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.length, c.body.size() + 17);
    EXPECT_EQ(f.body, c.body);
    EXPECT_TRUE(f.stampOk);
    EXPECT_TRUE(f.trailerOk);
  }
}

TEST_F(Commands, FaultsBreakExactlyTheirCheck) {
  SeenFrame f;
  // A bad digest alone goes on a code whose trailer the table checks.
  ASSERT_EQ(server->Command("bad-digest"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3032);
  EXPECT_TRUE(f.stampOk);
  EXPECT_FALSE(f.trailerOk);

  ASSERT_EQ(server->Command("bad-digest 3026 7 0"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3026);
  EXPECT_EQ(f.body, (Bytes{0, 0, 0, 7, 0, 3, 0, 0}));
  EXPECT_FALSE(f.trailerOk);

  // An exempt code with a bad digest still passes the table's test.
  ASSERT_EQ(server->Command("bad-digest 3002"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_TRUE(f.trailerOk);

  const uint32_t last = table->LastRecvStamp();
  ASSERT_EQ(server->Command("bad-stamp"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3011);
  EXPECT_EQ(f.stamp, last);
  EXPECT_FALSE(f.stampOk);

  ASSERT_EQ(server->Command("bad-stamp 3031"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3031);
  EXPECT_FALSE(f.stampOk);

  // The stamps go on rising after a repeated one.
  ASSERT_EQ(server->Command("3011"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_TRUE(f.stampOk);
}

TEST_F(Commands, BadLengthSendsAHeaderThatCannotBeTrusted) {
  SeenFrame f;
  ASSERT_EQ(server->Command("bad-length"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3011);
  EXPECT_EQ(f.length, 8u);
  EXPECT_TRUE(f.lengthBad);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "sent 1 code=3011 length=8 stamp=" + std::to_string(f.stamp)) !=
              log.end());

  table = std::make_unique<FakeTable>(server->Port(), server.get());
  table->EnterTable(5, 0, 0);
  ASSERT_TRUE(table->ReadCode(3002, f));
  ASSERT_EQ(server->Command("bad-length=4000000000 3033"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3033);
  EXPECT_EQ(f.length, 4000000000u);
  EXPECT_TRUE(f.lengthBad);
  // Nothing could follow such a header in step with it: the connection ends.
  EXPECT_TRUE(table->ClosedByServer());
}

// A wrong length describes the bytes that follow it, so the table stays in step: the next
// frame is read whole.
TEST_F(Commands, BadLengthIsFollowedByAsManyBytes) {
  SeenFrame f;
  // Room for a trailer: the body is cut to fit and the trailer covers what is sent.
  ASSERT_EQ(server->Command("bad-length=20 3033"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3033);
  EXPECT_EQ(f.length, 20u);
  EXPECT_EQ(f.body, (Bytes{0, 0, 0}));
  EXPECT_TRUE(f.trailerOk);
  // Padded the same way.
  ASSERT_EQ(server->Command("bad-length=33 3016"), "");
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.body, (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(f.trailerOk);
  // Below a trailer: that many bytes.
  ASSERT_EQ(server->Command("bad-length 3031"), "");
  ASSERT_TRUE(table->Read(f));
  ASSERT_TRUE(f.lengthBad);
  Bytes rest;
  ASSERT_TRUE(table->ReadRaw(rest, 8));
  for (const char* line : {"3011", "3033"}) {
    ASSERT_EQ(server->Command(line), "");
    ASSERT_TRUE(table->Read(f));
    EXPECT_EQ(f.code, std::atoi(line));
    EXPECT_FALSE(f.lengthBad);
    EXPECT_TRUE(f.trailerOk);
    EXPECT_TRUE(f.stampOk);
  }
  EXPECT_TRUE(table->Quiet(5));
}

TEST_F(Commands, DropClosesAndSilenceStopsAnswering) {
  SeenFrame f;
  ASSERT_EQ(server->Command("silent on"), "");
  table->KeepAlive();
  ASSERT_EQ(server->Command("3033"), "");
  EXPECT_TRUE(table->Quiet());
  ASSERT_EQ(server->Command("silent off"), "");
  table->KeepAlive();
  ASSERT_TRUE(table->Read(f));
  EXPECT_EQ(f.code, 3011);
  EXPECT_TRUE(f.stampOk);

  ASSERT_EQ(server->Command("@1 drop"), "");
  EXPECT_TRUE(table->ClosedByServer());
  EXPECT_TRUE(server->ConnectionIds().empty());
  EXPECT_EQ(server->Command("drop"), "no connection");
}

TEST_F(Commands, AddressesOneConnectionOrAll) {
  FakeTable second(server->Port(), server.get());
  second.EnterTable(6, 0, 1);
  SeenFrame f;
  ASSERT_TRUE(second.ReadCode(3002, f));
  ASSERT_EQ(server->ConnectionIds(), (std::vector<int>{1, 2}));

  ASSERT_EQ(server->Command("@2 3033"), "");
  ASSERT_TRUE(second.Read(f));
  EXPECT_EQ(f.code, 3033);
  EXPECT_EQ(wire::GetU32(f.body.data(), 4), 6u);  // the default id is that connection's person
  EXPECT_TRUE(table->Quiet());

  ASSERT_EQ(server->Command("3016"), "");
  ASSERT_TRUE(table->ReadCode(3016, f));
  ASSERT_TRUE(second.ReadCode(3016, f));
}

TEST_F(Commands, RefusesWhatItCannotDo) {
  const char* bad[] = {"3999", "3026 x", "3002 1 2 3 4", "@9 drop", "@x drop", "silent maybe",
                       "raw 601 abc", "raw 70000", "bad-length=zz", "frobnicate", "@1"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    EXPECT_NE(server->Command(line), "");
  }
  EXPECT_EQ(server->Command("   "), "");
  EXPECT_TRUE(table->Quiet(5));
}

}  // namespace
