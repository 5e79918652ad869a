// The session with the game server on the virtual clock: connect and proxies, login, the
// keep-alive, the stamp and trailer checks, the watchdog and retry timers with their count
// of failed attempts, and the end of the game.
#include "table_framework/tests/session_fixture.h"

using namespace session_test;
using namespace framework_code;

namespace {

// The tests play the server and the clock: Status reports a connection state, Login and Send
// deliver frames, Advance moves time on. The results are read from socket.calls and from the
// notices that the table recorded.
class Session : public SessionFixture {};

// The kind follows from socket type and password flag: type 0 gives 1, type 1 gives 3 with a
// password and 2 without, and types 2 and 9 give 4. In the type 1 row without a password, empty
// texts are handed over although the settings hold credentials.
TEST_F(Session, ConnectClosesFirstAndHandsTheProxyByKind) {
  struct Case {
    int32_t useProxy;
    int16_t socktype;
    int32_t passwd;
    DISPID proxyId;  // 0: none
    int64_t kind;
    std::vector<std::string> texts;  // proxy call's texts
  } cases[] = {
      {0, 1, 1, 0, 0, {}},
      {1, 0, 1, socket_dispid::kProxy, 1, {"proxy.host"}},
      {1, 1, 1, socket_dispid::kProxyWithPassword, 3, {"proxy.host", "alice", "secret"}},
      {1, 1, 0, socket_dispid::kProxyWithPassword, 2, {"proxy.host", "", ""}},
      {1, 2, 1, socket_dispid::kProxyWithPassword, 4, {"proxy.host", "alice", "secret"}},
      {1, 9, 0, socket_dispid::kProxy, 4, {"proxy.host"}},
  };
  for (const Case& c : cases) {
    socket.calls.clear();
    ConnectionSettings s;
    s.m_strGameServerIp = "10.0.0.5";
    s.m_nGameServerPort = 7100;
    s.m_strProxyIp = "proxy.host";
    s.m_nProxyPort = 1080;
    s.m_nUseProxy = c.useProxy;
    s.m_nSocketType = c.socktype;
    s.m_nProxyNeedsPassword = c.passwd;
    s.m_strProxyUserName = "alice";
    s.m_strProxyPassword = "secret";
    table->ConnectGameServer(s);
    SCOPED_TRACE(testing::Message() << "socktype " << c.socktype << " passwd " << c.passwd);
    // Close, proxy and connect make three calls; without a proxy the middle one is missing, so
    // connect is looked up with back().
    const size_t expected = c.proxyId ? 3 : 2;
    ASSERT_EQ(socket.calls.size(), expected);
    EXPECT_EQ(socket.calls[0].id, socket_dispid::kClose);
    if (c.proxyId) {
      EXPECT_EQ(socket.calls[1].id, c.proxyId);
      EXPECT_EQ(socket.calls[1].ints[0], c.kind);
      EXPECT_EQ(socket.calls[1].ints[1], 1080);
      EXPECT_EQ(socket.calls[1].texts, c.texts);
    }
    EXPECT_EQ(socket.calls.back().id, socket_dispid::kConnect);
    EXPECT_EQ(socket.calls.back().texts, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(socket.calls.back().ints, std::vector<int64_t>{7100});
  }
}

TEST_F(Session, ProxyCredentialsNeverReachTheTrace) {
  setenv("TORVANE_TRACE", "1", 1);
  // Failing calls are what gets traced, and the proxy call among them carries the credentials as
  // arguments.
  socket.failAll = true;
  ConnectionSettings s;
  s.m_nUseProxy = 1;
  s.m_nSocketType = 1;
  s.m_nProxyNeedsPassword = 1;
  s.m_strProxyUserName = "alice_user";
  s.m_strProxyPassword = "pa55word";
  testing::internal::CaptureStderr();
  table->ConnectGameServer(s);
  const std::string traced = testing::internal::GetCapturedStderr();
  unsetenv("TORVANE_TRACE");
  // Without this check the two below would also pass on an empty trace.
  EXPECT_NE(traced.find("PtbSock"), std::string::npos);  // the failures were traced
  EXPECT_EQ(traced.find("alice_user"), std::string::npos);
  EXPECT_EQ(traced.find("pa55word"), std::string::npos);
}

// A reported connection first sets up the socket, then sends 3001, and only then asks for the 32
// bytes of the first header. It also clears the count of failed attempts left from before.
TEST_F(Session, StatusOneSetsUpSendsEnterTableAndArmsTheFirstHeader) {
  GetTableModeGlobals().doubleDesk = 1;
  GetTableModeGlobals().seatCount = 4;
  GetTableModeGlobals().serviceType = 2;
  GetTableModeGlobals().gameType = 5;
  GetTableModeGlobals().subType = 1;
  table->me->watchno = 0;
  table->m_nRetryCount = 2;
  Status(1);
  ASSERT_EQ(socket.calls.size(), 3u);
  EXPECT_EQ(socket.calls[0].id, socket_dispid::kSetUp);
  EXPECT_EQ(socket.calls[0].ints, std::vector<int64_t>{60000});
  EXPECT_EQ(socket.calls[1].id, socket_dispid::kSend);
  EXPECT_EQ(socket.calls[2].id, socket_dispid::kReceive);
  EXPECT_EQ(socket.calls[2].ints, std::vector<int64_t>{32});
  EXPECT_EQ(table->m_nRetryCount, 0);
  // 3001: id, server desk 1 and server seat 5 (odd desk 3, seat 1, four seats), watch
  // number, service, game and sub type; a 16-byte body, 65 bytes on the wire.
  SentFrame f = DecodeFrame(socket.calls[1].frame);
  EXPECT_EQ(f.code, kEnterTable);
  // 32 bytes of header plus the length, which is 17 for an empty body: 32 + 17 + 16 = 65. A
  // keep-alive has no body and so takes 49.
  EXPECT_EQ(f.size, 65u);
  EXPECT_EQ(f.body, Cat({U32(7), U16(1), U16(5), U16(0), U16(2), U16(5), U16(1)}));
  // 3001 does not start the keep-alive.
  Advance(30000);
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 0u);
}

// Login's arguments are the session value, the send counter and the stamp of the server's frame,
// as the checks below show.
TEST_F(Session, LoginAnswersWithKeepAliveAndTakesTheSessionValues) {
  Login(0x11223344, 500, 100);
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x11223344u);
  EXPECT_EQ(table->m_nLastRecvStamp, 100u);
  auto answers = socket.Sent(kKeepAlive);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].size, 49u);
  EXPECT_EQ(answers[0].stamp, 501u);  // the send counter of 3010 plus one
  // Watchdog re-armed by the answer: 44 s of silence reconnect nothing, 45 s do.
  Advance(44999);
  EXPECT_EQ(table->connects, 0);
  // Keep-alive every 30 s: one at 30 s.
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 2u);
  Advance(1);
  EXPECT_EQ(table->connects, 1);
}

