// Calls that cross to a local server, both ends in this process: the server serves its
// socket from the message loop on this thread, the client calls from another thread.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/com/dispatch.h"
#include "platform/com/local_server.h"
#include "platform/com/local_server_wire.h"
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
std::atomic<int> g_objects{0};

// The server's object: remembers what the last call saw.
struct Seen {
  std::string bytes;
  bool null = false;
  SHORT number = 0;
  const void* where = nullptr;
};
Seen g_seen;

class Obj final : public IDispatch {
 public:
  Obj() { ++g_objects; }
  ~Obj() { --g_objects; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIid) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT* err) override {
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
  ULONG refs_ = 1;
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    auto* o = new Obj;
    HRESULT hr = o->QueryInterface(riid, ppv);
    o->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ULONG refs_ = 1;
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

}  // namespace
