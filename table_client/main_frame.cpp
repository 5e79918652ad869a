// CMainFrame: creation, sizing, the non-client redraws of the skinned caption, the leave
// question, the invitation timer and answer.
#include "table_client/main_frame.h"

#include <cstring>

#include "platform/base/base.h"
#include "platform/win/afx.h"
#include "table_client/game_close_dialog.h"
#include "table_client/salon_app.h"

// Runs modally, so the caller waits here. The answer is read from the dialog object afterwards,
// not from DoModal's return value.
BOOL RunLeaveDialog(CTableWnd& table) {
  CGameCloseDialog dialog(nullptr);
  dialog.SetImagePath(table.m_strImagePath);
  dialog.SetTable(table.GetTable());
  const TableStartupSettings& s = theApp.Settings();
  dialog.SetModes(s.m_bReview != 0, s.m_bPlayer != 0);
  dialog.SetQuestionColors(static_cast<COLORREF>(table.Skin(142)), static_cast<COLORREF>(table.Skin(144)),
                           static_cast<COLORREF>(table.Skin(143)));
  dialog.DoModal();
  return dialog.ShouldClose();
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  if (m_hIcon) DestroyIcon(m_hIcon);
}

BOOL CMainFrame::LoadFrame() {
  HINSTANCE module = platform::win::ThisModuleInstance();
  char title[64] = "Torvane";
  LoadStringA(module, kFrameResourceId, title, sizeof title);
  // The document title's first part is the window's title.
  if (char* cut = std::strchr(title, '\n')) *cut = '\0';
  // Neither the accelerators nor the icon are required: with a null handle the frame is still
  // created, and TranslateAccelerator then turns every key down.
  m_hAccel = LoadAcceleratorsA(module, MAKEINTRESOURCEA(kFrameResourceId));
  m_hIcon = LoadIconA(module, MAKEINTRESOURCEA(kFrameResourceId));
  const RECT r{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // Left equals right and top equals bottom, so the rectangle is empty; PreCreateWindow replaces a
  // width of 0 with its own position and size.
  return CreateEx(0, nullptr, title, kMainFrameStyle, RECT{r.left, r.top, r.left, r.top}, nullptr, 0);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs) {
  // WS_CAPTION includes the WS_BORDER bit, so both go; the sizing frame and the system menu bits
  // of WS_OVERLAPPEDWINDOW stay.
  cs.style &= ~static_cast<LONG>(WS_CAPTION);
  if (cs.cx == 0 || cs.cx == CW_USEDEFAULT) {
    cs.x = cs.y = 10;
    cs.cx = 800;
    cs.cy = 600;
  }
  return CWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::TranslateAccelerator(MSG* msg) {
  return m_hAccel && m_hWnd && ::TranslateAcceleratorA(m_hWnd, m_hAccel, msg) ? TRUE : FALSE;
}

// Window messages can arrive before the table window is made and after it is gone, so handlers ask
// here before using it.
bool CMainFrame::HasTable() const { return m_wndTable.m_hWnd && IsWindow(m_wndTable.m_hWnd); }

void CMainFrame::DrawTableCaption() {
  if (HasTable()) m_wndTable.DrawCaption();
}

// Returning -1 makes the creation of the frame fail. Later failures return 0 and only mark a
// failed part, which lets OnCloseFrame close without the leave question.
int CMainFrame::OnCreateFrame() {
  if (Default() == -1) return -1;
  m_wndTable.Create(kTableWndId, this);
  if (!HasTable()) {
    // Without the table window nothing would ever close this window: it closes at once.
    platform::Trace("main frame: the table window could not be created");
    theApp.SetPartFailed();
    return 0;
  }
  m_wndTable.LoadSkin(theApp.GetGameLibrary(), 0);
  if (!theApp.GetGameLibrary()) {
    platform::Trace("main frame: the table's skin library is missing");
    theApp.SetPartFailed();
  }
  // Set only after the skin step, because OnSizeFrame ignores every size until then and so never
  // lays out a table that has not been through LoadSkin.
  m_bCreated = 1;
  return 0;
}

void CMainFrame::OnSizeFrame(UINT type, int cx, int cy) {
  if (!m_bCreated || type == SIZE_MINIMIZED) return;
  if (type == SIZE_RESTORED) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(m_hWnd, &wp);
    const RECT& n = wp.rcNormalPosition;
    // The restored window is always put back at 10,10 with its size kept: 200,150,1000,750 becomes
    // 10,10,810,610. Once it is there the test fails, so the placement is not set again.
    if (n.left != 10 || n.top != 10) {
      // n refers to the very field being assigned; the new RECT is complete before it is copied
      // over, so the width and height still come from the old values.
      wp.rcNormalPosition = RECT{10, 10, 10 + n.right - n.left, 10 + n.bottom - n.top};
      SetWindowPlacement(m_hWnd, &wp);
    }
  }
  if (!HasTable()) return;
  m_wndTable.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER);
  m_wndTable.Layout(0, 0, cx, cy);
  m_wndTable.RedrawFrame();
}

