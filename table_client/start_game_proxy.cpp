// How IStartGame crosses between the lobby's process and the table's, and the typed proxy the
// lobby calls it through.
#include <mutex>

#include "platform/com/dispatch.h"
#include "platform/com/local_server.h"
#include "table_client/start_game.h"

namespace {

using platform::com::VarI2;
using platform::com::VarI4;
using platform::com::VarPtr;

// These sizes go into the marshalling table below, where a pointer argument is given the byte size
// of its record and a plain SHORT or LONG is given 0. They come from sizeof, so a change to a
// record's layout has to reach the lobby and the table together.
constexpr uint32_t kStr = sizeof(GAMESTR);
constexpr uint32_t kBig = sizeof(BIG_GAMESTR);
constexpr uint32_t kPer = sizeof(PERSON);

// IStartGame over the dispatch proxy of a local-server object: each method is its dispatch id.
// A tear-off view: every interface but IStartGame, IUnknown too, is the proxy's, so it keeps a
// QueryInterface and count of its own rather than a ComObject's.
class StartGameDispatchWrapper final : public IStartGame {
 public:
  // Takes a reference of its own, which the destructor gives back, so the proxy outlives this view
  // whatever the caller does with its pointer. The pointer must not be null here;
  // CreateStartGameDispatchWrapper checks it.
  explicit StartGameDispatchWrapper(IDispatch* disp) : m_pDisp(disp) { m_pDisp->AddRef(); }
  ~StartGameDispatchWrapper() { m_pDisp->Release(); }

  // IUnknown goes to the proxy as well, so identity comparisons see the proxy's object and not
  // this view. A pointer obtained through the forwarded path is not counted in m_nRefs and does
  // not keep this view alive.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IStartGame) {
      *ppv = static_cast<IStartGame*>(this);
      AddRef();
      return S_OK;
    }
    return m_pDisp->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override {
    // The new count is copied first because m_nRefs no longer exists once the object has deleted
    // itself.
    ULONG r = --m_nRefs;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetTypeInfoCount(UINT* n) override { return m_pDisp->GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return m_pDisp->GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
    return m_pDisp->GetIDsOfNames(r, n, c, l, d);
  }
  HRESULT Invoke(DISPID id, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* res, EXCEPINFO* e, UINT* a) override {
    return m_pDisp->Invoke(id, r, l, f, p, res, e, a);
  }

  // Each typed method lists its arguments in declaration order, and the row for its id in
  // RegisterStartGameMarshalling has to match them one for one. SetProxy, for instance, sends
  // pointer, SHORT, pointer, pointer against the row {kStr, 0, kStr, kStr}.
  HRESULT ShowWindow() override { return Call(DISPID_ShowWindow, {}); }
  HRESULT AddPerson(PERSON* per) override { return Call(DISPID_AddPerson, {VarPtr(per)}); }
  HRESULT SetMe(GAMESTR* str) override { return Call(DISPID_SetMe, {VarPtr(str)}); }
  HRESULT SetSeatNum(SHORT num) override { return Call(DISPID_SetSeatNum, {VarI2(num)}); }
  HRESULT SetGameSockIp(GAMESTR* ip, SHORT port) override { return Call(DISPID_SetGameSockIp, {VarPtr(ip), VarI2(port)}); }
  HRESULT SetChatSockIp(GAMESTR* ip, SHORT port) override { return Call(DISPID_SetChatSockIp, {VarPtr(ip), VarI2(port)}); }
  // The levels pointer still takes the third place, so the argument count agrees with the row, but
  // that entry is kNotMarshalled: the array itself does not cross.
  HRESULT AddRoomInfo(SHORT desk, SHORT n, SHORT* levels) override {
    return Call(DISPID_AddRoomInfo, {VarI2(desk), VarI2(n), VarPtr(levels)});
  }
  HRESULT SetWatchStyle(SHORT w) override { return Call(DISPID_SetWatchStyle, {VarI2(w)}); }
  HRESULT SetFontFactor(GAMESTR* f, LONG cs) override { return Call(DISPID_SetFontFactor, {VarPtr(f), VarI4(cs)}); }
  HRESULT SetSubType(SHORT a, SHORT b, SHORT c, SHORT d) override {
    return Call(DISPID_SetSubType, {VarI2(a), VarI2(b), VarI2(c), VarI2(d)});
  }
  HRESULT SetAdvUrl(GAMESTR* a, GAMESTR* b) override { return Call(DISPID_SetAdvUrl, {VarPtr(a), VarPtr(b)}); }
  HRESULT SetProxyStyle(SHORT a, SHORT b, SHORT c) override {
    return Call(DISPID_SetProxyStyle, {VarI2(a), VarI2(b), VarI2(c)});
  }
  HRESULT SetProxy(GAMESTR* ip, SHORT port, GAMESTR* user, GAMESTR* pass) override {
    return Call(DISPID_SetProxy, {VarPtr(ip), VarI2(port), VarPtr(user), VarPtr(pass)});
  }
  // The row gives the record's full size, kBig, whatever n says, so h must point to a whole
  // BIG_GAMESTR and not to a shorter buffer of n bytes. The same holds for SetAdvMessage and
  // ShowInstantMessage.
  HRESULT SetListHead(BIG_GAMESTR* h, SHORT n) override { return Call(DISPID_SetListHead, {VarPtr(h), VarI2(n)}); }
  HRESULT SetComInfo(GAMESTR* s) override { return Call(DISPID_SetComInfo, {VarPtr(s)}); }
  HRESULT SetReviewFileName(GAMESTR* s) override { return Call(DISPID_SetReviewFileName, {VarPtr(s)}); }
  HRESULT SetDoubleStyle(SHORT d) override { return Call(DISPID_SetDoubleStyle, {VarI2(d)}); }
  HRESULT SetDllFileName(GAMESTR* s) override { return Call(DISPID_SetDllFileName, {VarPtr(s)}); }
  HRESULT SetCurrentDirectory(GAMESTR* s) override { return Call(DISPID_SetCurrentDirectory, {VarPtr(s)}); }
  HRESULT Join_Team(GAMESTR* user, LONG id) override { return Call(DISPID_Join_Team, {VarPtr(user), VarI4(id)}); }
  HRESULT SetAdvMessage(BIG_GAMESTR* info, SHORT size, GAMESTR* link, BIG_GAMESTR* text) override {
    return Call(DISPID_SetAdvMessage, {VarPtr(info), VarI2(size), VarPtr(link), VarPtr(text)});
  }
  HRESULT SetLevel(LONG s) override { return Call(DISPID_SetLevel, {VarI4(s)}); }
  HRESULT AddLevelInfo(GAMESTR* s) override { return Call(DISPID_AddLevelInfo, {VarPtr(s)}); }
  HRESULT AddRoomInfo1(SHORT a, SHORT b, SHORT c) override {
    return Call(DISPID_AddRoomInfo1, {VarI2(a), VarI2(b), VarI2(c)});
  }
  HRESULT SetMyID(LONG id) override { return Call(DISPID_SetMyID, {VarI4(id)}); }
  HRESULT ShowInstantMessage(LONG from, LONG to, BIG_GAMESTR* msg, SHORT size) override {
    return Call(DISPID_ShowInstantMessage, {VarI4(from), VarI4(to), VarPtr(msg), VarI2(size)});
  }
  HRESULT SetPageUrl(GAMESTR* a, GAMESTR* b) override { return Call(DISPID_SetPageUrl, {VarPtr(a), VarPtr(b)}); }

 private:
  // Common path of the typed methods: a method call with no result variant, so the HRESULT is all
  // that comes back, passed on unchanged. The pointer arguments are the caller's own addresses,
  // not copies made here.
  HRESULT Call(DISPID id, std::vector<VARIANT> args) {
    return platform::com::DispInvoke(m_pDisp, id, DISPATCH_METHOD, args, nullptr);
  }

  // The count starts at 1 for the pointer CreateStartGameDispatchWrapper hands out, which is why
  // that function does not call AddRef.
  ULONG m_nRefs = 1;
  IDispatch* m_pDisp;
};

}  // namespace

