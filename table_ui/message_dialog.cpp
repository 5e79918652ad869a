/*
 * Sizes a one-line notice to its text and keeps a single window for repeated showings.
 * ShowModeless stores the owner and the close flag before it creates the window or lays it out
 * again, and OnOK reads them later, outside a modal loop only. Hiding the window instead of
 * destroying it lets the next showing reuse it.
 */
#include "table_ui/message_dialog.h"

#include "platform/win/afx.h"

CMessageDialog::CMessageDialog(CWnd* parent) : CSkinNoticeDialog(IDD_MESSAGE_DIALOG, parent) {}

CMessageDialog::~CMessageDialog() = default;

BOOL CMessageDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The size is read before the images are set; Layout needs it to place the button.
  if (!m_btnOK.m_hWnd && m_btnOK.SubclassDlgItem(1, this)) {
    RECT r;
    m_btnOK.GetClientRect(&r);
    m_szButton = SIZE{r.right, r.bottom};
    const std::string ok = ImageFile("ok.png");
    m_btnOK.SetImages(ok.c_str(), ok.c_str());
    m_btnOK.ShowWindow(SW_SHOW);
  }
  Layout();
  return FALSE;  // the button has the focus
}

void CMessageDialog::Layout() {
  // On a 1920 by 1080 screen, text 150 wide gives a 200-wide window at (860, 582).
  const int width = MeasureTextWidth() + 50;
  // Centred across the screen, 85 pixels below its middle, whatever the owner.
  SetWindowPos(nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - 85) / 2 + 85,
               width, 85, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_btnOK.m_hWnd) {
    m_btnOK.MoveWindow((width - m_szButton.cx) / 2, 73 - m_szButton.cy, 50, 20);
    SetDefID(1);
    m_btnOK.SetFocus();
  }
}

void CMessageDialog::ShowModeless(HWND owner, BOOL closeMainOnOk) {
  m_bCloseMain = closeMainOnOk;
  m_hOwner = owner;
  if (!m_hWnd) {
    if (!Create(IDD_MESSAGE_DIALOG, nullptr)) return;
  } else {
    // A new window was already laid out by OnInitDialog.
    Layout();
  }
  ShowWindow(SW_SHOW);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CMessageDialog::OnOK() {
  if (IsModal()) {
    CDialog::OnOK();
    return;
  }
  if (m_bCloseMain) {
    HWND main = nullptr;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) main = app->m_pMainWnd->m_hWnd;
    if (!main && m_hOwner && IsWindow(m_hOwner)) main = GetAncestor(m_hOwner, GA_ROOT);
    // Posted, not sent, so this handler finishes before the main window closes.
    if (main) ::PostMessageA(main, WM_CLOSE, 0, 0);
  }
  m_bCloseMain = 1;
  ShowWindow(SW_HIDE);
}
