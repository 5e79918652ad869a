// The leave dialog: leave by force, ask the other players for leave, or stay. Skinned with the
// table window's image folder ("dlg_bk.png" and the buttons' pictures), without caption,
// dragged by any point of its surface. The caller reads the close flag afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"
#include "table_ui/image_button.h"

class CPtbPokeSalonImp;

constexpr UINT IDD_GAME_CLOSE = 159;
constexpr UINT IDC_FORCE_LEAVE = 160;
constexpr UINT IDC_REQUEST_LEAVE = 161;
inline constexpr const char* kDeserterQuestion = "你想当逃兵吗？";
constexpr int kDeserterQuestionMs = 8000;

class CGameCloseDialog : public CDialog {
 public:
  explicit CGameCloseDialog(CWnd* parent = nullptr);
  ~CGameCloseDialog() override;

  void SetImagePath(const std::string& folder) { m_strImagePath = folder; }
  // The play table whose flags decide and whose messages are sent (none: nothing is sent).
  void SetTable(CPtbPokeSalonImp* table) { m_pTable = table; }
  // How the table was set up: hand review, and player or watcher.
  void SetModes(bool review, bool player) {
    m_bReview = review;
    m_bPlayer = player;
  }
  // The colours of the timed question (the table window's skin values 142, 144, 143).
  void SetQuestionColors(COLORREF c1, COLORREF c2, COLORREF text) {
    m_crQuestion[0] = c1;
    m_crQuestion[1] = c2;
    m_crQuestion[2] = text;
  }
  BOOL ShouldClose() const { return m_bClose != 0; }

  BOOL OnInitDialog() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The timed question of a player in a running hand; TRUE when the player agreed.
  virtual BOOL AskDeserterQuestion();

 private:
  void ForceLeave();
  void RequestLeave();
  void LeaveAsWatcher();
  void CloseMainWindow();

  CImageButton m_btnForce, m_btnRequest, m_btnCancel;
  int32_t m_bClose = 0;
  std::unique_ptr<Gdiplus::Image> m_pBackground;
  std::string m_strImagePath;
  CPtbPokeSalonImp* m_pTable = nullptr;
  bool m_bReview = false;
  bool m_bPlayer = true;
  COLORREF m_crQuestion[3] = {0xFFFFFF, 0xFCBF82, 0};
};
