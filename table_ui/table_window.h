// The skinned table window, in the three levels the framework offers every game:
//
//   CPtbTableWnd3_Adv3  skin values, frames, caption, panes, the web browser child, the
//                       separator feedback strip, the off-screen frame buffer;
//   CPtbTableWnd3_Adv4  dialog look values, the caption commands "设置" and "退出", commands;
//   CPtbTableWnd3_Adv6  the setup strip and the title buttons; the level a game derives from.
//
// The game's window implements the pure operations (its parts: creating, sizing, moving and
// showing them, the help, page, settings and exit commands, the skin reloads). The order of
// the virtual operations below is the contract with the game's window.
//
// Skin values are kept by their string number in m_nSkin (table_window_skin.cpp reads them
// from the game's resource library): layout values as 16-bit numbers, the others as 32-bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/host.h"
#include "platform/controls/ptb_controls.h"
#include "platform/win/afxwin.h"
#include "table_ui/image_buttons.h"
#include "table_ui/skin_pieces.h"
#include "table_ui/title_buttons.h"

class CShowElement;

// Child ids and messages of the table window.
namespace table_wnd {
constexpr UINT kBrowserId = 36872;
constexpr UINT kSetupId = 36873;
constexpr UINT kTitleId = 36886;
constexpr UINT kSplitterId = 33025;
constexpr UINT kCmdExit = 36880;
constexpr UINT kCmdPage = 36873;
constexpr UINT kCmdPrevRound = 36881, kCmdNextRound = 36882, kCmdSave = 36883, kCmdAutoPlay = 36884;
constexpr UINT WM_RELOAD_SKIN = WM_USER + 112;
constexpr DWORD kChildStyle = 0x56000000;  // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
constexpr DWORD kControlStyle = 0x50000000;  // WS_CHILD | WS_VISIBLE
constexpr int kFirstSkin = 101, kLastSkin = 153;  // numbers of the skin strings
}  // namespace table_wnd

// The feedback strip shown while a separator is dragged: painted with the separator brush
// (not owned), pure red while it has none.
class CSplitter_Wnd : public CWnd {
 public:
  void SetBrush(HBRUSH brush) { m_hBrush = brush; }
  HBRUSH GetBrush() const { return m_hBrush; }

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  HBRUSH m_hBrush = nullptr;  // the table window's
};

class CPtbTableWnd3_Adv3 : public CWnd {
 public:
  CPtbTableWnd3_Adv3();
  ~CPtbTableWnd3_Adv3() override;

  // ---- The virtual operations, in their order ----
  virtual void Create(UINT id, CWnd* parent) = 0;
  virtual void LoadSkin(HINSTANCE skinLibrary, int unused) = 0;
  virtual void Layout(int x, int y, int cx, int cy) = 0;
  virtual void OnCreateParts() = 0;
  virtual void CalcPaneHeights(int clientHeight, int paneAreaHeight) = 0;
  virtual void MoveParts() = 0;
  virtual void InvalidateParts() = 0;
  virtual void CheckShowBoardPane() = 0;
  virtual void CheckChatPane() = 0;
  virtual void OpenHelpUrl() = 0;
  virtual void OpenPageUrl() = 0;
  virtual void ShowSettingsDialog() = 0;
  virtual void ExitTable() = 0;
  virtual CShowElement* GetCaptionElements() = 0;
  virtual HINSTANCE ReloadResourceLibrary() = 0;
  virtual void ReloadSkin(HINSTANCE library) = 0;
  virtual void ReloadFrameSkin(HINSTANCE library) = 0;
  virtual void DrawFrame(HDC dc) = 0;
  // The frame on the window's own device context.
  virtual void RedrawFrame();
  virtual void DrawCaption() = 0;
  virtual void DrawCaptionButtons(HDC dc) = 0;
  virtual void DrawPanelFrames() = 0;

  // ---- Non-virtual ----
  // Draws the frame into the off-screen buffer, made again when the client size changed.
  void RebuildFrameBuffer();
  // The skin value of string `id` (101 to 153); 0 for any other number.
  int32_t Skin(int id) const {
    return id >= table_wnd::kFirstSkin && id <= table_wnd::kLastSkin ? m_nSkin[id - table_wnd::kFirstSkin] : 0;
  }
  void SetSkin(int id, int32_t value) {
    if (id >= table_wnd::kFirstSkin && id <= table_wnd::kLastSkin) m_nSkin[id - table_wnd::kFirstSkin] = value;
  }
  // Cell of caption button `index` (0 minimise, 1 maximise or restore, 2 close).
  void CaptionButtonRect(int index, RECT* out);
  // Pane toggles (0 show board, 1 person list); the last shown pane stays shown.
  void ExpandPane(int index);
  void CollapsePane(int index);
  // Places and shows the feedback strip for the separator being dragged.
  void DrawDragFeedback();
  HBITMAP GetFrameBuffer() const { return m_bmpFrame; }
  SIZE GetFrameBufferSize() const { return m_sizeFrame; }
  HWND GetBrowserWindow() const { return m_wndBrowser ? m_wndBrowser->Window() : nullptr; }
  IDispatch* GetBrowser() const { return m_wndBrowser ? m_wndBrowser->Dispatch() : nullptr; }

