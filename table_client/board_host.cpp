/*
 * Runs two child windows: a host that passes painting, timers and button messages on to the play
 * table, and a strip of picture buttons that reports clicks to an owner window. A click passes the
 * strip's hit test and its list of enabled buttons, then goes to the owner as a message; when the
 * host is that owner, its window procedure turns the message's offset into a call on the table.
 * Both windows draw in their erase handlers. The strip's grid comes from the size of the grey
 * picture, which cutting, drawing and hit testing share, so nothing can be hit before that picture
 * is loaded.
 */
#include "table_client/board_host.h"

#include <algorithm>

#include "platform/base/text.h"
#include "table_client/link_salon.h"

namespace {

constexpr char kPlainChildClass[] = "TorvanePlainChild";

// A plain class for the windows that an object attaches to right after creating them.
void RegisterPlainChildClass() {
  HINSTANCE inst = platform::win::ThisModuleInstance();
  WNDCLASSEXA existing{};
  if (GetClassInfoExA(inst, kPlainChildClass, &existing)) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = kPlainChildClass;
  RegisterClassA(&wc);
}

// Creates first and attaches second, so messages sent during CreateWindowExA go to DefWindowProcA
// and not to the object's handlers. If attaching fails the window is destroyed again, so the
// caller gets either an attached window or null with nothing left behind.
HWND CreatePlainChild(CWnd& object, HWND parent, const RECT& rect, UINT id, DWORD style) {
  RegisterPlainChildClass();
  HWND hwnd = CreateWindowExA(0, kPlainChildClass, "", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                              platform::win::ThisModuleInstance(), nullptr);
  if (!hwnd) return nullptr;
  if (!object.SubclassWindow(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

std::unique_ptr<Gdiplus::Bitmap> LoadBitmapFile(const char* path) {
  if (!path) return nullptr;
  const std::u16string wide = platform::Cp936ToUtf16(path);
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(wide.c_str(), FALSE);
  // GDI+ reports an unreadable file through the status, not through the constructor. Each failure
  // ends as null, which the strip treats as having no picture.
  if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return nullptr;
  return bitmap;
}

}  // namespace

// ---- The board host window ----------------------------------------------------------------

BOOL CMyLinkTable::Create(HWND parent, const RECT& rect, UINT id) {
  return CreatePlainChild(*this, parent, rect, id, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) != nullptr;
}

BOOL CMyLinkTable::OnEraseBkgnd(HDC dc) {
  if (m_pTable) m_pTable->PaintBoardHost(dc);
  return TRUE;
}

// BeginPaint sends the pending erase message, and that is where the drawing happens. The pair must
// stay even though it draws nothing: without it the update region stays invalid and WM_PAINT keeps
// coming.
void CMyLinkTable::OnPaint() {
  PAINTSTRUCT ps;
  BeginPaint(m_hWnd, &ps);
  EndPaint(m_hWnd, &ps);
}

void CMyLinkTable::OnBoardEvent(UINT controlId, DISPID id, const DISPPARAMS* params) {
  if (controlId != kBoardHostId || !m_pTable) return;
  m_pTable->OnOwnBoardEvent(id, params);
}

void CMyLinkTable::OnTimer(UINT_PTR id) {
  if (id == kHandClockTimer) {
    if (m_pTable) m_pTable->TickClock();
    return;
  }
  // One-shot timer, killed before the call so that a handler which starts it again keeps the new
  // one. The pop-up timers below follow the same order; the hand clock is not killed here.
  if (id == kArrangeWaitTimer) {
    ::KillTimer(m_hWnd, kArrangeWaitTimer);
    if (m_pTable) m_pTable->OnArrangeWaitOver();
    return;
  }
  if (id >= kPopupTimerFirst && id <= kPopupTimerLast) {
    ::KillTimer(m_hWnd, id);
    // Timer 272 hides the pop-up of location 2.
    if (m_PopupHideHook) m_PopupHideHook(static_cast<int>(id - kPopupTimerFirst));
    return;
  }
  CWnd::OnTimer(id);
}

// The offset from WM_USER+201 picks the command: WM_USER+204 gives 3, the arrange request. Without
// a table all six messages are swallowed, even the first, which needs only its hook.
LRESULT CMyLinkTable::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_SHOW_BUTTON_FIRST && msg < WM_SHOW_BUTTON_FIRST + kButtonStripCells) {
    if (!m_pTable) return 0;
    switch (msg - WM_SHOW_BUTTON_FIRST) {
      case 0:
        if (m_ActionDialogHook) m_ActionDialogHook();
        break;
      case 1:
        m_pTable->SendHelpRequest();
        break;
      case 2:
        m_pTable->SystemHelp();
        break;
      case 3:
        m_pTable->SendArrange();
        break;
      case 4:
        m_pTable->ShowStyleDialog();
        break;
      case 5:
        m_pTable->SendStart();
        break;
    }
    return 0;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// ---- The command strip ----------------------------------------------------------------------

CShow_Buttons::~CShow_Buttons() { FreeImages(); }

BOOL CShow_Buttons::Create(HWND parent, const RECT& rect, UINT id, DWORD style) {
  return CreatePlainChild(*this, parent, rect, id, style) != nullptr;
}

void CShow_Buttons::FreeImages() {
  m_Cells.clear();
  m_pGrey.reset();
  m_pColour.reset();
}

void CShow_Buttons::SetImages(const char* greyPath, const char* colourPath, int16_t columns, int16_t rows) {
  FreeImages();
  m_pGrey = LoadBitmapFile(greyPath);
  m_pColour = LoadBitmapFile(colourPath);
  m_nColumns = columns;
  m_nRows = rows;
  if (!m_pColour || columns <= 0 || rows <= 0) return;
  // GetCellRect reads the grey picture and the grid counts, so those have to be set before this
  // loop.
  for (int i = 0; i < columns * rows; ++i) {
    const RECT r = GetCellRect(i);
    std::unique_ptr<Gdiplus::Bitmap> cell(
        m_pColour->Clone(r.left, r.top, r.right - r.left, r.bottom - r.top, Gdiplus::PixelFormat32bppARGB));
    // A failed clone is stored as null, so that positions in m_Cells still match the button
    // indices; Draw skips such cells.
    m_Cells.push_back(std::move(cell));
  }
}

SIZE CShow_Buttons::GetImageSize() const {
  if (!m_pGrey) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(m_pGrey->GetWidth()), static_cast<LONG>(m_pGrey->GetHeight())};
}

// Cells are numbered row by row: with 3 columns, index 4 is column 1 of row 1. The division drops
// the remainder, so a picture 605 pixels wide in 6 columns has cells of 100 and its last 5 pixels
// belong to none.
RECT CShow_Buttons::GetCellRect(int index) const {
  RECT r{};
  if (m_nColumns <= 0 || m_nRows <= 0 || index < 0 || index >= m_nColumns * m_nRows) return r;
  const SIZE size = GetImageSize();
  const int w = size.cx / m_nColumns;
  const int h = size.cy / m_nRows;
  r.left = (index % m_nColumns) * w;
  r.top = (index / m_nColumns) * h;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

// The client point is compared with picture pixels unscaled, so the window has to have the size of
// the grey picture for hits to match what is seen. Right and bottom edges are exclusive, so
// neighbouring cells never both match.
int CShow_Buttons::HitTest(POINT point) const {
  if (m_nColumns <= 0 || m_nRows <= 0) return -1;
  for (int i = 0; i < m_nColumns * m_nRows; ++i) {
    const RECT r = GetCellRect(i);
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
  }
  return -1;
}

bool CShow_Buttons::IsButtonEnabled(int index) const {
  return std::find(m_Enabled.begin(), m_Enabled.end(), index) != m_Enabled.end();
}

// The early returns keep an index from entering m_Enabled twice and avoid needless repaints.
void CShow_Buttons::SetButtonState(int index, int enable) {
  if (index < 0 || index >= static_cast<int>(kButtonStripCells)) return;
  const bool enabled = IsButtonEnabled(index);
  if (enable == 1) {
    if (enabled) return;
    m_Enabled.push_back(index);
  } else {
    if (!enabled) return;
    m_Enabled.erase(std::remove(m_Enabled.begin(), m_Enabled.end(), index), m_Enabled.end());
  }
  // Buttons may be set before the window exists; its first painting then reads the list.
  if (m_hWnd) Invalidate(TRUE);
}

void CShow_Buttons::OnButton(int index) {
  if (index < 0 || index > 5 || !m_hOwner) return;
  ::SendMessageA(m_hOwner, WM_SHOW_BUTTON_FIRST + static_cast<UINT>(index), 0, 0);
}

void CShow_Buttons::Draw(HDC dc) {
  RECT client;
  GetClientRect(&client);
  // What shows through the buttons' rounded corners: the board host's background.
  if (auto* host = dynamic_cast<CMyLinkTable*>(CWnd::FromHandlePermanent(GetParent(m_hWnd)))) {
    if (CLinkSalonImp* table = host->GetTable()) {
      POINT origin{0, 0};
      // Gives the strip's own corner in host coordinates: a strip at (40, 600) asks for the
      // background that starts there.
      MapWindowPoints(m_hWnd, host->m_hWnd, &origin, 1);
      table->PaintTableBackground(dc, origin.x, origin.y, client);
    }
  }
  Gdiplus::Graphics g(dc);
  if (m_pGrey) g.DrawImage(m_pGrey.get(), 0, 0, client.right, client.bottom);
  for (int32_t index : m_Enabled) {
    // A button can be enabled before the pictures are loaded or when the colour one is missing, so
    // the index may lie beyond m_Cells.
    if (index < 0 || static_cast<size_t>(index) >= m_Cells.size() || !m_Cells[static_cast<size_t>(index)]) continue;
    const RECT r = GetCellRect(index);
    g.DrawImage(m_Cells[static_cast<size_t>(index)].get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

BOOL CShow_Buttons::OnEraseBkgnd(HDC dc) {
  Draw(dc);
  return TRUE;
}

void CShow_Buttons::OnPaint() {
  PAINTSTRUCT ps;
  BeginPaint(m_hWnd, &ps);
  EndPaint(m_hWnd, &ps);
}

void CShow_Buttons::OnLButtonDown(UINT, POINT point) {
  Default();
  const int cell = HitTest(point);
  if (cell >= 0 && IsButtonEnabled(cell)) OnButton(cell);
}

// A press that began elsewhere and is dragged in starts no hover. The active window is tested too,
// so a thread without one does not react.
void CShow_Buttons::OnMouseMove(UINT flags, POINT point) {
  Default();
  if ((flags & MK_LBUTTON) && !m_bHovering) return;
  POINT screen = point;
  ClientToScreen(&screen);
  if (WindowFromPoint(screen) != m_hWnd || !GetActiveWindow()) return;
  const int cell = HitTest(point);
  // Both fields are needed: -1 is the idle value and also the result between cells, so the first
  // move outside a cell must still get through to start leave tracking.
  if (cell == m_nHover && m_bHovering) return;
  m_bHovering = 1;
  m_nHover = static_cast<int16_t>(cell);
  Invalidate(TRUE);
  // Leave tracking ends once WM_MOUSELEAVE is delivered, so each new hover has to ask for it
  // again.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  TrackMouseEvent(&tme);
}

LRESULT CShow_Buttons::OnMouseLeave(WPARAM, LPARAM) {
  m_bHovering = 0;
  m_nHover = -1;
  Invalidate(TRUE);
  return 0;
}

void CShow_Buttons::OnKillFocus(HWND) {
  m_bHovering = 0;
  m_nHover = -1;
  Default();
}
