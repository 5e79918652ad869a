// CImage_Buttons and its two bars: painting, hover, tooltips and presses.
#include "table_ui/image_buttons.h"

#include <cstring>

CImage_Buttons::~CImage_Buttons() {
  if (m_tooltip.m_hWnd) m_tooltip.DestroyWindow();
}

// The grid is set from the normal picture and then used to cut the hover picture, so the order
// matters and both pictures need the same cell layout.
void CImage_Buttons::LoadImages(const char* normalPath, const char* hoverPath, int16_t columns, int16_t rows) {
  m_cells.clear();
  m_pNormal = table_ui::LoadBitmapFile(normalPath);
  m_pHover = table_ui::LoadBitmapFile(hoverPath);
  m_grid.Set(m_pNormal.get(), columns, rows);
  m_cells = table_ui::CutCells(m_pHover.get(), m_grid);
}

void CImage_Buttons::AddToolTipText(const char* text) { m_tips.push_back(text ? text : ""); }

SIZE CImage_Buttons::GetImageSize() const {
  if (!m_pNormal) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(m_pNormal->GetWidth()), static_cast<LONG>(m_pNormal->GetHeight())};
}

void CImage_Buttons::CreateToolTips() {
  if (!m_hWnd) return;
  if (!m_tooltip.m_hWnd && !m_tooltip.Create(this, WS_POPUP | WS_VISIBLE | TTS_ALWAYSTIP)) return;
  m_tooltip.Activate(TRUE);
  for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
    const RECT r = m_grid.Cell(i);
    // Ids start at 1, so cell 0 is tool 1; the WM_NOTIFY case subtracts the 1 again to index
    // m_tips. The texts must therefore be added in cell order.
    m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &r, static_cast<UINT_PTR>(i) + 1);
  }
}

void CImage_Buttons::OnButtonClick(int16_t) {}

void CSetup_Buttons::OnButtonClick(int16_t index) {
  // The four messages are consecutive, so the index is added to the first: cell 2 sends
  // WM_USER+302. The range check also drops -1, a press outside the cells.
  if (index < 0 || index > 3 || !m_hNotifyWnd) return;
  ::SendMessageA(m_hNotifyWnd, WM_SETUP_HELP + static_cast<UINT>(index), 0, 0);
}

void CPage_Buttons::OnButtonClick(int16_t index) {
  if (!m_hNotifyWnd) return;
  if (index == 0) ::SendMessageA(m_hNotifyWnd, WM_PAGE_PREVIOUS, 0, 0);
  else if (index == 1) ::SendMessageA(m_hNotifyWnd, WM_PAGE_NEXT, 0, 0);
}

void CImage_Buttons::Paint(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  table_ui::DrawStretched(dc, m_pNormal.get(), rc.right, rc.bottom);
  // The bar is stretched to the window, but the cell is placed by the grid's coordinates, so the
  // two line up when the window has the size from GetImageSize.
  if (m_nHover >= 0 && m_nHover < static_cast<int>(m_cells.size()) && m_cells[static_cast<size_t>(m_nHover)]) {
    const RECT cell = m_grid.Cell(m_nHover);
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_cells[static_cast<size_t>(m_nHover)].get(), static_cast<INT>(cell.left), static_cast<INT>(cell.top));
  }
}

LRESULT CImage_Buttons::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Every message is offered to the tooltip first, as the default procedure of the bar does.
  if (m_tooltip.m_hWnd && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    MSG m{m_hWnd, msg, wParam, lParam, GetTickCount(), {}};
    m_tooltip.RelayEvent(&m);
  } else if (m_tooltip.m_hWnd && msg == WM_MOUSELEAVE) {
    MSG m{m_hWnd, msg, wParam, lParam, GetTickCount(), {}};
    m_tooltip.RelayEvent(&m);
  }
  // lParam holds a client point for the mouse move and press; the other cases do not use pt.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_MOUSEMOVE: {
      Default();
      if ((wParam & MK_LBUTTON) && !m_bTracking) return 0;
      POINT screen = pt;
      ClientToScreen(&screen);
      if (::WindowFromPoint(screen) != m_hWnd || !::GetActiveWindow()) return 0;
      const int k = HitTest(pt);
      // A move within the same cell ends here, so the bar is repainted when the hovered cell
      // changes and not on each move.
      if (k == m_nHover && m_bTracking) return 0;
      m_bTracking = 1;
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      TrackMouseEvent(&tme);
      m_nHover = k;
      Invalidate(TRUE);
      return 0;
    }
    case WM_MOUSELEAVE:
      m_bTracking = 0;
      m_nHover = -1;
      Invalidate(TRUE);
      return 0;
    case WM_KILLFOCUS:
      m_bTracking = 0;
      m_nHover = -1;
      return Default();
    case WM_LBUTTONDOWN:
      Default();
      OnButtonClick(static_cast<int16_t>(HitTest(pt)));
      return 0;
    case WM_ERASEBKGND:
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (!hdr || hdr->code != TTN_NEEDTEXTA) return Default();
      const UINT_PTR id = hdr->idFrom;
      if (id < 1 || id > m_tips.size()) return 0;  // not handled
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
      // szText holds 80 bytes: up to 79 of text, plus the zero that the + 1 below copies.
      const std::string tip = table_ui::CutCp936(m_tips[id - 1], kMaxTipBytes);
      std::memcpy(info->szText, tip.c_str(), tip.size() + 1);
      info->lpszText = info->szText;
      return 1;
    }
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
