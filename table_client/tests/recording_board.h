// A board control seen through a recorder: every ILinkAgain call is passed on to the board it
// wraps (when there is one) and the calls the hand tests look at are recorded, with the cells
// the call carried.
#pragma once

#include <string>
#include <vector>

#include "board_control/link_interface.h"
#include "platform/com/com_object.h"

// Sits between a test and a board control and logs the play calls in arrival order. A recorded
// method appends to calls first and forwards afterwards, so the attempt stays in the log even when
// the inner board returns a failure. Cells are copied at that moment, because the caller's memory
// may be gone by the time a test looks. With no inner board the recorder stands alone and mostly
// just answers S_OK. Count and Of search the log by method name; getters, picture and colour calls
// are passed on without a trace.
class RecordingBoard final : public platform::com::StackComObject<ILinkAgain> {
 public:
  // An aggregate filled in declaration order: {"StartMouse", {}, v} puts v into a and leaves b and
  // n at 0.
  struct Call {
    std::string name;
    std::vector<NodeEntry> cells;  // ClearNodes / HelpByFriend: the two cells; the lists' cells
    int a = 0, b = 0, n = 0;       // rows, cols, count; or the one argument
  };
  explicit RecordingBoard(ILinkAgainPtr inner = {}) : m_inner(std::move(inner)) {}

  // Grows for the life of the recorder; a test that wants only the later calls clears it itself.
  std::vector<Call> calls;
  SHORT matchNum = 0;  // answered by GetMatchNum without a board inside
  SHORT helpNum = 0;

  // Names are compared whole, and each match adds 1.
  int Count(const std::string& name) const {
    int k = 0;
    for (const Call& c : calls) k += c.name == name;
    return k;
  }
  // Returns copies in call order, so the result stays valid while further calls are logged.
  std::vector<Call> Of(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

// Expands to a complete return statement, so it must come last in a method, after the recording.
// Without an inner board, out parameters are left as the caller had them.
#define FWD(expr) return m_inner ? m_inner->expr : S_OK
  // nodes is the address of num NodeEntry values in a row. A null address logs no cells but still
  // logs num in n, so the two can differ. The type is forwarded but not logged.
  HRESULT InitCommNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) override {
    const auto* p = reinterpret_cast<const NodeEntry*>(nodes);
    calls.push_back({"InitCommNodes", p ? std::vector<NodeEntry>(p, p + num) : std::vector<NodeEntry>{}, rows, cols, num});
    FWD(InitCommNodes(type, rows, cols, num, nodes));
  }
  // This call carries no table size, so a and b are logged as 0 and the count goes to n as in
  // InitCommNodes.
  HRESULT ArrangeNodes(SHORT num, intptr_t nodes) override {
    const auto* p = reinterpret_cast<const NodeEntry*>(nodes);
    calls.push_back({"ArrangeNodes", p ? std::vector<NodeEntry>(p, p + num) : std::vector<NodeEntry>{}, 0, 0, num});
    FWD(ArrangeNodes(num, nodes));
  }
  HRESULT ClearNodes(intptr_t s, intptr_t e) override {
    calls.push_back({"ClearNodes", Two(s, e)});
    FWD(ClearNodes(s, e));
  }
  HRESULT HelpByFriend(intptr_t s, intptr_t e) override {
    calls.push_back({"HelpByFriend", Two(s, e)});
    FWD(HelpByFriend(s, e));
  }
  HRESULT StartMouse(SHORT v) override {
    calls.push_back({"StartMouse", {}, v});
    FWD(StartMouse(v));
  }
  HRESULT SetSystemHelpNum(SHORT v) override {
    calls.push_back({"SetSystemHelpNum", {}, v});
    FWD(SetSystemHelpNum(v));
  }
  HRESULT GameOver() override {
    calls.push_back({"GameOver", {}});
    FWD(GameOver());
  }
  HRESULT StartOneHand() override {
    calls.push_back({"StartOneHand", {}});
    FWD(StartOneHand());
  }
  HRESULT SystemHelp() override {
    calls.push_back({"SystemHelp", {}});
    FWD(SystemHelp());
  }
  // Unlike the FWD methods this one writes the out parameter when there is no board, so n must
  // then point to a SHORT. The comma expression stores the value and returns S_OK.
  HRESULT GetMatchNum(SHORT* n) override {
    if (!m_inner) return *n = matchNum, S_OK;
    return m_inner->GetMatchNum(n);
  }
  HRESULT GetSystemHelpNum(SHORT* n) override {
    if (!m_inner) return *n = helpNum, S_OK;
    return m_inner->GetSystemHelpNum(n);
  }
  HRESULT GetLeftNum(SHORT* n) override {
    if (!m_inner) return *n = 0, S_OK;
    return m_inner->GetLeftNum(n);
  }

