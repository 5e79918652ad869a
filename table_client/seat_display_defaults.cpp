// The plain forms of the seat display's operations that the hand calls: a redraw of a
// location's status text and of the clock, the ready mark, and the end of a hand without its
// ranking. They are weak, so that the seat display's full drawing elsewhere in the program
// replaces them.
#include "table_client/link_salon.h"

__attribute__((weak)) void CLinkSalonImp::RedrawSeatText(int16_t location) {
  if (!m_wndLinkTable.m_hWnd || location < 0 || location >= kMaxLocations) return;
  InvalidateRect(m_wndLinkTable.m_hWnd, &m_rcSeatText[location], TRUE);
}

__attribute__((weak)) void CLinkSalonImp::DrawClock() {
  if (m_wndLinkTable.m_hWnd) InvalidateRect(m_wndLinkTable.m_hWnd, &m_rcClock, TRUE);
}

__attribute__((weak)) void CLinkSalonImp::SetSeatReady(int16_t seat) {
  if (seat < 0 || seat >= GetTableModeGlobals().seatCount) return;
  if (seat != GetMySeat() && !IsSeatPlayer(seat)) return;
  const int16_t L = GetLocFromSeatNo(seat);
  if (L < 0 || L >= kMaxLocations) return;
  m_bSeatReady[L] = 1;
  RedrawSeatText(L);
}

// The hand is over: the own board takes no more input and the clock stops.
__attribute__((weak)) void CLinkSalonImp::ShowResult(const CLinkMessage_Result* result) {
  if (!result) return;
  if (BoardCount() > 0) m_pBoards[0].GameOver();
  if (m_wndLinkTable.m_hWnd) KillTimer(m_wndLinkTable.m_hWnd, kHandClockTimer);
  m_bHandRunning = 0;
}
