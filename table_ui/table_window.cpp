// The table window's levels: construction and destruction, creation of the children, the
// message maps and the skin reload. The skin, the layout and the drawing are in
// table_window_skin.cpp.
#include "table_ui/table_window.h"

#include "platform/win/frame.h"

namespace {

// Takes the handle by reference and clears it, so a second call on the same member does nothing.
void DeleteBitmap(HBITMAP& b) {
  if (b) DeleteObject(b);
  b = nullptr;
}

}  // namespace

BOOL CSplitter_Wnd::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  if (m_hBrush) {
    FillRect(dc, &rc, m_hBrush);
  } else {
    // COLORREF is 0x00BBGGRR, hence red. This brush is made per erase and deleted here, whereas
    // m_hBrush is borrowed and left alone.
    HBRUSH red = CreateSolidBrush(0x0000FF);
    FillRect(dc, &rc, red);
    DeleteObject(red);
  }
  return TRUE;
}

// ---- Level 3 ---------------------------------------------------------------------------------
CPtbTableWnd3_Adv3::CPtbTableWnd3_Adv3() {
  m_barPane.SetColor(0x0075A39D);
  m_barTitle.SetColor(0x0075A39D);
}

CPtbTableWnd3_Adv3::~CPtbTableWnd3_Adv3() {
  DeleteBitmap(m_bmpListLeft);
  DeleteBitmap(m_bmpListMid);
  DeleteBitmap(m_bmpListRight);
  DeleteBitmap(m_bmpCenter);
  DeleteBitmap(m_bmpSeparator);
  if (m_brushSeparator) DeleteObject(m_brushSeparator);
  m_brushSeparator = nullptr;
  // A bitmap cannot be deleted while selected into a device context, so the original one goes back
  // in before m_bmpFrame is deleted below.
  if (m_dcFrame) {
    if (m_bmpFrameOld) SelectObject(m_dcFrame, m_bmpFrameOld);
    DeleteDC(m_dcFrame);
  }
  DeleteBitmap(m_bmpFrame);
  if (m_fontCaption) DeleteObject(m_fontCaption);
  // The controls go before the window that holds them.
  m_wndBrowser.reset();
}

BOOL CPtbTableWnd3_Adv3::PreCreateWindow(CREATESTRUCTA& cs) {
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the thin border goes along with the title
  // bar.
  cs.style &= ~static_cast<LONG>(WS_CAPTION);
  return CWnd::PreCreateWindow(cs);
}

void CPtbTableWnd3_Adv3::RedrawFrame() {
  if (!m_hWnd) return;
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  DrawFrame(dc);
  ReleaseDC(m_hWnd, dc);
}

// The memory context is created once and kept, while the bitmap is replaced on a size change:
// going from 800 x 600 to 1000 x 600 deselects and deletes the old one and makes another. At an
// unchanged size the frame is just drawn again into the same bitmap.
void CPtbTableWnd3_Adv3::RebuildFrameBuffer() {
  if (!m_hWnd) return;
  RECT rc;
  GetClientRect(&rc);
  // An empty client area, as when minimised, leaves the existing buffer as it is.
  if (rc.right <= 0 || rc.bottom <= 0) return;
  HDC dc = GetDC(m_hWnd);
  if (!m_dcFrame) m_dcFrame = CreateCompatibleDC(dc);
  // The buffer follows the client size, so that a larger window is never left half painted.
  if (m_bmpFrame && (m_sizeFrame.cx != rc.right || m_sizeFrame.cy != rc.bottom)) {
    SelectObject(m_dcFrame, m_bmpFrameOld);
    m_bmpFrameOld = nullptr;
    DeleteBitmap(m_bmpFrame);
  }
  if (!m_bmpFrame) {
    // Made from the window's context, because a fresh memory context holds a monochrome bitmap and
    // would yield a monochrome buffer.
    m_bmpFrame = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    // After a failed creation the size is 0 x 0 and m_bmpFrame is null, so the next call tries
    // again.
    m_sizeFrame = m_bmpFrame ? SIZE{rc.right, rc.bottom} : SIZE{0, 0};
    if (m_bmpFrame) m_bmpFrameOld = SelectObject(m_dcFrame, m_bmpFrame);
  }
  ReleaseDC(m_hWnd, dc);
  if (m_bmpFrame) DrawFrame(m_dcFrame);
}

BOOL CPtbTableWnd3_Adv3::OnEraseBkgnd(HDC dc) {
  // While a horizontal separator is dragged the strip alone is painted.
  if (m_nHotZone == 3 || m_nHotZone == 4) return FALSE;
  // This copies finished pixels and draws nothing itself, so changed pane rectangles appear here
  // after RebuildFrameBuffer has run, as OnLButtonUp arranges.
  if (m_dcFrame && m_bmpFrame) {
    RECT rc;
    GetClientRect(&rc);
    BitBlt(dc, 0, 0, rc.right, rc.bottom, m_dcFrame, 0, 0, SRCCOPY);
  }
  return FALSE;
}

// Without a library the current skin and layout stay. Both reloads come before Layout so that
// positions can follow the new values, and the redraw comes last so that it uses the new
// rectangles.
LRESULT CPtbTableWnd3_Adv3::OnReloadSkin() {
  HINSTANCE lib = ReloadResourceLibrary();
  if (!lib) return 0;
  ReloadFrameSkin(lib);
  ReloadSkin(lib);
  RECT rc;
  GetClientRect(&rc);
  Layout(0, 0, rc.right, rc.bottom);
  RedrawFrame();
  return 0;
}

