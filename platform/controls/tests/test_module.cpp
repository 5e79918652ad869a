// The module of stand-in controls as the table uses it: registered in a temporary registry,
// each control created through the COM runtime as a child window, the socket control driven
// through IDispatch against the table server with its events sunk, inside modal loops too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/controls/outside_controls.h"
#include "platform/controls/ptb_controls.h"
#include "platform/controls/tests/socket_fixture.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

using platform::com::AxControl;
using platform::com::DispArgI2;
using platform::com::DispArgI4;
using platform::com::DispArgIntPtr;
using platform::com::DispInvoke;
using platform::com::VarI2;
using platform::com::VarI4;
using platform::com::VarPtr;
using module_test::ReadKey;
using namespace ptb_controls;

namespace {

// Two fixtures carry the tests: one hosts the module and holds the socket control, the other adds
// a local table server, a dispatch pointer and a log of raised events. A socket test connects,
// sends a frame, then asks for a number of bytes; the answer comes later as an event whose bytes
// the sink copies into the log. Server and window messages share the test's thread, so a test must
// keep pumping both until the log shows what it waits for. References to the control are dropped
// before the base fixture tears down its host.
std::string ModulePath() { return module_test::GameModulePath("PtbControls.so"); }

// Allocates a BSTR that the caller owns. Passing the VARIANT through Call frees it, because Call
// clears its arguments.
VARIANT Bstr(const char* text) {
  VARIANT v{};
  v.vt = VT_BSTR;
  v.bstrVal = platform::com::BstrFromCp936(text);
  return v;
}

class Module : public module_test::ModuleHostTest {
 protected:
  Module() : ModuleHostTest(ModulePath()) {}
  void TearDown() override {
    // The control goes before the base fixture's own teardown. This also ends the sink while the
    // derived fixture's members, which it writes to, still exist; a reset of an already empty
    // pointer does nothing.
    sock_.reset();
    ModuleHostTest::TearDown();
  }

  std::unique_ptr<AxControl> sock_;
};

// The socket control with a table server and the events it raised.
class Sock : public Module {
 protected:
  struct Event {
    DISPID id = 0;
    // A data event leaves this at -1, so it cannot pass for the status 1 that Connect looks for.
    SHORT status = -1;
    // A copy taken during the event, so tests can read the bytes after the sink has returned.
    std::vector<uint8_t> data;
  };

  void SetUp() override {
    Module::SetUp();
    ResetTableSessionState();
    TableServerOptions o;
    o.sessionValue = 0x77;
    o.sendCounter = 3;
    server_ = std::make_unique<TableServer>(o, nullptr);
    // Listening comes before any test asks for Port() to connect to.
    ASSERT_TRUE(server_->Listen());
    ASSERT_EQ(AxControl::Create(kClsidPtbSock, parent_, 20481, RECT{0, 0, 0, 0}, &sock_), S_OK);
    ASSERT_TRUE(sock_);
    // QueryInterface gives disp_ its own reference, separate from the one sock_ holds, so both
    // have to be released.
    ASSERT_EQ(sock_->Unknown()->QueryInterface(kIidPtbSock, reinterpret_cast<void**>(&disp_)), S_OK);
    HRESULT hr = E_FAIL;
    // The sink returns DISP_E_TYPEMISMATCH without logging anything when an argument cannot be
    // read, so a malformed event shows up as a missing entry in events_.
    sock_->Advise(kDiidPtbSockEvents,
                  [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
                    Event e;
                    e.id = id;
                    if (id == sock_event::kStatus) {
                      if (FAILED(DispArgI2(p, 0, &e.status, nullptr))) return DISP_E_TYPEMISMATCH;
                    } else if (id == sock_event::kData) {
                      intptr_t address = 0;
                      LONG length = 0;
                      if (FAILED(DispArgIntPtr(p, 0, &address, nullptr)) || FAILED(DispArgI4(p, 1, &length, nullptr)))
                        return DISP_E_TYPEMISMATCH;
                      const auto* bytes = reinterpret_cast<const uint8_t*>(address);
                      // The address and the length arrive as two separate arguments; exactly
                      // length bytes are copied from the address.
                      e.data.assign(bytes, bytes + length);
                    }
                    events_.push_back(e);
                    // The event is logged before the hook runs, so events nested inside the hook
                    // land after it in events_. The hook gets a reference into the vector, which a
                    // nested event may reallocate: read what is needed from it before running a
                    // loop.
                    if (onEvent_) onEvent_(events_.back());
                    return S_OK;
                  },
                  &hr);
    ASSERT_EQ(hr, S_OK);
  }
  void TearDown() override {
    // The null test matters because a test may already have released the pointer inside an event.
    if (disp_) disp_->Release();
    disp_ = nullptr;
    Module::TearDown();
  }

