// The tile-style chooser: the styles of style.txt in a list with the preview picture of the
// selected one. OK gives the chosen style to the play table: to every board while no style is
// loaded yet, else to the own board only. One modal run per request.
#pragma once

#include <string>
#include <vector>

#include "platform/win/afxctrls.h"
#include "table_client/maps_styles.h"

// What the style dialog needs of the play table that owns it.
class StyleDialogHost {
 public:
  virtual std::vector<StyleInfo>& GetStyleList() = 0;
  // "<program>\link": style.txt and the previews.
  virtual std::string GetLinkFolder() = 0;
  // The style in use, -1 before the first one is loaded.
  virtual int16_t GetCurrentStyle() = 0;
  virtual void LoadStyleImages(int16_t style) = 0;
  virtual void ChangeStyle(int16_t style) = 0;

 protected:
  ~StyleDialogHost() = default;
};

class CStyleInfoDlg : public CDialog {
 public:
  explicit CStyleInfoDlg(StyleDialogHost* table, CWnd* parent = nullptr);
  ~CStyleInfoDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowPicture(int position);

  StyleDialogHost* m_pTable;
  CListBox m_StyleList;
};

// The play table's ShowStyleDialog: the dialog without parent, run modally.
void ShowStyleDialog(StyleDialogHost* table);
