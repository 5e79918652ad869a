// CBoard: methods, dispatch, the control window.
#include "avatar_board/board.h"

#include "avatar_board/pavolet_app.h"
#include "platform/com/dispatch.h"
#include "platform/win/module.h"

using platform::com::ConnectionPoint;

namespace {

// Ties the window to its object. The stored value is an IBoard pointer and must be cast back
// through IBoard, because the object has several bases at different addresses.
const char kWindowProp[] = "PavoletBoardObject";

const platform::com::DispMemberName kMembers[] = {
    {"BackColor", DISPID_BACKCOLOR},       {"ForeColor", DISPID_FORECOLOR},
    {"Picture", DISPID_PICTURE},           {"Redraw", DISPID_BOARD_Redraw},
    {"Setup", 0x11},                       {"SetImagePath", DISPID_BOARD_SetImagePath},
    {"SetAvactItem", DISPID_BOARD_SetAvactItem},
};

}  // namespace

CBoard::CBoard(IUnknown* outer)
    : AggregatableComObject(outer), m_cpEvents(static_cast<IBoard*>(this), this, DIID__IBoardEvents) {
  pavolet_module::Server().ObjectCreated();
}

CBoard::~CBoard() { pavolet_module::Server().ObjectDestroyed(); }

void CBoard::FinalRelease() {
  // The window goes first, because its messages still call into this object and its painter.
  DestroyControlWindow();
  m_cpEvents.UnadviseAll();
  // The member is cleared before Release, so code that runs during the release finds no stale
  // pointer.
  if (m_pPicture) std::exchange(m_pPicture, nullptr)->Release();
}

HRESULT CBoard::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // COM's aggregation rule: an outer object may ask a new inner one only for IUnknown, which it
  // needs to control the inner object's lifetime.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return Answer(new CBoard(outer), outer != nullptr, riid, ppv);
}

// IBoard answers for the show-board interface it derives from.
HRESULT CBoard::QueryExtra(REFIID riid, void** ppv) {
  // The cast is valid because IBoard derives from IShowBoard.
  if (riid == ptb_controls::kIidShowBoard) return platform::com::AnswerWith(static_cast<IShowBoard*>(this), ppv);
  return E_NOINTERFACE;
}

// ---- Show-board operations that do something ----------------------------------------------

HRESULT CBoard::get_BackColor(OLE_COLOR* color) {
  if (!color) return E_POINTER;
  *color = m_clrBackColor;
  return S_OK;
}

HRESULT CBoard::get_ForeColor(OLE_COLOR* color) {
  if (!color) return E_POINTER;
  *color = m_clrForeColor;
  return S_OK;
}

HRESULT CBoard::put_Picture(IDispatch* picture) {
  // The new reference is taken before the old one is released, so putting the same object again
  // cannot destroy it in between. Null just clears the picture.
  if (picture) picture->AddRef();
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = picture;
  return S_OK;
}

HRESULT CBoard::get_Picture(IDispatch** picture) {
  if (!picture) return E_POINTER;
  *picture = m_pPicture;
  // The caller receives a reference of its own to release; with no picture it gets null and S_OK.
  if (m_pPicture) m_pPicture->AddRef();
  return S_OK;
}

HRESULT CBoard::Redraw() {
  // Only marks the window. The painting follows in OnMessage when the erase message arrives.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
  return S_OK;
}

HRESULT CBoard::Setup() {
  IUnknown* self = nullptr;
  // The reference gained is given back at once, so the call leaves the object as it was.
  if (SUCCEEDED(QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self))) && self) self->Release();
  return S_OK;
}

HRESULT CBoard::SetImagePath(intptr_t path) {
  m_Board.SetImagePath(reinterpret_cast<const char*>(path));
  return S_OK;
}

HRESULT CBoard::SetAvactItem(intptr_t person, intptr_t item) {
  // Only the addresses are handed on; the painter reads the records again at later paints.
  m_Board.SetAvactItem(reinterpret_cast<const uint8_t*>(person), reinterpret_cast<const uint8_t*>(item));
  return S_OK;
}

// ---- Dispatch ---------------------------------------------------------------------------------

HRESULT CBoard::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT CBoard::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo) {
  if (pptinfo) *pptinfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CBoard::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return platform::com::DispIdsOfNames(kMembers, names, count, ids);
}

HRESULT CBoard::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                       UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // An empty parameter block stands in for a null one, so InvokeMethod can read cArgs without a
  // test.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  // Methods return no value, so the caller sees an empty variant after them.
  if (result) VariantInit(result);
  // Holds the object for the length of the call, in case the work done inside makes the host drop
  // its last reference.
  AddRef();
  HRESULT hr = InvokeMethod(id, flags, params, result, argErr);
  Release();
  return hr;
}

