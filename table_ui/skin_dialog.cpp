/*
 * Draws a notice dialog entirely while its background is erased: first the stretched picture, then
 * whatever a derived class adds, then the text. The setters only store values and ask for no
 * repaint, so they show at the next erase. Of the stored colours, only the text colour is used in
 * drawing.
 */
#include "table_ui/skin_dialog.h"

#include "table_ui/image_button.h"

CSkinNoticeDialog::CSkinNoticeDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CSkinNoticeDialog::~CSkinNoticeDialog() = default;

void CSkinNoticeDialog::SetColors(COLORREF colour1, COLORREF colour2, COLORREF textColour) {
  m_crColor1 = colour1;
  m_crColor2 = colour2;
  m_crText = textColour;
}

void CSkinNoticeDialog::SetExtraColors(COLORREF colour1, COLORREF colour2) {
  m_crExtra1 = colour1;
  m_crExtra2 = colour2;
}

void CSkinNoticeDialog::AttachBkBitmap(HGDIOBJ bitmap) {
  if (!m_hBkBitmap) m_hBkBitmap = bitmap;
}

int CSkinNoticeDialog::MeasureTextWidth() {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetFont());
  SIZE size{};
  GetTextExtentPoint32A(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &size);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return size.cx;
}

BOOL CSkinNoticeDialog::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  // Loaded at the first erase and then kept, so the image folder must be set before the dialog is
  // first shown.
  if (!m_pBkImage) m_pBkImage = LoadPicture(ImageFile("dlg_bk.png"));
  {
    // The inner block ends the GDI+ object before plain GDI calls use the same DC again.
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_pBkImage.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  }
  HGDIOBJ old = SelectObject(dc, GetFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_crText);
  DrawBeforeText(dc);
  TextOutA(dc, 30, 25, m_strText.c_str(), static_cast<int>(m_strText.size()));
  SelectObject(dc, old);
  return TRUE;
}

void CSkinNoticeDialog::OnLButtonDown(UINT, POINT point) {
  Default();
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