TEST_F(Session, ALoginAnswerTooShortToReadIsNotAnswered) {
  Login(0x11223344, 500, 100);
  socket.calls.clear();
  // The body is all zeros, so a session value of 0 afterwards would mean that the short answer had
  // been read. The frame still counts as handled.
  EXPECT_TRUE(Send(kSessionStart, std::vector<uint8_t>(8, 0)));
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 0u);
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x11223344u);
}

TEST_F(Session, KeepAliveGoesOutEveryThirtySeconds) {
  Login(1, 0, 100);
  // Keep the watchdog quiet with a frame every 20 s.
  for (int i = 0; i < 6; ++i) {
    Advance(20000);
    Send(kKeepAlive, {});
  }
  // Six keep-alives came in, yet the count below allows just the login answer and the timer's
  // four, so a received keep-alive is not answered.
  auto sent = socket.Sent(kKeepAlive);
  // The login answer plus one every 30 s over 120 s.
  ASSERT_EQ(sent.size(), 5u);
  for (const auto& f : sent) EXPECT_EQ(f.size, 49u);
  // Each frame sent raises the shared send counter by one, so the stamps here run from 1 to 5.
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].stamp, sent[i - 1].stamp + 1);
}

// A stamp must be strictly above the highest one received: 5 and then 6 pass, a second 6 fails.
// Stamp 0 is let through even after 5.
TEST_F(Session, StampsMustIncreaseExceptZero) {
  Login(1, 0, 0);
  auto header = [](uint32_t stamp) {
    TableFrameHeader h;
    h.type = kKeepAlive;
    h.length = 17;
    h.stamp = stamp;
    return h;
  };
  EXPECT_TRUE(table->CheckFrameStamp(header(5)));
  EXPECT_TRUE(table->CheckFrameStamp(header(0)));
  EXPECT_TRUE(table->CheckFrameStamp(header(6)));
  EXPECT_EQ(table->m_nLastRecvStamp, 6u);
  socket.calls.clear();
  EXPECT_FALSE(table->CheckFrameStamp(header(6)));
  EXPECT_EQ(table->m_nRetryCount, 1);
  // Still set at this point although the new connection has already been requested.
  EXPECT_EQ(table->m_bReconnecting, 1);
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{table_text::kNetworkFault});
  // Closed, then (after the notice) a new connection.
  ASSERT_GE(socket.calls.size(), 2u);
  EXPECT_EQ(socket.calls[0].id, socket_dispid::kClose);
  EXPECT_EQ(socket.calls.back().id, socket_dispid::kConnect);
  EXPECT_EQ(table->connects, 1);
}

