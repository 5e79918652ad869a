// Calls that cross to a local server, both ends in this process: the server serves its
// socket from the message loop on this thread, the client calls from another thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/local_server.h"
#include "platform/com/local_server_wire.h"
#include "platform/com/type_library.h"
#include "platform/win/registry.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace {

using platform::com::wire::Decode;
using platform::com::wire::Encode;
using platform::com::wire::Frame;
using platform::com::wire::FrameKind;
using platform::com::wire::Value;

constexpr CLSID kClsid{0x1C2D3E4F, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kIid{0x5A6B7C8D, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr DISPID kTakeRecord = 1;  // (record of 8 bytes, I2)
constexpr DISPID kNestedLoop = 2;  // runs a nested loop while the client goes away
std::atomic<int> g_objects{0};
// A class served by a hand-written server of the test itself.
constexpr CLSID kScriptedClsid{0x7E8F9A0B, 0x5555, 0x6666, {9, 9, 8, 8, 7, 7, 6, 6}};
constexpr IID kEventsIid{0x2B3C4D5E, 0x7777, 0x8888, {1, 1, 2, 2, 3, 3, 4, 4}};
std::atomic<bool> g_clientGone{false};
int g_objectsDuringCall = -1;

// The server's object: remembers what the last call saw.
struct Seen {
  std::string bytes;
  bool null = false;
  SHORT number = 0;
  const void* where = nullptr;
};
Seen g_seen;

// The objects' type library, when they have one.
ITypeLib* g_typeLib = nullptr;

class Obj final : public platform::com::ComObject<IDispatch> {
 public:
  Obj() { ++g_objects; }
  ~Obj() override { --g_objects; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    if (!g_typeLib) return E_NOTIMPL;
    *n = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ti) override {
    return g_typeLib ? g_typeLib->GetTypeInfoOfGuid(::kIid, ti) : E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT* err) override {
    if (id == kNestedLoop) {
      // A modal loop inside the call serves the socket and sees the client's end there.
      while (!g_clientGone) std::this_thread::yield();
      for (int i = 0; i < 3; ++i) platform::win::testing::PumpMessages();
      g_objectsDuringCall = g_objects;
      return S_OK;
    }
    if (id != kTakeRecord) return DISP_E_MEMBERNOTFOUND;
    intptr_t ptr = 0;
    SHORT n = 0;
    if (FAILED(platform::com::DispArgIntPtr(p, 0, &ptr, err)) || FAILED(platform::com::DispArgI2(p, 1, &n, err)))
      return DISP_E_TYPEMISMATCH;
    g_seen.null = ptr == 0;
    g_seen.where = reinterpret_cast<const void*>(ptr);
    g_seen.bytes = ptr ? std::string(reinterpret_cast<const char*>(ptr), 8) : std::string();
    g_seen.number = n;
    return S_OK;
  }

 private:
  HRESULT QueryExtra(REFIID riid, void** ppv) override {  // ::kIid, not IDispatch::kIid
    return riid == ::kIid ? platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }
};

class Factory final : public platform::com::StackComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return platform::com::AnswerNew(new Obj, riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class LocalServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/torvane-ls-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("TORVANE_REGISTRY", (dir_ + "/registry").c_str(), 1);
    HKEY k = nullptr;
    std::string key = "CLSID\\" + platform::FormatGuid(kClsid) + "\\LocalServer32";
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    const char prog[] = "Z:\\nowhere\\server";  // never started: the server is already there
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(prog), sizeof prog);
    RegCloseKey(k);
    key = "CLSID\\" + platform::FormatGuid(kScriptedClsid) + "\\LocalServer32";
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(prog), sizeof prog);
    RegCloseKey(k);
    platform::com::RegisterMarshalInterface(kIid, {{kTakeRecord, {8, 0}}});
  }
  static void TearDownTestSuite() {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    ASSERT_EQ(CoRegisterClassObject(kClsid, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
  }
  void TearDown() override { CoRevokeClassObject(cookie_); }

  // Runs `client` on its own thread while this thread serves the loop.
  template <class F>
  void WithClient(F client) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      client();
      done = true;
      PostMessageA(nullptr, WM_NULL, 0, 0);  // wakes the loop
    });
    platform::win::RunModalLoop([&] { return done.load(); });
    t.join();
  }

  static std::string dir_;
  Factory factory_;
  DWORD cookie_ = 0;
};
std::string LocalServer::dir_;

