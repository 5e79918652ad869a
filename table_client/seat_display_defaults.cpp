// Plain redraws of a location's status text and of the clock: the seat display's own
// drawing replaces these (they are weak, so a full definition elsewhere in the program wins).
#include "table_client/link_salon.h"

__attribute__((weak)) void CLinkSalonImp::RedrawSeatText(int location) {
  if (!m_wndLinkTable.m_hWnd || location < 0 || location >= kMaxLocations) return;
  InvalidateRect(m_wndLinkTable.m_hWnd, &m_rcSeatText[location], TRUE);
}

__attribute__((weak)) void CLinkSalonImp::DrawClock() {
  if (m_wndLinkTable.m_hWnd) InvalidateRect(m_wndLinkTable.m_hWnd, &m_rcClock, TRUE);
}
