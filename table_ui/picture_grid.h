// What the picture strips of the table window share (the title buttons and the image button
// bars): a GDI+ bitmap read from a cp936 file path, a grid of cells over the picture, cells cut
// out of a hover picture, the application's main window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"

namespace table_ui {

// The bitmap exists, empty (an error status, no size), when the file cannot be read.
std::unique_ptr<Gdiplus::Bitmap> LoadBitmapFile(const char* path);

// Cells of equal size in row-major order over a picture; an empty grid (0 rows or columns, or
// a picture without size) has no cells and hits nothing.
struct PictureGrid {
  int cols = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;

  void Set(const Gdiplus::Image* picture, int columns, int rowCount);
  int Count() const { return cols > 0 && rows > 0 ? cols * rows : 0; }
  RECT Cell(int index) const;
  // The first cell, in index order, holding the point (right and bottom edges excluded); -1.
  int HitTest(POINT p) const;
};

// Every cell of the grid cut out of source (null entries where a cut fails).
std::vector<std::unique_ptr<Gdiplus::Bitmap>> CutCells(const Gdiplus::Bitmap* source, const PictureGrid& grid);

// Draws a picture stretched over (0, 0, cx, cy).
void DrawStretched(HDC dc, Gdiplus::Image* picture, int cx, int cy);

// The application's main window, else the top-level window of `near`.
HWND MainWindowOf(HWND near);

// Copies at most max bytes of text, never ending inside a double-byte cp936 character.
std::string CutCp936(const std::string& text, size_t max);

}  // namespace table_ui
