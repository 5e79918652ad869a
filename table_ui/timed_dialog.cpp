/*
 * Shows a small notice that ends by itself. OnInitDialog sizes the window to its text and starts a
 * life timer and a one-second counter; Show creates the window if needed, then centres it over a
 * given window or the screen. OnTimer counts the seconds that DrawBeforeText paints, or hands over
 * to OnTimeOut. The buttons, the time-out and Close stop both timers before ending the dialog. The
 * derived dialogs send their message first and then let the base class finish.
 */
#include "table_ui/timed_dialog.h"

#include <cstdio>

#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"

CTimerDialog::CTimerDialog(CWnd* parent) : CSkinNoticeDialog(IDD_TIMER_DIALOG, parent) {}

CTimerDialog::~CTimerDialog() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    KillTimer(kTimerDialogLife);
    KillTimer(kTimerDialogCounter);
  }
}

void CTimerDialog::PrepareButtons() {
  // Both OnInitDialog and Show come here, so a button that already has its window is skipped
  // rather than subclassed twice.
  if (!m_btnOK.m_hWnd && m_btnOK.SubclassDlgItem(1, this)) {
    const std::string ok = ImageFile("ok.png");
    m_btnOK.SetImages(ok.c_str(), ok.c_str());
  }
  if (!m_btnCancel.m_hWnd && m_btnCancel.SubclassDlgItem(2, this)) {
    const std::string off = ImageFile("off.png");
    m_btnCancel.SetImages(off.c_str(), off.c_str());
  }
}

void CTimerDialog::PlaceButtons(int width, int y) {
  // The pair takes 150 pixels, two buttons of 50 with a gap of 50, and is centred: a width of 260
  // gives 55 and 155. At 150 or less the margins are fixed instead, so 120 gives 10 and 60.
  int first = width > 150 ? (width - 150) / 2 : 10;
  int second = width > 150 ? first + 100 : width - 60;
  HWND ok = GetDlgItem(1), cancel = GetDlgItem(2);
  ::ShowWindow(ok, SW_SHOW);
  ::ShowWindow(cancel, SW_SHOW);
  ::MoveWindow(ok, first, y, 50, 20, TRUE);
  ::MoveWindow(cancel, second, y, 50, 20, TRUE);
  // Enter and the focus both go to the refusing button, so a stray key press does not agree.
  SetDefID(2);
  ::SetFocus(cancel);
}

