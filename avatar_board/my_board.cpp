/*
 * Paints the board in layers: the background picture, the avatar's child window, then four lines
 * of text about the person. The setters keep addresses and load the background, and Draw reads the
 * records anew each time. The avatar window needs both an item and a board window, which may come
 * in either order, so SetAvactItem and Draw both try to make it. Without a background Draw does
 * nothing at all.
 */
#include "avatar_board/my_board.h"

#include <cstdio>
#include <cstring>

#include "platform/base/text.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace {

// The offset is in bytes and need not be aligned, hence the copy. The length is not checked, so
// the record must reach past at + 4.
int32_t ReadI32(const uint8_t* p, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

// A name field: at most its size, up to its first zero.
std::string ReadName(const uint8_t* p, size_t at) {
  const char* s = reinterpret_cast<const char*>(p + at);
  size_t n = 0;
  while (n < board_person::kNameSize && s[n]) ++n;
  return std::string(s, n);
}

// An item's identifiers: m_nId at byte 4, m_nAdvId at byte 8; -1 means none.
bool ItemHasIdentifier(const uint8_t* item) { return ReadI32(item, 4) != -1 || ReadI32(item, 8) != -1; }

}  // namespace

CMyBoard::CMyBoard() {
  // The layout is chosen once: 1024 pixels and up is wide, 1023 is narrow. The narrow box starts
  // at -15, partly outside the left edge.
  m_bWideScreen = GetSystemMetrics(SM_CXSCREEN) >= 1024 ? 1 : 0;
  m_rcBox = m_bWideScreen ? RECT{5, 5, 5 + kAvatarBoxWidth, 5 + kAvatarBoxHeight}
                          : RECT{-15, 0, kAvatarBoxWidth - 15, kAvatarBoxHeight};
}

CMyBoard::~CMyBoard() {
  m_pBackground.reset();
  m_pAvatarWnd.reset();
  if (m_hFont) DeleteObject(m_hFont);
}

void CMyBoard::SetImagePath(const char* path) {
  m_strRoot = path ? path : "";
  // The first picture that loads stays. After a failed load the pointer is still null, so the next
  // call tries again.
  if (m_pBackground) return;
  const std::u16string file = platform::Cp936ToUtf16(m_strRoot + "\\image\\avatar.png");
  auto image = std::make_unique<Gdiplus::Image>(file.c_str(), FALSE);
  if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0 && image->GetHeight() > 0)
    m_pBackground = std::move(image);
}

void CMyBoard::SetAvactItem(const uint8_t* person, const uint8_t* item) {
  m_pPerson = person;
  // An item whose two identifiers are both -1 does not take the place, so a later real one still
  // can.
  if (!m_pAvatarItem && item && ItemHasIdentifier(item)) m_pAvatarItem = item;
  MakeAvatarWindow();
}

void CMyBoard::MakeAvatarWindow() {
  if (m_pAvatarWnd || !m_pAvatarItem || !m_hWnd || !IsWindow(m_hWnd)) return;
  auto wnd = std::make_unique<CAvact_Board>();
  // A failure stores nothing, so the next draw tries again.
  if (!wnd->Create(m_hWnd)) return;
  wnd->SetItem(reinterpret_cast<const CAvact_Adv_Item*>(m_pAvatarItem));
  wnd->SetAlign(CAvact_Board::kAlignCentre);
  m_pAvatarWnd = std::move(wnd);
}

POINT CMyBoard::LinePosition(int line) const {
  const POINT first = m_bWideScreen ? POINT{m_rcBox.right + 5, m_rcBox.top + 15} : POINT{m_rcBox.right - 20, m_rcBox.top};
  return POINT{first.x, first.y + 30 * line};
}

std::string CMyBoard::LineText(const uint8_t* person, int line) {
  if (!person) return {};
  char text[160];
  switch (line) {
    case 0:
      std::snprintf(text, sizeof text, "用户名:%s", ReadName(person, board_person::kUsername).c_str());
      break;
    case 1:
      std::snprintf(text, sizeof text, "昵称:%s", ReadName(person, board_person::kNickname).c_str());
      break;
    case 2:
      std::snprintf(text, sizeof text, "分数:%d", ReadI32(person, board_person::kGameScore));
      break;
    case 3:
      std::snprintf(text, sizeof text, "玄羽币:%d 金币:%d", ReadI32(person, board_person::kMoney),
                    ReadI32(person, board_person::kWealth));
      break;
    default:
      return {};
  }
  return text;
}

void CMyBoard::Draw(HDC dc) {
  if (!m_pBackground || !dc) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int cw = client.right, ch = client.bottom;
  const int w = static_cast<int>(m_pBackground->GetWidth()), h = static_cast<int>(m_pBackground->GetHeight());
  {
    // The inner block ends the GDI+ object before plain GDI calls use the same device context.
    Gdiplus::Graphics g(dc);
    // A picture smaller in either direction is stretched over the client. Otherwise its middle is
    // cut out: 400 x 300 on a client of 300 x 200 starts at 50,50.
    if (w < cw || h < ch)
      g.DrawImage(m_pBackground.get(), 0, 0, cw, ch);
    else
      g.DrawImage(m_pBackground.get(), Gdiplus::Rect(0, 0, cw, ch), (w - cw) / 2, (h - ch) / 2, cw, ch,
                  Gdiplus::UnitPixel);
  }
  MakeAvatarWindow();
  // Comes after the background, which may have painted over the avatar; Move draws it again at
  // once.
  if (m_pAvatarWnd) m_pAvatarWnd->Move(m_rcBox);
  if (!m_pPerson) return;
  // The avatar window's font; without one, the same face made here.
  HFONT font = m_pAvatarWnd ? m_pAvatarWnd->GetTextFont() : nullptr;
  if (!font) {
    if (!m_hFont) m_hFont = CreateFontA(12, 6, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    font = m_hFont;
  }
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, kBoardTextColour);
  for (int line = 0; line < 4; ++line) {
    const POINT p = LinePosition(line);
    RECT r{p.x, p.y, p.x + 150, p.y + 20};
    const std::string text = LineText(m_pPerson, line);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_VCENTER);
  }
  // The caller's device context gets its settings back, and a font still selected could not be
  // deleted later.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
}