TEST_F(Session, StaleStampAfterLoginReconnectsAndAsksNothingMoreOnTheOldConnection) {
  Login(1, 0, 100);
  socket.calls.clear();
  const uint32_t stale = 50;
  EXPECT_TRUE(Feed(ServerFrame(kKeepAlive, stale, {}, stale)));
  // After the close no further header is requested; reading starts again when the new connection
  // is reported by Status(1).
  EXPECT_EQ(socket.Count(socket_dispid::kReceive), 0);
  EXPECT_EQ(table->connects, 1);
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{table_text::kNetworkFault});
}

TEST_F(Session, TimersDoNotReconnectBehindTheNotice) {
  Login(1, 0, 100);
  table->SetTableTimer(table_timer::kRetry, table_timer::kRetryMs);
  // Neither 0 nor a possible count, so the check below also fails if the notice never appeared.
  int connectsDuringNotice = -1;
  table->duringModal = [&] {
    // The user reads the notice for two minutes; the loop keeps serving timers.
    Advance(120000);
    connectsDuringNotice = table->connects;
  };
  // Takes stamp 101. Setting serverStamp back to 100 makes the next frame carry 101 again, which
  // is the failure that brings up the notice.
  Send(kKeepAlive, {});
  serverStamp = 100;  // repeats the stamp
  Send(kKeepAlive, {});
  // Two minutes cover more than two watchdog periods of 45 s, so a timer still acting behind the
  // notice would have connected by now.
  EXPECT_EQ(connectsDuringNotice, 0);
  EXPECT_EQ(table->connects, 1);
  EXPECT_EQ(table->m_nRetryCount, 1);
}

TEST_F(Session, FourthStampFailureEndsTheGame) {
  Login(1, 0, 100);
  for (int i = 1; i <= 4; ++i) {
    // A connection reported between stamp failures must not start their count again, or a server
    // that keeps sending stale stamps would be retried for ever.
    Status(1);
    serverStamp = 99;  // stamp 100, not above the highest received
    Send(kKeepAlive, {});
  }
  EXPECT_EQ(table->connects, 3);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->m_nRetryCount, 0);
  EXPECT_EQ(table->closed, 1);
  auto modal = table->Texts("modal");
  // Three notices belong to the reconnects; the fourth failure shows the final text and makes no
  // further connection.
  ASSERT_EQ(modal.size(), 4u);
  EXPECT_EQ(modal.back(), table_text::kCannotConnect);
}

