// Bitmap pieces of the table window's skin, repeated to any size: CSkin_Bar (left, middle and
// right piece drawn as a horizontal bar) and CSkin_Frame (four corners and four edges around a
// filled inside). Plain classes without a window; they own their bitmaps.
//
// Every piece is drawn with the size of the first piece (the left piece of a bar, the top-left
// corner of a frame). Coordinates and sizes are taken as 16-bit values.
#pragma once

#include "platform/win/afxwin.h"

class CSkin_Bar {
 public:
  CSkin_Bar() = default;
  ~CSkin_Bar();
  CSkin_Bar(const CSkin_Bar&) = delete;
  CSkin_Bar& operator=(const CSkin_Bar&) = delete;

  // Deletes the pieces held, then loads the three by name (a missing name: no piece).
  void Load(HINSTANCE lib, const char* left, const char* middle, const char* right);
  void SetColor(COLORREF colour) { m_color = colour; }
  COLORREF GetColor() const { return m_color; }
  bool HasLeft() const { return m_left != nullptr; }
  // Size of the left piece (0 x 0 without one).
  SIZE PieceSize() const;

  // Left piece, middle tiles, right piece at (x, y); the height argument is not used. Nothing
  // without the left piece.
  void Draw(HDC dc, int x, int y, int cx, int cy);
  // Draw, then the grip mark: 2 pixels high, centred, in the bar's colour.
  void DrawGrip(HDC dc, int x, int y, int cx, int cy);
  // Draw with the first three columns of the left piece left out.
  void DrawTitle(HDC dc, int x, int y, int cx, int cy);
  // The left piece stretched over the whole rectangle, the middle piece once in the centre.
  void DrawStretched(HDC dc, int x, int y, int cx, int cy);

 private:
  void DrawPieces(HDC dc, int x, int y, int cx, int leftSkip);

  HBITMAP m_left = nullptr;
  HBITMAP m_middle = nullptr;
  HBITMAP m_right = nullptr;
  COLORREF m_color = 0x0075A39D;
};

class CSkin_Frame {
 public:
  CSkin_Frame() = default;
  ~CSkin_Frame();
  CSkin_Frame(const CSkin_Frame&) = delete;
  CSkin_Frame& operator=(const CSkin_Frame&) = delete;

  // Names in the order top-left, top-right, bottom-left, bottom-right, left edge, top edge,
  // right edge, bottom edge, and the optional top centre (reloaded only when named). A new
  // picture also drops the cached frame, so DrawCached never shows the old one.
  void Load(HINSTANCE lib, const char* topLeft, const char* topRight, const char* bottomLeft, const char* bottomRight,
            const char* left, const char* top, const char* right, const char* bottom, const char* topCentre = nullptr);
  // The inside colour; drops the cached frame as well.
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return m_color; }
  bool IsComplete() const;

  // The frame over (x, y, cx, cy): the inside filled from 5 pixels in at the left and top to
  // 10 pixels in at the right and bottom, corners, repeated edges, the top centre. Nothing
  // unless all eight pieces are there, or when the extent is zero or less.
  void Draw(HDC dc, int x, int y, int cx, int cy);
  // The part (px, py, pw, ph) of the frame (fx, fy, fw, fh), copied from a cache bitmap drawn
  // once per frame size.
  void DrawCached(HDC dc, int fx, int fy, int fw, int fh, int px, int py, int pw, int ph);
  // Bitmap b at (x, y) with its black pixels leaving the target unchanged.
  void DrawTransparent(HDC dc, HBITMAP b, int x, int y);

 private:
  void DropCache();

  HBITMAP m_topLeft = nullptr, m_topRight = nullptr, m_bottomLeft = nullptr, m_bottomRight = nullptr;
  HBITMAP m_top = nullptr, m_left = nullptr, m_right = nullptr, m_bottom = nullptr;
  HBITMAP m_topCentre = nullptr;
  HBITMAP m_cache = nullptr;
  HBITMAP m_mask = nullptr;
  int16_t m_cacheWidth = 0, m_cacheHeight = 0;
  COLORREF m_color = 0;
};

// Width and height of a bitmap (0 x 0 for none).
SIZE BitmapSize(HBITMAP bitmap);
