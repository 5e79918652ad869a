// The previous and next page buttons of the magic-action selection, painted from a normal
// picture of the pair and a hover picture of the same size (2 columns, 1 row): the cell under
// the mouse comes from the hover picture; a press on cell 0 sends WM_USER+100 and on cell 1
// WM_USER+101 to the notify window. The tips are answered through TTN_NEEDTEXT by tool id =
// cell + 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"

constexpr UINT WM_ACTION_PREVIOUS_PAGE = WM_USER + 100;
constexpr UINT WM_ACTION_NEXT_PAGE = WM_USER + 101;

class CActionPageButtons : public CWnd {
 public:
  static constexpr size_t kMaxTipBytes = 79;

  CActionPageButtons();
  ~CActionPageButtons() override;

  BOOL Create(HWND parent, const RECT& rect, UINT id);
  void LoadImages(const char* normalPath, const char* hoverPath, int16_t columns, int16_t rows);
  void AddToolTipText(const char* text) { m_tips.emplace_back(text ? text : ""); }
  void SetNotifyWnd(HWND hwnd) { m_hNotifyWnd = hwnd; }
  void CreateToolTips() {}
  // The normal picture's size (0 x 0 without one): the buttons are placed at this size.
  SIZE GetImageSize() const;
  int HitTest(POINT p) const;
  RECT GetCellRect(int cell) const;
  int GetHoverIndex() const { return m_nHover; }

  virtual void OnButtonClick(int16_t index);

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKillFocus(HWND newFocus) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  std::unique_ptr<Gdiplus::Image> m_pNormal, m_pHover;
  int m_nHover = -1;
  std::vector<std::string> m_tips;
  int32_t m_bTracking = 0;
  int16_t m_nRows = 0, m_nCols = 0;
  int m_cellWidth = 0, m_cellHeight = 0;
  HWND m_hNotifyWnd = nullptr;
};
