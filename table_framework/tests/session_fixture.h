// Test doubles of the play table's surroundings: a socket control that records every call
// and delivers exactly the bytes asked for, a play table that records what it shows, and a
// table window whose timers reach the play table on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"
#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"
#include "table_framework/protocol_settings.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

namespace session_test {

inline std::string U8(const char* cp936) { return platform::Cp936ToUtf8(cp936); }

// Holds one Invoke. Integers and strings go into separate lists, so an index counts only arguments
// of the same kind: a call with a string and then a number leaves the number in ints[0], not
// ints[1].
struct SocketCall {
  DISPID id = 0;
  std::vector<int64_t> ints;             // integer arguments in declaration order
  std::vector<std::string> texts;        // BSTR arguments, cp936
  std::vector<uint8_t> frame;            // send: the frame's bytes
};

// A sent frame, decoded.
struct SentFrame {
  uint16_t code = 0;
  uint32_t length = 0;
  uint32_t stamp = 0;
  std::vector<uint8_t> body;
  size_t size = 0;  // whole frame
};

// Cuts a frame at fixed distances: 32 header bytes in front, 17 trailer bytes behind, so a 53-byte
// frame gives a 4-byte body. If the header is refused the result keeps its defaults, with code 0
// and size 0. The trailer is not checked here.
inline SentFrame DecodeFrame(const std::vector<uint8_t>& f) {
  SentFrame s;
  TableFrameHeader h;
  if (!TableFrameHeader::FromWire(f.data(), f.size(), h)) return s;
  s.code = h.type;
  s.length = h.length;
  s.stamp = h.stamp;
  s.size = f.size();
  if (f.size() >= 49) s.body.assign(f.begin() + 32, f.end() - 17);
  return s;
}

class FakeSocket final : public platform::com::StackComObject<IDispatch> {
 public:
  // The table reaches the control by DISPID, so the plain IDispatch pointer can stand for the
  // socket interface; Invoke is where the calls arrive.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == IID_IPtbSock ? platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    SocketCall c;
    c.id = id;
    // IDispatch passes its arguments last first; DispArg hides that, so index i runs in
    // declaration order.
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT* v = platform::com::DispArg(params, i);
      switch (v->vt) {
        case VT_I2: c.ints.push_back(v->iVal); break;
        case VT_I4: c.ints.push_back(v->lVal); break;
        case VT_I8: c.ints.push_back(v->llVal); break;
        case VT_BSTR:
          c.texts.push_back(platform::Utf16ToCp936(v->bstrVal ? std::u16string(v->bstrVal) : std::u16string()));
          break;
        // An argument of another type still takes a place as 0, which keeps the later integers at
        // their index.
        default: c.ints.push_back(0); break;
      }
    }
    // The frame comes as an address in the first integer and a length in the second. The bytes are
    // copied here because the sender's buffer need only live for the call. The cast undoes a
    // signed 16-bit length: 40000 sent as VT_I2 reads as -25536 and becomes 40000 again.
    if (id == socket_dispid::kSend && c.ints.size() >= 2) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(c.ints[0]));
      c.frame.assign(p, p + static_cast<uint16_t>(c.ints[1]));
    }
    // A receive hands over nothing yet. It only notes how many bytes are wanted, and Feed delivers
    // them later. A second request replaces the first, which is why the requests are counted too.
    if (id == socket_dispid::kReceive && !c.ints.empty()) {
      ++receivesThisDelivery;
      pending = static_cast<size_t>(c.ints[0]);
    }
    // Closing drops the outstanding read and the queued bytes, so a Feed loop that is running
    // stops unless the table asks to receive again.
    if (id == socket_dispid::kClose) {
      pending = 0;
      inbound.clear();
    }
    calls.push_back(c);
    // failAll changes only the answer. The call is still recorded, and a failed receive still
    // leaves its byte count in pending.
    return failAll ? E_FAIL : S_OK;
  }

  // Code 0 selects every sent frame, including one whose header could not be decoded, since that
  // keeps code 0 as well.
  std::vector<SentFrame> Sent(uint16_t code = 0) const {
    std::vector<SentFrame> out;
    for (const auto& c : calls)
      if (c.id == socket_dispid::kSend) {
        SentFrame f = DecodeFrame(c.frame);
        if (code == 0 || f.code == code) out.push_back(f);
      }
    return out;
  }
  int Count(DISPID id) const {
    int n = 0;
    for (const auto& c : calls) n += c.id == id;
    return n;
  }

  bool failAll = false;
  std::vector<SocketCall> calls;
  std::deque<uint8_t> inbound;
  // Bytes asked for by the latest receive; 0 means no read is outstanding and Feed delivers
  // nothing.
  size_t pending = 0;
  int receivesThisDelivery = 0;
};

struct Notice {
  std::string kind;  // "end", "modal", "timed", "wait", "exit"
  std::string text;  // cp936
  uint32_t ms = 0;
};

