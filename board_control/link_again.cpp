// CLinkAgain: methods, dispatch, events, the control window.
#include "board_control/link_again.h"

#include <cstring>
#include <string>

#include "board_control/link_app.h"
#include "platform/com/dispatch.h"
#include "platform/win/module.h"

using platform::com::ConnectionPoint;

namespace {

// Key of the window property that ties the control window to its object. CreateControlWindow sets
// it, WindowProc looks it up for the messages it gets, and WM_NCDESTROY removes it.
const char kWindowProp[] = "LinkAgainObject";

// Turns an integer from the host into a typed pointer with no check of its own. The address must
// be valid in this process for as long as the callee reads from it, and callers that dereference
// the result test for 0 first.
template <class T>
const T* FromAddress(intptr_t address) {
  return reinterpret_cast<const T*>(address);
}

// Names of the dispatch members, for GetIDsOfNames.
const platform::com::DispMemberName kMembers[] = {
    {"BackColor", DISPID_BACKCOLOR},
    {"ForeColor", DISPID_FORECOLOR},
    {"Picture", DISPID_PICTURE},
    {"InitTable", DISPID_LINK_InitTable},
    {"SetScale", DISPID_LINK_SetScale},
    {"SetBkColor", DISPID_LINK_SetBkColor},
    {"InitCardImage", DISPID_LINK_InitCardImage},
    {"InitClearImage", DISPID_LINK_InitClearImage},
    {"InitLineImage", DISPID_LINK_InitLineImage},
    {"InitBorderImage", DISPID_LINK_InitBorderImage},
    {"InitScoreImage", DISPID_LINK_InitScoreImage},
    {"ShowScore", DISPID_LINK_ShowScore},
    {"InitNodes", DISPID_LINK_InitNodes},
    {"Update", DISPID_LINK_Update},
    {"InitCommNodes", DISPID_LINK_InitCommNodes},
    {"InitNodes_OnDemo", DISPID_LINK_InitNodes_OnDemo},
    {"SetPlayStyle", DISPID_LINK_SetPlayStyle},
    {"ClearNodes", DISPID_LINK_ClearNodes},
    {"HelpByFriend", DISPID_LINK_HelpByFriend},
    {"GetSystemHelpNum", DISPID_LINK_GetSystemHelpNum},
    {"ArrangeNodes", DISPID_LINK_ArrangeNodes},
    {"StartOneHand", DISPID_LINK_StartOneHand},
    {"SetSystemHelpNum", DISPID_LINK_SetSystemHelpNum},
    {"SystemHelp", DISPID_LINK_SystemHelp},
    {"GameOver", DISPID_LINK_GameOver},
    {"SetResourceDir", DISPID_LINK_SetResourceDir},
    {"InitMouse", DISPID_LINK_InitMouse},
    {"GetMatchNum", DISPID_LINK_GetMatchNum},
    {"AddLinkImage", DISPID_LINK_AddLinkImage},
    {"InitSmallCardImage", DISPID_LINK_InitSmallCardImage},
    {"GetLeftNum", DISPID_LINK_GetLeftNum},
    {"StartReloadLinkImage", DISPID_LINK_StartReloadLinkImage},
    {"ExitReloadLinkImage", DISPID_LINK_ExitReloadLinkImage},
    {"EnableSound", DISPID_LINK_EnableSound},
    {"EnableCartoon", DISPID_LINK_EnableCartoon},
    {"StartMouse", DISPID_LINK_StartMouse},
    {"SetActive", DISPID_LINK_SetActive},
    {"ReloadStyle", DISPID_LINK_ReloadStyle},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

CLinkAgain::CLinkAgain(IUnknown* outer)
    : AggregatableComObject(outer),
      m_cpEvents(static_cast<ILinkAgain*>(this), this, DIID__ILinkAgainEvents),
      m_cpPropertyNotify(static_cast<ILinkAgain*>(this), this, IID_IPropertyNotifySink) {
  // Pairs with ObjectDestroyed in the destructor, so the module's calls balance over the life of
  // one control.
  link_module::Server().ObjectCreated();
}

CLinkAgain::~CLinkAgain() { link_module::Server().ObjectDestroyed(); }

// The order matters. Destroying the window sends WM_NCDESTROY through WindowProc, which still
// reads m_pGame, so the window goes before the game. The sinks are dropped next, and the game and
// the picture reference last.
void CLinkAgain::FinalRelease() {
  DestroyControlWindow();
  m_cpEvents.UnadviseAll();
  m_cpPropertyNotify.UnadviseAll();
  m_pGame.reset();
  // The field is cleared before Release runs, so code reached from that Release finds no stale
  // picture pointer.
  if (m_pPicture) std::exchange(m_pPicture, nullptr)->Release();
}

HRESULT CLinkAgain::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An outer object may ask for nothing but IUnknown at creation: it needs the inner object's own
  // IUnknown to control its lifetime, as the other interfaces delegate to the outer one.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return Answer(new CLinkAgain(outer), outer != nullptr, riid, ppv);
}

// ---------------------------------------------------------------------------------------------
// Stock properties

void CLinkAgain::StockPropertyChanged(DISPID id) {
  // Shared tail of the stock property setters. The new value must already be stored, because a
  // sink may read the property back from inside OnChanged.
  m_bRequiresSave = true;
  m_cpPropertyNotify.ForEachSink([id](IUnknown* unk) {
    // The cast through void* adjusts nothing, so the pointers held by this connection point must
    // already be IPropertyNotifySink pointers, the interface the point was constructed for.
    static_cast<IPropertyNotifySink*>(static_cast<void*>(unk))->OnChanged(id);
  });
  // TRUE asks for the background to be erased, which brings WM_ERASEBKGND to OnMessage, where the
  // scene is rendered again.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// There is no comparison with the old value: writing the same colour again still marks the control
// as changed, notifies the sinks and repaints.
HRESULT CLinkAgain::PutStockColor(DISPID id, OLE_COLOR* field, OLE_COLOR value) {
  *field = value;
  StockPropertyChanged(id);
  return S_OK;
}

HRESULT CLinkAgain::put_BackColor(OLE_COLOR clr) { return PutStockColor(DISPID_BACKCOLOR, &m_clrBackColor, clr); }
HRESULT CLinkAgain::put_ForeColor(OLE_COLOR clr) { return PutStockColor(DISPID_FORECOLOR, &m_clrForeColor, clr); }

HRESULT CLinkAgain::get_BackColor(OLE_COLOR* pclr) {
  if (!pclr) return E_POINTER;
  *pclr = m_clrBackColor;
  return S_OK;
}

HRESULT CLinkAgain::get_ForeColor(OLE_COLOR* pclr) {
  if (!pclr) return E_POINTER;
  *pclr = m_clrForeColor;
  return S_OK;
}

HRESULT CLinkAgain::putref_Picture(IPictureDisp* pPicture) {
  // AddRef comes before Release so that setting the picture already held works. With one reference
  // left, the count goes 1, 2, 1; the other order would reach 0 and destroy the picture before it
  // is stored. Null clears the property.
  if (pPicture) pPicture->AddRef();
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = pPicture;
  StockPropertyChanged(DISPID_PICTURE);
  return S_OK;
}

// Both forms of assignment share the caller's picture object by reference; no copy is made.
HRESULT CLinkAgain::put_Picture(IPictureDisp* pPicture) { return putref_Picture(pPicture); }

HRESULT CLinkAgain::get_Picture(IPictureDisp** ppPicture) {
  if (!ppPicture) return E_POINTER;
  *ppPicture = m_pPicture;
  // The caller receives a reference of its own and must release it. With no picture set, the
  // answer is S_OK and a null pointer.
  if (m_pPicture) m_pPicture->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Methods

HRESULT CLinkAgain::InitTable(intptr_t, SHORT, SHORT table_width, SHORT table_height, SHORT, SHORT,
                              SHORT node_width, SHORT node_height, SHORT border_with) {
  // The font is taken from the control window, so it is null when InitTable runs before
  // CreateControlWindow. CreateControlWindow later gives the game its window handle, but not a
  // font.
  HFONT font = m_hWnd ? reinterpret_cast<HFONT>(SendMessage(m_hWnd, WM_GETFONT, 0, 0)) : nullptr;
  // Each call builds a new scene and destroys the one before it, along with flags such as
  // m_bPlayMode and m_bInputLocked. The host must therefore repeat its other settings after
  // InitTable. Until the first call m_pGame is null and the methods that forward to it do nothing,
  // yet still answer S_OK.
  m_pGame = std::make_unique<CGame>();
  m_pGame->InitDevice(m_hWnd, table_width, table_height, font);
  m_pGame->SetBorder(border_with);
  m_pGame->SetNodeSize(node_width, node_height);
  return S_OK;
}

// Accepted for callers of the interface but without effect, like InitCardImage,
// StartReloadLinkImage, ExitReloadLinkImage, EnableCartoon and ReloadStyle.
HRESULT CLinkAgain::SetScale(SHORT, SHORT, SHORT) { return S_OK; }

HRESULT CLinkAgain::SetBkColor(SHORT r, SHORT g, SHORT b, SHORT a) {
  if (m_pGame) m_pGame->SetBkColor(r, g, b, a);
  return S_OK;
}

HRESULT CLinkAgain::InitCardImage(intptr_t, intptr_t, intptr_t, intptr_t) { return S_OK; }

HRESULT CLinkAgain::InitClearImage(intptr_t fileinfo_clear) {
  // Both tests are needed: the description is passed by reference, so a zero address must be
  // stopped here. The line, border, score and card image methods follow the same pattern.
  if (m_pGame && fileinfo_clear) m_pGame->InitClearImage(*FromAddress<FileInfo>(fileinfo_clear));
  return S_OK;
}

HRESULT CLinkAgain::InitLineImage(intptr_t fileinfo_line) {
  if (m_pGame && fileinfo_line) m_pGame->InitLineImage(*FromAddress<FileInfo>(fileinfo_line));
  return S_OK;
}

HRESULT CLinkAgain::InitBorderImage(intptr_t fileinfo_border) {
  if (m_pGame && fileinfo_border) m_pGame->InitBorderImage(*FromAddress<FileInfo>(fileinfo_border));
  return S_OK;
}

HRESULT CLinkAgain::InitScoreImage(intptr_t fileinfo_score) {
  if (m_pGame && fileinfo_score) m_pGame->InitScoreImage(*FromAddress<FileInfo>(fileinfo_score));
  return S_OK;
}

HRESULT CLinkAgain::ShowScore(SHORT isshow, SHORT sort, SHORT width, SHORT height) {
  if (m_pGame) m_pGame->ShowScore(isshow, sort, width, height);
  return S_OK;
}

HRESULT CLinkAgain::InitNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) {
  if (m_pGame) m_pGame->InitNodes(type, rows, cols, num, FromAddress<int16_t>(nodes));
  return S_OK;
}

HRESULT CLinkAgain::Update() {
  if (m_pGame) m_pGame->Render();
  return S_OK;
}

HRESULT CLinkAgain::InitCommNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) {
  if (m_pGame) m_pGame->InitCommNodes(type, rows, cols, num, FromAddress<NodeEntry>(nodes));
  return S_OK;
}

HRESULT CLinkAgain::InitNodes_OnDemo(SHORT type, SHORT rows, SHORT cols, SHORT, intptr_t) {
  // The last two parameters, num and nodes, are ignored; the game gets just the type and the size
  // of the board.
  if (m_pGame) m_pGame->InitNodesOnDemo(type, rows, cols);
  return S_OK;
}

HRESULT CLinkAgain::SetPlayStyle(SHORT isplay) {
  // Exactly 1 switches play mode on; other values, 2 or -1 included, switch it off. The flag
  // decides which event OnMessage raises for WM_LINK_RESULT.
  if (m_pGame) m_pGame->m_bPlayMode = isplay == 1 ? 1 : 0;
  return S_OK;
}

HRESULT CLinkAgain::ClearNodes(intptr_t startnode, intptr_t endnode) {
  // Both ends are required. If either address is 0 the call does nothing, as in HelpByFriend.
  if (m_pGame && startnode && endnode)
    m_pGame->ClearNodes(FromAddress<NodeEntry>(startnode), FromAddress<NodeEntry>(endnode));
  return S_OK;
}

HRESULT CLinkAgain::HelpByFriend(intptr_t startnode, intptr_t endnode) {
  if (m_pGame && startnode && endnode)
    m_pGame->HelpByFriend(FromAddress<NodeEntry>(startnode), FromAddress<NodeEntry>(endnode));
  return S_OK;
}

HRESULT CLinkAgain::GetSystemHelpNum(SHORT* systemhelpnum) {
  // Without a game the caller's variable is left as it was, though the answer is S_OK, so callers
  // should initialise it first. GetMatchNum and GetLeftNum behave alike.
  if (m_pGame && systemhelpnum) *systemhelpnum = m_pGame->m_Board.SystemHintsUsed();
  return S_OK;
}

HRESULT CLinkAgain::ArrangeNodes(SHORT num, intptr_t nodes) {
  // A zero address forces the count to 0, so num = 12 with nodes = 0 is passed on as an empty list
  // and not as 12 entries at a null pointer.
  if (m_pGame) m_pGame->ArrangeNodes(nodes ? num : 0, FromAddress<NodeEntry>(nodes));
  return S_OK;
}

HRESULT CLinkAgain::StartOneHand() {
  if (m_pGame) m_pGame->StartOneHand();
  return S_OK;
}

HRESULT CLinkAgain::SetSystemHelpNum(SHORT systemhelpnum) {
  if (m_pGame) m_pGame->m_Board.SetSystemHintsUsed(systemhelpnum);
  return S_OK;
}

HRESULT CLinkAgain::SystemHelp() {
  // When the game reports that it gave no help, the host hears of it through the SystemHelpOut
  // event, the same one WM_LINK_SYSHELP raises. The event runs inside this call, before it
  // returns.
  if (m_pGame && !m_pGame->SystemHelp()) Fire_SystemHelpOut();
  return S_OK;
}

HRESULT CLinkAgain::GameOver() {
  // This is the same flag that StartMouse writes, so StartMouse(1) lifts the lock again. While it
  // is set, WM_SETCURSOR shows the wait cursor.
  if (m_pGame) m_pGame->m_bInputLocked = 1;
  return S_OK;
}

HRESULT CLinkAgain::SetResourceDir(intptr_t str) {
  if (m_pGame && str) m_pGame->SetResourceDir(FromAddress<char>(str));
  return S_OK;
}

HRESULT CLinkAgain::InitMouse(intptr_t main_hwnd) {
  if (m_pGame) m_pGame->InitMouse(reinterpret_cast<HWND>(main_hwnd));
  return S_OK;
}

HRESULT CLinkAgain::GetMatchNum(SHORT* num) {
  if (m_pGame && num) *num = m_pGame->m_Board.MatchNum();
  return S_OK;
}

HRESULT CLinkAgain::AddLinkImage(intptr_t fileinfo_card) {
  if (m_pGame && fileinfo_card) m_pGame->AddLinkImage(*FromAddress<FileInfo>(fileinfo_card));
  return S_OK;
}

HRESULT CLinkAgain::InitSmallCardImage(intptr_t fileinfo_card) {
  // Address 0 reloads the description kept from the last call.
  if (m_pGame) m_pGame->InitSmallCardImage(fileinfo_card ? FromAddress<FileInfo>(fileinfo_card) : nullptr);
  return S_OK;
}

HRESULT CLinkAgain::GetLeftNum(SHORT* num) {
  if (m_pGame && num) *num = m_pGame->m_Board.LeftNum();
  return S_OK;
}

HRESULT CLinkAgain::StartReloadLinkImage() { return S_OK; }
HRESULT CLinkAgain::ExitReloadLinkImage() { return S_OK; }

HRESULT CLinkAgain::EnableSound(SHORT isenable) {
  if (m_pGame) m_pGame->EnableSound(isenable == 1);
  return S_OK;
}

HRESULT CLinkAgain::EnableCartoon(SHORT) { return S_OK; }

HRESULT CLinkAgain::StartMouse(SHORT isenable) {
  // The sense is inverted because the field is a lock: isenable 1 stores 0, and any other value
  // stores 1.
  if (m_pGame) m_pGame->m_bInputLocked = isenable != 1 ? 1 : 0;
  return S_OK;
}

HRESULT CLinkAgain::SetActive(SHORT isactive) {
  // WM_ACTIVATE writes the same field, so the later of the two wins.
  if (m_pGame) m_pGame->m_bActive = isactive == 1 ? 1 : 0;
  return S_OK;
}

HRESULT CLinkAgain::ReloadStyle() { return S_OK; }

// ---------------------------------------------------------------------------------------------
// Dispatch

HRESULT CLinkAgain::GetTypeInfoCount(UINT* pctinfo) {
  // Zero agrees with GetTypeInfo, which has no type information to give. Late-bound callers work
  // through GetIDsOfNames and Invoke instead.
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT CLinkAgain::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo) {
  if (pptinfo) *pptinfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CLinkAgain::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Names are looked up in kMembers alone. A new member needs an entry there as well as a case in
  // InvokeMethod, or callers that start from its name will not reach it.
  return platform::com::DispIdsOfNames(kMembers, names, count, ids);
}

HRESULT CLinkAgain::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, UINT* argErr) {
  // IDispatch reserves this parameter and requires IID_NULL.
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // An empty argument list stands in for a null params, so InvokeMethod can read the counts
  // without testing the pointer.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  // The result is made VT_EMPTY first, so that a method without a return value, or one that fails,
  // does not leave an uninitialised VARIANT behind.
  if (result) VariantInit(result);
  // A sink or a caller may release its last reference inside the call.
  AddRef();
  HRESULT hr = InvokeMethod(id, flags, params, result, argErr);
  // This may be the last reference and destroy the object, which is why the answer is held in a
  // local and no member is touched afterwards.
  Release();
  return hr;
}