HRESULT CBoard::InvokeMethod(DISPID id, WORD flags, DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  using namespace platform::com;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  if (id == DISPID_BACKCOLOR || id == DISPID_FORECOLOR || id == DISPID_PICTURE) {
    // This differs from a direct call of put_Picture, which does store the picture.
    if (put) return S_OK;  // puts have no effect
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    // A get without a place for the result counts as done.
    if (!result) return S_OK;
    if (id == DISPID_PICTURE) {
      result->vt = VT_DISPATCH;
      // The reference taken by get_Picture passes to the caller with the variant.
      return get_Picture(&result->pdispVal);
    }
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(id == DISPID_BACKCOLOR ? m_clrBackColor : m_clrForeColor);
    return S_OK;
  }
  // Method and get flags together are accepted, as some script hosts send both; a put flag is
  // refused.
  if (!(flags & DISPATCH_METHOD) || put) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case DISPID_BOARD_Redraw:
      return Redraw();
    case 0x11:
      return Setup();
    case DISPID_BOARD_SetImagePath: {
      if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      intptr_t path = 0;
      HRESULT hr = DispArgIntPtr(p, 0, &path, argErr);
      return FAILED(hr) ? hr : SetImagePath(path);
    }
    case DISPID_BOARD_SetAvactItem: {
      if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
      intptr_t person = 0, item = 0;
      HRESULT hr = DispArgIntPtr(p, 0, &person, argErr);
      // The item is converted only after the person succeeded, so hr and argErr describe the first
      // failure.
      if (SUCCEEDED(hr)) hr = DispArgIntPtr(p, 1, &item, argErr);
      return FAILED(hr) ? hr : SetAvactItem(person, item);
    }
    default:
      // The other show-board methods (1 to 0x1d) have no effect.
      return id >= 1 && id <= 0x1d ? S_OK : DISP_E_MEMBERNOTFOUND;
  }
}

// ---- Connection points, error info, class info -----------------------------------------------

HRESULT CBoard::FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) {
  if (!ppcp) return E_POINTER;
  *ppcp = nullptr;
  if (riid != DIID__IBoardEvents) return CONNECT_E_NOCONNECTION;
  // The caller gets a counted pointer to a member of this board, not to a separate object.
  m_cpEvents.AddRef();
  *ppcp = &m_cpEvents;
  return S_OK;
}

HRESULT CBoard::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IBoard ? S_OK : S_FALSE; }

HRESULT CBoard::GetClassInfo(ITypeInfo** ppti) {
  if (ppti) *ppti = nullptr;
  return E_NOTIMPL;
}

HRESULT CBoard::GetGUID(DWORD kind, GUID* out) {
  if (!out) return E_POINTER;
  // Naming the default event interface here lets a host find it although GetClassInfo offers no
  // type information.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *out = GUID_NULL;
    return E_INVALIDARG;
  }
  *out = DIID__IBoardEvents;
  return S_OK;
}

// ---- The control window -----------------------------------------------------------------------

HRESULT CBoard::CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) {
  if (!hwndOut) return E_POINTER;
  *hwndOut = nullptr;
  // One window for each board: the old one must be destroyed before another is made.
  if (m_hWnd) return E_UNEXPECTED;
  HWND hwnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_BOARD), parent, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (!hwnd) return E_FAIL;
  m_hWnd = hwnd;
  // WM_INITDIALOG was sent inside CreateDialogParamA, before WindowProc was installed, so the
  // painter gets its handle here.
  m_Board.m_hWnd = hwnd;  // the dialog has initialised
  // The property must be set before the procedure is replaced, since WindowProc finds the object
  // through it and otherwise falls back to the default handling.
  SetPropA(hwnd, kWindowProp, static_cast<IBoard*>(this));
  m_pfnDialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBoard::WindowProc)));
  SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(id));
  // A null rectangle keeps the size of the dialog template. WindowProc is already in place, so a
  // WM_SIZE caused by the move reaches OnMessage and draws.
  if (rect) MoveWindow(hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  *hwndOut = hwnd;
  return S_OK;
}

HRESULT CBoard::GetControlWindow(HWND* hwndOut) {
  if (!hwndOut) return E_POINTER;
  *hwndOut = m_hWnd;
  return m_hWnd ? S_OK : E_FAIL;
}

HRESULT CBoard::DestroyControlWindow() {
  // WindowProc clears both handles on WM_NCDESTROY. The assignments below give the same state when
  // there was no window, so a second call does no harm.
  if (m_hWnd) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  m_Board.m_hWnd = nullptr;
  return S_OK;
}

// Zero leaves every message to the dialog manager and, for WM_INITDIALOG, tells it not to set the
// focus.
INT_PTR CBoard::DialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? 0 : FALSE; }

LRESULT CBoard::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CBoard*>(static_cast<IBoard*>(GetPropA(hwnd, kWindowProp)));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Copied first, so that nothing of the object is read after OnMessage returns.
  WNDPROC base = self->m_pfnDialogProc;
  // The last message a window gets. The property is removed and both handles are cleared, so later
  // calls see no window, and the dialog's own procedure still runs to finish its cleanup.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kWindowProp);
    self->m_hWnd = nullptr;
    self->m_Board.m_hWnd = nullptr;
    return base ? CallWindowProcA(base, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  bool handled = false;
  LRESULT r = self->OnMessage(msg, wParam, lParam, &handled);
  if (handled) return r;
  return base ? CallWindowProcA(base, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CBoard::OnMessage(UINT msg, WPARAM wParam, LPARAM, bool* handled) {
  *handled = true;
  switch (msg) {
    case WM_SIZE:
      // Draws at once at the new size instead of waiting for the next erase.
      if (m_Board.m_hWnd) {
        HDC dc = GetDC(m_hWnd);
        m_Board.Draw(dc);
        ReleaseDC(m_hWnd, dc);
      }
      return 0;
    case WM_ERASEBKGND:
      // wParam carries the device context to paint on, which Windows owns, so it is not released
      // here.
      if (m_Board.m_hWnd) m_Board.Draw(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_INITDIALOG:
      m_Board.m_hWnd = m_hWnd;
      return 0;
    // Consumed here, so the dialog's procedure does not see them.
    case WM_TIMER:
    case WM_RBUTTONDOWN:
      return 0;
    default:
      break;
  }
  *handled = false;
  return 0;
}
