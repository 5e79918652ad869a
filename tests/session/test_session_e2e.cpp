// A table's session against the table-server stand-in on loopback: login, keep-alive,
// broken stamps and digests, the watchdog's four attempts, the framework's messages and
// the exit vote. The server runs in this process; the socket is the socket control's own
// connection core behind a dispatch adapter; timers run on the virtual clock.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <map>

#include "platform/controls/ptb_socket_core.h"
#include "table_framework/tests/session_fixture.h"
#include "tools/table_server/table_server.h"

using namespace session_test;
using namespace framework_code;

namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Serves the socket core's descriptors and the server in one thread.
class Loop {
 public:
  ptbsock::LoopHooks Hooks() {
    ptbsock::LoopHooks h;
    h.watch = [this](int fd, short events, std::function<void(int, short)> cb) { m_fds[fd] = {events, std::move(cb)}; };
    h.unwatch = [this](int fd) { m_fds.erase(fd); };
    return h;
  }
  TableServer* server = nullptr;
  void Step(int ms) {
    if (server) server->RunOnce(0);
    std::vector<pollfd> p;
    for (auto& [fd, w] : m_fds) p.push_back({fd, w.first, 0});
    if (poll(p.data(), p.size(), ms) <= 0) return;
    for (const pollfd& q : p) {
      if (!q.revents) continue;
      auto it = m_fds.find(q.fd);
      if (it == m_fds.end()) continue;
      auto cb = it->second.second;
      cb(q.fd, q.revents);
    }
  }

 private:
  std::map<int, std::pair<short, std::function<void(int, short)>>> m_fds;
};

// The socket control's dispatch ids over the connection core.
class SocketAdapter final : public IDispatch {
 public:
  SocketAdapter(Loop& loop, std::function<void(int16_t)> onStatus, std::function<void(const uint8_t*, int32_t)> onData)
      : core(loop.Hooks(), std::move(onStatus), std::move(onData)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPtbSock) {
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT* err) override {
    auto text = [&](UINT i) {
      const VARIANT* v = platform::com::DispArg(p, i);
      return v && v->vt == VT_BSTR && v->bstrVal ? platform::Utf16ToCp936(std::u16string(v->bstrVal)) : std::string();
    };
    LONG a = 0, b = 0;
    SHORT s = 0;
    intptr_t ptr = 0;
    switch (id) {
      case socket_dispid::kClose: core.Close(); return S_OK;
      case socket_dispid::kConnect:
        platform::com::DispArgI4(p, 1, &a, err);
        core.Connect(text(0), a);
        return S_OK;
      case socket_dispid::kSend:
        platform::com::DispArgIntPtr(p, 0, &ptr, err);
        platform::com::DispArgI2(p, 1, &s, err);
        s = core.Send(reinterpret_cast<const uint8_t*>(ptr), static_cast<uint16_t>(s));
        if (result) *result = platform::com::VarI2(s);
        return S_OK;
      case socket_dispid::kProxy:
      case socket_dispid::kProxyWithPassword:
        platform::com::DispArgI2(p, 0, &s, err);
        platform::com::DispArgI4(p, 2, &b, err);
        core.SetProxy(s, text(1), b, text(3), text(4));
        return S_OK;
      case socket_dispid::kReceive:
        platform::com::DispArgI4(p, 0, &a, err);
        core.Receive(a);
        return S_OK;
      case socket_dispid::kSetUp:
        platform::com::DispArgI4(p, 0, &a, err);
        core.SetUp(a);
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  ptbsock::SocketCore core;
};

class EndToEnd : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    TableServerOptions o;
    o.seatCount = 4;
    o.sessionValue = 0x5EED5EED;
    o.sendCounter = 1000;
    StartServer(o);
    GetTableModeGlobals().seatCount = 4;
    table->me->deskno = 3;
    table->me->seatno = 1;
    table->AddPerson(9, "user9", "nick9", 2, kPersonStatusPlaying, 3);
    adapter = std::make_unique<SocketAdapter>(
        loop, [this](int16_t st) { Status(st); },
        [this](const uint8_t* d, int32_t n) { table->OnReceive(wnd, d, n); });
    table->SetSocket(adapter.get());
  }
  void TearDown() override {
    table->SetSocket(nullptr);
    adapter.reset();
    server.reset();
    SessionFixture::TearDown();
  }
  void StartServer(const TableServerOptions& o) {
    server = std::make_unique<TableServer>(o, [this](const std::string& l) { log.push_back(l); });
    ASSERT_TRUE(server->Listen());
    loop.server = server.get();
    table->server.m_nGameServerPort = server->Port();
  }
  void StopServer() {
    loop.server = nullptr;
    server.reset();
  }
  // Serves sockets and server until `done` holds (at most two seconds of real time).
  bool PumpUntil(const std::function<bool()>& done) {
    const int64_t end = NowMs() + 2000;
    while (!done()) {
      if (NowMs() > end) return false;
      loop.Step(5);
    }
    return true;
  }
  void Pump(int rounds = 40) {
    for (int i = 0; i < rounds; ++i) loop.Step(1);
  }
  int Count(const std::string& prefix) const {
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool Command(const std::string& line) { return server->Command(line).empty(); }
  // Connects and waits until the login answer has gone back and the echo is read.
  void ConnectAndLogin() {
    const int answers = Count("recv ");
    table->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Count("recv ") >= answers + 2 && Count("sent ") >= 3 && table->m_bExpectHeader; }))
        << ::testing::PrintToString(log);
    Pump();
  }
  int Connections() const { return Count("open "); }

  Loop loop;
  std::unique_ptr<TableServer> server;
  std::unique_ptr<SocketAdapter> adapter;
  std::vector<std::string> log;
};

