/*
 * Binds C++ objects to windows and turns window messages into virtual handler calls. A window
 * property holds the object pointer, and the window procedure is replaced by WndProcThunk, which
 * looks the object up and calls WindowProc; what a handler does not consume goes on to the
 * previous procedure through Default. Binding happens at the first message for windows of the
 * built-in class, after creation for named classes, and at WM_INITDIALOG for dialogs. It ends with
 * UnsubclassWindow or WM_NCDESTROY, which clear the handle and the saved procedure.
 */
#include "platform/win/afxwin.h"

#include <algorithm>
#include <vector>

#include "platform/win/control_parts.h"

namespace {

constexpr char kObjectProp[] = "TorvaneCWnd";

}  // namespace

// Answers null for a window with no bound object.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return static_cast<CWnd*>(GetPropA(hwnd, kObjectProp)); }

CWnd::~CWnd() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    // Unbinding first sends the destruction messages to the previous procedure instead of to an
    // object that is already being destroyed.
    HWND h = UnsubclassWindow();
    ::DestroyWindow(h);
  }
  m_hWnd = nullptr;
}

void CWnd::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  // The property must be in place before the procedure changes, because WndProcThunk finds the
  // object through it. The procedure that was replaced is kept for Default and for unbinding.
  SetPropA(hwnd, kObjectProp, this);
  m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WndProcThunk)));
}

namespace {

// The object CreateEx is making a window for; the creation thunk attaches it at the window's
// first message.
thread_local CWnd* g_creating = nullptr;
constexpr char kAfxWndClass[] = "AfxWnd";

}  // namespace

// Window procedure of the built-in class until an object is bound. Binding at the first message
// lets the object see creation messages such as WM_CREATE, which arrive before CreateWindowExA
// returns.
LRESULT CALLBACK CWnd::CreationThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (CWnd* self = g_creating; self && !FromHandlePermanent(hwnd)) {
    // Cleared before the message is dispatched, so that a window created inside a handler does not
    // claim the same object.
    g_creating = nullptr;
    self->m_hWnd = hwnd;
    SetPropA(hwnd, kObjectProp, self);
    self->m_pfnSuper = ::DefWindowProcA;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WndProcThunk));
    return WndProcThunk(hwnd, msg, wParam, lParam);
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&) { return TRUE; }

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id) {
  if (m_hWnd) return FALSE;
  if (!className) {
    WNDCLASSEXA existing{};
    // The class is registered once and reused by later calls.
    if (!GetClassInfoExA(nullptr, kAfxWndClass, &existing)) {
      WNDCLASSA wc{};
      wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
      wc.lpfnWndProc = CreationThunk;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = kAfxWndClass;
      if (!RegisterClassA(&wc)) return FALSE;
    }
  }
  CREATESTRUCTA cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className ? className : kAfxWndClass;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = rect.left;
  cs.y = rect.top;
  // Windows are created by size, not by edges: left 10 and right 110 give a width of 100.
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = parent ? parent->m_hWnd : nullptr;
  cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
  // The last chance to change the creation values or to refuse, before a window exists.
  if (!PreCreateWindow(cs)) return FALSE;
  const bool viaThunk = !className;
  if (viaThunk) g_creating = this;
  HWND h = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                           cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Cleared here too, in case creation failed before a message reached the thunk.
  g_creating = nullptr;
  if (!h) {
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return FALSE;
  }
  // A window of a named class is bound only now, so its object does not see WM_CREATE.
  if (!viaThunk && !FromHandlePermanent(h)) Attach(h);
  return TRUE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // One object per window and one window per object: a second binding would overwrite the property
  // and lose the saved procedure.
  if (!IsWindow(hwnd) || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  Attach(hwnd);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

// Gives the window back its previous procedure and returns the handle without destroying it; the
// caller is then responsible for the window.
HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  if (IsWindow(h)) {
    if (m_pfnSuper) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    RemovePropA(h, kObjectProp);
  }
  m_hWnd = nullptr;
  m_pfnSuper = nullptr;
  return h;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

std::string CWnd::GetWindowText() const { return platform::win::detail::WindowText(m_hWnd); }

void CWnd::CenterWindow(HWND alternateOwner) {
  RECT r, area;
  ::GetWindowRect(m_hWnd, &r);
  // A hidden or minimised owner has no useful position, so the screen is used instead.
  HWND over = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
  if (over && ::IsWindowVisible(over) && !::IsIconic(over)) ::GetWindowRect(over, &area);
  else area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The window's middle is put on the area's middle: width 200 in an area from 0 to 1024 gives x =
  // 412.
  int w = r.right - r.left, h = r.bottom - r.top;
  ::SetWindowPos(m_hWnd, nullptr, (area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CWnd::WndProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* self = FromHandlePermanent(hwnd);
  if (!self) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  // Copied before the handler runs, because the object may be gone when WM_NCDESTROY needs it.
  WNDPROC super = self->m_pfnSuper;
  // Handlers can cause nested messages. Restoring the outer one afterwards lets a WM_LBUTTONDOWN
  // handler still call Default for its own message after a nested WM_KILLFOCUS.
  Message saved = self->m_current;
  self->m_current = Message{msg, wParam, lParam};
  LRESULT r = self->WindowProc(msg, wParam, lParam);
  // The handler may have detached or deleted the object; look it up again.
  if (FromHandlePermanent(hwnd) == self) self->m_current = saved;
  if (msg == WM_NCDESTROY) {
    // The last message of a window ends the binding. PostNcDestroy comes last and the object is
    // not touched after it, so an override may delete the object there.
    if (CWnd* still = FromHandlePermanent(hwnd)) {
      RemovePropA(hwnd, kObjectProp);
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
      still->m_hWnd = nullptr;
      still->m_pfnSuper = nullptr;
      still->PostNcDestroy();
    }
  }
  return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, msg, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

// Passes on the message as it arrived, even if the handler changed its own copies of the
// arguments.
LRESULT CWnd::Default() { return DefWindowProc(m_current.msg, m_current.wParam, m_current.lParam); }

// OnCommand and OnNotify decide by their result whether the message also goes to Default. Most
// other handlers must call Default themselves, and an override that does not call it keeps the
// message from the previous procedure.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam) ? 0 : Default();
    case WM_NOTIFY: {
      LRESULT result = 0;
      return OnNotify(wParam, lParam, &result) ? result : Default();
    }
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_CREATE:
      // The result goes back to the system, where -1 from WM_CREATE cancels the creation.
      return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), pt);
      return 0;
    case WM_MOUSELEAVE:
      return OnMouseLeave(wParam, lParam);
    case WM_KILLFOCUS:
      OnKillFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      return Default();
  }
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
LRESULT CWnd::OnMouseLeave(WPARAM, LPARAM) { return Default(); }
void CWnd::OnKillFocus(HWND) { Default(); }
void CWnd::OnDestroy() { Default(); }

// ---- CDialog ----------------------------------------------------------------------------------
CDialog::CDialog(HINSTANCE resources, UINT templateId, CWnd* parent)
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_hResources(resources) {}

// After this the handle is null, so the base destructor finds nothing left to destroy.
CDialog::~CDialog() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    HWND h = UnsubclassWindow();
    ::DestroyWindow(h);
  }
}

