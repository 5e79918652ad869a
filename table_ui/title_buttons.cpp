// CTitle_Buttons: the table window's minimise, maximise or restore and close buttons.
#include "table_ui/title_buttons.h"

CTitle_Buttons::~CTitle_Buttons() = default;

// The grid is measured on look 1 alone and cuts both hover pictures, so the pictures need the same
// layout of cells.
void CTitle_Buttons::LoadImages(const char* look1, const char* hover1, const char* look0, const char* hover0,
                                int columns, int rows) {
  m_cells1.clear();
  m_cells0.clear();
  m_pLook1 = table_ui::LoadBitmapFile(look1);
  m_pHover1 = table_ui::LoadBitmapFile(hover1);
  m_pLook0 = table_ui::LoadBitmapFile(look0);
  m_pHover0 = table_ui::LoadBitmapFile(hover0);
  m_grid.Set(m_pLook1.get(), columns, rows);
  m_cells1 = table_ui::CutCells(m_pHover1.get(), m_grid);
  m_cells0 = table_ui::CutCells(m_pHover0.get(), m_grid);
}

bool CTitle_Buttons::GetCellRect(int index, RECT* out) const {
  if (m_grid.Count() == 0 || !out) return false;
  const RECT r = m_grid.Cell(index);
  *out = RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
  return true;
}

SIZE CTitle_Buttons::GetImageSize() const {
  if (!m_pLook1) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(m_pLook1->GetWidth()), static_cast<LONG>(m_pLook1->GetHeight())};
}

// A miss arrives as -1 from HitTest and falls to the default case. The maximise button reads the
// main window's real style, not m_nState. The close is posted, so this click handler can return
// before the main window acts on it.
void CTitle_Buttons::OnButton(int index) {
  HWND main = table_ui::MainWindowOf(m_hWnd);
  if (!main) return;
  switch (index) {
    case 0:
      ::ShowWindow(main, SW_MINIMIZE);
      break;
    case 1:
      ::ShowWindow(main, (GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZE) ? SW_RESTORE : SW_MAXIMIZE);
      break;
    case 2:
      ::PostMessageA(main, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CTitle_Buttons::Paint(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  HBRUSH back = CreateSolidBrush(m_crBack);
  FillRect(dc, &rc, back);
  DeleteObject(back);
  table_ui::DrawStretched(dc, m_nState ? m_pLook1.get() : m_pLook0.get(), rc.right, rc.bottom);
  const auto& cells = m_nState ? m_cells1 : m_cells0;
  // The lower bound is tested first because -1, meaning no hover, would become a huge index in the
  // cast.
  if (m_nHover >= 0 && m_nHover < static_cast<int>(cells.size()) && cells[static_cast<size_t>(m_nHover)]) {
    RECT cell{};
    GetCellRect(m_nHover, &cell);
    Gdiplus::Graphics g(dc);
    g.DrawImage(cells[static_cast<size_t>(m_nHover)].get(), static_cast<INT>(cell.left), static_cast<INT>(cell.top));
  }
}

LRESULT CTitle_Buttons::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_MOUSEMOVE: {
      Default();
      // A drag that began elsewhere must not light up a button as it passes over.
      if ((wParam & MK_LBUTTON) && !m_bTracking) return 0;
      POINT screen = pt;
      ClientToScreen(&screen);
      if (::WindowFromPoint(screen) != m_hWnd || !::GetActiveWindow()) return 0;
      const int h = HitTest(pt);
      if (h == m_nHover && m_bTracking) return 0;
      m_bTracking = 1;
      // Windows drops the leave request once WM_MOUSELEAVE has been sent, so it is made again when
      // the pointer comes back. Without it the hover picture would stay lit after the pointer
      // left.
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      TrackMouseEvent(&tme);
      m_nHover = h;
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
      OnButton(HitTest(pt));
      return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      return 0;
    // The strip is drawn while erasing, which is why the hover changes call Invalidate with TRUE.
    // Returning 1 tells Windows that the background is done.
    case WM_ERASEBKGND:
      Paint(reinterpret_cast<HDC>(wParam));
      return 1;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