  HRESULT Call(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    const HRESULT hr = DispInvoke(disp_, id, DISPATCH_METHOD, args, result);
    // Arguments are cleared whether or not the call succeeded. A result, if requested, stays with
    // the caller to clear.
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  }
  // Serves the table server and the window system's loop until done().
  template <class F>
  bool Until(F done, int waitMs = 3000) {
    const int64_t deadline = NowMs() + waitMs;
    // done() is tested before the deadline, so a condition that already holds succeeds without a
    // round of pumping. False means the time ran out.
    while (!done()) {
      if (NowMs() > deadline) return false;
      server_->RunOnce(1);
      platform::win::testing::PumpMessages();
    }
    return true;
  }
  // The size travels as a SHORT, so a frame passed here must not exceed 32767 bytes. A failed
  // ASSERT leaves just this helper, not the calling test.
  void SendFrame(const TableFrameBuffer& f) {
    VARIANT result{};
    ASSERT_EQ(Call(sock_dispid::kSend, {VarPtr(f.GetData()), VarI2(static_cast<SHORT>(f.GetSize())), VarI2(0)},
                   &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, 1);
  }
  void SendEnterTable() {
    EnterTableMessage m;
    m.person_id = 5;
    TableFrameBuffer f;
    m.Pack(f, nullptr);
    SendFrame(f);
  }
  bool Connect() {
    EXPECT_EQ(Call(sock_dispid::kConnect, {Bstr("127.0.0.1"), VarI4(server_->Port())}), S_OK);
    // Waits for the first logged event, so events_ must be empty on entry. The connect event stays
    // in the log, which is why later tests expect their first data event at index 1.
    return Until([&] { return !events_.empty(); }) && events_.back().status == 1;
  }

  std::unique_ptr<TableServer> server_;
  IDispatch* disp_ = nullptr;
  std::vector<Event> events_;
  std::function<void(const Event&)> onEvent_;
};

TEST_F(Module, RegistersEveryControlByClassAndName) {
  EXPECT_EQ(ReadKey("CLSID\\{27A5EEE4-7504-4876-BCB8-11B52CC6F0EE}"), "PtbSock Class");
  const char* progIds[] = {"Parlance.Parley", "Cohort.CohortPane", "Roster.RosterPane", "Vitrine.Vitrine"};
  for (const char* progId : progIds) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
  }
  EXPECT_EQ(QueryRegTypeLib(kLibidRoster, 1, 1), S_OK);
  // Unregistering is checked against the same key, ProgID and type library that were found above,
  // so the failures below come from the removal and not from a wrong name.
  ASSERT_EQ(platform::com::UnregisterServerModule(ModulePath()), S_OK);
  EXPECT_EQ(ReadKey("CLSID\\{27A5EEE4-7504-4876-BCB8-11B52CC6F0EE}"), "<no key>");
  CLSID clsid{};
  EXPECT_NE(CLSIDFromProgID("Parlance.Parley", &clsid), S_OK);
  EXPECT_NE(QueryRegTypeLib(kLibidRoster, 1, 1), S_OK);
}

TEST_F(Module, StandInsCreateAnswerTheirInterfaceAndAcceptEveryCall) {
  struct Case {
    const char* progId;
    IID iid;
    UINT id;
    const char* text;  // the window text: the chat and the person list answer their content
  };
  // The order matters: the typed calls at the end reach the controls as controls[0] to
  // controls[3]. The first two have empty text because they hold no lines or rows yet.
  const Case cases[] = {{"Parlance.Parley", kIidParley, 32784, ""},
                        {"Cohort.CohortPane", kIidCohortPane, 32777, ""},
                        {"Roster.RosterPane", kIidRosterPane, 74753, "Roster.RosterPane"},
                        {"Vitrine.Vitrine", kIidShowBoard, 32786, "Vitrine.Vitrine"}};
  std::vector<std::unique_ptr<AxControl>> controls;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    std::unique_ptr<AxControl> ctl;
    ASSERT_EQ(AxControl::Create(c.progId, parent_, c.id, RECT{0, 0, 100, 50}, &ctl), S_OK);
    ASSERT_TRUE(ctl);
    EXPECT_EQ(GetDlgCtrlID(ctl->Window()), static_cast<int>(c.id));
    EXPECT_TRUE(IsWindowVisible(ctl->Window()));
    char name[64] = {};
    GetWindowTextA(ctl->Window(), name, sizeof name);
    EXPECT_STREQ(name, c.text);
    IUnknown* itf = nullptr;
    ASSERT_EQ(ctl->Unknown()->QueryInterface(c.iid, reinterpret_cast<void**>(&itf)), S_OK);
    itf->Release();
    // Any dispatch id, and a sink on any event interface.
    EXPECT_EQ(DispInvoke(ctl->Dispatch(), 42, DISPATCH_METHOD, {VarI4(1), VarI4(2)}), S_OK);
    // Starting from E_FAIL proves that Advise itself wrote the S_OK.
    HRESULT hr = E_FAIL;
    EXPECT_NE(ctl->Advise(IID_IDispatch, [](DISPID, const DISPPARAMS*) { return S_OK; }, &hr), 0u);
    EXPECT_EQ(hr, S_OK);
    controls.push_back(std::move(ctl));
  }
  // Typed calls at their positions.
  auto chat = controls[0]->Query<IParley>();
  ASSERT_TRUE(chat);
  const char text[] = "hello";
  EXPECT_EQ(chat->Op11(0, 1, reinterpret_cast<intptr_t>(text)), S_OK);
  // A zero record address must be accepted too.
  EXPECT_EQ(chat->Op39(0), S_OK);
  auto people = controls[1]->Query<ICohortPane>();
  ASSERT_TRUE(people);
  EXPECT_EQ(people->Op30(1), S_OK);
  auto ranking = controls[2]->Query<IRosterPane>();
  ASSERT_TRUE(ranking);
  EXPECT_EQ(ranking->Op11(reinterpret_cast<intptr_t>(parent_), 1, 400, 96), S_OK);
  // Both start at 0, so reading back 400 and 96 shows that Op13 returns the size given to Op11.
  SHORT w = 0, h = 0;
  EXPECT_EQ(ranking->Op13(&w, &h), S_OK);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 96);
  auto board = controls[3]->Query<IShowBoard>();
  ASSERT_TRUE(board);
  EXPECT_EQ(board->FocusMe(1, 2, 1), S_OK);
  OLE_COLOR colour = 1;
  EXPECT_EQ(board->put_BackColor(0x123456), S_OK);
  EXPECT_EQ(board->get_BackColor(&colour), S_OK);
  EXPECT_EQ(colour, 0x123456u);
}

