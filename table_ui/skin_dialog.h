// What the table's skinned notices share: one line of text drawn on the picture dlg_bk.png of
// the image folder, colours kept for the skin, a background bitmap handle kept (not drawn), and
// a press anywhere on the dialog that drags it by its caption.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"

class CSkinNoticeDialog : public CDialog {
 public:
  CSkinNoticeDialog(UINT templateId, CWnd* parent);
  ~CSkinNoticeDialog() override;

  void SetText(const char* text) { m_strText = text ? text : ""; }
  void SetImagePath(const char* folder) { m_strImagePath = folder ? folder : ""; }
  void SetColors(COLORREF colour1, COLORREF colour2, COLORREF textColour);
  void SetExtraColors(COLORREF colour1, COLORREF colour2);
  // Keeps the first handle given; the handle stays its owner's and is not drawn.
  void AttachBkBitmap(HGDIOBJ bitmap);

  const std::string& GetText() const { return m_strText; }

 protected:
  // The background picture stretched over the client area, then the text at (30, 25) in the
  // dialog's font and the text colour; DrawBeforeText adds what goes under the text.
  BOOL OnEraseBkgnd(HDC dc) override;
  virtual void DrawBeforeText(HDC) {}
  void OnLButtonDown(UINT flags, POINT point) override;

  // The width of the text in the dialog's font.
  int MeasureTextWidth();
  // The picture of that name in the image folder ("<folder>\<name>").
  std::string ImageFile(const char* name) const { return m_strImagePath + "\\" + name; }

 private:
  std::string m_strText;
  HGDIOBJ m_hBkBitmap = nullptr;
  COLORREF m_crColor1 = 0xFFFFFF;
  COLORREF m_crColor2 = 0xFCBF82;
  COLORREF m_crText = 0;
  COLORREF m_crExtra1 = 0xFFFFFF;
  COLORREF m_crExtra2 = 0;
  std::unique_ptr<Gdiplus::Image> m_pBkImage;
  std::string m_strImagePath;
};