HRESULT CLinkAgain::InvokeMethod(DISPID id, WORD flags, DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  using namespace platform::com;
  // Put by value and put by reference are treated alike for the stock properties, and either flag
  // rules out a method call further down.
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);

  // Stock properties.
  if (id == DISPID_BACKCOLOR || id == DISPID_FORECOLOR || id == DISPID_PICTURE) {
    // Property puts are dealt with before the test for named arguments below, because a put
    // normally carries its value as the named argument DISPID_PROPERTYPUT.
    if (put) {
      if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      if (id == DISPID_PICTURE) {
        IDispatch* pic = nullptr;
        HRESULT hr = DispArgDispatch(p, 0, &pic, argErr);
        return FAILED(hr) ? hr : putref_Picture(pic);
      }
      const VARIANT* v = DispArg(p, 0);
      LONG value = 0;
      // An OLE_COLOR uses all 32 bits: system colours such as 0x80000005 lie above the largest
      // LONG. An unsigned value is therefore taken bit for bit, without a numeric conversion, and
      // the cast back to OLE_COLOR restores it.
      if (v->vt == VT_UI4) {
        value = static_cast<LONG>(v->ulVal);
      } else {
        HRESULT hr = DispArgI4(p, 0, &value, argErr);
        if (FAILED(hr)) return hr;
      }
      return id == DISPID_BACKCOLOR ? put_BackColor(static_cast<OLE_COLOR>(value))
                                    : put_ForeColor(static_cast<OLE_COLOR>(value));
    }
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (p->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    // A caller that passes no result does not want the value, so there is nothing to fetch and no
    // picture reference to hand out.
    if (!result) return S_OK;
    if (id == DISPID_PICTURE) {
      // The reference added by get_Picture passes to the VARIANT, and the caller gives it up by
      // clearing that.
      result->vt = VT_DISPATCH;
      return get_Picture(&result->pdispVal);
    }
    // Colours go out as signed integers with the same bits: 0x80000005 is returned as -2147483643,
    // and a caller may pass that number back unchanged.
    result->vt = VT_I4;
    OLE_COLOR c = 0;
    HRESULT hr = id == DISPID_BACKCOLOR ? get_BackColor(&c) : get_ForeColor(&c);
    result->lVal = static_cast<LONG>(c);
    return hr;
  }

  // Some script hosts send DISPATCH_METHOD together with DISPATCH_PROPERTYGET, since their syntax
  // does not tell the two apart. That combination is accepted, while a get alone or anything
  // combined with a put is refused.
  if (!(flags & DISPATCH_METHOD) || put) return DISP_E_MEMBERNOTFOUND;
  if (p->cNamedArgs) return DISP_E_NONAMEDARGS;

  // Argument readers for the method table below.
  HRESULT hr = S_OK;
  // The index is the parameter's place in the method's declaration: in InitTable, 0 is main_hwnd
  // and 8 is border_with.
  auto i2 = [&](UINT i) -> SHORT {
    SHORT v = 0;
    if (SUCCEEDED(hr)) hr = DispArgI2(p, i, &v, argErr);
    return v;
  };
  auto ptr = [&](UINT i) -> intptr_t {
    intptr_t v = 0;
    if (SUCCEEDED(hr)) hr = DispArgIntPtr(p, i, &v, argErr);
    return v;
  };
  // Reads an output argument: the pointer is the one the getter later writes its number through.
  auto i2ref = [&](UINT i) -> SHORT* {
    SHORT* v = nullptr;
    if (SUCCEEDED(hr)) hr = DispArgI2Ref(p, i, &v, argErr);
    return v;
  };
  // The number must match exactly, as no method here has optional arguments. It is tested before
  // any argument is read, so the indices used afterwards exist.
  auto count = [&](UINT n) {
    if (p->cArgs != n) hr = DISP_E_BADPARAMCOUNT;
    return SUCCEEDED(hr);
  };
  // Calls once every argument has been read.
  auto call = [&](auto&& fn) { return SUCCEEDED(hr) ? fn() : hr; };

  // Members with the same parameter list share one case, and an inner choice by id picks the
  // method. The last branch of each inner choice takes the one id not named there, so an id added
  // to a group needs its own branch or it would run the wrong method.
  switch (id) {
    case DISPID_LINK_InitTable: {
      if (!count(9)) return hr;
      intptr_t a0 = ptr(0);
      // Arguments are read in separate declarations, which run from left to right. Inside the call
      // expression their order would be unspecified, and with it which of several bad arguments
      // gets reported.
      SHORT a1 = i2(1), a2 = i2(2), a3 = i2(3), a4 = i2(4), a5 = i2(5), a6 = i2(6), a7 = i2(7), a8 = i2(8);
      return call([&] { return InitTable(a0, a1, a2, a3, a4, a5, a6, a7, a8); });
    }
    case DISPID_LINK_SetScale: {
      if (!count(3)) return hr;
      SHORT a0 = i2(0), a1 = i2(1), a2 = i2(2);
      return call([&] { return SetScale(a0, a1, a2); });
    }
    case DISPID_LINK_SetBkColor: {
      if (!count(4)) return hr;
      SHORT a0 = i2(0), a1 = i2(1), a2 = i2(2), a3 = i2(3);
      return call([&] { return SetBkColor(a0, a1, a2, a3); });
    }
    case DISPID_LINK_InitCardImage: {
      if (!count(4)) return hr;
      intptr_t a0 = ptr(0), a1 = ptr(1), a2 = ptr(2), a3 = ptr(3);
      return call([&] { return InitCardImage(a0, a1, a2, a3); });
    }
    case DISPID_LINK_InitClearImage:
    case DISPID_LINK_InitLineImage:
    case DISPID_LINK_InitBorderImage:
    case DISPID_LINK_InitScoreImage:
    case DISPID_LINK_SetResourceDir:
    case DISPID_LINK_InitMouse:
    case DISPID_LINK_AddLinkImage:
    case DISPID_LINK_InitSmallCardImage: {
      if (!count(1)) return hr;
      intptr_t a0 = ptr(0);
      return call([&] {
        switch (id) {
          case DISPID_LINK_InitClearImage: return InitClearImage(a0);
          case DISPID_LINK_InitLineImage: return InitLineImage(a0);
          case DISPID_LINK_InitBorderImage: return InitBorderImage(a0);
          case DISPID_LINK_InitScoreImage: return InitScoreImage(a0);
          case DISPID_LINK_SetResourceDir: return SetResourceDir(a0);
          case DISPID_LINK_InitMouse: return InitMouse(a0);
          case DISPID_LINK_AddLinkImage: return AddLinkImage(a0);
          // Reached for DISPID_LINK_InitSmallCardImage, the one id of this group without a branch
          // above.
          default: return InitSmallCardImage(a0);
        }
      });
    }
    case DISPID_LINK_ShowScore: {
      if (!count(4)) return hr;
      SHORT a0 = i2(0), a1 = i2(1), a2 = i2(2), a3 = i2(3);
      return call([&] { return ShowScore(a0, a1, a2, a3); });
    }
    case DISPID_LINK_InitNodes:
    case DISPID_LINK_InitCommNodes:
    case DISPID_LINK_InitNodes_OnDemo: {
      if (!count(5)) return hr;
      SHORT a0 = i2(0), a1 = i2(1), a2 = i2(2), a3 = i2(3);
      intptr_t a4 = ptr(4);
      return call([&] {
        if (id == DISPID_LINK_InitNodes) return InitNodes(a0, a1, a2, a3, a4);
        if (id == DISPID_LINK_InitCommNodes) return InitCommNodes(a0, a1, a2, a3, a4);
        return InitNodes_OnDemo(a0, a1, a2, a3, a4);
      });
    }
    case DISPID_LINK_ClearNodes:
    case DISPID_LINK_HelpByFriend: {
      if (!count(2)) return hr;
      intptr_t a0 = ptr(0), a1 = ptr(1);
      return call([&] { return id == DISPID_LINK_ClearNodes ? ClearNodes(a0, a1) : HelpByFriend(a0, a1); });
    }
    case DISPID_LINK_GetSystemHelpNum:
    case DISPID_LINK_GetMatchNum:
    case DISPID_LINK_GetLeftNum: {
      if (!count(1)) return hr;
      // The getters return their number through a by-reference argument, not through the result
      // VARIANT, which stays empty.
      SHORT* a0 = i2ref(0);
      return call([&] {
        if (id == DISPID_LINK_GetSystemHelpNum) return GetSystemHelpNum(a0);
        if (id == DISPID_LINK_GetMatchNum) return GetMatchNum(a0);
        return GetLeftNum(a0);
      });
    }
    case DISPID_LINK_ArrangeNodes: {
      if (!count(2)) return hr;
      SHORT a0 = i2(0);
      intptr_t a1 = ptr(1);
      return call([&] { return ArrangeNodes(a0, a1); });
    }
    case DISPID_LINK_SetPlayStyle:
    case DISPID_LINK_SetSystemHelpNum:
    case DISPID_LINK_EnableSound:
    case DISPID_LINK_EnableCartoon:
    case DISPID_LINK_StartMouse:
    case DISPID_LINK_SetActive: {
      if (!count(1)) return hr;
      SHORT a0 = i2(0);
      return call([&] {
        switch (id) {
          case DISPID_LINK_SetPlayStyle: return SetPlayStyle(a0);
          case DISPID_LINK_SetSystemHelpNum: return SetSystemHelpNum(a0);
          case DISPID_LINK_EnableSound: return EnableSound(a0);
          case DISPID_LINK_EnableCartoon: return EnableCartoon(a0);
          case DISPID_LINK_StartMouse: return StartMouse(a0);
          default: return SetActive(a0);
        }
      });
    }
    case DISPID_LINK_Update:
    case DISPID_LINK_StartOneHand:
    case DISPID_LINK_SystemHelp:
    case DISPID_LINK_GameOver:
    case DISPID_LINK_StartReloadLinkImage:
    case DISPID_LINK_ExitReloadLinkImage:
    case DISPID_LINK_ReloadStyle: {
      if (!count(0)) return hr;
      // With no arguments to read, hr can no longer fail after the count, so the methods are
      // called directly.
      switch (id) {
        case DISPID_LINK_Update: return Update();
        case DISPID_LINK_StartOneHand: return StartOneHand();
        case DISPID_LINK_SystemHelp: return SystemHelp();
        case DISPID_LINK_GameOver: return GameOver();
        case DISPID_LINK_StartReloadLinkImage: return StartReloadLinkImage();
        case DISPID_LINK_ExitReloadLinkImage: return ExitReloadLinkImage();
        default: return ReloadStyle();
      }
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---------------------------------------------------------------------------------------------
// Connection points, error info, class info

HRESULT CLinkAgain::FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) {
  if (!ppcp) return E_POINTER;
  *ppcp = nullptr;
  // Just these two outgoing interfaces can be connected. The events interface is the one GetGUID
  // names as the default source.
  ConnectionPoint* cp = riid == DIID__ILinkAgainEvents    ? &m_cpEvents
                        : riid == IID_IPropertyNotifySink ? &m_cpPropertyNotify
                                                          : nullptr;
  if (!cp) return CONNECT_E_NOCONNECTION;
  // The caller owns this reference and must release the connection point when it is done.
  cp->AddRef();
  *ppcp = cp;
  return S_OK;
}

HRESULT CLinkAgain::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_ILinkAgain ? S_OK : S_FALSE; }

HRESULT CLinkAgain::GetClassInfo(ITypeInfo** ppti) {
  // The pointer is cleared before failing, so a caller that ignores the error does not use a stale
  // value.
  if (ppti) *ppti = nullptr;
  return E_NOTIMPL;
}

HRESULT CLinkAgain::GetGUID(DWORD kind, GUID* out) {
  if (!out) return E_POINTER;
  // One kind of GUID is known here, the default event interface. A host can ask for it and hand
  // the answer to FindConnectionPoint.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *out = GUID_NULL;
    return E_INVALIDARG;
  }
  *out = DIID__ILinkAgainEvents;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Events

void CLinkAgain::FireEvent(DISPID id, const std::vector<VARIANT>& args) {
  AddRef();  // a sink may release the control from inside the event
  m_cpEvents.FireDispatch(id, args);
  // The object may be gone after this line. Code that fires an event must not touch members
  // afterwards unless it holds a reference itself, as Invoke does.
  Release();
}

void CLinkAgain::Fire_Peek_On_Play(intptr_t startnode, intptr_t endnode, SHORT leftnum, SHORT matchnum) {
  using namespace platform::com;
  FireEvent(DISPID_LINKEV_Peek_On_Play, {VarIntPtr(startnode), VarIntPtr(endnode), VarI2(leftnum), VarI2(matchnum)});
}

void CLinkAgain::Fire_Peek_On_Watch(intptr_t startnode, intptr_t endnode) {
  using namespace platform::com;
  FireEvent(DISPID_LINKEV_Peek_On_Watch, {VarIntPtr(startnode), VarIntPtr(endnode)});
}

void CLinkAgain::Fire_SystemHelpOut() { FireEvent(DISPID_LINKEV_SystemHelpOut, {}); }

void CLinkAgain::Fire_DClick(SHORT px, SHORT ly) {
  using namespace platform::com;
  FireEvent(DISPID_LINKEV_DClick, {VarI2(px), VarI2(ly)});
}

void CLinkAgain::Fire_Arrange() { FireEvent(DISPID_LINKEV_Arrange, {}); }
void CLinkAgain::Fire_GetFriendHelp() { FireEvent(DISPID_LINKEV_GetFriendHelp, {}); }
void CLinkAgain::Fire_ChangeStyle() { FireEvent(DISPID_LINKEV_ChangeStyle, {}); }
void CLinkAgain::Fire_ReloadStyle() { FireEvent(DISPID_LINKEV_ReloadStyle, {}); }

// ---------------------------------------------------------------------------------------------
// The control window

HRESULT CLinkAgain::CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) {
  if (!hwndOut) return E_POINTER;
  *hwndOut = nullptr;
  // One control has at most one window at a time. A new one can be made after
  // DestroyControlWindow, or after the window was destroyed from outside, since WM_NCDESTROY
  // clears m_hWnd too.
  if (m_hWnd) return E_UNEXPECTED;
  HWND hwnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_LINKAGAIN), parent, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (!hwnd) return E_FAIL;
  m_hWnd = hwnd;
  // Stored as ILinkAgain* because the property holds an untyped pointer: with several base
  // classes, WindowProc must cast back from exactly the same type. It is set before WindowProc is
  // installed, which would otherwise find no object and bypass the dialog's own procedure.
  SetPropA(hwnd, kWindowProp, static_cast<ILinkAgain*>(this));
  // The previous window procedure is kept because it runs the dialog's default handling; messages
  // that OnMessage leaves alone are passed on to it.
  m_pfnDialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CLinkAgain::WindowProc)));
  // Gives the window the id chosen by the host, in place of the one it was created with.
  SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(id));
  // MoveWindow takes a size and not a corner: left 10 and right 110 give a width of 100. No
  // repaint is asked for, as the window is shown next.
  if (rect) MoveWindow(hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  // Covers a host that called InitTable first: that game was set up with a null window and learns
  // the real one here.
  if (m_pGame) m_pGame->m_hWnd = hwnd;
  *hwndOut = hwnd;
  return S_OK;
}

