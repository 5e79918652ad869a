// CSkin_Bar and CSkin_Frame: GDI drawing of the skin's bitmap pieces.
#include "table_ui/skin_pieces.h"

#include <algorithm>
#include <cstdint>

namespace {

void Delete(HBITMAP& b) {
  if (b) DeleteObject(b);
  b = nullptr;
}

// A null library or name gives a null piece, which the drawing code treats as absent.
HBITMAP LoadPiece(HINSTANCE lib, const char* name) { return lib && name ? LoadBitmapA(lib, name) : nullptr; }

// Keeps the low 16 bits of a coordinate, so values outside -32768 to 32767 wrap: 70000 becomes
// 4464.
int16_t S16(int v) { return static_cast<int16_t>(v); }

// One memory DC per drawing call; each piece is selected in turn and the old bitmap restored.
class PieceDc {
 public:
  explicit PieceDc(HDC target) : dc_(CreateCompatibleDC(target)) {}
  ~PieceDc() {
    // Puts the DC's original bitmap back, since a bitmap that is still selected into a DC cannot
    // be deleted or reliably selected into another one.
    if (old_) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  // Every call returns the same DC, which holds only the piece selected last; a piece must be
  // drawn before the next is selected. Only the first call stores the previous bitmap, because
  // later ones would store a piece instead of the original.
  HDC Select(HBITMAP b) {
    HGDIOBJ prev = SelectObject(dc_, b);
    if (!old_) old_ = prev;
    return dc_;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// Gives 0 by 0 for a null or unreadable bitmap.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// ---- CSkin_Bar -------------------------------------------------------------------------------
CSkin_Bar::~CSkin_Bar() {
  Delete(m_left);
  Delete(m_middle);
  Delete(m_right);
}

// Frees the old pieces first, so the bar can be loaded again; a null library leaves it empty.
void CSkin_Bar::Load(HINSTANCE lib, const char* left, const char* middle, const char* right) {
  Delete(m_left);
  Delete(m_middle);
  Delete(m_right);
  m_left = LoadPiece(lib, left);
  m_middle = LoadPiece(lib, middle);
  m_right = LoadPiece(lib, right);
}

SIZE CSkin_Bar::PieceSize() const { return BitmapSize(m_left); }

// The left piece's size is used for all three pieces. leftSkip drops that many columns from the
// left piece without moving the rest, so those target columns stay untouched.
void CSkin_Bar::DrawPieces(HDC dc, int x, int y, int cx, int leftSkip) {
  x = S16(x), y = S16(y), cx = S16(cx);
  if (!m_left || cx <= 0) return;
  const SIZE p = PieceSize();
  const int pw = p.cx, ph = p.cy;
  if (pw <= 0 || ph <= 0) return;
  PieceDc mem(dc);
  BitBlt(dc, x + leftSkip, y, pw - leftSkip, ph, mem.Select(m_left), leftSkip, 0, SRCCOPY);
  const int end = x + cx - pw;
  if (m_right) BitBlt(dc, end, y, pw, ph, mem.Select(m_right), 0, 0, SRCCOPY);
  if (!m_middle) return;
  // Selected after the right piece is drawn, because both share one memory DC.
  HDC mid = mem.Select(m_middle);
  // The first tile is always drawn; the last one is cut where the right piece begins.
  int c = x + pw;
  // With x = 0, cx = 35 and pieces 10 wide, end is 25: tiles go to 10 (full) and 20 (cut to 5),
  // and the loop stops at 30.
  do {
    const int w = c + pw > end ? end - c : pw;
    BitBlt(dc, c, y, w, ph, mid, 0, 0, SRCCOPY);
    c += pw;
  } while (c <= end);
}

void CSkin_Bar::Draw(HDC dc, int x, int y, int cx, int) { DrawPieces(dc, x, y, cx, 0); }

void CSkin_Bar::DrawGrip(HDC dc, int x, int y, int cx, int cy) {
  Draw(dc, x, y, cx, cy);
  // Without a left piece Draw has painted nothing, so no mark is drawn either.
  if (!m_left) return;
  // Draw narrowed only its own copies of the arguments, so this is repeated to place the mark on
  // the same coordinates.
  x = S16(x), y = S16(y), cx = S16(cx);
  RECT mark{x + (cx - 35) / 2, y + 2, x + 35 + (cx - 25) / 2, y + 4};
  HBRUSH brush = CreateSolidBrush(m_color);
  FillRect(dc, &mark, brush);
  DeleteObject(brush);
}

void CSkin_Bar::DrawTitle(HDC dc, int x, int y, int cx, int) { DrawPieces(dc, x, y, cx, 3); }

void CSkin_Bar::DrawStretched(HDC dc, int x, int y, int cx, int cy) {
  x = S16(x), y = S16(y), cx = S16(cx), cy = S16(cy);
  if (!m_left || cx <= 0 || cy <= 0) return;
  const SIZE p = PieceSize();
  PieceDc mem(dc);
  // The source is clipped to the piece: a bar taller than the piece repeats nothing from outside.
  StretchBlt(dc, x, y, cx, cy, mem.Select(m_left), 0, 0, p.cx, std::min<int>(cy, p.cy), SRCCOPY);
  if (m_middle) {
    const SIZE m = BitmapSize(m_middle);
    // The middle piece is not stretched but centred over the left one: 40 wide in a bar of 100, it
    // starts 30 from the left edge.
    BitBlt(dc, x + (cx - m.cx) / 2, y, m.cx, std::min<int>(cy, m.cy), mem.Select(m_middle), 0, 0, SRCCOPY);
  }
}

// ---- CSkin_Frame -----------------------------------------------------------------------------
CSkin_Frame::~CSkin_Frame() {
  for (HBITMAP* b : {&m_topLeft, &m_topRight, &m_bottomLeft, &m_bottomRight, &m_top, &m_left, &m_right, &m_bottom,
                     &m_topCentre, &m_cache, &m_mask})
    Delete(*b);
}

void CSkin_Frame::Load(HINSTANCE lib, const char* topLeft, const char* topRight, const char* bottomLeft,
                       const char* bottomRight, const char* left, const char* top, const char* right,
                       const char* bottom, const char* topCentre) {
  // The two arrays are matched by index, so their order must stay the same.
  HBITMAP* pieces[] = {&m_topLeft, &m_topRight, &m_bottomLeft, &m_bottomRight, &m_left, &m_top, &m_right, &m_bottom};
  const char* names[] = {topLeft, topRight, bottomLeft, bottomRight, left, top, right, bottom};
  for (int i = 0; i < 8; ++i) {
    Delete(*pieces[i]);
    *pieces[i] = LoadPiece(lib, names[i]);
  }
  // The top centre piece is optional: a null name keeps the present one, whereas a null name for
  // any of the other eight removes that piece.
  if (topCentre) {
    Delete(m_topCentre);
    m_topCentre = LoadPiece(lib, topCentre);
  }
  // The cached picture was drawn with the old pieces; keeping it would make DrawCached show them
  // still.
  DropCache();
}

void CSkin_Frame::SetColor(COLORREF colour) {
  m_color = colour;
  // The fill colour is part of the cached picture, so that has to be drawn anew.
  DropCache();
}

void CSkin_Frame::DropCache() {
  Delete(m_cache);
  m_cacheWidth = m_cacheHeight = 0;
}

bool CSkin_Frame::IsComplete() const {
  return m_topLeft && m_topRight && m_bottomLeft && m_bottomRight && m_top && m_left && m_right && m_bottom;
}

void CSkin_Frame::Draw(HDC dc, int x, int y, int cx, int cy) {
  x = S16(x), y = S16(y), cx = S16(cx), cy = S16(cy);
  if (!IsComplete() || cx <= 0 || cy <= 0) return;
  // The top left corner's size is taken for all corners and edge tiles, so the pieces are expected
  // to share it.
  const SIZE p = BitmapSize(m_topLeft);
  const int pw = p.cx, ph = p.cy;
  if (pw <= 0 || ph <= 0) return;
  // The fill comes first and the pieces are laid over its rim. For a frame 100 wide at x = 0 it
  // covers columns 5 to 89.
  RECT inside{x + 5, y + 5, x + cx - 10, y + cy - 10};
  HBRUSH fill = CreateSolidBrush(m_color);
  FillRect(dc, &inside, fill);
  DeleteObject(fill);
  PieceDc mem(dc);
  BitBlt(dc, x, y, pw, ph, mem.Select(m_topLeft), 0, 0, SRCCOPY);
  BitBlt(dc, x + cx - pw, y, pw, ph, mem.Select(m_topRight), 0, 0, SRCCOPY);
  BitBlt(dc, x, y + cy - ph, pw, ph, mem.Select(m_bottomLeft), 0, 0, SRCCOPY);
  BitBlt(dc, x + cx - pw, y + cy - ph, pw, ph, mem.Select(m_bottomRight), 0, 0, SRCCOPY);
  // Edges: the first tile always, the last one cut where the closing corner begins.
  auto down = [&](HBITMAP piece, int at) {
    HDC src = mem.Select(piece);
    const int end = y + cy - ph;
    int c = y + ph;
    // With y = 0, cy = 35 and pieces 10 high, end is 25: tiles go to 10 (full) and 20 (cut to 5).
    do {
      BitBlt(dc, at, c, pw, c + ph > end ? end - c : ph, src, 0, 0, SRCCOPY);
      c += ph;
    } while (c < end);
  };
  auto across = [&](HBITMAP piece, int at) {
    HDC src = mem.Select(piece);
    const int end = x + cx - pw;
    int c = x + pw;
    do {
      BitBlt(dc, c, at, c + pw > end ? end - c : pw, ph, src, 0, 0, SRCCOPY);
      c += pw;
    } while (c < end);
  };
  down(m_left, x);
  down(m_right, x + cx - pw);
  across(m_top, y);
  across(m_bottom, y + cy - ph);
  // Drawn last because it lies over the tiles of the top edge.
  if (m_topCentre) {
    const SIZE c = BitmapSize(m_topCentre);
    BitBlt(dc, x + (cx - c.cx) / 2, y, c.cx, c.cy, mem.Select(m_topCentre), 0, 0, SRCCOPY);
  }
}

// Copies one part (px, py, pw, ph) of a frame standing at (fx, fy) from a picture of the whole
// frame. That picture is drawn at the origin, so it depends on the frame's size but not on its
// position.
void CSkin_Frame::DrawCached(HDC dc, int fx, int fy, int fw, int fh, int px, int py, int pw, int ph) {
  fw = S16(fw), fh = S16(fh);
  if (fw <= 0 || fh <= 0) return;
  if (!m_cache || m_cacheWidth != fw || m_cacheHeight != fh) {
    Delete(m_cache);
    m_cache = CreateCompatibleBitmap(dc, fw, fh);
    // m_cache is null here, so the next call tries again whatever sizes are stored.
    if (!m_cache) return;
    m_cacheWidth = S16(fw);
    m_cacheHeight = S16(fh);
    // This DC must be gone before the one below selects m_cache, as a bitmap can be in only one DC
    // at a time; the block's end sees to that.
    PieceDc mem(dc);
    Draw(mem.Select(m_cache), 0, 0, fw, fh);
  }
  PieceDc mem(dc);
  // For a frame at (100, 50) and a part at (120, 60) the copy starts at (20, 10) in the cached
  // picture.
  BitBlt(dc, S16(px), S16(py), S16(pw), S16(ph), mem.Select(m_cache), S16(px) - S16(fx), S16(py) - S16(fy), SRCCOPY);
}

// Draws b with its black pixels left transparent.
void CSkin_Frame::DrawTransparent(HDC dc, HBITMAP b, int x, int y) {
  const SIZE s = BitmapSize(b);
  if (s.cx <= 0 || s.cy <= 0) return;
  // The mask: white where b is black, black elsewhere; made once.
  if (!m_mask) {
    m_mask = CreateCompatibleBitmap(dc, s.cx, s.cy);
    if (!m_mask) return;
    // Two DCs, because the bitmap is read while the mask is written.
    PieceDc src(dc), msk(dc);
    HDC from = src.Select(b), to = msk.Select(m_mask);
    for (int j = 0; j < s.cy; ++j)
      for (int i = 0; i < s.cx; ++i) {
        RECT px{i, j, i + 1, j + 1};
        HBRUSH brush = static_cast<HBRUSH>(GetStockObject((GetPixel(from, i, j) & 0xFFFFFF) == 0 ? WHITE_BRUSH : BLACK_BRUSH));
        FillRect(to, &px, brush);
      }
  }
  PieceDc src(dc), msk(dc);
  // The order matters. The AND keeps the target where the mask is white and blackens it elsewhere;
  // the OR then adds b. Where b is black the target stays, and where b is red the target becomes
  // black and then red.
  BitBlt(dc, x, y, s.cx, s.cy, msk.Select(m_mask), 0, 0, SRCAND);
  BitBlt(dc, x, y, s.cx, s.cy, src.Select(b), 0, 0, SRCPAINT);
  // The caller's DC comes back with black text on a white background colour, whatever was set
  // before.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
}