TEST_F(LocalServer, RecordsCrossByValueAndTheObjectGoesWithTheClient) {
  char record[8] = {'r', 'e', 'c', 'o', 'r', 'd', '!', 0};
  HRESULT created = E_FAIL, called = E_FAIL, nulled = E_FAIL;
  Seen first, second;
  WithClient([&] {
    IDispatch* d = nullptr;
    created = platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d));
    if (!d) return;
    called = platform::com::DispInvoke(d, kTakeRecord, DISPATCH_METHOD,
                                       {platform::com::VarPtr(record), platform::com::VarI2(-7)});
    first = g_seen;  // the server answered after it had seen the call
    nulled = platform::com::DispInvoke(d, kTakeRecord, DISPATCH_METHOD,
                                       {platform::com::VarPtr(nullptr), platform::com::VarI2(3)});
    second = g_seen;
    d->Release();
  });
  EXPECT_EQ(created, S_OK);
  EXPECT_EQ(called, S_OK);
  EXPECT_EQ(nulled, S_OK);
  // A copy of the bytes, not the client's memory.
  EXPECT_EQ(first.bytes, std::string(record, 8));
  EXPECT_EQ(first.number, -7);
  EXPECT_FALSE(first.null);
  EXPECT_NE(first.where, static_cast<const void*>(record));
  EXPECT_TRUE(second.null);
  EXPECT_EQ(second.number, 3);
  // The connection closes with the client's last reference, and the object goes with it.
  for (int i = 0; i < 10 && platform::com::LocalServerConnectionCount() > 0; ++i)
    platform::win::testing::PumpMessages();
  EXPECT_EQ(platform::com::LocalServerConnectionCount(), 0u);
  EXPECT_EQ(g_objects.load(), 0);
}

TEST_F(LocalServer, AMalformedFrameClosesOnlyThatConnection) {
  std::string path = platform::com::ServerSocketPath(kClsid);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // A length beyond the limit, then a frame of an unknown kind on a second connection.
  const unsigned char huge[] = {0xFF, 0xFF, 0xFF, 0x7F, 3};
  ASSERT_EQ(write(fd, huge, sizeof huge), static_cast<ssize_t>(sizeof huge));
  HRESULT created = E_FAIL;
  WithClient([&] {
    IDispatch* d = nullptr;
    created = platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d));
    if (d) d->Release();
  });
  EXPECT_EQ(created, S_OK);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char c;
  EXPECT_EQ(read(fd, &c, 1), 0);  // the server hung up on the bad one
  close(fd);
}

// ---------------------------------------------------------------------------------------------
// A server written out frame by frame, on its own thread, for what the client does with what
// arrives: the test decides exactly which bytes go out together.

Frame Answer(FrameKind kind, int32_t number, std::vector<Value> values = {}, uint32_t cookie = 0) {
  Frame f;
  f.kind = kind;
  f.number = number;
  f.values = std::move(values);
  f.cookie = cookie;
  return f;
}
Frame EventFrame(DISPID id, std::vector<Value> values) {
  Frame f;
  f.kind = FrameKind::Event;
  f.number = id;
  f.values = std::move(values);
  return f;
}