// The play table as a game would build it, recording what it shows.
class TestTable : public CPtbPokeSalonImp {
 public:
  BOOL OnReceive(HWND, const uint8_t* data, int32_t length) override {
    ReceiveFrameData(data, static_cast<size_t>(length));
    return TRUE;
  }
  // Once the game is over a timer that fires is killed instead of being handled, so no timer
  // action runs on a finished table.
  BOOL OnTimer(HWND wnd, UINT id) override {
    if (m_bGameOver) {
      KillTableTimer(id);
      return TRUE;
    }
    return OnTableTimer(wnd, id);
  }
  PersonRecord* FindPersonById(int32_t id) override { return FindFirstPersonById(persons, static_cast<uint32_t>(id)); }
  // Gives the first match in list order. The desk is not compared, so a person of another desk
  // with the same seat and status can be the answer.
  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) override {
    for (auto& p : persons)
      if (p->seatno == seat && p->status == status) return p.get();
    return nullptr;
  }
  PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) override {
    for (auto& p : persons)
      if (p->deskno == desk && p->seatno == seat && p->status == status) return p.get();
    return nullptr;
  }
  HICON GetPersonIcon(PersonRecord*) override { return nullptr; }
  void CloseTable() override { ++closed; }
  int16_t GetMySeat() override { return me ? me->seatno : 0; }
  std::string GetTableAdvUrl() override { return {}; }
  std::string GetComInfo() override { return {}; }
  std::string GetReviewFileName() override { return {}; }
  int GetCaptionElementValue() override { return 0; }
  const PersonList& GetPersons() override { return persons; }
  PersonRecord* GetMe() override { return me; }
  BOOL CreateControls(HWND) override { return createOk; }
  BOOL CreateExtraControls(HWND) override { return TRUE; }
  void Connect() override {
    ++connects;
    ConnectGameServer(server);
  }
  void ShowChatLine(const ChatTextStyle& style, const char* text) override {
    chat.push_back(text);
    chatColours.push_back(style.colour);
  }
  void OnInit() override { ++inits; }
  void PlaySound(const char* resource) override { sounds.push_back(resource); }
  void SendStart() override {}
  void ShowResult(const uint8_t*) override {}
  void LoadHandReview() override { ++reviewLoads; }
  void HandlePersonMessage(uint16_t code, int32_t, const uint8_t*, int32_t) override { personCodes.push_back(code); }

  // The base method runs as well, so whatever it starts stays in force; the same goes for the exit
  // question. The end, modal and timed notices below are recorded only.
  void ShowConnectWaitNotice(const std::string& text, uint32_t ms) override {
    CPtbPokeSalonImp::ShowConnectWaitNotice(text, ms);
    notices.push_back({"wait", text, ms});
  }
  void ShowEndOfGameNotice(const std::string& text) override { notices.push_back({"end", text, 0}); }
  void ShowModalMessage(const std::string& text) override {
    notices.push_back({"modal", text, 0});
    // The hook runs inside the call, after the notice is recorded. A test can use it to let events
    // arrive while the message is still open.
    if (duringModal) duringModal();
  }
  void ShowTimedNotice(const std::string& text, uint32_t ms) override { notices.push_back({"timed", text, ms}); }
  void OpenExitQuestion(const PersonRecord& p, const std::string& text, uint32_t ms) override {
    CPtbPokeSalonImp::OpenExitQuestion(p, text, ms);
    notices.push_back({"exit", text, ms});
  }
  void ShowPlayTimeNotice(const std::string& text) override { notices.push_back({"playtime", text, 0}); }

  // Each person is a heap object of its own, so the returned pointer stays good while the list
  // grows. It is owned by persons and ends when its entry is removed.
  PersonRecord* AddPerson(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t status,
                          int16_t desk = 0) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::strncpy(p->username, user, sizeof p->username - 1);
    std::strncpy(p->nickname, nick, sizeof p->nickname - 1);
    p->seatno = seat;
    p->status = status;
    p->deskno = desk;
    p->watchno = status == kPersonStatusWatching ? 1 : -1;  // a player has no watch number
    persons.push_back(std::move(p));
    return persons.back().get();
  }
  std::vector<std::string> Texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& n : notices)
      if (n.kind == kind) out.push_back(n.text);
    return out;
  }

  PersonList persons;
  // Points into persons and owns nothing; while it is null GetMySeat answers 0.
  PersonRecord* me = nullptr;
  ConnectionSettings server;
  std::vector<Notice> notices;
  std::vector<std::string> chat;
  std::vector<uint32_t> chatColours;
  std::vector<std::string> sounds;
  std::vector<uint16_t> personCodes;
  std::function<void()> duringModal;
  BOOL createOk = TRUE;
  int closed = 0;
  int connects = 0;
  int inits = 0;
  int reviewLoads = 0;
};

