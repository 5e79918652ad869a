// The table's receive path: deliveries of the socket control through the header and stamp
// test, the trailer digest and the framework's dispatcher, with the record readers of the
// person and magic-action messages behind it.
//
// The input is a run of pieces, each [kind u8][code u16][length u16][length bytes], all
// big-endian. Kind bit 0 seals the piece: its bytes become the body of a frame of that
// code with a correct header and trailer (so the dispatcher's readers see it); otherwise
// they are delivered as they stand, whatever the table waits for. Kind bit 1 delivers a
// sealed frame in one piece instead of header and rest.
#include <memory>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/win/window.h"
#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"
#include "table_framework/wire.h"
#include "tests/fuzz/check.h"
#include "table_framework/tests/person_readers.h"

namespace {

// Answers whichever interface the table asks its socket for, and every call.
class QuietSocket final : public platform::com::StackComObject<IDispatch> {
 public:
  HRESULT QueryExtra(REFIID, void** ppv) override { return platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv); }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }
};

// A table whose notices and dialogs show nothing (a modal loop would wait for a click) and
// whose person and magic-action handlers run the readers the game's table runs.
class FuzzTable : public CPtbPokeSalonImp {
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
  void ShowConnectWaitNotice(const std::string&, uint32_t) override {}
  void CloseConnectWaitNotice() override {}
  void ShowEndOfGameNotice(const std::string&) override {}
  void ShowModalMessage(const std::string&) override {}
  void ShowTimedNotice(const std::string&, uint32_t) override {}
  void OpenExitQuestion(const PersonRecord&, const std::string&, uint32_t) override {}
  void DestroyExitQuestion() override {}
  void ShowPlayTimeNotice(const std::string&) override {}
  void HandlePersonMessage(uint16_t code, int32_t frameLength, const uint8_t* body, int32_t) override {
    const size_t n = frameLength > int32_t(TableFrameTrailer::kSize) ? size_t(frameLength) - TableFrameTrailer::kSize : 0;
    person_readers::FeedBody(n ? body : nullptr, n, code % 3);
  }
  void HandleMagicAction(const uint8_t* body, size_t length) override {
    MagicActionMessage m;
    if (m.NetToHost(body, length)) READER_CHECK(strnlen(m.note, sizeof m.note) < sizeof m.note);
  }
  PersonList persons;
};

// A heap block of exactly the frame's bytes.
void Deliver(FuzzTable& table, HWND wnd, const uint8_t* bytes, size_t n) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(block.get(), bytes, n);
  table.OnReceive(wnd, n ? block.get() : nullptr, int32_t(n));
}

HWND TableWindow() {
  static HWND wnd = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FuzzTable";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "FuzzTable", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return wnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HWND wnd = TableWindow();
  QuietSocket socket;
  FuzzTable table;
  table.m_pTableWnd = wnd;
  table.SetSocket(&socket);
  auto me = std::make_unique<PersonRecord>();
  me->id = 7;
  me->status = kPersonStatusPlaying;
  table.persons.push_back(std::move(me));
  GetTableSessionState().sessionValue = 0x12345678;

  size_t at = 0;
  while (size - at >= 5) {
    const uint8_t kind = data[at];
    const uint16_t code = uint16_t(data[at + 1] << 8 | data[at + 2]);
    const size_t length = std::min<size_t>(size_t(data[at + 3] << 8 | data[at + 4]), size - at - 5);
    const uint8_t* piece = data + at + 5;
    at += 5 + length;
    if (!(kind & 1)) {
      Deliver(table, wnd, piece, length);
      continue;
    }
    // A frame the server could have sent: the next stamp, both digests right.
    const uint32_t stamp = table.m_nLastRecvStamp + 1;
    std::vector<uint8_t> f(TableFrameHeader::kSize + length + TableFrameTrailer::kSize, 0);
    const uint32_t frameLength = uint32_t(length + TableFrameTrailer::kSize);
    wire::PutU16(f.data(), 0, code);
    wire::PutU32(f.data(), 4, frameLength);
    wire::PutU32(f.data(), 8, stamp);
    TableFrameHeader::ComputeDigest(code, frameLength, stamp, f.data() + 12);
    std::copy(piece, piece + length, f.begin() + TableFrameHeader::kSize);
    TableFrameTrailer::Compute(f.data() + TableFrameHeader::kSize + length, stamp,
                               GetTableSessionState().sessionValue, length, f.data() + TableFrameHeader::kSize);
    if (kind & 2) {
      Deliver(table, wnd, f.data(), f.size());
    } else {
      Deliver(table, wnd, f.data(), TableFrameHeader::kSize);
      Deliver(table, wnd, f.data() + TableFrameHeader::kSize, f.size() - TableFrameHeader::kSize);
    }
  }
  table.SetSocket(nullptr);
  return 0;
}
