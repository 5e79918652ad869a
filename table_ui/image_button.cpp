/*
 * Paints a dialog button in answer to WM_ERASEBKGND, choosing a GDI+ picture by the enabled and
 * hover state. Mouse moves and leaves change the hover flag and invalidate the window, which
 * brings the next erase and with it the other picture.
 */
#include "table_ui/image_button.h"

#include "platform/base/text.h"
#include "platform/win/afx.h"

std::unique_ptr<Gdiplus::Image> LoadPicture(const std::string& path) {
  // GDI+ opens files by UTF-16 name, so the cp936 path is converted. The cast below relies on
  // char16_t and WCHAR having the same width on Windows.
  std::u16string wide = platform::Cp936ToUtf16(path);
  return std::make_unique<Gdiplus::Image>(reinterpret_cast<const WCHAR*>(wide.c_str()));
}

CImageButton::CImageButton()
    : m_hBkBrush(CreateSolidBrush(0x808080)),
      m_hFont(CreateFontA(12, 6, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体")) {}

CImageButton::~CImageButton() {
  UnsubclassWindow();  // the dialog owns the control
  DeleteObject(m_hBkBrush);
  DeleteObject(m_hFont);
}

void CImageButton::SetImages(const char* normalPath, const char* disabledPath) {
  // A null path becomes an empty one and still yields an image object, so after this call
  // m_pNormal is set and painting no longer takes the caption branch, even when the file cannot be
  // read.
  m_pNormal = LoadPicture(normalPath ? normalPath : "");
  m_pDisabled = LoadPicture(disabledPath ? disabledPath : "");
}

void CImageButton::SetImages3(const char* normalPath, const char* disabledPath, const char* hoverPath) {
  SetImages(normalPath, disabledPath);
  m_pHover = LoadPicture(hoverPath ? hoverPath : "");
}

void CImageButton::SetBkColor(COLORREF colour) {
  DeleteObject(m_hBkBrush);
  m_hBkBrush = CreateSolidBrush(colour);
}

bool CImageButton::IsFlatHover() const { return m_bHoverEnabled && (GetStyle() & BS_FLAT); }

BOOL CImageButton::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  if (m_pNormal) {
    Gdiplus::Image* image = m_pNormal.get();
    // Disabled wins over hover, and without a loaded hover picture the normal one stays.
    if (!IsWindowEnabled()) image = m_pDisabled.get();
    else if (m_bHoverEnabled && m_bHovering && m_pHover) image = m_pHover.get();
    if (image) {
      Gdiplus::Graphics g(dc);
      // These are the top left, top right and bottom left corners, and GDI+ derives the fourth. A
      // 90 x 30 client area gives (0,0), (90,0), (0,30), so the picture is stretched to fill it.
      Gdiplus::Point corners[3] = {{0, 0}, {rc.right, 0}, {0, rc.bottom}};
      g.DrawImage(image, corners, 3);
    }
    return FALSE;
  }
  FillRect(dc, &rc, m_hBkBrush);
  std::string text = GetWindowText();
  HGDIOBJ old = SelectObject(dc, m_hFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  return TRUE;
}

void CImageButton::OnMouseMove(UINT flags, POINT point) {
  Default();
  if (!m_hWnd) return;
  if (IsFlatHover() && !((flags & MK_LBUTTON) && !m_bHovering)) {
    POINT screen = point;
    ClientToScreen(&screen);
    // A window holding the mouse capture gets moves from outside its area too, so the window under
    // the pointer is checked first.
    if (WindowFromPoint(screen) == m_hWnd && GetActiveWindow() && !m_bHovering) {
      m_bHovering = 1;
      Invalidate();
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      TrackMouseEvent(&tme);
    }
  }
  if (m_hToolTip) {
    MSG m{m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y), GetTickCount(), point};
    ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
}

LRESULT CImageButton::OnMouseLeave(WPARAM, LPARAM) {
  if (IsFlatHover()) {
    m_bHovering = 0;
    Invalidate();
  }
  return 0;
}

void CImageButton::OnKillFocus(HWND) {
  m_bHovering = 0;
  Default();
}

BOOL CImageButton::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || (hdr->code != TTN_GETDISPINFOA && hdr->code != TTN_GETDISPINFOW)) return FALSE;
  m_strToolTip = GetWindowText();
  if (hdr->code == TTN_GETDISPINFOA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    info->lpszText = m_strToolTip.data();
    info->hinst = AfxGetResourceHandle();
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // The UTF-16 text is a member for the same reason as the cp936 one: the tooltip uses the
    // pointer after the return.
    m_strToolTipW = platform::Cp936ToUtf16(m_strToolTip);
    info->lpszText = m_strToolTipW.data();
    info->hinst = AfxGetResourceHandle();
  }
  *result = TRUE;
  return TRUE;
}
