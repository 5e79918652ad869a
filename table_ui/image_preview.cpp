/*
 * Shows the catalogue page by page: SetItems fixes the cell size and page count, Refresh loads the
 * pictures needed so far and replaces the tooltip's tools, and OnEraseBkgnd draws the current
 * page. Pictures, names and presses share one numbering, the catalogue index, which is First()
 * plus the cell number. SetItems must come before paging, since it supplies the cell size and the
 * catalogue.
 */
#include "table_ui/image_preview.h"

#include <algorithm>
#include <cstring>

#include "table_framework/action_manager.h"
#include "table_ui/image_button.h"

namespace {

constexpr char kPreviewClass[] = "ActionPreviewGrid";

void EnsureClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kPreviewClass;
  RegisterClassA(&wc);
  registered = true;
}

}  // namespace

CImage_Preview::CImage_Preview() : m_hLineBrush(CreateSolidBrush(RGB(3, 3, 3))) {}

CImage_Preview::~CImage_Preview() {
  if (m_tooltip.m_hWnd) m_tooltip.DestroyWindow();
  DestroyWindow();
  DeleteObject(m_hLineBrush);
}

BOOL CImage_Preview::Create(HWND parent, const RECT& rect, UINT id) {
  EnsureClass();
  HWND h = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, nullptr);
  // The class procedure is DefWindowProcA, so messages sent during creation bypass this object;
  // its handlers take over once SubclassWindow has succeeded.
  return h && SubclassWindow(h);
}

int CImage_Preview::CatalogueSize() const { return m_pCatalogue ? m_pCatalogue->GetCount() : 0; }

void CImage_Preview::SetItems(CAction_Manager* catalogue, const RECT& rect, int16_t cellWidth, int16_t cellHeight) {
  // A minimum of 1 keeps the divisions by the cell size from dividing by zero.
  m_sizeCell.cx = std::max<int16_t>(1, cellWidth);
  m_sizeCell.cy = std::max<int16_t>(1, cellHeight);
  m_nCols = static_cast<int16_t>(std::max<LONG>(1, (rect.right - rect.left) / m_sizeCell.cx));
  m_nRows = static_cast<int16_t>(std::max<LONG>(1, (rect.bottom - rect.top) / m_sizeCell.cy));
  m_hNotifyWnd = nullptr;
  m_pCatalogue = catalogue;
  m_nPage = 0;
  const int count = CatalogueSize(), n = CellsPerPage();
  // Rounded up, with at least one page: a 300 x 200 rectangle with 90 x 90 cells holds 3 x 2 = 6,
  // so 14 items need 3 pages, 12 need 2 and an empty catalogue has 1. Refresh takes columns and
  // rows from the client area without recounting the pages, so the rectangle must match the client
  // size.
  m_nPages = static_cast<int16_t>(count > n ? count / n + (count % n != 0 ? 1 : 0) : 1);
  CreateToolTips();
  m_tips.clear();
  for (int i = 0; i < count; ++i) m_tips.push_back(m_pCatalogue->GetItem(i)->Name());
  Refresh();
}

void CImage_Preview::SetBackground(const char* path) { m_pBackground = LoadPicture(path ? path : ""); }

void CImage_Preview::CreateToolTips() { AddPageTools(0); }

