// The paged grid of the magic-action catalogue's preview pictures: equal cells over a
// background picture, thin grid lines, a tip per cell naming the action (answered through
// TTN_NEEDTEXT by tool id = catalogue index + 1), and a press that reports the catalogue index
// of the cell to the owner window with WM_USER+102 (0xFFFF outside every cell).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"
#include "platform/win/tooltip.h"

class CAction_Manager;

constexpr UINT WM_PREVIEW_ITEM = WM_USER + 102;

class CImage_Preview : public CWnd {
 public:
  // A tip is cut to the size of the tooltip's text buffer, less its zero.
  static constexpr size_t kMaxTipBytes = 79;

  CImage_Preview();
  ~CImage_Preview() override;

  // Creates the grid as a visible child window of parent with that id on the rectangle.
  BOOL Create(HWND parent, const RECT& rect, UINT id);
  // The catalogue with cells of that size over the rectangle; clears the owner, so SetOwner
  // follows.
  void SetItems(CAction_Manager* catalogue, const RECT& rect, int16_t cellWidth, int16_t cellHeight);
  void SetOwner(HWND owner) { m_hNotifyWnd = owner; }
  void SetBackground(const char* path);
  // Whether the page changed; the owner redraws the grid when it did.
  BOOL PrevPage();
  BOOL NextPage();

  // The cell of the current page under a point (client coordinates), -1 for none.
  int HitTest(POINT p) const;
  RECT GetCellRect(int cell) const;
  int GetPage() const { return m_nPage; }
  int GetPageCount() const { return m_nPages; }
  int GetColumns() const { return m_nCols; }
  int GetRows() const { return m_nRows; }
  int GetLoadedCount() const { return static_cast<int>(m_previews.size()); }
  // The tools of the current page: (id, cell rectangle) in cell order.
  struct Tool {
    UINT_PTR id;
    RECT rect;
  };
  const std::vector<Tool>& GetTools() const { return m_tools; }
  // The tooltip control that shows the tips (made with the first tools once the grid has its
  // window); the grid relays its mouse messages to it.
  HWND GetToolTipWindow() const { return m_tooltip.m_hWnd; }

  virtual void OnItemClick(int16_t index);

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKillFocus(HWND newFocus) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int CellsPerPage() const { return m_nRows * m_nCols; }
  int First() const { return m_nPage * CellsPerPage(); }
  int CatalogueSize() const;
  void CreateToolTips();
  void Refresh();
  void AddPageTools(int first);

  int m_nHover = -1;
  int16_t m_nPages = 1, m_nPage = 0;
  struct {
    int16_t cx = 0, cy = 0;
  } m_sizeCell;
  std::unique_ptr<Gdiplus::Image> m_pBackground;
  std::vector<std::unique_ptr<Gdiplus::Image>> m_previews;  // entry i is catalogue item i
  std::vector<std::string> m_tips;                          // entry i names catalogue item i
  std::vector<Tool> m_tools;
  CToolTipCtrl m_tooltip;
  HBRUSH m_hLineBrush = nullptr;  // the one-pixel grid lines, RGB(3, 3, 3)
  int32_t m_bTracking = 0;
  int16_t m_nRows = 0, m_nCols = 0;
  HWND m_hNotifyWnd = nullptr;
  CAction_Manager* m_pCatalogue = nullptr;
};
