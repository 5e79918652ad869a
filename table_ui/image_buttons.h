// A bar of buttons painted from two pictures: the normal picture of the whole bar, stretched
// over the window, and a hover picture from which one cell per button is cut. Every cell has
// a tooltip; a press reports the cell to OnButtonClick. CSetup_Buttons (the table window's
// setup strip) and CPage_Buttons (the page buttons of the magic-action selection) turn the
// cell into a message to their notify window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "platform/win/tooltip.h"
#include "table_ui/picture_grid.h"

// The setup strip's messages to the table window, one per cell.
constexpr UINT WM_SETUP_HELP = WM_USER + 300;
constexpr UINT WM_SETUP_SETTINGS = WM_USER + 301;
constexpr UINT WM_SETUP_SHOP = WM_USER + 302;
constexpr UINT WM_SETUP_EXIT = WM_USER + 303;
// The page buttons' messages.
constexpr UINT WM_PAGE_PREVIOUS = WM_USER + 100;
constexpr UINT WM_PAGE_NEXT = WM_USER + 101;

class CImage_Buttons : public CWnd {
 public:
  // A tip is cut to this many bytes (the size of the tooltip's text buffer, less its zero).
  static constexpr size_t kMaxTipBytes = 79;

  CImage_Buttons() = default;
  ~CImage_Buttons() override;

  void LoadImages(const char* normalPath, const char* hoverPath, int16_t columns, int16_t rows);
  void AddToolTipText(const char* text);
  void SetNotifyWnd(HWND hwnd) { m_hNotifyWnd = hwnd; }
  // After the window exists and LoadImages: one tool per cell, text by callback.
  void CreateToolTips();

  int HitTest(POINT p) const { return m_grid.HitTest(p); }
  RECT GetCellRect(int index) const { return m_grid.Cell(index); }
  int GetCellCount() const { return static_cast<int>(m_cells.size()); }
  int GetHoverIndex() const { return m_nHover; }
  // Size of the normal picture (0 x 0 without it): the bar is placed at this size.
  SIZE GetImageSize() const;
  HWND GetToolTipWindow() const { return m_tooltip.m_hWnd; }

  // The pressed cell, -1 for none; nothing here.
  virtual void OnButtonClick(int16_t index);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND m_hNotifyWnd = nullptr;

 private:
  void Paint(HDC dc);

  std::unique_ptr<Gdiplus::Bitmap> m_pNormal, m_pHover;
  int m_nHover = -1;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_cells;
  std::vector<std::string> m_tips;
  CToolTipCtrl m_tooltip;
  int32_t m_bTracking = 0;
  table_ui::PictureGrid m_grid;
};

class CSetup_Buttons : public CImage_Buttons {
 public:
  // Cells 0 to 3: WM_USER+300 to WM_USER+303.
  void OnButtonClick(int16_t index) override;
};

class CPage_Buttons : public CImage_Buttons {
 public:
  // Cell 0: WM_USER+100 (previous page), cell 1: WM_USER+101 (next page).
  void OnButtonClick(int16_t index) override;
};