struct Peer {
  int fd = -1;
  std::string in;
  bool Read(Frame* f) {
    for (;;) {
      size_t used = 0;
      int r = Decode(in, f, &used);
      if (r == 1) {
        in.erase(0, used);
        return true;
      }
      if (r < 0) return false;
      char b[4096];
      ssize_t n = read(fd, b, sizeof b);
      if (n <= 0) return false;
      in.append(b, static_cast<size_t>(n));
    }
  }
  // The bytes in one write.
  void Send(const std::string& bytes) {
    for (size_t off = 0; off < bytes.size();) {
      ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // Answers the creation and one advise.
  bool Handshake() {
    Frame f;
    if (!Read(&f) || f.kind != FrameKind::Create) return false;
    Send(Encode(Answer(FrameKind::Created, S_OK)));
    if (!Read(&f) || f.kind != FrameKind::Advise) return false;
    Send(Encode(Answer(FrameKind::Advised, S_OK, {}, 7)));
    return true;
  }
};

class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<void(Peer&)> script) {
    path_ = platform::com::ServerSocketPath(kScriptedClsid);
    unlink(path_.c_str());
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path_.c_str());
    ok_ = bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listen_, 1) == 0;
    if (!ok_) return;
    thread_ = std::thread([this, script] {
      Peer p;
      p.fd = accept(listen_, nullptr, nullptr);
      if (p.fd < 0) return;
      timeval limit{10, 0};  // a client that stops answering does not hold the test
      setsockopt(p.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      script(p);
      close(p.fd);
    });
  }
  ~ScriptedServer() {
    if (thread_.joinable()) thread_.join();
    close(listen_);
    unlink(path_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int listen_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

// Keeps every event it is given: per event the arguments as they lie (reversed).
class RecordingSink final : public platform::com::StackComObject<IDispatch> {
 public:
  struct Arg {
    VARTYPE vt;
    int64_t value;
  };
  std::vector<std::vector<Arg>> events;
  std::function<void()> onEvent;

  // Lives on the test's stack.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == kEventsIid ? platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    std::vector<Arg> args;
    for (UINT i = 0; p && i < p->cArgs; ++i) {
      const VARIANT& v = p->rgvarg[i];
      args.push_back({v.vt, v.vt == VT_I2 ? v.iVal : v.vt == VT_I4 ? v.lVal : v.llVal});
    }
    events.push_back(std::move(args));
    if (onEvent) onEvent();
    return S_OK;
  }
};

// The client of the scripted server, advised with `sink`.
struct ScriptedClient {
  IDispatch* disp = nullptr;
  ILocalServerClient* client = nullptr;
  IConnectionPoint* cp = nullptr;
  DWORD cookie = 0;

  bool Open(RecordingSink* sink) {
    if (FAILED(platform::com::CreateLocalServerInstance(kScriptedClsid, IID_IDispatch, reinterpret_cast<void**>(&disp))))
      return false;
    disp->QueryInterface(IID_ILocalServerClient, reinterpret_cast<void**>(&client));
    IConnectionPointContainer* cpc = nullptr;
    disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (!client || !cpc) return false;
    cpc->FindConnectionPoint(kEventsIid, &cp);
    cpc->Release();
    return cp && cp->Advise(static_cast<IDispatch*>(sink), &cookie) == S_OK && cookie == 7;
  }
  // Serves the connection the way a loop over its socket does, until `enough` or the server
  // has gone; answers whether the server is still there.
  bool PumpUntil(const std::function<bool()>& enough) {
    while (!enough()) {
      pollfd p{client->ConnectionFd(), POLLIN, 0};
      if (p.fd < 0 || poll(&p, 1, 5000) <= 0) return p.fd >= 0;  // nothing came: stop waiting
      if (!client->PumpEvents(0)) return false;
    }
    return true;
  }
  ~ScriptedClient() {
    if (cp) cp->Release();
    if (client) client->Release();
    if (disp) disp->Release();
  }
};

TEST_F(LocalServer, AnEventRightBehindAReplyStillWakesTheClientsLoop) {
  // The server answers the call and raises an event at once: both reach the client together.
  ScriptedServer server([](Peer& p) {
    Frame f;
    if (!p.Handshake() || !p.Read(&f)) return;
    p.Send(Encode(Answer(FrameKind::Reply, S_OK, {Value::I4(111)})) +
           Encode(EventFrame(1, {Value::I2(42), Value::I2(1), Value::I4(5501)})));
    p.Read(&f);  // until the client goes
  });
  ASSERT_TRUE(server.ok());
  RecordingSink sink;
  ScriptedClient c;
  ASSERT_TRUE(c.Open(&sink));
  VARIANT result{};
  EXPECT_EQ(platform::com::DispInvoke(c.disp, 10, DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 111);
  EXPECT_TRUE(c.PumpUntil([&] { return !sink.events.empty(); }));
  ASSERT_EQ(sink.events.size(), 1u);
  // Reversed: joined id first, then isagree, then the room.
  const auto& e = sink.events[0];
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].vt, VT_I4);
  EXPECT_EQ(e[0].value, 5501);
  EXPECT_EQ(e[1].value, 1);
  EXPECT_EQ(e[2].vt, VT_I2);
  EXPECT_EQ(e[2].value, 42);
}

