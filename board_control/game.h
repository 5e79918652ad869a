// CGame: the scene object of one board control. It holds the board, the control state (input
// lock, play mode, selection, the control window) and, as the scene grows, the sheets, the
// device, the animations, the sounds and the keyboard.
//
// Control-side rules kept here:
//  - A click is ignored while input is locked (it starts locked).
//  - After every change of the board that is not a click, a selected index whose cell is gone
//    or no longer selected (state NodeSelected) is cleared, so that a tile that was linked,
//    re-arranged, hinted or emptied can never be linked and reported a second time.
//  - A local link in play mode sends WM_USER + 1 to the control window with the addresses of
//    two NodeEntry records that live only for the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_control/board_model.h"
#include "board_control/board_records.h"
#include "platform/win/window.h"

// Messages the scene sends to its control window.
constexpr UINT WM_LINK_RESULT = WM_USER + 1;    // wParam, lParam: NodeEntry of the last and the earlier tile
constexpr UINT WM_LINK_SYSHELP = WM_USER + 2;   // SPACE with the hints used up
constexpr UINT WM_LINK_FRIEND = WM_USER + 3;    // F1
constexpr UINT WM_LINK_ARRANGE = WM_USER + 4;   // F2
constexpr UINT WM_LINK_STYLE = WM_USER + 5;     // F3
constexpr UINT WM_LINK_RELOAD = WM_USER + 6;    // never sent by the control

// Timer ids of the control window.
constexpr UINT_PTR kKeyboardTimer = 100;
constexpr UINT_PTR kIgnoredTimer = 150;
constexpr UINT_PTR kFirstAnimationTimer = 500;

class CGame {
 public:
  // The four sounds, in the order the scene keeps them.
  enum Sound { SoundVanish, SoundLink, SoundRefusal, SoundSelect, SoundCount };
  static const char* SoundFile(Sound s);

  CGame();
  virtual ~CGame();
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // --- set-up (InitTable) ---
  // Sets the board's table size and keeps the window and the font. Without a drawing device
  // (none exists yet) it answers false and frames are skipped; the rest of the control works.
  bool InitDevice(HWND hwnd, int32_t tableWidth, int32_t tableHeight, HFONT font);
  // Scene border and board border; the border sheet learns the table size and border.
  void SetBorder(int16_t border);
  void SetNodeSize(int16_t width, int16_t height);

  // Draws and presents one frame (nothing while there is no device).
  void Render();

  // --- board operations of the control methods ---
  void InitNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const int16_t* types);
  void InitCommNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const NodeEntry* entries);
  void InitNodesOnDemo(int16_t nodeClass, int16_t rows, int16_t cols);
  // Unlocks input when num > 0.
  void ArrangeNodes(int16_t num, const NodeEntry* entries);
  void ClearNodes(const NodeEntry* start, const NodeEntry* end);
  void HelpByFriend(const NodeEntry* start, const NodeEntry* end);
  // Unlocks input, drops the animations, clears the selection, frees the grid, hides the banner.
  void StartOneHand();
  // The system hint: answers false when the hints are used up (the caller raises
  // SystemHelpOut); otherwise marks a pair when it can and draws a frame for it.
  bool SystemHelp();
  // isshow 1: show the banner of rank `sort` at width x height; else hide it.
  void ShowScore(int16_t isshow, int16_t sort, int16_t width, int16_t height);
  void SetBkColor(int16_t r, int16_t g, int16_t b, int16_t a);
  void SetResourceDir(const char* folder);
  void EnableSound(bool enable);

  // --- clicks and links ---
  void OnClick(int32_t x, int32_t y);
  void LinkDone(CNode* q, CNode* r, const LinkPath& path);
  void WatchLink(CNode* q, CNode* r);

  // Timer ids 100, 150 and 500 or more of the control window.
  void OnTimer(UINT_PTR id);

  // --- hooks the scene fills in: sounds and the removal animation ---
  void PlaySound(Sound s);
  void StartRemoval(const LinkPath& path);

  // Clears the selection when its cell is gone or no longer selected.
  void CheckSelection();

  // --- state ---
  FileInfo m_SmallCardInfo{};
  FileInfo m_ClearInfo{};
  FileInfo m_LineInfo{};
  FileInfo m_BorderInfo{};
  FileInfo m_BannerInfo{};
  int32_t m_bShowBanner = 0;
  int32_t m_bPlayMode = 1;
  int32_t m_bInputLocked = 1;
  int32_t m_bActive = 0;
  HFONT m_hFont = nullptr;
  LinkBoard m_Board;
  int32_t m_nBorder = 10;
  uint32_t m_dwClearColor = 0xFF5987B2u;
  std::string m_strResourceDir;
  int16_t m_nSelected = -1;
  HWND m_hWnd = nullptr;

  // The rank banner (drawn by the scene).
  int32_t m_nRank = -1;
  int32_t m_nBannerWidth = 0;
  int32_t m_nBannerHeight = 0;
  // The border sheet's size (drawn by nobody).
  int32_t m_nBorderTableWidth = 0;
  int32_t m_nBorderTableHeight = 0;
  int32_t m_nBorderSheetBorder = 0;

  // Enable flags of the four sounds.
  int32_t m_bSoundEnabled[SoundCount] = {1, 1, 1, 1};
  // Until the sounds are played through the sound objects, the ones asked for are listed
  // here (file names, in order), and the removals started are counted.
  std::vector<const char*> m_SoundsPlayed;
  int32_t m_nRemovalsStarted = 0;
  // Frames asked for (Render calls).
  int32_t m_nFramesRequested = 0;
};
