// Frames received per second through the receive routine: header and stamp test, trailer
// digest and the framework's dispatcher, with a socket that only counts its calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/com/com_object.h"
#include "platform/win/window.h"
#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"
#include "table_framework/wire.h"

namespace {

// Answers whichever interface the table asks its socket for.
class CountingSocket final : public platform::com::StackComObject<IDispatch> {
 public:
  // The interface id is not looked at: every request gets the IDispatch pointer, so the table can
  // use this socket only through IDispatch methods.
  HRESULT QueryExtra(REFIID, void** ppv) override {
    return platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv);
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    // Reports success without touching the arguments or the result, so a caller's VARIANT stays as
    // it was passed in.
    ++calls;
    return S_OK;
  }
  int64_t calls = 0;
};

// Gives the table's virtual functions the least they need to run without a real game. Look-ups by
// id search the persons list, look-ups by seat find nobody, and GetMe answers the first entry, so
// the player's own record must be pushed first.
class BenchTable : public CPtbPokeSalonImp {
 public:
  BOOL OnReceive(HWND, const uint8_t* d, int32_t n) override {
    ReceiveFrameData(d, static_cast<size_t>(n));
    return TRUE;
  }
  BOOL OnTimer(HWND w, UINT id) override { return OnTableTimer(w, id); }
  PersonRecord* FindPersonById(int32_t id) override { return FindFirstPersonById(persons, uint32_t(id)); }
  PersonRecord* FindPersonBySeat(int16_t, int16_t) override { return nullptr; }
  PersonRecord* FindPersonByDeskSeat(int16_t, int16_t, int16_t) override { return nullptr; }
  HICON GetPersonIcon(PersonRecord*) override { return nullptr; }
  void CloseTable() override {}
  int16_t GetMySeat() override { return 0; }
  std::string GetTableAdvUrl() override { return {}; }
  std::string GetComInfo() override { return {}; }
  std::string GetReviewFileName() override { return {}; }
  int GetCaptionElementValue() override { return 0; }
  const PersonList& GetPersons() override { return persons; }
  PersonRecord* GetMe() override { return persons.empty() ? nullptr : persons[0].get(); }
  BOOL CreateControls(HWND) override { return TRUE; }
  BOOL CreateExtraControls(HWND) override { return TRUE; }
  void Connect() override {}
  void ShowChatLine(const ChatTextStyle&, const char*) override {}
  void OnInit() override {}
  void PlaySound(const char*) override {}
  void SendStart() override {}
  void ShowResult(const uint8_t*) override {}
  void ShowModalMessage(const std::string&) override {}
  PersonList persons;
};

// Builds a whole frame: 32 header bytes, the body and a 17-byte trailer. The length field covers
// body and trailer, so a 16-byte body gives 33 there and 65 bytes in all. The trailer is computed
// last because it is made from the finished body and the stamp.
std::vector<uint8_t> Frame(uint16_t code, uint32_t stamp, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f(32 + body.size() + 17, 0);
  wire::PutU16(f.data(), 0, code);
  wire::PutU32(f.data(), 4, uint32_t(body.size() + 17));
  wire::PutU32(f.data(), 8, stamp);
  std::copy(body.begin(), body.end(), f.begin() + 32);
  TableFrameTrailer::Compute(f.data() + 32 + body.size(), stamp, body.size(), body.data());
  return f;
}

// One frame of `code` with `bodySize` bytes, delivered as header and rest, again and again.
void ReceiveFrames(benchmark::State& state, uint16_t code, size_t bodySize) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BenchTable";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowExA(0, "BenchTable", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Declared before the table, so the socket is destroyed after it.
  CountingSocket socket;
  BenchTable table;
  table.m_pTableWnd = wnd;
  table.SetSocket(&socket);
  // The list takes ownership of the record. Its id 7 differs from the 99 written into the bodies
  // below, so a look-up of the body's person finds nobody.
  auto me = std::make_unique<PersonRecord>();
  me->id = 7;
  me->status = kPersonStatusPlaying;
  table.persons.push_back(std::move(me));
  GetTableSessionState().sessionValue = 0x12345678;
  std::vector<uint8_t> body(bodySize, 0);
  if (bodySize >= 4) wire::PutU32(body.data(), 0, 99);  // a person nobody knows
  // Goes up by one with each frame, since the receive routine tests the stamp and a repeated one
  // would not stand for normal traffic.
  uint32_t stamp = 1;
  int64_t frames = 0;
  for (auto _ : state) {
    // Building the frame computes a digest of its own, which would otherwise be counted as
    // receiving work. Stopping and starting the clock has a cost too, which weighs most on the
    // short frames.
    state.PauseTiming();
    std::vector<uint8_t> f = Frame(code, stamp++, body);
    state.ResumeTiming();
    // The first call brings just the 32 header bytes and the second the body with its trailer, so
    // the table has to keep its state between the two. For the 228-byte body the second call
    // delivers 245 bytes.
    table.OnReceive(wnd, f.data(), 32);
    table.OnReceive(wnd, f.data() + 32, int32_t(f.size() - 32));
    ++frames;
  }
  state.SetItemsProcessed(frames);
  benchmark::DoNotOptimize(socket.calls);
  // The table lets go of the socket while both still exist, and before its window is destroyed.
  table.SetSocket(nullptr);
  DestroyWindow(wnd);
}

// Checked digest, handled by the dispatcher: an exit answer (16 bytes).
void BM_ReceiveCheckedFrame(benchmark::State& s) { ReceiveFrames(s, framework_code::kExitAnswer, 16); }
// Exempt from the digest: a player going offline (8 bytes).
void BM_ReceiveExemptFrame(benchmark::State& s) { ReceiveFrames(s, framework_code::kPlayerOffline, 8); }
// A large checked body: a magic action (228 bytes).
void BM_ReceiveMagicAction(benchmark::State& s) { ReceiveFrames(s, framework_code::kMagicAction, 228); }

// No arguments are given because each wrapper fixes its code and body size: bodies of 16, 8 and
// 228 bytes make frames of 65, 57 and 277 bytes.
BENCHMARK(BM_ReceiveCheckedFrame);
BENCHMARK(BM_ReceiveExemptFrame);
BENCHMARK(BM_ReceiveMagicAction);

}  // namespace