TEST_F(LocalServer, EventsSplitAnywhereArriveInOrderAndACutOffFrameIsDropped) {
  ScriptedServer server([](Peer& p) {
    if (!p.Handshake()) return;
    std::string first = Encode(EventFrame(1, {Value::I2(1)}));
    for (char b : first) p.Send(std::string(1, b));  // a byte at a time
    p.Send(Encode(EventFrame(1, {Value::I2(2)})) + Encode(EventFrame(1, {Value::I2(3)})));
    std::string last = Encode(EventFrame(1, {Value::I2(4)}));
    p.Send(last.substr(0, last.size() - 1));  // the server ends in the middle of this one
  });
  ASSERT_TRUE(server.ok());
  RecordingSink sink;
  ScriptedClient c;
  ASSERT_TRUE(c.Open(&sink));
  EXPECT_FALSE(c.PumpUntil([] { return false; }));  // served until the server's end
  ASSERT_EQ(sink.events.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sink.events[i].at(0).value, i + 1);
  EXPECT_EQ(platform::com::DispInvoke(c.disp, 10, DISPATCH_METHOD, {}), RPC_E_DISCONNECTED);
}

TEST_F(LocalServer, ASinkThatCallsBackDuringACallGetsItsOwnAnswer) {
  // An event raised during the call comes ahead of the call's answer; the sink calls the
  // object again from the event.
  ScriptedServer server([](Peer& p) {
    Frame f;
    if (!p.Handshake() || !p.Read(&f) || f.number != 10) return;
    p.Send(Encode(EventFrame(1, {Value::I2(5)})) + Encode(Answer(FrameKind::Reply, S_OK, {Value::I4(111)})));
    if (!p.Read(&f) || f.number != 11) return;
    p.Send(Encode(Answer(FrameKind::Reply, S_OK, {Value::I4(222)})));
    p.Read(&f);
  });
  ASSERT_TRUE(server.ok());
  RecordingSink sink;
  ScriptedClient c;
  ASSERT_TRUE(c.Open(&sink));
  VARIANT inner{};
  HRESULT innerHr = E_FAIL;
  sink.onEvent = [&] { innerHr = platform::com::DispInvoke(c.disp, 11, DISPATCH_METHOD, {}, &inner); };
  VARIANT outer{};
  EXPECT_EQ(platform::com::DispInvoke(c.disp, 10, DISPATCH_METHOD, {}, &outer), S_OK);
  EXPECT_EQ(sink.events.size(), 1u);  // delivered before the call returned
  EXPECT_EQ(innerHr, S_OK);
  EXPECT_EQ(outer.lVal, 111);
  EXPECT_EQ(inner.lVal, 222);
}

// A client of the real server written by hand: creates the object, then makes one call.
HRESULT RawCall(Peer& p, DISPID id, std::vector<Value> args) {
  Frame f;
  f.kind = FrameKind::Create;
  f.guid1 = kClsid;
  f.guid2 = kIid;
  p.Send(Encode(f));
  if (!p.Read(&f) || f.kind != FrameKind::Created || f.number != S_OK) return E_UNEXPECTED;
  f = Frame{};
  f.kind = FrameKind::Call;
  f.number = id;
  f.flags = DISPATCH_METHOD;
  f.values = std::move(args);
  p.Send(Encode(f));
  if (!p.Read(&f) || f.kind != FrameKind::Reply) return E_UNEXPECTED;
  return f.number;
}

