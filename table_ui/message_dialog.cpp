#include "table_ui/message_dialog.h"

#include "platform/win/afx.h"

CMessageDialog::CMessageDialog(CWnd* parent) : CDialog(IDD_MESSAGE_DIALOG, parent) {}

CMessageDialog::~CMessageDialog() = default;

void CMessageDialog::SetColors(COLORREF colour1, COLORREF colour2, COLORREF textColour) {
  m_crColor1 = colour1;
  m_crColor2 = colour2;
  m_crText = textColour;
}

void CMessageDialog::SetExtraColors(COLORREF colour1, COLORREF colour2) {
  m_crExtra1 = colour1;
  m_crExtra2 = colour2;
}

void CMessageDialog::AttachBkBitmap(HGDIOBJ bitmap) {
  if (!m_hBkBitmap) m_hBkBitmap = bitmap;
}

BOOL CMessageDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_btnOK.m_hWnd && m_btnOK.SubclassDlgItem(1, this)) {
    RECT r;
    m_btnOK.GetClientRect(&r);
    m_szButton = SIZE{r.right, r.bottom};
    std::string ok = m_strImagePath + "\\ok.png";
    m_btnOK.SetImages(ok.c_str(), ok.c_str());
    m_btnOK.ShowWindow(SW_SHOW);
  }
  Layout();
  return FALSE;  // the button has the focus
}

void CMessageDialog::Layout() {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetFont());
  SIZE size{};
  GetTextExtentPoint32A(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &size);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  const int width = size.cx + 50;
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
    if (main) ::PostMessageA(main, WM_CLOSE, 0, 0);
  }
  m_bCloseMain = 1;
  ShowWindow(SW_HIDE);
}

BOOL CMessageDialog::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  if (!m_pBkImage) m_pBkImage = LoadPicture(m_strImagePath + "\\dlg_bk.png");
  {
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_pBkImage.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  }
  HGDIOBJ old = SelectObject(dc, GetFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_crText);
  TextOutA(dc, 30, 25, m_strText.c_str(), static_cast<int>(m_strText.size()));
  SelectObject(dc, old);
  return TRUE;
}

void CMessageDialog::OnLButtonDown(UINT, POINT point) {
  Default();
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