// Handles WM_INITDIALOG alone, whose lParam is the object passed by DoModal or Create. From Attach
// on, messages reach the object through WndProcThunk before the dialog's own procedure.
INT_PTR CALLBACK CDialog::DlgProcThunk(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* self = reinterpret_cast<CDialog*>(lParam);
  if (!self) return TRUE;
  self->Attach(hwnd);
  // Set by hand, because this message did not come through WndProcThunk.
  self->m_current = Message{msg, 0, lParam};
  RECT before;
  ::GetWindowRect(hwnd, &before);
  BOOL focus = self->OnInitDialog();
  // OnInitDialog may have destroyed the window, which leaves nothing to measure or centre.
  if (!IsWindow(hwnd)) return FALSE;
  // A modal dialog that did not move itself stands over its owner.
  RECT after;
  ::GetWindowRect(hwnd, &after);
  if (self->m_bModal && after.left == before.left && after.top == before.top) self->CenterWindow();
  return focus;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  // Must be set before the dialog is created, because DlgProcThunk reads it while DialogBoxParamA
  // is still running.
  m_bModal = true;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR r = DialogBoxParamA(m_hResources, MAKEINTRESOURCEA(m_nIDTemplate), owner, DlgProcThunk,
                              reinterpret_cast<LPARAM>(this));
  m_bModal = false;
  return r;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  m_bModal = false;
  HWND h = CreateDialogParamA(m_hResources, MAKEINTRESOURCEA(templateId), parent ? parent->m_hWnd : nullptr,
                              DlgProcThunk, reinterpret_cast<LPARAM>(this));
  return h ? TRUE : FALSE;
}

// TRUE lets the system set the initial focus; an override that sets the focus itself returns
// FALSE.
BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The high word of wParam is the notification and the low word the control id: 0x00000002 is a
// click on IDCANCEL. An override must pass on what it does not handle, or OK and Cancel stop
// closing the dialog.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(static_cast<uintptr_t>(wParam)) != BN_CLICKED) return FALSE;
  switch (LOWORD(static_cast<uintptr_t>(wParam))) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}
