// CGame: the scene object of one board control. It holds the board, the control state (input
// lock, play mode, selection, the control window), the device on the control window with its
// sprite and text font, the seven sprite sheets, the removal animations, the four sounds and
// the keyboard.
//
// Control-side rules kept here:
//  - A click is ignored while input is locked (it starts locked).
//  - After every change of the board that is not a click, a selected index whose cell is gone
//    or no longer selected (state NodeSelected) is cleared, so that a tile that was linked,
//    re-arranged, hinted or emptied can never be linked and reported a second time.
//  - A local link in play mode sends WM_USER + 1 to the control window with the addresses of
//    two NodeEntry records that live only for the call.
//
// Scene rules:
//  - Frames are drawn on demand only (state changes, animation ticks, WM_ERASEBKGND, Update).
//    Without a device or a sprite a frame is skipped; the board, events and sounds go on.
//  - A lost device is reset from timer 150 of the control window, which checks once a second
//    whether a reset may succeed (at most five resets), so the host's thread never waits.
//  - The keys (SPACE, F1, F2, F3) act once per press, on their way down, and only while input
//    is not locked; a held key does not repeat.
//  - The sounds are loaded whatever their enabled flag; a music loader that could not be made
//    is not asked for again, so its message box shows once.
//  - Removal animations are stopped with their timers by StartOneHand and by the scene's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_control/board_model.h"
#include "board_control/board_records.h"
#include "board_control/link_animation.h"
#include "board_control/scene_sheets.h"
#include "board_control/simple_sound.h"
#include "platform/gfx/d3dx9.h"
#include "platform/input/dinput.h"
#include "platform/sound/dmusic.h"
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
constexpr UINT_PTR kDeviceRetryTimer = kIgnoredTimer;  // set only while a lost device is waited for
constexpr UINT_PTR kFirstAnimationTimer = 500;

// Frame of the tile sheet for a tile of `type` in `state` on a sheet of `framesPerRow` frames
// to a row: every framesPerRow types take four sheet rows (normal, friend-marked, hint-marked,
// selected). -1 for a state that is not drawn, a negative type or no frames per row.
int32_t TileFrame(int32_t type, int32_t state, int32_t framesPerRow);

class CGame {
 public:
  // The four sounds, in the order the scene keeps them.
  enum Sound { SoundVanish, SoundLink, SoundRefusal, SoundSelect, SoundCount };
  static const char* SoundFile(Sound s);
  // The keys: SPACE, F1, F2, F3.
  static constexpr int kKeyCount = 4;
  static constexpr UINT kD3DSdkVersion = 31;

  CGame();
  virtual ~CGame();
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // --- set-up (InitTable) ---
  // Sets the board's table size, keeps the window and the font and makes the device, the
  // sprite and the text font. False when any of them cannot be had; without a device or a
  // sprite frames are skipped and the rest of the control works.
  bool InitDevice(HWND hwnd, int32_t tableWidth, int32_t tableHeight, HFONT font);
  void SetProjection();
  // Scene border and board border; the border sheet learns the table size and border.
  void SetBorder(int16_t border);
  void SetNodeSize(int16_t width, int16_t height);

  // Draws and presents one frame (nothing while there is no device or sprite).
  void Render();

  // --- sheets (the image methods); each copies the description and loads the picture ---
  void AddLinkImage(const FileInfo& info);
  // nullptr reloads the description kept from the last call.
  void InitSmallCardImage(const FileInfo* info);
  void InitClearImage(const FileInfo& info);
  void InitLineImage(const FileInfo& info);
  void InitBorderImage(const FileInfo& info);
  void InitScoreImage(const FileInfo& info);
  // The eight values and at most 249 characters of the path, always terminated.
  static void CopyFileInfo(const FileInfo& from, FileInfo& to);