  HRESULT GetTypeInfoCount(UINT* n) override { FWD(GetTypeInfoCount(n)); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { FWD(GetTypeInfo(i, l, t)); }
  HRESULT GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override { FWD(GetIDsOfNames(r, n, c, l, d)); }
  HRESULT Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e, UINT* a) override {
    FWD(Invoke(d, r, l, f, p, v, e, a));
  }
  HRESULT put_BackColor(OLE_COLOR c) override { FWD(put_BackColor(c)); }
  HRESULT get_BackColor(OLE_COLOR* c) override { FWD(get_BackColor(c)); }
  HRESULT put_ForeColor(OLE_COLOR c) override { FWD(put_ForeColor(c)); }
  HRESULT get_ForeColor(OLE_COLOR* c) override { FWD(get_ForeColor(c)); }
  HRESULT putref_Picture(IPictureDisp* p) override { FWD(putref_Picture(p)); }
  HRESULT put_Picture(IPictureDisp* p) override { FWD(put_Picture(p)); }
  HRESULT get_Picture(IPictureDisp** p) override { FWD(get_Picture(p)); }
  HRESULT InitTable(intptr_t h, SHORT t, SHORT w, SHORT ht, SHORT r, SHORT c, SHORT nw, SHORT nh, SHORT b) override {
    FWD(InitTable(h, t, w, ht, r, c, nw, nh, b));
  }
  HRESULT SetScale(SHORT x, SHORT y, SHORT j) override { FWD(SetScale(x, y, j)); }
  HRESULT SetBkColor(SHORT r, SHORT g, SHORT b, SHORT a) override { FWD(SetBkColor(r, g, b, a)); }
  HRESULT InitCardImage(intptr_t a, intptr_t b, intptr_t c, intptr_t d) override { FWD(InitCardImage(a, b, c, d)); }
  HRESULT InitClearImage(intptr_t f) override { FWD(InitClearImage(f)); }
  HRESULT InitLineImage(intptr_t f) override { FWD(InitLineImage(f)); }
  HRESULT InitBorderImage(intptr_t f) override { FWD(InitBorderImage(f)); }
  HRESULT InitScoreImage(intptr_t f) override { FWD(InitScoreImage(f)); }
  HRESULT ShowScore(SHORT a, SHORT b, SHORT c, SHORT d) override { FWD(ShowScore(a, b, c, d)); }
  // Not logged, unlike InitCommNodes: Count("InitNodes") stays 0.
  HRESULT InitNodes(SHORT t, SHORT r, SHORT c, SHORT n, intptr_t p) override { FWD(InitNodes(t, r, c, n, p)); }
  HRESULT Update() override { FWD(Update()); }
  HRESULT InitNodes_OnDemo(SHORT t, SHORT r, SHORT c, SHORT n, intptr_t p) override {
    FWD(InitNodes_OnDemo(t, r, c, n, p));
  }
  HRESULT SetPlayStyle(SHORT v) override { FWD(SetPlayStyle(v)); }
  HRESULT SetResourceDir(intptr_t s) override { FWD(SetResourceDir(s)); }
  HRESULT InitMouse(intptr_t h) override { FWD(InitMouse(h)); }
  HRESULT AddLinkImage(intptr_t f) override { FWD(AddLinkImage(f)); }
  HRESULT InitSmallCardImage(intptr_t f) override { FWD(InitSmallCardImage(f)); }
  HRESULT StartReloadLinkImage() override { FWD(StartReloadLinkImage()); }
  HRESULT ExitReloadLinkImage() override { FWD(ExitReloadLinkImage()); }
  HRESULT EnableSound(SHORT v) override { FWD(EnableSound(v)); }
  HRESULT EnableCartoon(SHORT v) override { FWD(EnableCartoon(v)); }
  HRESULT SetActive(SHORT v) override { FWD(SetActive(v)); }
  HRESULT ReloadStyle() override { FWD(ReloadStyle()); }
#undef FWD

 private:
  // A null address is skipped, so the result has zero to two cells; if only s is null, the cell of
  // e stands at index 0.
  static std::vector<NodeEntry> Two(intptr_t s, intptr_t e) {
    std::vector<NodeEntry> out;
    if (s) out.push_back(*reinterpret_cast<const NodeEntry*>(s));
    if (e) out.push_back(*reinterpret_cast<const NodeEntry*>(e));
    return out;
  }
  ILinkAgainPtr m_inner;
};
