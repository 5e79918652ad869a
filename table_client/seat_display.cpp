// The seat display of the play table: the board host's painting (table background, the seat
// tiles of the other players, the key help, the frame round the own board, the seat texts),
// the hand clock, and the result of a hand with its ranking list.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/com/host.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/person_list_part.h"

using platform::com::CheckResult;

namespace {

constexpr int kSmallFont = 0, kLargeFont = 1, kCaptionFont = 2;
constexpr COLORREF kSeatTextColour = RGB(255, 255, 255);
constexpr COLORREF kOtherSeatBack = RGB(80, 132, 167);
// The table's colour where no background picture was loaded.
constexpr COLORREF kPlainTableBack = RGB(58, 104, 140);
constexpr int16_t kClockStop = 600;
constexpr int16_t kNoPlace = 1000;

// Selects a font, white text on a transparent background, and puts everything back after.
class TextScope {
 public:
  TextScope(HDC dc, HFONT font) : dc_(dc) {
    old_ = SelectObject(dc, font);
    colour_ = SetTextColor(dc, kSeatTextColour);
    mode_ = SetBkMode(dc, TRANSPARENT);
  }
  ~TextScope() {
    SetBkMode(dc_, mode_);
    SetTextColor(dc_, colour_);
    SelectObject(dc_, old_);
  }
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;
  void Draw(const std::string& text, RECT r, UINT format) {
    DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
  COLORREF colour_;
  int mode_;
};

std::string Format(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Format(const char* format, const char* value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A zero-terminated copy of a fixed-size name field.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool IsLocation(int location) { return location >= 0 && location < kMaxLocations; }

}  // namespace

// ---- Ranking rows -----------------------------------------------------------------------------

size_t Cp936PrefixLength(const char* text, size_t max) {
  size_t n = 0;
  while (text && text[n] && n < max) {
    const auto lead = static_cast<unsigned char>(text[n]);
    // A lead byte and its trail byte go together; a lead byte without one is taken alone.
    const size_t width = lead >= 0x81 && lead <= 0xFE && text[n + 1] ? 2 : 1;
    if (n + width > max) break;
    n += width;
  }
  return n;
}

void CScoreListItem::SetName(const char* text) {
  const size_t n = Cp936PrefixLength(text, sizeof name - 1);
  std::memcpy(name, text, n);
  name[n] = 0;
}

void CScoreListItem::GetText(std::string& out, short column) {
  switch (column) {
    case 0: out = Format("第%d名", rank + 1); break;
    case 1: out = FieldText(name, sizeof name); break;
    case 2: out = Format("%d", remaining); break;
    case 3: out = Format("%d", hand_score); break;
    case 4: out = Format("%d", total_score); break;
    case 5: out = Format("%d", wins); break;
    case 6: out = Format("%d", losses); break;
    default: out.assign(1, ' '); break;
  }
}

// ---- Fonts and the background brush --------------------------------------------------------

CLinkSalonImp::SeatFonts::~SeatFonts() {
  for (HFONT& f : own)
    if (f) DeleteObject(std::exchange(f, nullptr));
}

HFONT CLinkSalonImp::SeatFonts::Get(int which) {
  if (handed[which]) return handed[which];
  if (!own[which]) {
    switch (which) {
      case kSmallFont: own[which] = CreateFontA(14, 7, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"); break;
      case kLargeFont: own[which] = CreateFontA(24, 12, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "黑体"); break;
      default: own[which] = CreateFontA(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体"); break;
    }
  }
  return own[which];
}

void CLinkSalonImp::SetSeatFonts(HFONT small, HFONT large, HFONT caption) {
  m_SeatFonts.handed[kSmallFont] = small;
  m_SeatFonts.handed[kLargeFont] = large;
  m_SeatFonts.handed[kCaptionFont] = caption;
}

// Made once, on first use: a pattern brush of the table background (a plain brush of the
// table's colour when there is no background picture).
HBRUSH CLinkSalonImp::TableBrush() {
  if (!m_brTableBk) {
    if (HBITMAP bk = GetTableBackground()) m_brTableBk = CreatePatternBrush(bk);
    if (!m_brTableBk) m_brTableBk = CreateSolidBrush(kPlainTableBack);
  }
  return m_brTableBk;
}

// ---- The board host -------------------------------------------------------------------------

void CLinkSalonImp::PaintBoardHost(HDC dc) {
  RECT client{};
  m_wndLinkTable.GetClientRect(&client);
  FillRect(dc, &client, TableBrush());

  // The seat tiles along the top, numbered 2 to 6.
  if (m_pPicboardImage) {
    TextScope text(dc, m_SeatFonts.Get(kLargeFont));
    const UINT align = theApp.IsLargeScreen() ? DT_RIGHT : DT_CENTER;
    for (int k = 1; k < kMaxLocations; ++k) {
      const RECT& r = m_rcTile[k];
      {
        Gdiplus::Graphics g(dc);
        g.DrawImage(m_pPicboardImage.get(), static_cast<INT>(r.left), static_cast<INT>(r.top),
                    static_cast<INT>(r.right - r.left), static_cast<INT>(r.bottom - r.top));
      }
      text.Draw(Format("%d", k + 1), RECT{r.left, r.top, r.left + 40, r.top + 40}, align | DT_VCENTER);
    }
  }

  // The key help: four lines in the column of the own status text when that stands beside the
  // board, else one line at the bottom right.
  {
    TextScope text(dc, m_SeatFonts.Get(kCaptionFont));
    const RECT& own = m_rcSeatText[0];
    if (own.left < m_rcMyBoard.left) {
      static const char* const kLines[] = {"风格-F3", "重新排列-F2", "朋友帮助-F1", "系统提示-空格键"};
      RECT band{own.left, client.bottom - 60, own.right, client.bottom};
      for (const char* line : kLines) {
        text.Draw(line, band, DT_RIGHT | DT_VCENTER);
        band.top -= 40;
        band.bottom -= 40;
      }
    } else {
      text.Draw("系统提示-空格键,朋友帮助-F1,重新排列-F2,风格-F3",
                RECT{client.right - 310, client.bottom - 50, client.right - 10, client.bottom - 10}, DT_RIGHT | DT_VCENTER);
    }
  }

  // A white frame one pixel outside the own board.
  if (m_rcMyBoard.right > m_rcMyBoard.left && m_rcMyBoard.bottom > m_rcMyBoard.top) {
    const RECT frame{m_rcMyBoard.left - 1, m_rcMyBoard.top - 1, m_rcMyBoard.right + 1, m_rcMyBoard.bottom + 1};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }

  const int players = CountPlayers();
  for (int L = 0; L < players && L < kMaxLocations; ++L) DrawSeatText(dc, static_cast<int16_t>(L));
}

void CLinkSalonImp::DrawSeatText(HDC dc, int16_t L) {
  if (L < 0 || L >= CountPlayers() || L >= kMaxLocations) return;
  {
    TextScope text(dc, m_SeatFonts.Get(kSmallFont));
    const RECT& r = m_rcSeatText[L];
    if (L == 0) {
      FillRect(dc, &r, TableBrush());
      text.Draw(m_strSeatText[0], r, DT_CENTER | DT_VCENTER);
    } else {
      HBRUSH back = CreateSolidBrush(kOtherSeatBack);
      FillRect(dc, &r, back);
      DeleteObject(back);
      text.Draw(m_strSeatText[L], r, DT_RIGHT | DT_VCENTER);
      const int seats = std::min<int>(GetTableModeGlobals().seatCount, kMaxLocations);
      for (int s = 0; s < seats; ++s) {
        if (!IsSeatPlayer(static_cast<int16_t>(s)) || GetLocFromSeatNo(static_cast<int16_t>(s)) != L) continue;
        if (PersonRecord* p = FindPersonBySeat(static_cast<int16_t>(s), kPersonStatusPlaying)) {
          const RECT& tile = m_rcTile[L];
          RECT names{m_rcAvatar[L].right - 10, tile.bottom - 40, tile.right - 10, tile.bottom - 20};
          text.Draw(Format("用户名:%s", FieldText(p->username, sizeof p->username).c_str()), names, DT_RIGHT | DT_VCENTER);
          OffsetRect(&names, 0, 20);
          text.Draw(Format("昵称:%s", FieldText(p->nickname, sizeof p->nickname).c_str()), names, DT_RIGHT | DT_VCENTER);
        }
        break;
      }
    }
  }
  // The ready mark last, so that a status text beside it never covers it.
  if (m_bSeatReady[L] && m_hReadyIcon)
    DrawIconEx(dc, m_rcReady[L].left, m_rcReady[L].top, m_hReadyIcon, 32, 32, 0, nullptr, DI_NORMAL);
}

void CLinkSalonImp::RedrawSeatText(int16_t location) {
  HWND host = m_wndLinkTable.m_hWnd;
  if (!host || !IsWindow(host)) return;
  HDC dc = GetDC(host);
  DrawSeatText(dc, location);
  ReleaseDC(host, dc);
}

// The location of a player's seat (0 for the own seat); -1 for a seat without a player, which
// has no location of its own.
int16_t CLinkSalonImp::SeatLocation(int16_t seat) {
  if (seat != GetMySeat() && !IsSeatPlayer(seat)) return -1;
  const int16_t L = GetLocFromSeatNo(seat);
  return IsLocation(L) ? L : -1;
}

void CLinkSalonImp::SetSeatReady(int16_t seat) {
  const int16_t L = SeatLocation(seat);
  if (L < 0) return;
  m_bSeatReady[L] = 1;
  RedrawSeatText(L);
}

void CLinkSalonImp::ShowSeatPerson(int16_t seat) {
  const int16_t L = SeatLocation(seat);
  if (L >= 0) RedrawSeatText(L);
}

// ---- The clock ------------------------------------------------------------------------------

void CLinkSalonImp::DrawClock() {
  HWND host = m_wndLinkTable.m_hWnd;
  if (!host || !IsWindow(host)) return;
  HDC dc = GetDC(host);
  FillRect(dc, &m_rcClock, TableBrush());
  if (m_pClockImage) {
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_pClockImage.get(), static_cast<INT>(m_rcClock.left), static_cast<INT>(m_rcClock.top),
                static_cast<INT>(m_rcClock.right - m_rcClock.left), static_cast<INT>(m_rcClock.bottom - m_rcClock.top));
  }
  {
    TextScope text(dc, m_SeatFonts.Get(kSmallFont));
    RECT r = m_rcClock;
    OffsetRect(&r, 0, -4);
    text.Draw(Format("%d", m_nClock), r, DT_CENTER | DT_VCENTER);
  }
  ReleaseDC(host, dc);
}

void CLinkSalonImp::TickClock() {
  if (m_nClock < kClockStop) ++m_nClock;
  DrawClock();
  if (m_nClock >= kClockStop && m_wndLinkTable.m_hWnd) KillTimer(m_wndLinkTable.m_hWnd, kHandClockTimer);
}

// ---- The result of a hand -------------------------------------------------------------------

void CLinkSalonImp::RankSeats(const int16_t* left, const bool* isPlayer, int seats, int* order) {
  seats = std::clamp(seats, 0, kMaxLocations);
  // The players' counts in seat order; each player's seat position takes the smallest count
  // still left, so the thresholds come in ascending order.
  std::vector<int16_t> counts;
  for (int s = 0; s < seats; ++s)
    if (isPlayer[s]) counts.push_back(left[s]);
  int16_t threshold[kMaxLocations];
  for (int k = 0; k < seats; ++k) {
    threshold[k] = kNoPlace;
    if (!isPlayer[k] || counts.empty()) continue;
    auto smallest = std::min_element(counts.begin(), counts.end());
    threshold[k] = *smallest;
    counts.erase(smallest);
  }
  for (int k = 0; k < kMaxLocations; ++k) order[k] = -1;
  for (int k = 0; k < seats; ++k) {
    if (threshold[k] == kNoPlace) continue;
    for (int j = 0; j < seats; ++j) {
      if (!isPlayer[j] || left[j] != threshold[k] || std::find(order, order + k, j) != order + k) continue;
      order[k] = j;
      break;
    }
  }
}

void CLinkSalonImp::ShowResult(const CLinkMessage_Result* r) {
  if (!r) return;
  // The record holds six seats: a larger seat count never reads past it.
  const int seats = std::clamp<int>(GetTableModeGlobals().seatCount, 0, kMaxLocations);
  bool isPlayer[kMaxLocations] = {};
  for (int s = 0; s < seats; ++s) isPlayer[s] = IsSeatPlayer(static_cast<int16_t>(s)) != FALSE;
  int order[kMaxLocations];
  RankSeats(r->left, isPlayer, seats, order);

  // Every player's tiles left into the status text of its location.
  for (int s = 0; s < seats; ++s) {
    if (!isPlayer[s] || !FindPersonBySeat(static_cast<int16_t>(s), kPersonStatusPlaying)) continue;
    const int16_t L = GetLocFromSeatNo(static_cast<int16_t>(s));
    if (!IsLocation(L)) continue;
    m_strSeatText[L] = Format("剩余:%d", r->left[s]);
    RedrawSeatText(L);
    if (L == 0 && Board(0)) Board(0).GameOver();
  }

  // The rows: every ranked player takes a place, with or without a person record.
  if (m_pRanking) {
    const IID& rosterIid = ptb_controls::kIidRosterPane;
    CheckResult(m_pRanking->Op16(), rosterIid);
    int16_t place = 0;
    for (int k = 0; k < seats; ++k) {
      const int j = order[k];
      if (j < 0 || !isPlayer[j]) continue;
      if (PersonRecord* p = FindPersonBySeat(static_cast<int16_t>(j), kPersonStatusPlaying)) {
        CScoreListItem row;
        row.SetName(FieldText(p->nickname, sizeof p->nickname).c_str());
        row.rank = place;
        row.remaining = r->left[j];
        row.hand_score = r->hand_score[j];
        row.total_score = r->total_score[j];
        row.wins = r->won[j];
        row.losses = r->lost[j];
        row.draws = r->drawn[j];
        p->gamescore = row.total_score;
        p->winnum = row.wins;
        p->losenum = row.losses;
        p->equalnum = row.draws;
        CheckResult(m_pRanking->Op15(reinterpret_cast<intptr_t>(static_cast<CListItem*>(&row))), rosterIid);
      }
      ++place;
    }
  }

  if (auto* list = dynamic_cast<CPtbPersonListImp*>(m_pPersonList)) list->Refresh();
  m_bHandRunning = 0;

  if (HWND own = BoardWindow(0)) ::ShowWindow(own, SW_HIDE);
  if (m_wndLinkTable.m_hWnd) KillTimer(m_wndLinkTable.m_hWnd, kHandClockTimer);
  PlaceRankingList();
  if (m_wndRanking && m_wndRanking->Window()) ::ShowWindow(m_wndRanking->Window(), SW_SHOWNORMAL);
}

void CLinkSalonImp::PlaceRankingList() {
  if (!m_pRanking || !m_wndRanking || !m_wndRanking->Window()) return;
  SHORT lw = 0, lh = 0;
  CheckResult(m_pRanking->Op13(&lw, &lh), ptb_controls::kIidRosterPane);
  RECT client{};
  m_wndLinkTable.GetClientRect(&client);
  SetWindowPos(m_wndRanking->Window(), nullptr, (client.right - client.left - lw) / 2, m_rcMyBoard.bottom - lh - 50, lw,
               lh, SWP_NOZORDER);
}