  // --- board operations of the control methods ---
  void InitNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const int16_t* types);
  void InitCommNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const NodeEntry* entries);
  void InitNodesOnDemo(int16_t nodeClass, int16_t rows, int16_t cols);
  // Unlocks input when num > 0.
  void ArrangeNodes(int16_t num, const NodeEntry* entries);
  void ClearNodes(const NodeEntry* start, const NodeEntry* end);
  void HelpByFriend(const NodeEntry* start, const NodeEntry* end);
  // Unlocks input, stops and drops the animations, clears the selection, frees the grid,
  // hides the banner.
  void StartOneHand();
  // The system hint: answers false when the hints are used up (the caller raises
  // SystemHelpOut); otherwise marks a pair when it can and draws a frame for it.
  bool SystemHelp();
  // isshow 1: show the banner of rank `sort` at width x height; else hide it.
  void ShowScore(int16_t isshow, int16_t sort, int16_t width, int16_t height);
  void SetBkColor(int16_t r, int16_t g, int16_t b, int16_t a);
  // Keeps the folder and loads "<folder>\image\bk.png" as the background.
  void SetResourceDir(const char* folder);
  void EnableSound(bool enable);

  // --- keys and sounds (InitMouse) ---
  // Nothing for a null window; otherwise the keyboard and timer 100, the music objects and
  // the four sounds from "<resource folder>\wav".
  void InitMouse(HWND mainWindow);
  void InitKeyboard(HWND mainWindow);
  void InitMusic(HWND mainWindow);
  // Timer 100.
  void PollKeyboard();

  // --- clicks and links ---
  void OnClick(int32_t x, int32_t y);
  void LinkDone(CNode* q, CNode* r, const LinkPath& path);
  void WatchLink(CNode* q, CNode* r);

  // Timer ids 100, 150 and 500 or more of the control window.
  void OnTimer(UINT_PTR id);

  void PlaySound(Sound s);
  // Starts a removal animation of the path: the first idle record, or a new one.
  void StartRemoval(const LinkPath& path);
  // Kills the timers of the running animations and stops them.
  void StopAnimations();

  // Clears the selection when its cell is gone or no longer selected.
  void CheckSelection();

  // --- state ---
  FileInfo m_SmallCardInfo{};
  FileInfo m_ClearInfo{};
  FileInfo m_LineInfo{};
  FileInfo m_BorderInfo{};
  FileInfo m_BannerInfo{};
  CCards m_Cards;        // tile sheet (CNode cells)
  CCards m_SmallCards;   // small-tile sheet (CSmallNode cells)
  CCards m_Background;   // "<folder>\image\bk.png"
  CCartoon m_Clear;      // removal sheet, not drawn
  CCards m_Line;         // link-line sheet
  CBannerControl m_Banner;
  CBorder m_Border;      // border sheet, not drawn
  int32_t m_bShowBanner = 0;
  int32_t m_bPlayMode = 1;
  int32_t m_bInputLocked = 1;
  int32_t m_bActive = 0;
  HFONT m_hFont = nullptr;
  D3DPRESENT_PARAMETERS m_PresentParams{};
  std::vector<LinkAnimation> m_Animations;
  LinkBoard m_Board;
  int32_t m_nBorder = 10;
  uint32_t m_dwClearColor = 0xFF5987B2u;
  CSimpleSound m_Sounds[SoundCount];  // vanish, link, refusal, select
  std::string m_strResourceDir;
  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirectMusicLoader8* m_pLoader = nullptr;
  IDirectMusicPerformance8* m_pPerformance = nullptr;
  IDirectInput8* m_pInput = nullptr;
  IDirectInputDevice8* m_pKeyboard = nullptr;
  ID3DXFont* m_pFont = nullptr;
  ID3DXSprite* m_pSprite = nullptr;
  int16_t m_nSelected = -1;
  HWND m_hWnd = nullptr;

  // Keys seen down at the last poll (SPACE, F1, F2, F3).
  int32_t m_bKeyDown[kKeyCount] = {};
  // The music loader could not be made (its message was shown).
  int32_t m_bMusicFailed = 0;
  // Lost-device recovery.
  int32_t m_bRecovering = 0;
  int32_t m_nResetAttempts = 0;
  int32_t m_bMayReset = 0;
  // What the scene was asked for: frames (Render calls, drawn or skipped), the sounds played
  // while enabled (the last file names, in order) and the removals started.
  static constexpr size_t kSoundsRemembered = 64;
  int32_t m_nFramesRequested = 0;
  std::vector<const char*> m_SoundsPlayed;
  int32_t m_nRemovalsStarted = 0;

 private:
  void LoadSheet(CCards& sheet, const FileInfo& info);
  void LoadBackground();
  void ReleaseDevice();
  void StartRecovery();
  void ContinueRecovery();
  void StopRecovery();
};
