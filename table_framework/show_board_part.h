// The show-board parts of the table window: a part hosting a control that speaks the
// show-board interface (rows of strings, icons and cards). The seat show board hosts the avatar
// board control (Pavolet.Board) and hands it the local player's avatar item; the hand-table
// show board hosts the platform's generic show board in hand-review mode, in the chat's place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "avatar_board/board_interface.h"
#include "platform/com/com_ptr.h"
#include "platform/controls/outside_controls.h"
#include "table_framework/game_manager.h"

struct PersonRecord;
class CAvact_Adv_Item;

// Control ids of the two show-board controls in the table window.
constexpr UINT kSeatShowBoardId = 32785;
constexpr UINT kHandShowBoardId = 32786;

class CPtbPokeShowBoardImp : public VRoomImp {
 public:
  CPtbPokeShowBoardImp();
  ~CPtbPokeShowBoardImp() override;
  CPtbPokeShowBoardImp(const CPtbPokeShowBoardImp&) = delete;
  CPtbPokeShowBoardImp& operator=(const CPtbPokeShowBoardImp&) = delete;

  // ---- VRoomImp ----
  void Init() override {}
  void Init2() override {}
  // Keeps both windows, Init, CreateControl, SetupBoard. FALSE when the control is missing.
  BOOL Create(HWND window, HWND parent) override;
  void Move(int x, int y, int cx, int cy) override;

  // ---- What the derived board provides ----
  virtual BOOL CreateControl(HWND window) = 0;
  virtual HBITMAP GetFirstBitmap() = 0;
  virtual HBITMAP GetSecondBitmap() = 0;
  virtual HBITMAP GetThirdBitmap() = 0;
  // The hand-table layout: card bitmaps, colours, row height, item 139 and one empty row per
  // seat, then "第 1 局   第 1 轮".
  virtual void SetupBoard();

  // ---- The framework's show-board operations ----
  virtual void ClearRows();
  virtual void AddCardRow(const char* text, int16_t count, const int16_t* cards, int16_t xGap, int16_t yGap,
                          int16_t separateType, int16_t sort, int16_t separate);
  virtual void AddCardsToRow(int16_t row, int16_t count, const int16_t* cards, int16_t sort);
  virtual void SetColors(int32_t bk, int32_t fore);
  virtual void SetHandNo(int n);
  virtual void SetHandRound(int n, int m);
  virtual void Setup();
  // At most 10 bytes, or a text holding "(剩余牌)", whole; a longer one as its first five
  // characters (a double-byte character counts as one).
  virtual void SetSeatText(int16_t seat, const char* text);
  virtual void ClearSeatTexts();
  virtual void SetTrump(int16_t trump, int16_t colour);
  virtual void DeleteCardsFromRow(int16_t a, int16_t b, int16_t count, const int16_t* cards);
  virtual void SetGameState(BOOL playing);
  virtual void SetRowText(int16_t row, const char* text);
  virtual void AddSmallCardRow(const char* text, int16_t count, const int16_t* cards, int16_t xGap, int16_t yGap,
                               int16_t separateType, int16_t sort, int16_t separate);

  HWND GetControlWindow() const;
  IShowBoard* GetShowBoard() const { return m_pShowBoard.Get(); }

  HWND m_pWindow = nullptr;
  HWND m_pParent = nullptr;
  int16_t m_nRowsCreated = 0;
  int16_t m_nRowsUsed = 0;
  platform::com::ComPtr<IShowBoard> m_pShowBoard;
  std::unique_ptr<platform::com::AxControl> m_wndShowBoard;

 protected:
  // The row to fill next: an unused one already made, else a new one (made with the plain or
  // the "with top" calls).
  int16_t TakeRow(bool small, int16_t xGap, int16_t yGap, int16_t separateType, int16_t separate);
  void SetItemString(int16_t parent, int16_t id, const std::string& text);
};

// The hand-table show board ("Vitrine.Vitrine"), hand-review mode only.
class CHandTableShowBoardImp : public CPtbPokeShowBoardImp {
 public:
  BOOL CreateControl(HWND window) override;
  HBITMAP GetFirstBitmap() override;
  HBITMAP GetSecondBitmap() override;
  HBITMAP GetThirdBitmap() override;
};

// The seat show board: the avatar board control of the local player.
class CMjShowBoardImp : public CPtbPokeShowBoardImp {
 public:
  ~CMjShowBoardImp() override;
  void Init() override {}
  // Checks that version 1.0 of the control's type library is registered ("组件版本不符,
  // 请重新下载游戏" otherwise), then creates Pavolet.Board (id 32785).
  BOOL CreateControl(HWND window) override;
  HBITMAP GetFirstBitmap() override;
  HBITMAP GetSecondBitmap() override;
  HBITMAP GetThirdBitmap() override;
  // The program's folder to the control (its pictures are under it).
  void SetupBoard() override;
  // The local player's person record and avatar item; the control reads both in place.
  void SetAvactItem(PersonRecord* person, CAvact_Adv_Item* item);
  // Has the control repainted (erased and drawn again).
  void RepaintBoard();

  IBoard* GetBoard() const { return m_pBoard.Get(); }

  platform::com::ComPtr<IBoard> m_pBoard;
};

// The text the hand-table board shows for a seat (the rule of SetSeatText), for tests.
std::string ShowBoardSeatText(const char* text);
// Message box text of a control version mismatch.
inline constexpr const char* kComponentVersionText = "组件版本不符,请重新下载游戏";
