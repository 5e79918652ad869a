// Thin MFC-shaped window classes over the window stand-in: CWnd (a C++ object attached to a
// window, its messages routed to virtual handlers) and CDialog (modal and modeless dialogs from
// the module's templates). Text is cp936 std::string.
#pragma once

#include <string>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

// Common-control notifications that windows of the table answer.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;
constexpr UINT TTN_GETDISPINFOA = static_cast<UINT>(-520), TTN_GETDISPINFOW = static_cast<UINT>(-530);
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
struct NMTTDISPINFOW {
  NMHDR hdr;
  char16_t* lpszText;
  char16_t szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;

// Mouse-leave tracking: WM_MOUSELEAVE is posted once the mouse has left the window.
constexpr DWORD TME_HOVER = 0x1, TME_LEAVE = 0x2, TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
PLATFORM_API BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
#define _TrackMouseEvent TrackMouseEvent

class PLATFORM_API CWnd {
 public:
  CWnd() = default;
  // A window still attached is detached first (its procedure restored) and then destroyed.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // The object attached to a window through SubclassWindow or a CDialog, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Routes the window's messages through this object (its own procedure becomes the default
  // handling). FALSE when the window is invalid or already attached to an object.
  // Creates a window attached to this object from its first message (WM_NCCREATE), so that
  // OnCreate and every handler see the creation. className null: the class library's plain
  // class "AfxWnd" (arrow cursor, no background). PreCreateWindow may change the request.
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id);
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
  }
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  BOOL DestroyWindow();

  // Wrappers of the window functions.
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
  void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
  void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(const RECT* r = nullptr, HRGN rgn = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, r, rgn, flags);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, ms, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  std::string GetWindowText() const;
  HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageA(m_hWnd, msg, w, l); }
  BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::PostMessageA(m_hWnd, msg, w, l); }
  // Centres the window over its owner (or the given window), else over the screen.
  void CenterWindow(HWND alternateOwner = nullptr);

 protected:
  // Every message of the window: the default routes the messages below to their handlers and
  // the rest to Default().
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The window's own handling of the message being served.
  LRESULT Default();
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // After the window is gone (WM_NCDESTROY); the object is detached by then.
  virtual void PostNcDestroy() {}
  // Before CreateEx makes the window; FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
  // WM_CREATE; -1 stops the creation. The default runs Default().
  virtual int OnCreate(LPCREATESTRUCT cs);

  // Handlers; each default runs Default().
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);             // TRUE: handled
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);  // TRUE: handled
  virtual void OnTimer(UINT_PTR id);
  virtual BOOL OnEraseBkgnd(HDC dc);
  virtual void OnPaint();
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  virtual void OnKillFocus(HWND newFocus);
  virtual void OnDestroy();

 private:
  static LRESULT CALLBACK WndProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK CreationThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Attach(HWND hwnd);

  WNDPROC m_pfnSuper = nullptr;
  struct Message {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  } m_current;

  friend class CDialog;
};

class PLATFORM_API CDialog : public CWnd {
 public:
  // The template is looked up in the module that constructs the dialog.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr)
      : CDialog(platform::win::ThisModuleInstance(), templateId, parent) {}
  ~CDialog() override;

  // Runs the dialog modally over the parent's top-level window; answers EndDialog's result
  // (-1 when the template cannot be made into a dialog).
  virtual INT_PTR DoModal();
  // Creates the dialog modeless (shown when its template says WS_VISIBLE). parent may be null.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
  void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
  DWORD GetDefID() { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
  bool IsModal() const { return m_bModal; }

  virtual BOOL OnInitDialog();  // TRUE: the first control takes the focus
  virtual void OnOK();          // EndDialog(IDOK)
  virtual void OnCancel();      // EndDialog(IDCANCEL)

 protected:
  CDialog(HINSTANCE resources, UINT templateId, CWnd* parent);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  HINSTANCE m_hResources;

 private:
  static INT_PTR CALLBACK DlgProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool m_bModal = false;
};