LRESULT CPtbTableWnd3_Adv3::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return 0;
    case table_wnd::WM_RELOAD_SKIN:
      return OnReloadSkin();
    // The TRUE from OnSetCursor ends cursor handling, so the shape chosen from m_nHotZone is not
    // replaced by the default one.
    case WM_SETCURSOR:
      return OnSetCursor();
    case WM_MOVING:
      // lParam points to the proposed screen rectangle; OnMoving takes its left and top for the
      // root window and keeps that window's size.
      OnMoving(reinterpret_cast<RECT*>(lParam));
      return TRUE;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// ---- Level 4 ---------------------------------------------------------------------------------
CPtbTableWnd3_Adv4::CPtbTableWnd3_Adv4() {
  // Starting values that hold until SetSkin or a direct write replaces them. String 142 lands in
  // slot 142 - 101 = 41 of m_nSkin, which is otherwise zeroed.
  SetSkin(142, 0xFFFFFF);
  SetSkin(144, 0xFCBF82);
  SetSkin(143, 0);
  SetSkin(145, 0xFFFFFF);
  SetSkin(146, 0);
}

CPtbTableWnd3_Adv4::~CPtbTableWnd3_Adv4() { DeleteBitmap(m_bmpDlgButton); }

void CPtbTableWnd3_Adv4::DrawButtonCaptions(HDC dc) {
  HGDIOBJ old = SelectObject(dc, m_fontCaption);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The label starts at the box's right edge: a box ending at 100 gets text from 100 to 130.
  // OnLButtonDown accepts presses up to 25 pixels past the box, so the two widths belong together.
  RECT setup{m_Rect_SetupText.right, m_Rect_SetupText.top, m_Rect_SetupText.right + 30, m_Rect_SetupText.bottom};
  DrawTextA(dc, "设置", -1, &setup, DT_SINGLELINE | DT_VCENTER);
  RECT exit{m_Rect_ExitText.right, m_Rect_ExitText.top, m_Rect_ExitText.right + 30, m_Rect_ExitText.bottom};
  DrawTextA(dc, "退出", -1, &exit, DT_SINGLELINE | DT_VCENTER);
  // The font is put back so that m_fontCaption does not stay selected in the caller's context; the
  // text colour and background mode remain changed.
  SelectObject(dc, old);
}

LRESULT CPtbTableWnd3_Adv4::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case table_wnd::kCmdExit: ExitTable(); return 0;
        // kCmdPage and kSetupId are both 36873, so a WM_COMMAND carrying the setup strip's child
        // id would also open the page.
        case table_wnd::kCmdPage: OpenPageUrl(); return 0;
        case table_wnd::kCmdPrevRound: OnPrevRound(); return 0;
        case table_wnd::kCmdNextRound: OnNextRound(); return 0;
        case table_wnd::kCmdSave: OnSave(); return 0;
        case table_wnd::kCmdAutoPlay: OnAutoPlay(); return 0;
        default: break;
      }
      break;
    default:
      break;
  }
  // Unhandled commands and other messages go down to level 3, and from there to CWnd.
  return CPtbTableWnd3_Adv3::WindowProc(msg, wParam, lParam);
}

// ---- Level 6 ---------------------------------------------------------------------------------
CPtbTableWnd3_Adv6::CPtbTableWnd3_Adv6() {
  SetSkin(148, 0);
  SetSkin(153, 0x0075A39D);
}

CPtbTableWnd3_Adv6::~CPtbTableWnd3_Adv6() {
  // These child windows are destroyed before their member objects; the browser follows later, in
  // the level 3 destructor.
  m_wndTitle.DestroyWindow();
  m_wndSetup.DestroyWindow();
}

void CPtbTableWnd3_Adv6::Create(UINT id, CWnd* parent) {
  const RECT empty{};
  // On failure no children are made and nothing is returned, so a caller can tell from m_hWnd.
  if (!CWnd::Create(nullptr, "", table_wnd::kChildStyle, empty, parent, id)) return;
  // The children start with an empty rectangle and need a later layout to become visible.
  // GetBrowser and GetBrowserWindow give null if m_wndBrowser stays empty.
  platform::com::AxControl::Create(ptb_controls::kClsidWebBrowser, m_hWnd, table_wnd::kBrowserId, empty, &m_wndBrowser);
  m_wndSetup.Create(nullptr, nullptr, table_wnd::kControlStyle, empty, this, table_wnd::kSetupId);
  m_wndTitle.Create(nullptr, nullptr, table_wnd::kControlStyle, empty, this, table_wnd::kTitleId);
  m_wndSplitter.Create(nullptr, "", table_wnd::kChildStyle, empty, this, table_wnd::kSplitterId);
  // kChildStyle includes WS_VISIBLE, so the strip is hidden explicitly; DrawDragFeedback shows it
  // during a drag and OnLButtonUp hides it again.
  m_wndSplitter.ShowWindow(SW_HIDE);
}

// The strip's messages call the same virtual operations as the level 4 commands and caption
// presses, so an override of ExitTable or OpenPageUrl serves all these routes.
LRESULT CPtbTableWnd3_Adv6::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETUP_HELP: OpenHelpUrl(); return 0;
    case WM_SETUP_SETTINGS: ShowSettingsDialog(); return 0;
    case WM_SETUP_SHOP: OpenPageUrl(); return 0;
    case WM_SETUP_EXIT: ExitTable(); return 0;
    default: return CPtbTableWnd3_Adv4::WindowProc(msg, wParam, lParam);
  }
}
