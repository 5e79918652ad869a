/*
 * Turns one child window into a strip of picture buttons. LoadImages divides the normal picture
 * into cells, HitTest maps mouse points to them, and the result either sends a paging message or
 * becomes m_nHover, which the next erase uses to paint the lit cell. Until a picture is loaded the
 * cells have no size and no point hits one. The owner should size the window with GetImageSize and
 * set the notify window before presses arrive.
 */
#include "table_ui/action_page_buttons.h"

#include <cstring>

#include "table_framework/action_manager.h"
#include "table_ui/image_button.h"

namespace {

constexpr char kPageButtonsClass[] = "ActionPageButtons";

// The class needs registering only once per process. Its procedure is the system default because
// Create subclasses each window to route messages to its object.
void EnsureClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kPageButtonsClass;
  RegisterClassA(&wc);
  registered = true;
}

}  // namespace

CActionPageButtons::CActionPageButtons() = default;
CActionPageButtons::~CActionPageButtons() { DestroyWindow(); }

BOOL CActionPageButtons::Create(HWND parent, const RECT& rect, UINT id) {
  EnsureClass();
  // For a child window the menu argument carries the control id.
  HWND h = CreateWindowExA(0, kPageButtonsClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, nullptr);
  // Messages sent during creation go to the default procedure; this object receives them only from
  // here on.
  return h && SubclassWindow(h);
}

void CActionPageButtons::LoadImages(const char* normalPath, const char* hoverPath, int16_t columns, int16_t rows) {
  m_pNormal = LoadPicture(normalPath ? normalPath : "");
  m_pHover = LoadPicture(hoverPath ? hoverPath : "");
  m_nCols = columns;
  m_nRows = rows;
  const SIZE size = GetImageSize();
  // Whole-number division: a picture 61 wide with 2 columns gives cells of 30, and the last pixel
  // column belongs to none. The hover picture must have the same layout, as only the normal one is
  // measured.
  m_cellWidth = columns > 0 ? size.cx / columns : 0;
  m_cellHeight = rows > 0 ? size.cy / rows : 0;
}

SIZE CActionPageButtons::GetImageSize() const {
  if (!m_pNormal) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(m_pNormal->GetWidth()), static_cast<LONG>(m_pNormal->GetHeight())};
}

// Cells are numbered row by row. With 2 columns and cells of 30 x 20, cell 1 is (30, 0, 60, 20)
// and cell 2 would start at (0, 20). The column test prevents a division by zero.
RECT CActionPageButtons::GetCellRect(int cell) const {
  if (m_nCols <= 0) return RECT{};
  const int x = cell % m_nCols * m_cellWidth, y = cell / m_nCols * m_cellHeight;
  return RECT{x, y, x + m_cellWidth, y + m_cellHeight};
}

// Returns -1 outside the cells. Right and bottom edges do not count, so x = 30 in that example
// hits cell 1 alone.
int CActionPageButtons::HitTest(POINT p) const {
  if (m_cellWidth <= 0 || m_cellHeight <= 0) return -1;
  for (int c = 0; c < m_nCols * m_nRows; ++c) {
    RECT r = GetCellRect(c);
    if (PtInRect(&r, p)) return c;
  }
  return -1;
}

// Any other index, including -1 for a miss, sends nothing. SendMessage returns only after the
// notify window has handled the page change.
void CActionPageButtons::OnButtonClick(int16_t index) {
  if (index == 0) ::SendMessageA(m_hNotifyWnd, WM_ACTION_PREVIOUS_PAGE, 0, 0);
  if (index == 1) ::SendMessageA(m_hNotifyWnd, WM_ACTION_NEXT_PAGE, 0, 0);
}

BOOL CActionPageButtons::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  Gdiplus::Graphics g(dc);
  if (m_pNormal) g.DrawImage(m_pNormal.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  // The normal picture is stretched to the window but the hover cell is drawn unscaled, so they
  // line up only when the window has the picture's size.
  if (m_pHover && m_nHover >= 0 && m_nHover < m_nCols * m_nRows) {
    RECT r = GetCellRect(m_nHover);
    g.DrawImage(m_pHover.get(), static_cast<INT>(r.left), static_cast<INT>(r.top), static_cast<INT>(r.left),
                static_cast<INT>(r.top), m_cellWidth, m_cellHeight, Gdiplus::UnitPixel);
  }
  return FALSE;
}

void CActionPageButtons::OnLButtonDown(UINT, POINT point) {
  Default();
  OnButtonClick(static_cast<int16_t>(HitTest(point)));
}

void CActionPageButtons::OnMouseMove(UINT flags, POINT point) {
  Default();
  // A drag that enters with the button held does not light a cell.
  if ((flags & MK_LBUTTON) && !m_bTracking) return;
  POINT screen = point;
  ClientToScreen(&screen);
  if (WindowFromPoint(screen) != m_hWnd || !GetActiveWindow()) return;
  const int k = HitTest(point);
  // Repaints only when the cell changes or tracking has to be started.
  if (k == m_nHover && m_bTracking) return;
  m_bTracking = 1;
  // Windows reports leaving once per request, so OnMouseLeave clears m_bTracking and the next move
  // asks again.
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
  _TrackMouseEvent(&tme);
  m_nHover = k;
  Invalidate(TRUE);
}

LRESULT CActionPageButtons::OnMouseLeave(WPARAM, LPARAM) {
  m_bTracking = 0;
  m_nHover = -1;
  Invalidate(TRUE);
  return 0;
}

void CActionPageButtons::OnKillFocus(HWND) {
  m_bTracking = 0;
  m_nHover = -1;
  Default();
}

// Tool ids start at 1, so id 1 reads m_tips[0]; id 0 or one beyond the list is left unanswered.
BOOL CActionPageButtons::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || hdr->code != TTN_GETDISPINFOA) return FALSE;
  const UINT_PTR id = hdr->idFrom;
  if (id < 1 || id > m_tips.size()) return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
  // At most 79 bytes plus the terminator fit the 80-byte szText. The text is copied there because
  // the local string ends with this call.
  const std::string tip = CutCp936Text(m_tips[id - 1], kMaxTipBytes);
  std::memcpy(info->szText, tip.c_str(), tip.size() + 1);
  info->lpszText = info->szText;
  if (result) *result = 0;
  return TRUE;
}