TEST_F(Session, BadDigestOnACheckedCodeReconnectsWithTheNotice) {
  Login(1, 0, 100);
  socket.calls.clear();
  // 3026 is checked: with a wrong trailer it is not taken.
  Send(kLeaveTable, Cat({U32(7), U16(1), U16(0)}), /*badDigest=*/true);
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{table_text::kNetworkFault});
  EXPECT_TRUE(table->Texts("end").empty());
  EXPECT_EQ(table->closed, 0);
  // The header read asked for the rest; the body closed and connected again.
  ASSERT_EQ(socket.calls.size(), 4u);
  EXPECT_EQ(socket.calls[0].id, socket_dispid::kReceive);
  // The failure closes the socket, and connecting closes it once more before it connects. That
  // second close is the call at index 2.
  EXPECT_EQ(socket.calls[1].id, socket_dispid::kClose);
  EXPECT_EQ(socket.calls[3].id, socket_dispid::kConnect);
  EXPECT_EQ(table->connects, 1);
  // The first bytes of the new connection are a header, so the state must not stay at "body" after
  // the failure.
  EXPECT_EQ(table->m_bExpectHeader, 1);
  // An exempt code with a wrong trailer is taken (3016 goes offline).
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  Login(1, 0, 200);
  serverStamp = 200;
  Send(kPlayerOffline, Cat({U32(9), U16(0), U16(0)}), /*badDigest=*/true);
  EXPECT_EQ(table->sounds, std::vector<std::string>{"IDW_OFFLINE"});
}

// Digest failures keep to the same limit as stamp failures: three reconnects, then the end, even
// with a connection reported in each round.
TEST_F(Session, StreamOfBadDigestsEndsTheGame) {
  Login(1, 0, 100);
  for (int i = 0; i < 4; ++i) {
    Status(1);
    Send(kExitRequest, Cat({U32(9), U16(0), U16(1)}), true);
  }
  EXPECT_EQ(table->connects, 3);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("modal").back(), table_text::kCannotConnect);
}

// The length covers at least 17 bytes, so 1 and 16 are too short, and one above the maximum is too
// long. The length is refused before any body is requested.
TEST_F(Session, HeaderLengthThatCannotBeAFrameIsAFailedAttempt) {
  for (uint32_t length : {1u, 16u, kMaxReceivedFrameLength + 1}) {
    SCOPED_TRACE(length);
    Login(1, 0, 100);
    socket.calls.clear();
    const int before = table->connects;
    std::vector<uint8_t> header(32, 0);
    wire::PutU16(header.data(), 0, kKeepAlive);
    wire::PutU32(header.data(), 4, length);
    // One above the login's stamp of 100, so the stamp check passes and the length alone causes
    // the failure.
    wire::PutU32(header.data(), 8, 101);
    Feed(header);
    EXPECT_EQ(table->connects, before + 1);
    EXPECT_EQ(socket.Count(socket_dispid::kReceive), 0);
    EXPECT_EQ(table->m_nRetryCount, 1);
    // Reset by hand so that each pass counts from 0 to 1 and none comes near the limit of four.
    table->m_nRetryCount = 0;
  }
  // Length 0 stays in the header state; 17 is an empty body.
  Login(1, 0, 100);
  std::vector<uint8_t> zero(32, 0);
  wire::PutU32(zero.data(), 8, 101);
  socket.calls.clear();
  Feed(zero);
  EXPECT_EQ(socket.Count(socket_dispid::kReceive), 1);
  EXPECT_EQ(socket.calls.back().ints, std::vector<int64_t>{32});
  EXPECT_EQ(table->m_bExpectHeader, 1);
}

// No connection is reported between the expiries, so each reconnect has to leave the watchdog
// running: attempts follow at 45, 90 and 135 s and the end at 180 s. This end is recorded under
// "end", not as a modal notice.
TEST_F(Session, ThreeWatchdogExpiriesReconnectAndTheFourthEndsTheGame) {
  Login(1, 0, 100);
  for (int i = 1; i <= 3; ++i) {
    Advance(45000);
    EXPECT_EQ(table->connects, i);
    EXPECT_EQ(table->m_nRetryCount, i);
  }
  EXPECT_TRUE(table->Texts("end").empty());
  // Clears the earlier reconnects, so the single close counted below belongs to the end of the
  // game.
  socket.calls.clear();
  Advance(45000);
  EXPECT_EQ(table->connects, 3);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{table_text::kCannotConnect});
  EXPECT_EQ(socket.Count(socket_dispid::kClose), 1);
  // Nothing keeps running: no keep-alive and no further attempt.
  Advance(10 * 60000);
  EXPECT_EQ(table->connects, 3);
  EXPECT_EQ(socket.Count(socket_dispid::kSend), 0);
  // A connection reported later is ignored.
  socket.calls.clear();
  Status(1);
  EXPECT_EQ(socket.Count(socket_dispid::kSend), 0);
  EXPECT_EQ(socket.Count(socket_dispid::kReceive), 0);
}