// The output is cleared before disp is checked, so a null disp leaves a null pointer behind along
// with E_POINTER. The cast to IStartGame comes before the conversion to void*, since the receiver
// will read the address as an IStartGame.
HRESULT CreateStartGameDispatchWrapper(IDispatch* disp, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!disp) return E_POINTER;
  *ppv = static_cast<IStartGame*>(new StartGameDispatchWrapper(disp));
  return S_OK;
}

void RegisterStartGameMarshalling() {
  // Repeated calls register nothing more, and a thread that arrives during the first call waits
  // until the registration is complete.
  static std::once_flag once;
  std::call_once(once, [] {
    using platform::com::kNotMarshalled;
    // One row per dispatch id, one entry per argument. A method added to IStartGame needs its id,
    // its forwarding method above and a row here, with the entries in the same order.
    platform::com::RegisterMarshalInterface(
        IID_IStartGame,
        {
            {DISPID_ShowWindow, {}},
            {DISPID_AddPerson, {kPer}},
            {DISPID_SetMe, {kStr}},
            {DISPID_SetSeatNum, {0}},
            {DISPID_SetGameSockIp, {kStr, 0}},
            {DISPID_SetChatSockIp, {kStr, 0}},
            {DISPID_AddRoomInfo, {0, 0, kNotMarshalled}},  // ignored by the table
            {DISPID_SetWatchStyle, {0}},
            {DISPID_SetFontFactor, {kStr, 0}},
            {DISPID_SetSubType, {0, 0, 0, 0}},
            {DISPID_SetAdvUrl, {kStr, kStr}},
            {DISPID_SetProxyStyle, {0, 0, 0}},
            {DISPID_SetProxy, {kStr, 0, kStr, kStr}},
            {DISPID_SetListHead, {kBig, 0}},
            {DISPID_SetComInfo, {kStr}},
            {DISPID_SetReviewFileName, {kStr}},
            {DISPID_SetDoubleStyle, {0}},
            {DISPID_SetDllFileName, {kStr}},
            {DISPID_SetCurrentDirectory, {kStr}},
            {DISPID_Join_Team, {kStr, 0}},
            {DISPID_SetAdvMessage, {kBig, 0, kStr, kBig}},
            {DISPID_SetLevel, {0}},
            {DISPID_AddLevelInfo, {kStr}},
            {DISPID_AddRoomInfo1, {0, 0, 0}},
            {DISPID_SetMyID, {0}},
            {DISPID_ShowInstantMessage, {0, 0, kBig, 0}},
            {DISPID_SetPageUrl, {kStr, kStr}},
            {DISPID_TestDescribeSettings, {}},
            {DISPID_TestAcceptJoin, {}},
            {DISPID_TestLeave, {0}},
        });
    // The event carries three plain values (roomno, isagree, joined_id), hence three zeros. It
    // gets no typed proxy.
    platform::com::RegisterMarshalInterface(DIID__IStartGameEvents, {{DISPID_AgreeOrNot, {0, 0, 0}}});
    platform::com::RegisterTypedProxy(IID_IStartGame, CreateStartGameDispatchWrapper);
  });
}