BOOL CTimerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_bMessageOnly) PrepareButtons();
  const int width = MeasureTextWidth() + 50;
  if (m_bMessageOnly) {
    ::ShowWindow(GetDlgItem(1), SW_HIDE);
    ::ShowWindow(GetDlgItem(2), SW_HIDE);
    SetWindowPos(nullptr, 0, 0, width, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(nullptr, 0, 0, width, 85, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceButtons(width, width > 150 ? 60 : 50);
  }
  m_nCounter = 0;
  SetTimer(kTimerDialogLife, static_cast<UINT>(m_nElapse));
  SetTimer(kTimerDialogCounter, kTimerDialogCounterMs);
  return m_bMessageOnly ? TRUE : FALSE;  // the second button has the focus
}

void CTimerDialog::Show(HWND over, int buttonY, int offsetWithoutWindow) {
  if (!m_hWnd && !Create(IDD_TIMER_DIALOG, nullptr)) return;
  m_nCounter = 0;
  if (!m_bMessageOnly) PrepareButtons();
  const int width = MeasureTextWidth() + 50, height = m_bMessageOnly ? 60 : 85;
  int x, y;
  if (over && IsWindow(over)) {
    RECT wr, cr;
    ::GetWindowRect(over, &wr);
    ::GetClientRect(over, &cr);
    // For a window at left 100 with a client width of 800, a dialog 300 wide lands at 100 + 250 =
    // 350.
    x = wr.left + (cr.right - width) / 2;
    y = wr.top + (cr.bottom - height) / 2;
  } else {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2 - offsetWithoutWindow;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  SetWindowPos(HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
  if (m_bMessageOnly) {
    ::ShowWindow(GetDlgItem(1), SW_HIDE);
    ::ShowWindow(GetDlgItem(2), SW_HIDE);
  } else {
    PlaceButtons(width, buttonY);
  }
  ShowWindow(SW_SHOW);
  RedrawWindow();
}

void CTimerDialog::ShowModeless(HWND over) { Show(over, 50, 0); }
void CTimerDialog::ShowModeless(CWnd* over) { Show(over ? over->m_hWnd : nullptr, 50, 0); }
void CTimerDialog::ShowModelessEx(HWND over) { Show(over, 70, 200); }
void CTimerDialog::ShowModelessEx(CWnd* over) { Show(over ? over->m_hWnd : nullptr, 70, 200); }

void CTimerDialog::Close() {
  m_bAgreed = 0;
  m_bCancelled = 0;
  if (!m_hWnd || !IsWindow(m_hWnd)) return;
  KillTimer(kTimerDialogLife);
  KillTimer(kTimerDialogCounter);
  // The qualified call bypasses the OnCancel overrides, so closing from code does not set
  // m_bCancelled and the exit question sends no refusal.
  CDialog::OnCancel();
}

void CTimerDialog::OnOK() {
  KillTimer(kTimerDialogLife);
  KillTimer(kTimerDialogCounter);
  m_bAgreed = 1;
  CDialog::OnOK();
}

void CTimerDialog::OnCancel() {
  KillTimer(kTimerDialogLife);
  KillTimer(kTimerDialogCounter);
  m_bCancelled = 1;
  CDialog::OnCancel();
}

// Unlike the second button, this does not set m_bCancelled. The derived dialogs override it with
// OnCancel, so there a time-out counts as a refusal.
void CTimerDialog::OnTimeOut() {
  KillTimer(kTimerDialogLife);
  KillTimer(kTimerDialogCounter);
  m_bAgreed = 0;
  EndDialog(IDCANCEL);
}

void CTimerDialog::OnTimer(UINT_PTR id) {
  if (id == kTimerDialogLife) {
    OnTimeOut();
  } else if (id == kTimerDialogCounter) {
    ++m_nCounter;
    RECT r{4, 25, 30, 50};
    InvalidateRect(&r);
  } else {
    CDialog::OnTimer(id);
  }
}

void CTimerDialog::DrawBeforeText(HDC dc) {
  if (m_nCounter > 0) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "[%d]", m_nCounter);
    TextOutA(dc, 6, 25, counter, -1);
  }
}

// ---- The team-invitation question ------------------------------------------------------------
CJoinTeamTimerDialog::CJoinTeamTimerDialog(int joinedId, HWND notify)
    : CTimerDialog(nullptr), m_hNotify(notify), m_nJoinedId(joinedId) {}

void CJoinTeamTimerDialog::OnOK() {
  // Sent before the base class ends the dialog, so the receiver runs before this click has set
  // m_bAgreed.
  if (m_hNotify && IsWindow(m_hNotify))
    ::SendMessageA(m_hNotify, WM_JOIN_TEAM_ACCEPTED, static_cast<WPARAM>(m_nJoinedId), 0);
  CTimerDialog::OnOK();
}

// ---- The exit question ------------------------------------------------------------------------
CExitTimerDialog::CExitTimerDialog(CPtbPokeSalonImp* table, int requesterId, CWnd* parent)
    : CTimerDialog(parent), m_pTable(table), m_nRequesterId(requesterId) {}

void CExitTimerDialog::SendAnswer(int16_t refused) {
  if (m_bAnswered || !m_pTable) return;
  // Set before the lookups and the send, so a later call returns at once. If either record is
  // gone, no answer goes out and none is tried again.
  m_bAnswered = true;
  PersonRecord* requester = m_pTable->FindPersonById(m_nRequesterId);
  PersonRecord* me = m_pTable->GetMe();
  if (!requester || !me) return;
  ExitAnswerMessage m;
  m.answer_id = me->id;
  m.answer_seat = me->seatno;  // the seats as the records hold them
  m.request_id = requester->id;
  m.request_seat = requester->seatno;
  m.refused = refused;
  m_pTable->SendFrameworkMessage(m);  // restarts the keep-alive first
}

void CExitTimerDialog::OnOK() {
  SendAnswer(0);
  CTimerDialog::OnOK();
}

void CExitTimerDialog::OnCancel() {
  SendAnswer(1);
  CTimerDialog::OnCancel();
}
