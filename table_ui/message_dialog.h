// The table's skinned one-button notice: one line of text on the timed dialog's picture
// background with a single "确定" button. Shown without a modal loop, its button can close the
// main window (the end-of-game notices); shown modally, it only returns to its caller.
#pragma once

#include "platform/win/afxwin.h"
#include "table_ui/dialog_ids.h"
#include "table_ui/image_button.h"
#include "table_ui/skin_dialog.h"

class CMessageDialog : public CSkinNoticeDialog {
 public:
  explicit CMessageDialog(CWnd* parent = nullptr);
  ~CMessageDialog() override;

  // Shows the notice without a modal loop (one window, made once); with closeMainOnOk its
  // button closes the main window: the application's, else the top-level window of `owner`.
  void ShowModeless(HWND owner, BOOL closeMainOnOk);
  void ShowModeless(CWnd* owner, BOOL closeMainOnOk) { ShowModeless(owner ? owner->m_hWnd : nullptr, closeMainOnOk); }

  BOOL GetCloseMain() const { return m_bCloseMain; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void Layout();

  CImageButton m_btnOK;
  BOOL m_bCloseMain = 1;
  HWND m_hOwner = nullptr;
  SIZE m_szButton{};  // the button's size from the template
};
