// The two modeless magic-action dialogs of the play table. The selection dialog shows the
// catalogue as pages of preview pictures with page buttons; a picture opens the word dialog
// for that action: its name and price, the recipient ("全部" or a person at the table), a note,
// a local preview and the send button (3040 through the play table). Both are dragged by their
// surface and close from the zone at their top right.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxctrls.h"
#include "platform/win/afxwin.h"
#include "table_ui/image_button.h"
#include "table_ui/image_buttons.h"
#include "table_ui/image_preview.h"

class CPtbPokeSalonImp;
class CActionItem;

namespace action_text {
inline constexpr const char* kEverybody = "全部";
inline constexpr const char* kWatcher = "%s(%s)(旁观)";
inline constexpr const char* kPerson = "%s(%s)";
inline constexpr const char* kNameAndPrice = "名称:%s 价格:%s";
inline constexpr const char* kRecipient = "接收者:";
inline constexpr const char* kNoteLabel = "在动画中要显示的留言(最多150个字符):";
inline constexpr const char* kPreviousPage = "上一页";
inline constexpr const char* kNextPage = "下一页";
// Shown, with the word dialog left open, when an action is sent before the table has started.
inline constexpr const char* kNotStarted = "游戏开始后才能发送魔法动作";
}  // namespace action_text

namespace action_ids {
constexpr UINT kPreviewGrid = 33280;
constexpr UINT kPageButtons = 33281;
constexpr int kRecipient = 190;
constexpr int kPreview = 191;
constexpr int kSend = 192;
constexpr int kNote = 193;
}  // namespace action_ids

class CActionSelectDlg : public CDialog {
 public:
  CActionSelectDlg(CPtbPokeSalonImp* table, CWnd* parent);
  ~CActionSelectDlg() override;

  BOOL Create(HWND parent);
  // Places the dialog over the host window (the game's table window) and shows it.
  void ShowAt(HWND host);
  void Uninit() {}

  CImage_Preview& Grid() { return m_wndPreview; }
  CPage_Buttons& PageButtons() { return m_wndPages; }

  void OnOK() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnPrevPage();
  void OnNextPage();
  void OnPreviewItem(WPARAM wParam);

 private:
  void RedrawGrid();

  CImage_Preview m_wndPreview;
  CPtbPokeSalonImp* m_pTable;
  std::unique_ptr<Gdiplus::Image> m_pBackground;
  CPage_Buttons m_wndPages;
};

class CActionWordDlg : public CDialog {
 public:
  CActionWordDlg(CPtbPokeSalonImp* table, CWnd* parent);
  ~CActionWordDlg() override;

  BOOL Create(HWND parent);
  // Another action; the recipient and the note stay.
  void SetItem(CActionItem* item);
  // The recipient list is rebuilt from the persons at the table, "全部" selected; with the
  // place flag the dialog goes just above the selection dialog.
  void ShowFor(BOOL place, CActionItem* item);
  void Uninit() {}

  CActionItem* GetSelectedItem() const { return m_pSelectedItem; }
  CComboBox& Recipients() { return m_comboRecipient; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnSend();
  void OnPreview();

 private:
  // The chosen recipient and the note (null when empty); false when no recipient is chosen.
  bool ReadChoice(int32_t* recipient, const char** note);

  CPtbPokeSalonImp* m_pTable;
  CActionItem* m_pSelectedItem = nullptr;
  std::unique_ptr<Gdiplus::Image> m_pBackground;
  CComboBox m_comboRecipient;
  std::string m_strNote;
  CImageButton m_btnPreview, m_btnSend, m_btnCancel;
};

// Each creates its dialog once, over the table window, and lets the table delete both with it.
void CreateActionSelectDialog(CPtbPokeSalonImp& table);
void CreateActionWordDialog(CPtbPokeSalonImp& table);
void DeleteActionDialogs(CPtbPokeSalonImp* table);