TEST_F(Sock, HiddenChildNamedPtbSock) {
  EXPECT_EQ(GetDlgCtrlID(sock_->Window()), 20481);
  EXPECT_FALSE(IsWindowVisible(sock_->Window()));
  char name[32] = {};
  GetWindowTextA(sock_->Window(), name, sizeof name);
  EXPECT_STREQ(name, "PtbSock");
  auto info = sock_->Query<IProvideClassInfo2>();
  ASSERT_TRUE(info);
  GUID source{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  // The default source interface must be the one SetUp names explicitly in Advise, since a host
  // may look it up here instead.
  EXPECT_EQ(source, kDiidPtbSockEvents);
}

TEST_F(Sock, ConnectsSendsAndReceivesThroughDispatch) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(Call(sock_dispid::kSetUp, {VarI4(60000)}), S_OK);
  SendEnterTable();
  VARIANT ok{};
  // Data is pulled: this asks for exactly the 32 header bytes, and the header's length field then
  // tells how many to request for the body.
  ASSERT_EQ(Call(sock_dispid::kReceive, {VarI4(32)}, &ok), S_OK);
  EXPECT_EQ(ok.lVal, TRUE);
  ASSERT_TRUE(Until([&] { return events_.size() == 2; }));
  ASSERT_EQ(events_[1].id, sock_event::kData);
  ASSERT_EQ(events_[1].data.size(), 32u);
  TableFrameHeader h;
  ASSERT_TRUE(TableFrameHeader::FromWire(events_[1].data.data(), 32, h));
  EXPECT_EQ(h.type, 3010);

  // Nothing more arrives without a request.
  events_.clear();
  // Twenty rounds give the unrequested body a chance to arrive wrongly before the log is checked.
  for (int i = 0; i < 20; ++i) {
    server_->RunOnce(1);
    platform::win::testing::PumpMessages();
  }
  EXPECT_TRUE(events_.empty());
  ASSERT_EQ(Call(sock_dispid::kReceive, {VarI4(static_cast<LONG>(h.length))}), S_OK);
  ASSERT_TRUE(Until([&] { return events_.size() == 1; }));
  EXPECT_EQ(events_[0].data.size(), h.length);

  // The next frame's body arrives inside a modal loop run from its header's own event.
  bool bodySeen = false;
  // Size tells header from body: 32 bytes means a header, whose length at offset 4 becomes the
  // next request. The nested body event sets bodySeen, which ends the modal loop and lets the
  // header's event return. This works because the body has 256 + 17 = 273 bytes; a 32-byte body
  // would be taken for another header.
  onEvent_ = [&](const Event& e) {
    if (e.data.size() == 32) {
      Call(sock_dispid::kReceive, {VarI4(static_cast<LONG>(wire::GetU32(e.data.data(), 4)))});
      platform::win::RunModalLoop([&] { return bodySeen; });
    } else {
      bodySeen = true;
    }
  };
  events_.clear();
  ASSERT_EQ(Call(sock_dispid::kReceive, {VarI4(32)}), S_OK);
  ASSERT_TRUE(Until([&] { return bodySeen; }));
  // The header is at index 0 although its event finished last, because logging precedes the hook.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(wire::GetU16(events_[0].data.data(), 0), 3106);
  EXPECT_EQ(events_[1].data.size(), 256u + 17);
}

