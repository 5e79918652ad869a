// CTableWnd: the tile game's table window over the skinned levels. It owns the game manager
// (the play table, the socket control and the parts of the right-hand column), creates, sizes,
// moves and shows the parts, serves the help, page, settings and exit commands and the skin
// reloads, and is the event sink of its control children: the socket control's status and
// data, the person list's and the chat's events.
#pragma once

#include <memory>
#include <string>

#include "table_client/link_game_manager.h"
#include "table_client/set_dialog.h"
#include "table_ui/table_window.h"

constexpr UINT kTableWndId = 75777;
constexpr UINT_PTR kAdvertTimer = 230;
constexpr UINT kAdvertTimerMs = 5000;

// Width of the right-hand column for a screen width.
int16_t RightColumnWidth(int screenWidth);

class CTableWnd : public CPtbTableWnd3_Adv6 {
 public:
  CTableWnd();
  ~CTableWnd() override;

  void OnCreateParts() override;
  void CalcPaneHeights(int clientHeight, int paneAreaHeight) override;
  void MoveParts() override;
  void InvalidateParts() override;
  void CheckShowBoardPane() override;
  void CheckChatPane() override;
  void OpenHelpUrl() override;
  void OpenPageUrl() override;
  void ShowSettingsDialog() override;
  void ExitTable() override;
  CShowElement* GetCaptionElements() override;
  HINSTANCE ReloadResourceLibrary() override;
  void ReloadSkin(HINSTANCE library) override;
  void DrawFrame(HDC dc) override { CPtbTableWnd3_Adv6::DrawFrame(dc); }
  void RedrawFrame() override { CPtbTableWnd3_Adv3::RedrawFrame(); }
  void InitButtons() override;

  // ---- Events of the control children ----
  void OnSocketStatus(int16_t status);
  // The data event: the bytes of the VARIANT (an address) and their length.
  void OnSocketData(const VARIANT& data, LONG length);
  void OnPersonListEvent(DISPID id, const DISPPARAMS* params);
  void OnChatEvent(DISPID id, const DISPPARAMS* params);

  CLinkSalonImp* GetTable() { return m_GameManager.m_pTable; }
  CLinkGameManager& GameManager() { return m_GameManager; }
  // The client height of the previous CalcPaneHeights (process-wide, as the panes keep theirs).
  static int& LastClientHeight();

  HFONT m_fontSmall = nullptr;
  HFONT m_fontLarge = nullptr;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void AdviseSocket();
  void AdvisePanes();
  void ShowPaneWindows(bool refresh);
  void MovePane(VRoomImp* part, const RECT& pane);
  HWND ChatWindow() const;
  HWND PersonListWindow() const;
  HWND ShowBoardWindow() const;
  bool Review() const;

  CLinkGameManager m_GameManager;
  std::unique_ptr<CSetDialog> m_pSetDlg;  // made on first use
  FileInfo m_fiRankingBk{};  // read by the ranking list while it lives
};