int ConnectToServer() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, platform::com::ServerSocketPath(kClsid).c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(LocalServer, OnlyACopyOfTheRecordsSizeOrNullStandsWhereTheObjectReadsARecord) {
  struct Case {
    const char* what;
    std::vector<Value> args;
    HRESULT hr;
    std::string bytes;  // what the object saw
  } cases[] = {
      {"an address", {Value::I8(0x12345678), Value::I2(1)}, DISP_E_TYPEMISMATCH, "untouched"},
      {"a record as a number", {Value::NullRecord(), Value::Record("xy")}, DISP_E_TYPEMISMATCH, "untouched"},
      {"a short record", {Value::Record("ab"), Value::I2(2)}, S_OK, std::string("ab\0\0\0\0\0\0", 8)},
      {"a long record", {Value::Record("0123456789"), Value::I2(3)}, S_OK, "01234567"},
  };
  for (const Case& c : cases) {
    g_seen = Seen{"untouched"};
    HRESULT hr = E_FAIL;
    WithClient([&] {
      Peer p;
      p.fd = ConnectToServer();
      if (p.fd < 0) return;
      hr = RawCall(p, kTakeRecord, c.args);
      close(p.fd);
    });
    EXPECT_EQ(hr, c.hr) << c.what;
    EXPECT_EQ(g_seen.bytes, c.bytes) << c.what;
  }
}

TEST_F(LocalServer, AClientThatGoesDuringACallIsClosedOnlyAfterTheCall) {
  g_clientGone = false;
  g_objectsDuringCall = -1;
  WithClient([&] {
    Peer p;
    p.fd = ConnectToServer();
    if (p.fd < 0) return;
    Frame f;
    f.kind = FrameKind::Create;
    f.guid1 = kClsid;
    f.guid2 = kIid;
    p.Send(Encode(f));
    if (!p.Read(&f)) return;
    f = Frame{};
    f.kind = FrameKind::Call;
    f.number = kNestedLoop;
    p.Send(Encode(f));
    close(p.fd);
    g_clientGone = true;
  });
  for (int i = 0; i < 10 && platform::com::LocalServerConnectionCount() > 0; ++i)
    platform::win::testing::PumpMessages();
  EXPECT_EQ(g_objectsDuringCall, 1);  // the object outlived the nested loop that saw the end
  EXPECT_EQ(platform::com::LocalServerConnectionCount(), 0u);
  EXPECT_EQ(g_objects.load(), 0);
}

TEST_F(LocalServer, ASecondServerLeavesTheLiveServersSocketAlone) {
  const std::string path = platform::com::ServerSocketPath(kClsid);
  struct stat before {}, after {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  Factory other;
  DWORD second = 0;
  EXPECT_EQ(CoRegisterClassObject(kClsid, &other, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &second), CO_E_OBJISREG);
  EXPECT_EQ(second, 0u);
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same socket file, still the first server's
  HRESULT created = E_FAIL;
  WithClient([&] {
    IDispatch* d = nullptr;
    created = platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d));
    if (d) d->Release();
  });
  EXPECT_EQ(created, S_OK);
  // The second server's look at the socket leaves no connection behind.
  for (int i = 0; i < 10 && platform::com::LocalServerConnectionCount() > 0; ++i)
    platform::win::testing::PumpMessages();
  EXPECT_EQ(platform::com::LocalServerConnectionCount(), 0u);
}

TEST_F(LocalServer, AStaleSocketFileIsReplaced) {
  // A server that died leaves its socket file, and nothing answers there.
  ASSERT_EQ(CoRevokeClassObject(cookie_), S_OK);
  const std::string path = platform::com::ServerSocketPath(kClsid);
  int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(dead);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_EQ(CoRegisterClassObject(kClsid, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
  HRESULT created = E_FAIL;
  WithClient([&] {
    IDispatch* d = nullptr;
    created = platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d));
    if (d) d->Release();
  });
  EXPECT_EQ(created, S_OK);
}