TEST_F(Session, SuccessfulConnectionBetweenExpiriesStartsTheCountAgain) {
  Login(1, 0, 100);
  Advance(45000);
  Advance(45000);
  EXPECT_EQ(table->m_nRetryCount, 2);
  Login(1, 0, 200);
  EXPECT_EQ(table->m_nRetryCount, 0);
  // Three more expiries are allowed because the login set the count to 0. Had it stayed at 2, the
  // second expiry in this span would have ended the game.
  Advance(45000 * 3);
  EXPECT_EQ(table->m_bGameOver, 0);
  Advance(45000);
  EXPECT_EQ(table->m_bGameOver, 1);
}

// A failed connection shows its notice for 2 s but does not connect again by itself; the next
// attempt comes within the 45 s wait. The fourth wait ends the game instead of connecting.
TEST_F(Session, TableThatCannotConnectEndsAfterFourAttempts) {
  table->Connect();
  for (int i = 0; i < 4; ++i) {
    Status(0);
    Advance(45000);
  }
  EXPECT_EQ(table->Texts("timed").size(), 4u);
  EXPECT_EQ(table->Texts("timed")[0], table_text::kConnectFailed);
  EXPECT_EQ(table->notices[0].ms, 2000u);
  EXPECT_EQ(table->connects, 4);  // the first and three retries
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{table_text::kCannotConnect});
}

TEST_F(Session, RetryTimersCountAndRearm) {
  for (UINT id : {table_timer::kRetry, table_timer::kLongRetry}) {
    SCOPED_TRACE(id);
    // The previous pass ended its table's game, so each timer gets a fresh table, wired up again
    // with person, window and socket.
    table = std::make_unique<TestTable>();
    s_table = table.get();
    table->me = table->AddPerson(7, "me", "me", 1, kPersonStatusPlaying);
    table->m_pTableWnd = wnd;
    table->SetSocket(&socket);
    const UINT period = id == table_timer::kRetry ? table_timer::kRetryMs : table_timer::kLongRetryMs;
    // Set just once: the expiries after the first show that the timer goes on without help from
    // the test.
    table->SetTableTimer(id, period);
    for (int i = 1; i <= 3; ++i) {
      Advance(period);
      EXPECT_EQ(table->connects, i);
    }
    Advance(period);
    EXPECT_EQ(table->m_bGameOver, 1);
    EXPECT_EQ(table->Texts("end"), std::vector<std::string>{table_text::kCannotConnect});
    platform::win::testing::ResetWindowSystem();
    // The window system was reset just before, so the next pass needs a new window for its table
    // and timer.
    wnd = CreateWindowExA(0, "SessionTestTable", "table", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
}

TEST_F(Session, WithoutASocketNothingIsSentAndNothingThrows) {
  // The 200 s further down exceed four watchdog periods of 45 s, which leaves time for the retries
  // to run out without a socket.
  table->SetSocket(nullptr);
  EXPECT_NO_THROW({
    table->Connect();
    Status(1);
    table->SendKeepAlive();
    table->LeaveTable(0);
    table->RequestExit();
    Advance(200000);
  });
  EXPECT_TRUE(socket.calls.empty());
}

// A close that fails must not keep the connect from being tried, so the second call is still
// expected.
TEST_F(Session, FailingSocketCallsNeverStopTheSequence) {
  socket.failAll = true;
  EXPECT_NO_THROW(table->Connect());
  ASSERT_EQ(socket.calls.size(), 2u);
  EXPECT_EQ(socket.calls[1].id, socket_dispid::kConnect);
}

// The return value tells whether the timer was one of the session's. An unknown id such as 230
// gives false, while the keep-alive timer sends its frame even before a login.
TEST_F(Session, TimerHandlerServesTheSessionTimersOnly) {
  EXPECT_TRUE(table->OnTableTimer(wnd, table_timer::kKeepAlive2));
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 1u);
  EXPECT_FALSE(table->OnTableTimer(wnd, 230));
}

}  // namespace
