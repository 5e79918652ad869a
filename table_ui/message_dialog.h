// The table's skinned one-button notice: one line of text on the timed dialog's picture
// background with a single "确定" button. Shown without a modal loop, its button can close the
// main window (the end-of-game notices); shown modally, it only returns to its caller.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"
#include "table_ui/dialog_ids.h"
#include "table_ui/image_button.h"

class CMessageDialog : public CDialog {
 public:
  explicit CMessageDialog(CWnd* parent = nullptr);
  ~CMessageDialog() override;

  void SetText(const char* text) { m_strText = text ? text : ""; }
  void SetImagePath(const char* folder) { m_strImagePath = folder ? folder : ""; }
  void SetColors(COLORREF colour1, COLORREF colour2, COLORREF textColour);
  void SetExtraColors(COLORREF colour1, COLORREF colour2);
  void AttachBkBitmap(HGDIOBJ bitmap);

  // Shows the notice without a modal loop (one window, made once); with closeMainOnOk its
  // button closes the main window: the application's, else the top-level window of `owner`.
  void ShowModeless(HWND owner, BOOL closeMainOnOk);
  void ShowModeless(CWnd* owner, BOOL closeMainOnOk) { ShowModeless(owner ? owner->m_hWnd : nullptr, closeMainOnOk); }

  const std::string& GetText() const { return m_strText; }
  BOOL GetCloseMain() const { return m_bCloseMain; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;

 private:
  void Layout();

  std::string m_strText;
  HGDIOBJ m_hBkBitmap = nullptr;
  CImageButton m_btnOK;
  COLORREF m_crColor1 = 0xFFFFFF;
  COLORREF m_crColor2 = 0xFCBF82;
  COLORREF m_crText = 0;
  COLORREF m_crExtra1 = 0xFFFFFF;
  COLORREF m_crExtra2 = 0;
  std::unique_ptr<Gdiplus::Image> m_pBkImage;
  std::string m_strImagePath;
  BOOL m_bCloseMain = 1;
  HWND m_hOwner = nullptr;
  SIZE m_szButton{};  // the button's size from the template
};