TEST_F(Sock, CloseStopsEventsAndArgumentsAreChecked) {
  ASSERT_TRUE(Connect());
  SendEnterTable();
  ASSERT_EQ(Call(sock_dispid::kReceive, {VarI4(32)}), S_OK);
  // Closes with the 32-byte request still pending, so an answer could be on its way.
  ASSERT_EQ(Call(sock_dispid::kClose, {}), S_OK);
  for (int i = 0; i < 50; ++i) {
    server_->RunOnce(1);
    platform::win::testing::PumpMessages();
  }
  // The one event is the connect status: the close raises neither the pending data nor a status of
  // its own.
  EXPECT_EQ(events_.size(), 1u);

  EXPECT_EQ(Call(99, {}), DISP_E_MEMBERNOTFOUND);
  // The next three calls cover a missing port, a number where the address string belongs, and a
  // missing byte count.
  EXPECT_NE(Call(sock_dispid::kConnect, {Bstr("127.0.0.1")}), S_OK);
  EXPECT_NE(Call(sock_dispid::kConnect, {VarI4(1), VarI4(2)}), S_OK);
  EXPECT_NE(Call(sock_dispid::kReceive, {}), S_OK);
}

TEST_F(Sock, ReleasingTheControlInsideAnEventIsSafe) {
  ASSERT_TRUE(Connect());
  SendEnterTable();
  // Set after Connect, so it first runs on the data event. It drops both references the test holds
  // while the control is still raising that event; clearing disp_ keeps TearDown from releasing it
  // again.
  onEvent_ = [&](const Event&) {
    disp_->Release();
    disp_ = nullptr;
    sock_.reset();
  };
  ASSERT_EQ(Call(sock_dispid::kReceive, {VarI4(8)}), S_OK);
  ASSERT_TRUE(Until([&] { return events_.size() == 2; }));
  // Further rounds would expose late work on the released control as a third event or a crash.
  for (int i = 0; i < 20; ++i) {
    server_->RunOnce(1);
    platform::win::testing::PumpMessages();
  }
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(Sock, ProxyWithPasswordReachesTheProxy) {
  TestProxy proxy;
  proxy.acceptUser = "dave";
  proxy.acceptPassword = "pa55";
  // The proxy settings must be in place before kConnect, which is given the table server's address
  // and not the proxy's.
  ASSERT_EQ(Call(sock_dispid::kProxyWithPassword,
                 {VarI2(ptb_controls::proxy_kind::kSocks5WithPassword), Bstr("127.0.0.1"), VarI4(proxy.Port()), Bstr("dave"), Bstr("pa55")}),
            S_OK);
  ASSERT_EQ(Call(sock_dispid::kConnect, {Bstr("127.0.0.1"), VarI4(server_->Port())}), S_OK);
  const int64_t deadline = NowMs() + 3000;
  // Until does not step the proxy, so this loop serves all three parties itself. On a timeout it
  // simply ends and the event count below fails.
  while (events_.empty() && NowMs() < deadline) {
    proxy.Step();
    server_->RunOnce(1);
    platform::win::testing::PumpMessages();
  }
  ASSERT_EQ(events_.size(), 1u);
  // A connection through the proxy reports the same single status 1 as a direct one; the recorded
  // user and password prove that it went through the proxy.
  EXPECT_EQ(events_[0].status, 1);
  EXPECT_EQ(proxy.user, "dave");
  EXPECT_EQ(proxy.password, "pa55");
}

}  // namespace
