// The board host window of the play table (child 75009 of the table window): it holds the seat
// boards, the strip of six command buttons and the ranking list, and has the play table paint
// it. The strip CShow_Buttons (child 69634) shows all six buttons from one grey picture and the
// enabled ones from the colour picture; a click on an enabled button sends WM_USER+201+index
// to its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"

class CLinkSalonImp;

constexpr UINT kBoardHostId = 75009;
constexpr UINT kButtonStripId = 69634;
constexpr UINT kRankingListId = 74753;
constexpr UINT kButtonStripCells = 6;
// Sent by the strip's button i (0 to 5) to its owner.
constexpr UINT WM_SHOW_BUTTON_FIRST = WM_USER + 201;
// Timers of the board host window.
constexpr UINT_PTR kHandClockTimer = 260;
constexpr UINT_PTR kPopupTimerFirst = 270;
constexpr UINT_PTR kPopupTimerLast = 275;
// The re-arrangement's answer is awaited as long as its wait notice lives.
constexpr UINT_PTR kArrangeWaitTimer = 261;

class CMyLinkTable : public CWnd {
 public:
  // A plain child window of `parent` (WS_CHILD | WS_VISIBLE), attached to this object.
  BOOL Create(HWND parent, const RECT& rect, UINT id);
  void SetTable(CLinkSalonImp* table) { m_pTable = table; }
  CLinkSalonImp* GetTable() const { return m_pTable; }
  // An event of a board under this window: only the own board's (control id 75009) reach
  // the play table.
  void OnBoardEvent(UINT controlId, DISPID id, const DISPPARAMS* params);
  // What the magic-action button (WM_USER+201) opens, and what hides the pop-up of a display
  // location when its timer (270 + location) ends; nothing until they are set.
  void SetActionDialogHook(std::function<void()> hook) { m_ActionDialogHook = std::move(hook); }
  void SetPopupHideHook(std::function<void(int location)> hook) { m_PopupHideHook = std::move(hook); }

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  // 260: the hand clock's second (it stops at 600); 270 to 275: a pop-up's life ends.
  void OnTimer(UINT_PTR id) override;
  // WM_USER+201 to +206 from the command strip.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  CLinkSalonImp* m_pTable = nullptr;
  std::function<void()> m_ActionDialogHook;
  std::function<void(int)> m_PopupHideHook;
};

class CShow_Buttons : public CWnd {
 public:
  CShow_Buttons() = default;
  ~CShow_Buttons() override;

  BOOL Create(HWND parent, const RECT& rect, UINT id, DWORD style);
  // Loads both pictures (cp936 paths) and cuts the colour one into columns x rows cells.
  void SetImages(const char* greyPath, const char* colourPath, int16_t columns, int16_t rows);
  void SetOwner(HWND owner) { m_hOwner = owner; }
  // enable 1 adds the button to the enabled ones, anything else removes it; the strip is
  // repainted only when that changes something. Indices outside the cells do nothing.
  void SetButtonState(int index, int enable);
  bool IsButtonEnabled(int index) const;
  // Sends WM_USER+201+index (0 to 5) to the owner.
  virtual void OnButton(int index);
  // The cell under a client point, -1 when none.
  int HitTest(POINT point) const;
  // The cell's rectangle in picture pixels (all zero outside the grid).
  RECT GetCellRect(int index) const;
  // The size of the grey picture (0 x 0 when it could not be read).
  SIZE GetImageSize() const;
  const std::vector<int32_t>& EnabledButtons() const { return m_Enabled; }

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKillFocus(HWND newFocus) override;

 private:
  void FreeImages();
  void Draw(HDC dc);

  std::unique_ptr<Gdiplus::Bitmap> m_pGrey;
  std::unique_ptr<Gdiplus::Bitmap> m_pColour;
  int16_t m_nHover = -1;
  std::vector<int32_t> m_Enabled;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_Cells;
  int32_t m_bHovering = 0;
  int16_t m_nRows = 0;
  int16_t m_nColumns = 0;
  HWND m_hOwner = nullptr;
};
