// Picture grids of the title buttons and the image button bars.
#include "table_ui/picture_grid.h"

#include "platform/base/text.h"
#include "platform/win/afx.h"

namespace table_ui {

// The path is read as code page 936 and widened for GDI+; null counts as empty. A failed load
// still returns a non-null object, with the error in its status.
std::unique_ptr<Gdiplus::Bitmap> LoadBitmapFile(const char* path) {
  const std::u16string wide = platform::Cp936ToUtf16(path ? path : "");
  return std::make_unique<Gdiplus::Bitmap>(reinterpret_cast<const WCHAR*>(wide.c_str()));
}

void PictureGrid::Set(const Gdiplus::Image* picture, int columns, int rowCount) {
  cols = columns;
  rows = rowCount;
  const int w = picture ? static_cast<int>(picture->GetWidth()) : 0;
  const int h = picture ? static_cast<int>(picture->GetHeight()) : 0;
  // Division drops the remainder: 103 pixels in 4 columns give cells of 25, leaving 3 unused.
  cellWidth = cols > 0 ? w / cols : 0;
  cellHeight = rows > 0 ? h / rows : 0;
}

RECT PictureGrid::Cell(int index) const {
  if (Count() == 0 || index < 0 || index >= Count()) return RECT{};
  // Cells run row by row: with 4 columns of 25 by 20 cells, index 5 is (25, 20, 50, 40).
  const int x = index % cols * cellWidth, y = index / cols * cellHeight;
  return RECT{x, y, x + cellWidth, y + cellHeight};
}

int PictureGrid::HitTest(POINT p) const {
  for (int i = 0; i < Count(); ++i) {
    const RECT r = Cell(i);
    // PtInRect excludes the right and bottom edges, so a shared border belongs to one cell only.
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

std::vector<std::unique_ptr<Gdiplus::Bitmap>> CutCells(const Gdiplus::Bitmap* source, const PictureGrid& grid) {
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> cells;
  for (int i = 0; i < grid.Count(); ++i) {
    const RECT r = grid.Cell(i);
    Gdiplus::Bitmap* cut = source && grid.cellWidth > 0 && grid.cellHeight > 0
                               ? source->Clone(r.left, r.top, grid.cellWidth, grid.cellHeight, Gdiplus::PixelFormat32bppARGB)
                               : nullptr;
    // A cell that cannot be cut is kept as null, so positions still match grid indexes.
    cells.emplace_back(cut);
  }
  return cells;
}

void DrawStretched(HDC dc, Gdiplus::Image* picture, int cx, int cy) {
  if (!picture || cx <= 0 || cy <= 0) return;
  Gdiplus::Graphics g(dc);
  // GDI+ takes the top-left, top-right and bottom-left corners and derives the fourth.
  Gdiplus::Point corners[3] = {{0, 0}, {cx, 0}, {0, cy}};
  g.DrawImage(picture, corners, 3);
}

HWND MainWindowOf(HWND near) {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
    return app->m_pMainWnd->m_hWnd;
  return near && IsWindow(near) ? GetAncestor(near, GA_ROOT) : nullptr;
}

std::string CutCp936(const std::string& text, size_t max) {
  size_t n = 0;
  while (n < text.size()) {
    // A two-byte character is kept whole or dropped: one ASCII letter followed by such a
    // character, cut to 2 bytes, leaves just the letter. A lead byte ending the text counts as
    // one.
    const size_t step = platform::IsCp936LeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > max) break;
    n += step;
  }
  return text.substr(0, n);
}

}  // namespace table_ui
