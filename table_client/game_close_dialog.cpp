// CGameCloseDialog: the leave question and what each answer sends.
#include "table_client/game_close_dialog.h"

#include "platform/win/afx.h"
#include "table_framework/play_table.h"
#include "table_ui/picture_grid.h"
#include "table_ui/timed_dialog.h"

CGameCloseDialog::CGameCloseDialog(CWnd* parent) : CDialog(IDD_GAME_CLOSE, parent) {}

CGameCloseDialog::~CGameCloseDialog() = default;

BOOL CGameCloseDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The image folder must be set before the dialog opens, because the paths are built here. A
  // background that is already loaded is kept.
  if (!m_pBackground) m_pBackground = LoadPicture(m_strImagePath + "\\dlg_bk.png");
  const std::string& f = m_strImagePath;
  m_btnForce.SubclassDlgItem(IDC_FORCE_LEAVE, this);
  m_btnForce.SetImages((f + "\\force_color.png").c_str(), (f + "\\force_gray.png").c_str());
  m_btnRequest.SubclassDlgItem(IDC_REQUEST_LEAVE, this);
  m_btnRequest.SetImages((f + "\\request_color.png").c_str(), (f + "\\request_gray.png").c_str());
  m_btnCancel.SubclassDlgItem(IDCANCEL, this);
  m_btnCancel.SetImages((f + "\\cancel.png").c_str(), (f + "\\cancel.png").c_str());
  for (CImageButton* b : {&m_btnForce, &m_btnRequest, &m_btnCancel}) b->ShowWindow(SW_SHOW);
  m_btnRequest.EnableWindow(m_pTable && m_pTable->CanRequestExit() ? TRUE : FALSE);
  // The background's size, at the screen's corner; without the picture the template's size
  // stays (a 0 x 0 dialog could not be seen or closed).
  const UINT w = m_pBackground ? m_pBackground->GetWidth() : 0, h = m_pBackground ? m_pBackground->GetHeight() : 0;
  if (w > 0 && h > 0) SetWindowPos(nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOZORDER);
  else SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  return TRUE;
}

// Posted, not sent, so the main window handles WM_CLOSE from a message loop after the current
// handler has returned, not in the middle of it. Without a parent the search starts from the
// dialog itself.
void CGameCloseDialog::CloseMainWindow() {
  if (HWND main = table_ui::MainWindowOf(m_pParentWnd ? m_pParentWnd->m_hWnd : m_hWnd)) ::PostMessageA(main, WM_CLOSE, 0, 0);
}

void CGameCloseDialog::LeaveAsWatcher() {
  if (m_pTable) {
    m_pTable->LeaveTable(0);
    m_pTable->m_bGameOver = 1;
  }
  m_bClose = 1;
}

// Each branch sets the close flag, so this answer closes the main window whatever the state. A
// hand review sends nothing to the table.
void CGameCloseDialog::ForceLeave() {
  if (m_bReview) {
    m_bClose = 1;
  } else if (!m_bPlayer) {
    LeaveAsWatcher();
  } else {
    if (m_pTable) {
      if (!m_pTable->m_bTableStarted) m_pTable->LeaveBeforeStart();
      else if (!m_pTable->m_bHandRunning) m_pTable->LeaveTable(0);
      // In a running hand nothing is sent: the server sees the connection go.
      m_pTable->m_bGameOver = 1;
    }
    m_bClose = 1;
  }
  CloseMainWindow();
  // Both answers end with IDCANCEL, the same as staying, so the caller has to read ShouldClose and
  // not the dialog's result.
  EndDialog(IDCANCEL);
}

// DoModal blocks until the question is over, so colours, time, text and buttons have to be set
// before it.
BOOL CGameCloseDialog::AskDeserterQuestion() {
  CTimerDialog question(nullptr);
  question.SetColors(m_crQuestion[0], m_crQuestion[1], m_crQuestion[2]);
  question.SetImagePath(m_strImagePath.c_str());
  question.SetElapse(kDeserterQuestionMs);
  question.SetText(kDeserterQuestion);
  question.ShowButtons();
  question.DoModal();
  return question.IsAgreed();
}

// The order of the tests matters: review and watcher are settled first, then a table that has not
// started, then a running hand. What remains, a player between hands or no table at all, leaves at
// once.
void CGameCloseDialog::RequestLeave() {
  if (m_bReview) {
    m_bClose = 1;
  } else if (!m_bPlayer) {
    LeaveAsWatcher();
  } else if (m_pTable && !m_pTable->m_bTableStarted) {
    m_pTable->LeaveBeforeStart();
    m_pTable->m_bGameOver = 1;
    m_bClose = 1;
  } else if (m_pTable && m_pTable->m_bHandRunning) {
    // In a running hand leaving is only requested, so the flag is cleared and the main window
    // stays open whether the player agrees or not.
    m_bClose = 0;
    // The question runs its own message loop, so the table pointer is tested again after it.
    if (AskDeserterQuestion() && m_pTable) m_pTable->RequestExit();
  } else {
    if (m_pTable) {
      m_pTable->LeaveTable(0);
      m_pTable->m_bGameOver = 1;
    }
    m_bClose = 1;
  }
  if (m_bClose) CloseMainWindow();
  EndDialog(IDCANCEL);
}

BOOL CGameCloseDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_FORCE_LEAVE:
      ForceLeave();
      return TRUE;
    case IDC_REQUEST_LEAVE:
      RequestLeave();
      return TRUE;
    // Cancel comes through here and leaves the close flag untouched.
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

LRESULT CGameCloseDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (!m_pBackground || !dc || m_pBackground->GetWidth() == 0) return 0;
      RECT rc;
      GetClientRect(&rc);
      table_ui::DrawStretched(dc, m_pBackground.get(), rc.right, rc.bottom);
      return 1;
    }
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT rc;
      GetClientRect(&rc);
      // A 30 x 30 pixel spot acts as the close button: in a client area 400 wide it spans x 360 to
      // 389 and y 10 to 39. It ends the dialog without setting the close flag.
      const RECT corner{rc.right - 40, rc.top + 10, rc.right - 10, rc.top + 40};
      if (PtInRect(&corner, p)) EndDialog(IDCANCEL);
      Default();
      // Pretends the caption was pressed, so that Windows moves the dialog although it has no
      // caption.
      PostMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
      return 0;
    }
    case WM_USER + 106:
      return 0;
    default:
      return CDialog::WindowProc(msg, wParam, lParam);
  }
}
