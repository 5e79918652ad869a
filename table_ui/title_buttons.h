// The title buttons in the top-right corner of the table window: minimise, maximise or
// restore, close, drawn from pictures. Two looks: state 1 (shown while the main window is
// maximised) and state 0, each a picture of the whole strip and a picture from which the hover
// cell of each button is cut.
#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "table_ui/picture_grid.h"

class CTitle_Buttons : public CWnd {
 public:
  CTitle_Buttons() = default;
  ~CTitle_Buttons() override;

  // The four pictures (look 1, its hover source, look 0, its hover source) and the grid.
  void LoadImages(const char* look1, const char* hover1, const char* look0, const char* hover0, int columns,
                  int rows);
  void SetMaximized(int state) { m_nState = state; }
  int GetState() const { return m_nState; }
  void SetBackColor(COLORREF colour) { m_crBack = colour; }
  COLORREF GetBackColor() const { return m_crBack; }
  // The first cell holding the point (client coordinates), -1 for none or an empty grid.
  int HitTest(POINT p) const { return m_grid.HitTest(p); }
  // x, y, width and height of a cell; false for an empty grid.
  bool GetCellRect(int index, RECT* out) const;
  // Size of look 1 (0 x 0 without it): the strip is placed at this size.
  SIZE GetImageSize() const;
  int GetHoverIndex() const { return m_nHover; }

  // 0 minimises the main window, 1 restores or maximises it, 2 asks it to close.
  virtual void OnButton(int index);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);

  std::unique_ptr<Gdiplus::Bitmap> m_pLook1, m_pHover1, m_pLook0, m_pHover0;
  int m_nHover = -1;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_cells1, m_cells0;
  int32_t m_bTracking = 0;
  table_ui::PictureGrid m_grid;
  int m_nState = 1;
  COLORREF m_crBack = 0x090909;
};
