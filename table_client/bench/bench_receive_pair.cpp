// One received 612 at the play table: the header's stamp test, the trailer digest, the
// framework's dispatcher and the chat part's turn, the game's switch, and ClearNodes on the
// board of the seat, a real board control with a dealt layout. It runs once per tick of a
// hand at most, and must stay far inside the 50 ms tick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/com_object.h"
#include "platform/com/host.h"
#include "platform/win/win.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/framework_messages.h"
#include "table_framework/wire.h"

namespace {

std::string GameFolder() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return std::filesystem::absolute(dir ? dir : ".").string();
}

// Answers whichever interface the table asks its socket for and counts its calls.
class CountingSocket final : public platform::com::StackComObject<IDispatch> {
 public:
  HRESULT QueryExtra(REFIID, void** ppv) override { return platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv); }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    ++calls;
    return S_OK;
  }
  int64_t calls = 0;
};

class BenchLinkSalon : public CLinkSalonImp {
 protected:
  std::string ProgramFolder() const override { return platform::ToWindowsPath(GameFolder()); }
};

// A frame as the server sends it (header digest, session-form trailer).
std::vector<uint8_t> Frame(uint16_t code, uint32_t stamp, const std::vector<uint8_t>& body, uint32_t session) {
  std::vector<uint8_t> f(32 + body.size() + 17, 0);
  const auto length = static_cast<uint32_t>(body.size() + 17);
  wire::PutU16(f.data(), 0, code);
  wire::PutU32(f.data(), 4, length);
  wire::PutU32(f.data(), 8, stamp);
  TableFrameHeader::ComputeDigest(code, length, stamp, f.data() + 12);
  std::copy(body.begin(), body.end(), f.begin() + 32);
  TableFrameTrailer::Compute(f.data() + 32 + body.size(), stamp, session, body.size(), body.data());
  return f;
}

struct Table {
  HWND wnd = nullptr;
  CountingSocket socket;
  std::unique_ptr<BenchLinkSalon> table;
  uint32_t stamp = 100;

  Table() {
    const std::string dir = (std::filesystem::temp_directory_path() / ("bench_pair_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    setenv("TORVANE_REGISTRY", (dir + "/registry.txt").c_str(), 1);
    CoInitialize(nullptr);
    platform::com::RegisterServerModule(GameFolder() + "/PtbControls.so");
    platform::com::RegisterServerModule(GameFolder() + "/link.so");
    for (uint32_t id : {1u, 2u}) {
      auto p = std::make_unique<PersonRecord>();
      p->id = id;
      p->seatno = static_cast<int16_t>(id - 1);
      p->status = kPersonStatusPlaying;
      p->watchno = -1;
      theApp.Settings().m_Persons.push_back(std::move(p));
    }
    theApp.Settings().m_pMe = theApp.Settings().m_Persons[0].get();
    wnd = CreateWindowExA(0, "STATIC", "table", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    table = std::make_unique<BenchLinkSalon>();
    table->Create(wnd, wnd);
    table->Move(5, 30, 724, 728);
    table->SetSocket(&socket);
    table->OnSocketConnected();
    Deliver(Frame(framework_code::kSessionStart, 0,
                  {0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0x5E, 0xED, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0, 0, 0, 0, 0, 0, 100}, 0));
    // A layout of 96 tiles on both boards.
    std::vector<uint8_t> layout = {0, 0, 0, 0, 0, 12, 0, 8, 0, 96, 0, 0};
    for (int i = 0; i < 250; ++i) {
      const uint32_t v = i < 96 ? (uint32_t(i) << 16 | uint32_t(i / 2 % 20)) : 0xFFFFFFFFu;
      for (int k = 3; k >= 0; --k) layout.push_back(uint8_t(v >> (8 * k)));
    }
    Deliver(Frame(608, ++stamp, layout, GetTableSessionState().sessionValue));
  }
  ~Table() {
    table->SetSocket(nullptr);
    table.reset();
    theApp.Settings().DeletePersons();
    DestroyWindow(wnd);
  }
  void Deliver(const std::vector<uint8_t>& f) {
    table->OnReceive(wnd, f.data(), 32);
    if (f.size() > 32) table->OnReceive(wnd, f.data() + 32, static_cast<int32_t>(f.size() - 32));
  }
  // The other seat's pair number k (the pairs of the layout, over and over).
  std::vector<uint8_t> Pair(int k) {
    const int a = 2 * (k % 48);
    std::vector<uint8_t> body(20, 0);
    wire::PutU16(body.data(), 0, 1);
    wire::PutU32(body.data(), 4, uint32_t(a) << 16 | uint32_t(a / 2 % 20));
    wire::PutU32(body.data(), 8, uint32_t(a + 1) << 16 | uint32_t(a / 2 % 20));
    wire::PutU32(body.data(), 12, uint32_t(k + 1));
    wire::PutU16(body.data(), 16, uint16_t(94 - 2 * (k % 48)));
    return Frame(612, ++stamp, body, GetTableSessionState().sessionValue);
  }
};

void BM_ReceivedPairToClearNodes(benchmark::State& state) {
  static Table t;
  static int k = 0;
  if (k == 0) {
    // The path ends on the board: the first pair leaves 94 tiles there.
    t.Deliver(t.Pair(k++));
    if (t.table->BoardCount() < 2 || t.table->Board(1).GetLeftNum() != 94) {
      state.SkipWithError("the 612 did not reach the seat's board");
      return;
    }
  }
  std::vector<std::vector<uint8_t>> frames;
  for (auto _ : state) {
    if (frames.empty()) {
      state.PauseTiming();
      for (int i = 0; i < 256; ++i) frames.push_back(t.Pair(k++));
      std::reverse(frames.begin(), frames.end());
      state.ResumeTiming();
    }
    t.Deliver(frames.back());
    frames.pop_back();
  }
  state.counters["socket_calls"] = static_cast<double>(t.socket.calls);
}
BENCHMARK(BM_ReceivedPairToClearNodes);

}  // namespace