void CImage_Preview::AddPageTools(int first) {
  // The tooltip control holds the current page's tools only: the last page's go first.
  if (m_hWnd && m_tooltip.m_hWnd) {
    for (const Tool& t : m_tools) {
      TOOLINFOA ti{sizeof ti, 0, m_hWnd, t.id, {}, nullptr, nullptr, 0};
      m_tooltip.SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
  m_tools.clear();
  // Ids run on across the pages: with 6 cells the second page has 7 to 12. The list is filled even
  // without a window; the tooltip then waits for a later Refresh.
  for (int c = 0; c < CellsPerPage(); ++c) m_tools.push_back({static_cast<UINT_PTR>(first + c + 1), GetCellRect(c)});
  if (!m_hWnd) return;
  if (!m_tooltip.m_hWnd) {
    if (!m_tooltip.Create(this, WS_POPUP | WS_VISIBLE | TTS_ALWAYSTIP)) return;
    m_tooltip.Activate(TRUE);
  }
  for (const Tool& t : m_tools) m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &t.rect, t.id);
}

LRESULT CImage_Preview::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_tooltip.m_hWnd && ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE)) {
    MSG m{m_hWnd, msg, wParam, lParam, GetTickCount(), {}};
    m_tooltip.RelayEvent(&m);
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

void CImage_Preview::Refresh() {
  if (m_hWnd) {
    RECT rc;
    GetClientRect(&rc);
    m_nCols = static_cast<int16_t>(rc.right / m_sizeCell.cx);
    m_nRows = static_cast<int16_t>(rc.bottom / m_sizeCell.cy);
  }
  // The pictures of every page up to this one are loaded once, in catalogue order.
  const int upTo = std::min(First() + CellsPerPage(), CatalogueSize());
  // The size of m_previews is the index of the next picture to load, so going back a page loads
  // nothing.
  while (static_cast<int>(m_previews.size()) < upTo)
    m_previews.push_back(LoadPicture(m_pCatalogue->GetItem(static_cast<int>(m_previews.size()))->Preview()));
  AddPageTools(First());
}

BOOL CImage_Preview::PrevPage() {
  if (m_nPage > 0 && m_nPages > 1) {
    --m_nPage;
    Refresh();
    return TRUE;
  }
  m_nPage = 0;
  return FALSE;
}

BOOL CImage_Preview::NextPage() {
  // The initial page count of 1 makes this false, so Refresh is not reached before SetItems has
  // set a cell size.
  if (m_nPage < m_nPages - 1) {
    ++m_nPage;
    Refresh();
    return TRUE;
  }
  m_nPage = static_cast<int16_t>(m_nPages - 1);
  return FALSE;
}

RECT CImage_Preview::GetCellRect(int cell) const {
  // Refresh can leave 0 columns when the client area is narrower than a cell.
  if (m_nCols <= 0) return RECT{};
  const int x = cell % m_nCols * m_sizeCell.cx, y = cell / m_nCols * m_sizeCell.cy;
  return RECT{x, y, x + m_sizeCell.cx, y + m_sizeCell.cy};
}

int CImage_Preview::HitTest(POINT p) const {
  for (int c = 0; c < CellsPerPage(); ++c) {
    RECT r = GetCellRect(c);
    // PtInRect leaves out the right and bottom edges, so a point on a shared border belongs to one
    // cell.
    if (PtInRect(&r, p)) return c;
  }
  return -1;
}

// The cast to uint16_t keeps -1 at 65535 in wParam instead of letting it extend to the full width.
void CImage_Preview::OnItemClick(int16_t index) {
  ::SendMessageA(m_hNotifyWnd, WM_PREVIEW_ITEM, static_cast<uint16_t>(index), 0);
}

BOOL CImage_Preview::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  Gdiplus::Graphics g(dc);
  if (m_pBackground) g.DrawImage(m_pBackground.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  const int first = First();
  for (int i = first; i < first + CellsPerPage() && i < static_cast<int>(m_previews.size()); ++i) {
    RECT r = GetCellRect(i - first);
    // The inset of one pixel on each side keeps the picture clear of the grid lines: a 90 x 90
    // cell gets 88 x 88.
    g.DrawImage(m_previews[static_cast<size_t>(i)].get(), static_cast<INT>(r.left + 1), static_cast<INT>(r.top + 1),
                static_cast<INT>(m_sizeCell.cx - 2), static_cast<INT>(m_sizeCell.cy - 2));
  }
  for (int k = 1; k < m_nCols; ++k) {
    RECT line{k * m_sizeCell.cx, 0, k * m_sizeCell.cx + 1, m_nRows * m_sizeCell.cy};
    FillRect(dc, &line, m_hLineBrush);
  }
  for (int k = 1; k < m_nRows; ++k) {
    RECT line{0, k * m_sizeCell.cy, m_nCols * m_sizeCell.cx, k * m_sizeCell.cy + 1};
    FillRect(dc, &line, m_hLineBrush);
  }
  return FALSE;
}

void CImage_Preview::OnLButtonDown(UINT, POINT point) {
  Default();
  const int c = HitTest(point);
  // Cell 1 on the third page of 6 cells is index 13. On a partly filled last page the index can
  // lie past the last item, so the receiver must check it.
  OnItemClick(static_cast<int16_t>(c >= 0 ? First() + c : -1));
}

void CImage_Preview::OnMouseMove(UINT flags, POINT point) {
  Default();
  if ((flags & MK_LBUTTON) && !m_bTracking) return;
  POINT screen = point;
  ClientToScreen(&screen);
  if (WindowFromPoint(screen) != m_hWnd || !GetActiveWindow()) return;
  const int c = HitTest(point);
  const int hover = c >= 0 ? First() + c : -1;
  if (hover == m_nHover && m_bTracking) return;
  m_nHover = hover;
  m_bTracking = 1;
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
  _TrackMouseEvent(&tme);
}

LRESULT CImage_Preview::OnMouseLeave(WPARAM, LPARAM) {
  m_bTracking = 0;
  m_nHover = -1;
  Invalidate(TRUE);
  return 0;
}

void CImage_Preview::OnKillFocus(HWND) {
  m_bTracking = 0;
  m_nHover = -1;
  Default();
}

BOOL CImage_Preview::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || hdr->code != TTN_GETDISPINFOA) return FALSE;
  const UINT_PTR id = hdr->idFrom;
  // Empty cells have tools but no name: with 14 items and 6 cells the last page has ids 13 to 18,
  // and 13 and 14 are answered.
  if (id < 1 || id > m_tips.size()) return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
  const std::string tip = CutCp936Text(m_tips[id - 1], kMaxTipBytes);
  std::memcpy(info->szText, tip.c_str(), tip.size() + 1);
  info->lpszText = info->szText;
  if (result) *result = 0;
  return TRUE;
}