TEST_F(LocalServer, ALateBindingClientReadsTheObjectsTypeInformation) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(platform::com::ParseTypeLib(
                "library TestLib {11112222-3333-4444-5566-778899AABBCC} 1.4 \"Test 1.4 Type Library\"\n"
                "interface IOther {AAAA0001-BBBB-CCCC-0102-030405060708} \"IOther Interface\"\n"
                "interface ITest {5A6B7C8D-3333-4444-0807-060504030201} dual \"ITest Interface\"\n"
                "method 1 TakeRecord(RECORD* record, short number) \"method TakeRecord\"\n"
                "method 2 NestedLoop() \"method NestedLoop\"\n",
                &lib),
            S_OK);
  struct Seen {
    UINT count = 9;
    std::string doc;
    DISPID id = 0;
    HRESULT unknownName = S_OK;
  };
  auto read = [&] {
    Seen s;
    WithClient([&] {
      IDispatch* d = nullptr;
      if (FAILED(platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d))))
        return;
      d->GetTypeInfoCount(&s.count);
      ITypeInfo* ti = nullptr;
      if (SUCCEEDED(d->GetTypeInfo(0, 0, &ti)) && ti) {
        BSTR doc = nullptr;
        ti->GetDocumentation(1, nullptr, &doc, nullptr, nullptr);
        s.doc = doc ? platform::com::Cp936FromBstr(doc) : "";
        SysFreeString(doc);
        ti->Release();
      }
      char16_t name[] = u"takerecord", other[] = u"Missing";
      LPOLESTR names[] = {name};
      d->GetIDsOfNames(IID_NULL, names, 1, 0, &s.id);
      names[0] = other;
      DISPID none = 0;
      s.unknownName = d->GetIDsOfNames(IID_NULL, names, 1, 0, &none);
      d->Release();
    });
    return s;
  };
  g_typeLib = lib;
  Seen with = read();
  g_typeLib = nullptr;
  Seen without = read();
  lib->Release();
  EXPECT_EQ(with.count, 1u);
  EXPECT_EQ(with.doc, "method TakeRecord");  // of the object's own interface, not the first one
  EXPECT_EQ(with.id, kTakeRecord);
  EXPECT_EQ(with.unknownName, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(without.count, 0u);  // an object without type information has none over there either
  EXPECT_EQ(without.unknownName, E_NOTIMPL);
}

// A raw client that creates the object and then sends `calls` calls without reading a reply;
// answers how many it could send before the server hung up.
int CallsWithoutReading(Peer& p, int calls) {
  Frame f;
  f.kind = FrameKind::Create;
  f.guid1 = kClsid;
  f.guid2 = kIid;
  p.Send(Encode(f));
  if (!p.Read(&f) || f.kind != FrameKind::Created) return -1;
  f = Frame{};
  f.kind = FrameKind::Call;
  f.number = 99;  // no such member: every call is answered at once
  const std::string call = Encode(f);
  for (int i = 0; i < calls; ++i) {
    for (size_t off = 0; off < call.size();) {
      ssize_t n = send(p.fd, call.data() + off, call.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return i;
      off += static_cast<size_t>(n);
    }
  }
  return calls;
}

TEST_F(LocalServer, AClientThatStopsReadingIsDisconnectedAndTheLoopGoesOn) {
  setenv("TORVANE_SEND_QUEUE_LIMIT", "4096", 1);
  int sent = -1;
  bool hungUp = false;
  WithClient([&] {
    Peer p;
    p.fd = ConnectToServer();
    if (p.fd < 0) return;
    sent = CallsWithoutReading(p, 1000000);
    // What the server had sent before is still there to read, then its end.
    char b[4096];
    ssize_t n;
    while ((n = read(p.fd, b, sizeof b)) > 0) {
    }
    hungUp = n == 0 || errno == ECONNRESET;
    close(p.fd);
  });
  unsetenv("TORVANE_SEND_QUEUE_LIMIT");
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 1000000);  // the server stopped taking calls from it
  EXPECT_TRUE(hungUp);
  for (int i = 0; i < 10 && platform::com::LocalServerConnectionCount() > 0; ++i)
    platform::win::testing::PumpMessages();
  EXPECT_EQ(platform::com::LocalServerConnectionCount(), 0u);
  EXPECT_EQ(g_objects.load(), 0);
}