void CMainFrame::OnCloseFrame() {
  CLinkSalonImp* t = HasTable() ? m_wndTable.GetTable() : nullptr;
  // The null test on t must stand before the two reads through it. Only a running, connected game
  // outside review mode with no failed part reaches the question.
  const bool closeNow = theApp.IsPartFailed() || theApp.IsReviewMode() || !t || t->m_bGameOver || t->m_bReconnecting;
  if (closeNow || RunLeaveDialog(m_wndTable)) DestroyWindow();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreateFrame();
    case WM_SIZE: {
      const LRESULT r = Default();
      OnSizeFrame(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return r;
    }
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (!mmi) return 0;
      mmi->ptMinTrackSize = theApp.IsLargeScreen() ? POINT{800, 600} : POINT{640, 480};
      // A maximised window starts exactly at the screen corner instead of being shifted outwards
      // by its frame.
      mmi->ptMaxPosition = POINT{0, 0};
      return 0;
    }
    case WM_ERASEBKGND:
      // While maximised, the table is fitted to the client area here too. TRUE reports the
      // background as erased, so none is painted under the table.
      if ((GetStyle() & WS_MAXIMIZE) && HasTable()) {
        RECT rc;
        GetClientRect(&rc);
        m_wndTable.SetWindowPos(nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER);
      }
      return TRUE;
    case WM_NCCALCSIZE: {
      const LRESULT r = Default();
      // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the one to
      // change; otherwise it points to a plain RECT.
      RECT* rc = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (rc) {
        // Widens the client area that Default has just computed, back over the frame. With a
        // border of 1, a frame of 4 and a caption of 19, the sides and bottom move out by 5 and
        // the top by 24.
        const int side = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXFRAME);
        rc->left -= side;
        rc->right += side;
        rc->top -= GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYFRAME);
        rc->bottom += GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYFRAME);
      }
      return r;
    }
    case WM_NCACTIVATE:
      DrawTableCaption();
      // Default is left out so that the system draws no caption of its own; TRUE lets the
      // activation change go ahead.
      return TRUE;
    case WM_NCPAINT:
    case WM_SIZING:
    case WM_MOVING:
    case WM_NCLBUTTONDOWN:
    case WM_INITMENUPOPUP: {
      // Default may paint over the frame area, so the skinned caption is drawn after it.
      const LRESULT r = Default();
      DrawTableCaption();
      return r;
    }
    case WM_NCMOUSEMOVE:
      // HTLEFT to HTBOTTOMRIGHT are the sizing edges and corners.
      if (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT)) DrawTableCaption();
      return Default();
    case WM_LBUTTONDOWN:
      Default();
      // A press in the client area is handed on as a press on the caption, which lets the window
      // be dragged without a system title bar.
      PostMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
      return 0;
    case WM_ACTIVATE:
      m_wndTable.m_bPressed = 0;
      return Default();
    case WM_ACTIVATEAPP:
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      return 0;
    case WM_TIMER:
      // The join lock timer fires once and works without a table; other timers go to the table if
      // there is one.
      if (wParam == kJoinLockTimer) {
        theApp.OnJoinLockTimer();
        KillTimer(kJoinLockTimer);
      } else if (CLinkSalonImp* t = HasTable() ? m_wndTable.GetTable() : nullptr) {
        t->OnTimer(m_hWnd, static_cast<UINT>(wParam));
      }
      return Default();
    case WM_CLOSE:
      OnCloseFrame();
      return 0;
    case WM_JOIN_TEAM_AGREED:
      theApp.OnJoinTeamAgreed(static_cast<LONG>(wParam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == ID_FILE_NEW) return 0;
      if (LOWORD(wParam) == ID_FILE_OPEN) {
        // The class library would ask for a file that opens nothing; there is no file dialog here.
        platform::Trace("main frame: file open is not offered");
        return 0;
      }
      return Default();
    case WM_DESTROY:
      Default();
      // Ends the message loop, so closing this window ends the program's run.
      PostQuitMessage(0);
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