  int16_t m_nRightWidth = 300;
  int32_t m_nSkin[table_wnd::kLastSkin - table_wnd::kFirstSkin + 1]{};
  HFONT m_fontCaption = nullptr;
  std::string m_strCaption;
  std::unique_ptr<platform::com::AxControl> m_wndBrowser;
  CSkin_Frame m_frameOuter, m_frameGame, m_frameRight;
  CSkin_Bar m_barPane, m_barTitle;
  HBITMAP m_bmpListLeft = nullptr, m_bmpListMid = nullptr, m_bmpListRight = nullptr;
  HCURSOR m_hCursorSizeWE = nullptr, m_hCursorArrow = nullptr, m_hCursorSizeNS = nullptr;
  HICON m_hIconClose = nullptr, m_hIconMax = nullptr, m_hIconMin = nullptr, m_hIconNormal = nullptr;
  HBITMAP m_bmpCenter = nullptr;
  HBITMAP m_bmpSeparator = nullptr;
  HBRUSH m_brushSeparator = nullptr;
  int32_t m_bPressed = 0;
  int32_t m_bTrackingLeave = 0;
  int32_t m_bPaneShown[3] = {1, 1, 1};
  int16_t m_nPaneHeight[3] = {0, 0, 0};
  POINT m_ptLast{};
  int16_t m_nHotZone = -1;
  int16_t m_nBarHeight = 24;
  RECT m_Rect_Game{}, m_Rect_ShowBoard{}, m_Rect_PersonList{}, m_Rect_Chat{}, m_Rect_Split1{}, m_Rect_Split2{},
      m_Rect_VSplit{}, m_Rect_PersonListBar{}, m_Rect_ChatBar{}, m_Rect_ShowBoardBar{};
  std::string m_strImagePath;
  CSplitter_Wnd m_wndSplitter;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  BOOL OnSetCursor();
  void OnMoving(RECT* proposed);
  // The drag bands from the pane rectangles, and the pane heights from the rectangles.
  void RecalcDragBands();
  void RecalcPaneHeights();
  // WM_USER+112: a new library, the frame's and the game's skin from it, layout, redraw.
  LRESULT OnReloadSkin();

  HDC m_dcFrame = nullptr;
  HBITMAP m_bmpFrame = nullptr;
  HGDIOBJ m_bmpFrameOld = nullptr;
  SIZE m_sizeFrame{};
};

class CPtbTableWnd3_Adv4 : public CPtbTableWnd3_Adv3 {
 public:
  CPtbTableWnd3_Adv4();
  ~CPtbTableWnd3_Adv4() override;

  virtual void InitButtons() = 0;
  // "设置" and "退出" right of their command boxes, in white.
  virtual void DrawButtonCaptions(HDC dc);
  virtual void OnPrevRound() {}
  virtual void OnNextRound() {}
  virtual void OnSave() {}
  virtual void OnAutoPlay() {}
  virtual void InitToolTips() {}

  RECT m_Rect_SetupText{}, m_Rect_ExitText{};
  HBITMAP m_bmpDlgButton = nullptr;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The caption cells and commands first, then the press on the window's surface.
  void OnLButtonDown(UINT flags, POINT point) override;
  // A press on the window's surface: the start of a pane click, a separator drag or a move of
  // the main window.
  virtual void OnTablePress(POINT point);
};

class CPtbTableWnd3_Adv6 : public CPtbTableWnd3_Adv4 {
 public:
  CPtbTableWnd3_Adv6();
  ~CPtbTableWnd3_Adv6() override;

  void Create(UINT id, CWnd* parent) override;
  void LoadSkin(HINSTANCE skinLibrary, int unused) override;
  void ReloadFrameSkin(HINSTANCE library) override;
  void Layout(int x, int y, int cx, int cy) override;
  void DrawFrame(HDC dc) override;
  void DrawCaption() override;
  void DrawCaptionButtons(HDC dc) override;
  void DrawPanelFrames() override;

  CSetup_Buttons m_wndSetup;
  CTitle_Buttons m_wndTitle;
  RECT m_Rect_Setup{}, m_Rect_Title{};

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadSkinValues(HINSTANCE lib, bool firstLoad);
  void LoadPieces(HINSTANCE lib);
  void CaptionBars();
  void DrawRightFrame(HDC dc);
  void DrawCaptionText(HDC dc);
  void DrawTitleBar(HDC dc);
};