TEST_F(LocalServer, AClientThatReadsLateGetsEveryAnswer) {
  constexpr int kCalls = 3000;  // more answers than the socket holds
  int sent = -1, answers = 0;
  WithClient([&] {
    Peer p;
    p.fd = ConnectToServer();
    if (p.fd < 0) return;
    sent = CallsWithoutReading(p, kCalls);
    Frame f;
    while (answers < kCalls && p.Read(&f) && f.kind == FrameKind::Reply && f.number == DISP_E_MEMBERNOTFOUND)
      ++answers;
    close(p.fd);
  });
  EXPECT_EQ(sent, kCalls);
  EXPECT_EQ(answers, kCalls);
}

TEST(LocalServerFrames, FramesReadBackAndDamagedOnesAreRefused) {
  // A call of dispid 5 with an I2 of -2 and a null record, written out by hand.
  const unsigned char call[] = {12, 0, 0, 0, 3, 5, 0, 0, 0, 1, 0, 2, 0, 1, 0xFE, 0xFF, 5};
  Frame f;
  size_t used = 0;
  ASSERT_EQ(Decode(std::string_view(reinterpret_cast<const char*>(call), sizeof call), &f, &used), 1);
  EXPECT_EQ(used, sizeof call);
  EXPECT_EQ(f.kind, FrameKind::Call);
  EXPECT_EQ(f.number, 5);
  EXPECT_EQ(f.flags, 1);
  ASSERT_EQ(f.values.size(), 2u);
  EXPECT_EQ(f.values[0].number, -2);
  EXPECT_EQ(f.values[1].tag, platform::com::wire::Tag::NullRecord);
  EXPECT_EQ(Encode(f), std::string(reinterpret_cast<const char*>(call), sizeof call));

  std::string bytes = Encode(f);
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_EQ(Decode(bytes.substr(0, cut), &f, &used), 0) << cut;
  std::string badTag = bytes;
  badTag[13] = 9;  // no such value kind
  EXPECT_EQ(Decode(badTag, &f, &used), -1);
  std::string longRecord = Encode(Frame{FrameKind::Reply, {}, {}, 0, 0, 0, {Value::Record("abc")}});
  longRecord[10] = 100;  // the record claims more bytes than the frame has
  EXPECT_EQ(Decode(longRecord, &f, &used), -1);
  std::string extra = bytes;
  extra[0] = 13;
  extra.push_back(0);  // a byte past the last value
  EXPECT_EQ(Decode(extra, &f, &used), -1);
}

TEST(LocalServerFrames, TypeInformationFramesReadBack) {
  // The request has no payload; the answer: result 0, the type's guid, a record "ab".
  const unsigned char ask[] = {0, 0, 0, 0, 8};
  const unsigned char answer[] = {27, 0, 0, 0, 9, 0, 0, 0, 0,
                                  0x8D, 0x7C, 0x6B, 0x5A, 0x33, 0x33, 0x44, 0x44, 8, 7, 6, 5, 4, 3, 2, 1,
                                  4, 2, 0, 0, 0, 'a', 'b'};
  Frame f;
  size_t used = 0;
  ASSERT_EQ(Decode(std::string_view(reinterpret_cast<const char*>(ask), sizeof ask), &f, &used), 1);
  EXPECT_EQ(f.kind, FrameKind::TypeInfo);
  EXPECT_EQ(Encode(f), std::string(reinterpret_cast<const char*>(ask), sizeof ask));
  const std::string bytes(reinterpret_cast<const char*>(answer), sizeof answer);
  ASSERT_EQ(Decode(bytes, &f, &used), 1);
  EXPECT_EQ(used, sizeof answer);
  EXPECT_EQ(f.kind, FrameKind::TypeInfoText);
  EXPECT_EQ(f.number, 0);
  EXPECT_EQ(f.guid1, kIid);
  ASSERT_EQ(f.values.size(), 1u);
  EXPECT_EQ(f.values[0].bytes, "ab");
  EXPECT_EQ(Encode(f), bytes);
  std::string unknown(reinterpret_cast<const char*>(ask), sizeof ask);
  unknown[4] = 10;  // no such kind
  EXPECT_EQ(Decode(unknown, &f, &used), -1);
}

}  // namespace
