// The play table's magic actions: a received or previewed action plays its movie in a pop-up
// at the seat it concerns (one pop-up window per display location, made on first use and
// kept for the table's life), hidden again after 7 s; the first command button opens the
// selection dialog.
#include <algorithm>

#include "platform/win/afx.h"
#include "table_client/link_salon.h"
#include "table_ui/action_dialogs.h"

namespace {

constexpr UINT kPopupShowMs = 7000;
inline constexpr const char* kInitFlashErrorText = "InitFlash() error";

bool IsPopupLocation(int location) { return location >= 0 && location < kMaxLocations; }

// The pop-up's own timer (270 + location): the window hides itself and stops drawing.
void CALLBACK HidePopupTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  ShowWindow(hwnd, SW_HIDE);
  auto* host = reinterpret_cast<COleContainerWnd<IShockwaveFlash>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (host) host->m_bDraw = FALSE;
}

}  // namespace

int16_t MagicActionLocation(const PersonRecord* from, const PersonRecord* to, int32_t toId,
                            int16_t fromLocation, int16_t toLocation) {
  const auto watching = [](const PersonRecord* p) { return p && p->status == kPersonStatusWatching; };
  int16_t L = 0;
  if (toId == -1) {
    if (from && !watching(from)) L = fromLocation;
  } else if (!watching(from) && !watching(to) && to) {
    L = toLocation;
  }
  return IsPopupLocation(L) ? L : 0;
}

void CLinkSalonImp::ShowMagicAction(int32_t senderId, int32_t targetId, int16_t /*value*/, CActionItem* item,
                                    const char* note) {
  PersonRecord* from = senderId >= 1 ? FindPersonById(senderId) : nullptr;
  PersonRecord* to = targetId >= 1 ? FindPersonById(targetId) : nullptr;
  const int16_t fromLocation = from ? GetLocFromSeatNo(from->seatno) : 0;
  const int16_t toLocation = to ? GetLocFromSeatNo(to->seatno) : 0;
  ShowFlashPopup(MagicActionLocation(from, to, targetId, fromLocation, toLocation), item,
                 note && *note ? note : nullptr);
}

void CLinkSalonImp::ShowActionPopup(int32_t personId, CActionItem* item, const char* text) {
  if (personId != -1 && !FindPersonById(personId)) return;
  ShowFlashPopup(0, item, text);
}

void CLinkSalonImp::CreateFlashWindow(int16_t location) {
  if (!IsPopupLocation(location)) location = 0;
  auto wnd = std::make_unique<CFlashWnd>();
  wnd->m_hUser32 = GetModuleHandleA("USER32.DLL");
  wnd->m_pfnUpdateLayeredWindow =
      wnd->m_hUser32 ? reinterpret_cast<PFN_UpdateLayeredWindow>(GetProcAddress(wnd->m_hUser32, "UpdateLayeredWindow"))
                     : nullptr;
  HWND host = m_wndLinkTable.m_hWnd;
  wnd->Create(CLSID_ShockwaveFlash, wnd->m_pfnUpdateLayeredWindow ? WS_EX_LAYERED : 0,
              WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, host, AfxGetInstanceHandle(), reinterpret_cast<LPARAM>(host));
  // Without a window the object stays: later actions at this location use it as it is.
  if (!wnd->GetHostWindow()) MessageBoxA(nullptr, kInitFlashErrorText, "", MB_OK);
  m_pFlashWnd[static_cast<size_t>(location)] = std::move(wnd);
}

void CLinkSalonImp::ShowFlashPopup(int16_t location, CActionItem* item, const char* text) {
  if (!IsPopupLocation(location)) location = 0;
  // Without an action or the board host there is nothing to show, and a pop-up showing stays
  // on its own 7 s.
  HWND host = m_wndLinkTable.m_hWnd;
  if (!item || !host) return;
  const UINT_PTR timer = kPopupTimerFirst + static_cast<UINT_PTR>(location);
  auto& slot = m_pFlashWnd[static_cast<size_t>(location)];
  if (slot && slot->GetHostWindow()) KillTimer(slot->GetHostWindow(), timer);
  if (!slot) CreateFlashWindow(location);
  CFlashWnd* wnd = slot.get();
  HWND popup = wnd ? wnd->GetHostWindow() : nullptr;
  if (!popup) return;

  const RECT r = FlashPopupRect(location, item->m_sizeShow);
  SetWindowPos(popup, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(popup, SW_SHOW);
  wnd->m_bDraw = TRUE;
  wnd->Play(item, text);
  SetTimer(popup, timer, kPopupShowMs, &HidePopupTimer);
}

RECT CLinkSalonImp::FlashPopupRect(int16_t location, SIZE size) {
  HWND host = m_wndLinkTable.m_hWnd;
  RECT area{};
  if (host) GetClientRect(host, &area);
  POINT origin{0, 0};
  if (host) ClientToScreen(host, &origin);
  // Location 0 is the middle of the board host; another seat the middle of its board, kept
  // inside the board host.
  POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  HWND board = location >= 1 ? BoardWindow(location) : nullptr;
  if (board && IsWindowVisible(board)) {
    RECT b{};
    GetWindowRect(board, &b);
    centre = POINT{(b.left + b.right) / 2 - origin.x, (b.top + b.bottom) / 2 - origin.y};
  }
  LONG x = centre.x - size.cx / 2, y = centre.y - size.cy / 2;
  if (location >= 1) {
    x = std::max<LONG>(area.left, std::min<LONG>(x, area.right - size.cx));
    y = std::max<LONG>(area.top, std::min<LONG>(y, area.bottom - size.cy));
  }
  return RECT{origin.x + x, origin.y + y, origin.x + x + size.cx, origin.y + y + size.cy};
}

void CLinkSalonImp::HideActionPopup(int location) {
  if (!IsPopupLocation(location)) return;
  CFlashWnd* wnd = m_pFlashWnd[static_cast<size_t>(location)].get();
  if (!wnd || !wnd->GetHostWindow()) return;
  KillTimer(wnd->GetHostWindow(), kPopupTimerFirst + static_cast<UINT_PTR>(location));
  ShowWindow(wnd->GetHostWindow(), SW_HIDE);
  wnd->m_bDraw = FALSE;
}

void CLinkSalonImp::OpenMagicActionDialog() {
  CreateActionSelectDialog(*this);
  CreateActionWordDialog(*this);
  if (m_pActionSelectDlg) m_pActionSelectDlg->ShowAt(m_pTableWnd);
}