HRESULT CLinkAgain::GetControlWindow(HWND* hwndOut) {
  if (!hwndOut) return E_POINTER;
  *hwndOut = m_hWnd;
  // Without a window the caller gets both a null handle and E_FAIL.
  return m_hWnd ? S_OK : E_FAIL;
}

HRESULT CLinkAgain::DestroyControlWindow() {
  if (m_hWnd) DestroyWindow(m_hWnd);  // WM_NCDESTROY forgets the window
  m_hWnd = nullptr;
  return S_OK;
}

INT_PTR CLinkAgain::DialogProc(HWND, UINT msg, WPARAM, LPARAM) {
  // WM_INITDIALOG answers 0: the control takes no focus of its own.
  return msg == WM_INITDIALOG ? 0 : FALSE;
}

LRESULT CLinkAgain::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CLinkAgain*>(static_cast<ILinkAgain*>(GetPropA(hwnd, kWindowProp)));
  // Messages without an attached object, such as any arriving after the property was removed, get
  // the default treatment.
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Read before OnMessage runs, because an event raised there may release the last reference to
  // the control. After that call only locals are used.
  WNDPROC base = self->m_pfnDialogProc;
  // This is the last message a window receives, so the object and the game must drop the handle
  // now. The game itself lives on and can be attached to a new window by CreateControlWindow. The
  // message still goes to the base procedure for its own cleanup.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kWindowProp);
    self->m_hWnd = nullptr;
    if (self->m_pGame) self->m_pGame->m_hWnd = nullptr;
    return base ? CallWindowProcA(base, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  bool handled = false;
  LRESULT r = self->OnMessage(msg, wParam, lParam, &handled);
  if (handled) return r;
  return base ? CallWindowProcA(base, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CLinkAgain::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // A borrowed pointer, valid until a sink runs: a handler may call InitTable, which replaces the
  // game. The cases below do not use it after firing an event.
  CGame* game = m_pGame.get();
  switch (msg) {
    case WM_ACTIVATE:
      // Leaving the switch sets *handled to false, so without a game the dialog deals with the
      // message itself. The same holds for erasing and for timers.
      if (!game) break;
      // The low word of wParam is 0 on deactivation and nonzero for both ways of being activated,
      // by mouse or otherwise.
      game->m_bActive = LOWORD(wParam) != 0 ? 1 : 0;
      return 0;
    case WM_ERASEBKGND:
      if (!game) break;
      game->Render();
      return 0;
    case WM_SETCURSOR: {
      CLinkApp* app = GetLinkApp();
      bool takesClicks = game && !game->m_bInputLocked;
      // The play cursor needs a game that is not locked; otherwise the wait cursor is shown.
      // Without an application object the null handle removes the cursor from the screen.
      SetCursor(app ? (takesClicks ? app->m_hCursorPlay : app->m_hCursorWait) : nullptr);
      return 0;
    }
    case WM_INITDIALOG:
      return 0;
    case WM_TIMER:
      if (!game) break;
      // Timer ids outside these ranges do not reach the game, but still count as handled.
      if (wParam == kKeyboardTimer || wParam == kIgnoredTimer || wParam >= kFirstAnimationTimer) game->OnTimer(wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (game) game->OnClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      // The words are narrowed to signed values so that negative coordinates survive: a low word
      // of 0xFFF6 becomes -10. This event comes from the right button, while left clicks go to the
      // game.
      Fire_DClick(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam))),
                  static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam))));
      return 0;
    case WM_LINK_RESULT:
      // The two parameters carry the start and end node addresses and are passed to the sinks
      // unchanged. Without a game, or outside play mode, the watch event is raised, which has no
      // counts.
      if (game && game->m_bPlayMode) {
        // Both counts are fetched before the event, while the game is certain to exist.
        SHORT left = game->m_Board.LeftNum();
        SHORT match = game->m_Board.MatchNum();
        Fire_Peek_On_Play(static_cast<intptr_t>(wParam), lParam, left, match);
      } else {
        Fire_Peek_On_Watch(static_cast<intptr_t>(wParam), lParam);
      }
      return 0;
    // From here on, window messages are turned into the matching events for the host, with no data
    // attached and no need for a game.
    case WM_LINK_SYSHELP:
      Fire_SystemHelpOut();
      return 0;
    case WM_LINK_FRIEND:
      Fire_GetFriendHelp();
      return 0;
    case WM_LINK_ARRANGE:
      Fire_Arrange();
      return 0;
    case WM_LINK_STYLE:
      Fire_ChangeStyle();
      return 0;
    case WM_LINK_RELOAD:
      Fire_ReloadStyle();
      return 0;
    default:
      break;
  }
  *handled = false;
  return 0;
}