TEST_F(EndToEnd, LoginAndKeepAlive) {
  ConnectAndLogin();
  // 3001 on status 1 (16 bytes: length 33), then the login answer 3010 answered by 3011
  // with the next stamp after the counter the server gave.
  EXPECT_TRUE(Has("recv 1 code=3001 length=33 stamp=1")) << ::testing::PrintToString(log);
  EXPECT_TRUE(Has("recv 1 code=3011 length=17 stamp=1001")) << ::testing::PrintToString(log);
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x5EED5EEDu);
  EXPECT_EQ(table->personCodes, std::vector<uint16_t>{3106});
  // Keep-alive every 30 s, each checked by the server; its answers keep the watchdog quiet.
  for (int i = 0; i < 4; ++i) {
    Advance(30000);
    ASSERT_TRUE(PumpUntil([&] { return Count("recv 1 code=3011") == 2 + i; }));
    Pump();
  }
  EXPECT_TRUE(Has("recv 1 code=3011 length=17 stamp=1005"));
  EXPECT_EQ(table->connects, 1);
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
  EXPECT_TRUE(table->notices.empty());
}

TEST_F(EndToEnd, StaleStampAndBadDigestReconnect) {
  ConnectAndLogin();
  ASSERT_TRUE(Command("bad-stamp 3011"));
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 2; }));
  Pump();
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{"网络故障,重连服务器"});
  ASSERT_TRUE(PumpUntil([&] { return Count("recv 2 code=3011") >= 1; }));
  Pump();

  // A wrong digest on a checked code: the notice, and a new connection that logs in again.
  table->notices.clear();
  ASSERT_TRUE(Command("bad-digest 3026 9 7"));
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 3; }));
  ASSERT_TRUE(PumpUntil([&] { return Count("recv 3 code=3011") >= 1; }));
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{"网络故障,重连服务器"});
  EXPECT_TRUE(table->Texts("end").empty());  // the broken 3026 was not taken
  EXPECT_EQ(table->m_bGameOver, 0);
  // A header length that cannot be a frame.
  ASSERT_TRUE(Command("bad-length=8 3011"));
  ASSERT_TRUE(PumpUntil([&] { return Connections() == 4; }));
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

TEST_F(EndToEnd, WatchdogReconnectsThreeTimesAndTheFourthEndsTheGame) {
  ConnectAndLogin();
  StopServer();  // the server goes away: nothing arrives and nothing connects
  for (int i = 1; i <= 3; ++i) {
    Advance(45000);
    ASSERT_TRUE(PumpUntil([&] { return table->Texts("timed").size() == size_t(i); })) << i;
    EXPECT_EQ(table->connects, 1 + i);
  }
  EXPECT_EQ(table->Texts("timed")[0], "游戏服务器连接失败");
  EXPECT_TRUE(table->Texts("end").empty());
  Advance(45000);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"不能连接服务器，游戏结束"});
  Advance(300000);
  Pump();
  EXPECT_EQ(table->connects, 4);
}

TEST_F(EndToEnd, FrameworkMessagesShowTheirTexts) {
  ConnectAndLogin();
  struct Case {
    const char* line;
    const char* kind;
    const char* text;
  } cases[] = {
      {"3033 7", "timed", "请你打完这一局再退吧！"},
      {"3041 7 3", "timed", "动作失败-频率太高"},
      {"3031 9", "exit", "nick9(user9)要退出,你同意吗?"},
      {"3026 9 3", "end", "经大家许可，user9(nick9)退出游戏"},
  };
  for (const Case& c : cases) {
    const size_t before = table->Texts(c.kind).size();
    ASSERT_TRUE(Command(c.line)) << c.line;
    ASSERT_TRUE(PumpUntil([&] { return table->Texts(c.kind).size() == before + 1; })) << c.line;
    EXPECT_EQ(table->Texts(c.kind).back(), c.text) << c.line;
  }
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->connects, 1);
  Pump();
  EXPECT_TRUE(Has("closed 1 by peer")) << ::testing::PrintToString(log);
}

TEST_F(EndToEnd, OfflineAndConnectRefused) {
  ConnectAndLogin();
  const size_t lines = table->chat.size();
  ASSERT_TRUE(Command("3016 9"));
  ASSERT_TRUE(PumpUntil([&] { return table->chat.size() == lines + 1; }));
  EXPECT_EQ(table->chat.back(), "nick9(user9)已经断线，请等待重连");
  ASSERT_TRUE(Command("3004"));
  ASSERT_TRUE(PumpUntil([&] { return table->m_bGameOver == 1; }));
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"不能连接服务器，游戏结束"});
}

TEST_F(EndToEnd, ExitVoteSendsExactlyTwoRequests) {
  ConnectAndLogin();
  int asked = 0;
  for (int t = 0; t < 150; ++t) {
    if (table->CanRequestExit()) {
      table->RequestExit();
      ++asked;
    }
    Advance(1000);
    Pump(3);
  }
  table->RequestExit();  // a third, past the limit
  Pump();
  ASSERT_TRUE(PumpUntil([&] { return Count("recv 1 code=3031") >= 2; })) << ::testing::PrintToString(log);
  Pump();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Count("recv 1 code=3031"), 2);
  EXPECT_EQ(Count("violation"), 0) << ::testing::PrintToString(log);
}

}  // namespace