// A frame as the server sends it: its stamp in the header, the session-form trailer.
inline std::vector<uint8_t> ServerFrame(uint16_t code, uint32_t stamp, const std::vector<uint8_t>& body,
                                        uint32_t trailerStamp, bool badDigest = false) {
  std::vector<uint8_t> f(32 + body.size() + 17, 0);
  // The length field counts body and trailer but not the header: a 4-byte body gives 21 in a frame
  // of 53 bytes.
  const uint32_t length = static_cast<uint32_t>(body.size() + 17);
  wire::PutU16(f.data(), 0, code);
  wire::PutU32(f.data(), 4, length);
  wire::PutU32(f.data(), 8, stamp);
  TableFrameHeader::ComputeDigest(code, length, stamp, f.data() + 12);
  std::copy(body.begin(), body.end(), f.begin() + 32);
  // The trailer takes the session value in force at this moment, so a frame meant for after the
  // login has to be built after it. Its stamp is a separate argument, which lets a test make it
  // differ from the header's.
  TableFrameTrailer::Compute(f.data() + 32 + body.size(), trailerStamp, GetTableSessionState().sessionValue,
                             body.size(), body.data());
  // XOR with a nonzero value is sure to change the first trailer byte, while the header digest
  // stays right, so only the trailer check can refuse the frame.
  if (badDigest) f[32 + body.size()] ^= 0x5A;
  return f;
}

inline std::vector<uint8_t> Body(std::initializer_list<uint8_t> bytes) { return bytes; }
// Most significant byte first: 0x11223344 becomes 11 22 33 44.
inline std::vector<uint8_t> U32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline std::vector<uint8_t> U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The table window: its timers go to the play table; it serves the socket's events as the
// game's table window will (status 1 and 0, data to the receive routine).
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    ResetTableModeGlobals();
    // The window class is registered once per process although the window system is reset for
    // every test, so this relies on classes surviving that reset.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &SessionFixture::WndProc;
      wc.lpszClassName = "SessionTestTable";
      RegisterClassA(&wc);
      registered = true;
    }
    wnd = CreateWindowExA(0, "SessionTestTable", "table", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    table = std::make_unique<TestTable>();
    s_table = table.get();
    table->server.m_strGameServerIp = "127.0.0.1";
    table->server.m_nGameServerPort = 4000;
    table->me = table->AddPerson(7, "me_user", "me_nick", 1, kPersonStatusPlaying, 3);
    table->m_pTableWnd = wnd;
    // The table gets the address of a fixture member, so it must be destroyed before the socket;
    // TearDown sees to that.
    table->SetSocket(&socket);
  }
  void TearDown() override {
    table.reset();
    // Cleared before the window system is reset, so that a late WM_TIMER falls through to the
    // default procedure and does not reach a deleted table.
    s_table = nullptr;
    platform::win::testing::ResetWindowSystem();
  }

  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && s_table) {
      s_table->OnTimer(hwnd, static_cast<UINT>(wp));
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  // Socket events.
  void Status(int status) {
    if (status == 1) table->OnSocketConnected();
    if (status == 0) table->OnSocketConnectFailed();
  }
  // Queues bytes from the server and delivers them as the control does: exactly what was
  // asked for, one data event each. Answers false when some delivery asked for more than
  // one further read.
  bool Feed(const std::vector<uint8_t>& bytes) {
    socket.inbound.insert(socket.inbound.end(), bytes.begin(), bytes.end());
    bool once = true;
    // The chunk is copied out and pending cleared before OnReceive, because the table asks for its
    // next read inside that call and clearing afterwards would erase the request. With 10 bytes
    // queued and 4 wanted, the table gets 4; if it then wants 6 the loop goes round again. Bytes
    // left over wait for the next Feed.
    while (socket.pending > 0 && socket.inbound.size() >= socket.pending) {
      std::vector<uint8_t> chunk(socket.inbound.begin(), socket.inbound.begin() + socket.pending);
      socket.inbound.erase(socket.inbound.begin(), socket.inbound.begin() + socket.pending);
      socket.pending = 0;
      socket.receivesThisDelivery = 0;
      table->OnReceive(wnd, chunk.data(), static_cast<int32_t>(chunk.size()));
      if (socket.receivesThisDelivery > 1) once = false;
    }
    return once;
  }
  // Connects and logs in: status 1, then 3010 with these values.
  void Login(uint32_t sessionValue, uint32_t sendCounter, uint32_t recvStamp) {
    Status(1);
    // The body has 28 bytes: the id of the fixture's own player at 0, the session value at 8, the
    // send counter at 16 and the receive stamp at 24. Header and trailer stamps are both 0.
    Feed(ServerFrame(framework_code::kSessionStart, 0,
                     Cat({U32(7), U16(1), U16(0), U32(sessionValue), U16(0), U16(0), U32(sendCounter), U16(0), U16(0),
                          U32(recvStamp)}),
                     0));
  }
  // A checked frame with the next stamp.
  bool Send(uint16_t code, const std::vector<uint8_t>& body, bool badDigest = false) {
    // The first frame carries 101. A frame with a bad digest uses up a stamp too, and Login leaves
    // the counter alone.
    const uint32_t stamp = ++serverStamp;
    return Feed(ServerFrame(code, stamp, body, stamp, badDigest));
  }
  void Advance(DWORD ms) { platform::win::testing::AdvanceClock(ms); }

  // Static because the window procedure has no object to work on; it serves one fixture at a time.
  static inline TestTable* s_table = nullptr;
  HWND wnd = nullptr;
  FakeSocket socket;
  std::unique_ptr<TestTable> table;
  uint32_t serverStamp = 100;
};

}  // namespace session_test
