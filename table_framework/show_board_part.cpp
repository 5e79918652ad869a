/*
 * Drives the ActiveX controls that show played cards, row texts and the hand and round number. The
 * base class does its work through IShowBoard and leaves the choice of control and bitmaps to the
 * two derived boards. Create runs Init, then CreateControl, then SetupBoard, and the other
 * operations need the interface pointer this order obtains. Card rows are kept for reuse: clearing
 * empties them, and later calls fill them again before new ones are created.
 */
#include "table_framework/show_board_part.h"

#include <cstdio>
#include <cstring>

#include "platform/com/host.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

using platform::com::CheckResult;

namespace {
// Ids of items on the board. Besides these, row r uses 300 + r for the row itself, 150 + r for its
// cards and 400 + r for its text, so row 2 has 302, 152 and 402. Row 50 would give its text id
// 450, the game-state item.
constexpr int16_t kHandRoundItem = 139;
constexpr int16_t kGameStateItem = 450;
constexpr int16_t kSeatRowFirst = 500;

intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Bytes of the first `chars` characters of cp936 text (a lead byte and its trail byte are one
// character; a lead byte without a trail byte ends the text).
size_t Cp936Prefix(const char* text, size_t length, size_t chars) {
  // Counts characters but returns bytes, so a cut never splits a double-byte character. With chars
  // = 3, two Chinese characters followed by "abc" give 2 + 2 + 1 = 5.
  size_t i = 0;
  for (size_t n = 0; n < chars && i < length; ++n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 >= length) break;
      i += 2;
    } else {
      i += 1;
    }
  }
  return i;
}
}  // namespace

// Fits a text to the narrow seat column. Up to 10 bytes stay whole; longer text is cut to 5
// characters, so "abcdefghijk" (11 bytes) becomes "abcde". Text with the remaining-cards mark is
// kept whole, since a cut could lose the count. Null gives an empty string.
std::string ShowBoardSeatText(const char* text) {
  if (!text) return {};
  const size_t length = std::strlen(text);
  if (length <= 10 || std::strstr(text, "(剩余牌)")) return std::string(text, length);
  return std::string(text, Cp936Prefix(text, length, 5));
}

CPtbPokeShowBoardImp::CPtbPokeShowBoardImp() = default;

CPtbPokeShowBoardImp::~CPtbPokeShowBoardImp() {
  // The interface pointer is let go before the control that supplied it is destroyed.
  m_pShowBoard.Release();
  m_wndShowBoard.reset();
}

BOOL CPtbPokeShowBoardImp::Create(HWND window, HWND parent) {
  m_pWindow = window;
  m_pParent = parent;
  Init();
  // SetupBoard calls through the interface that CreateControl obtains, so a failure has to stop
  // here.
  if (!CreateControl(window)) return FALSE;
  SetupBoard();
  return TRUE;
}

HWND CPtbPokeShowBoardImp::GetControlWindow() const { return m_wndShowBoard ? m_wndShowBoard->Window() : nullptr; }

void CPtbPokeShowBoardImp::Move(int x, int y, int cx, int cy) {
  // The control's window may already be destroyed along with its parent, so the handle is tested
  // first. SWP_NOZORDER makes the null insert-after handle irrelevant.
  if (HWND w = GetControlWindow(); w && IsWindow(w)) SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CPtbPokeShowBoardImp::SetItemString(int16_t parent, int16_t id, const std::string& text) {
  // The control gets the byte length as a SHORT and the text as an address, so a text must stay
  // within 32767 bytes.
  CheckResult(m_pShowBoard->SetString(parent, id, static_cast<SHORT>(text.size()), Addr(text.c_str())),
              ptb_controls::kIidShowBoard);
}

void CPtbPokeShowBoardImp::SetupBoard() {
  CheckResult(m_pShowBoard->SetCardBitmap(Addr(GetThirdBitmap()), Addr(GetSecondBitmap())), ptb_controls::kIidShowBoard);
  CheckResult(m_pShowBoard->SetColor(0xD6FAFC, 0), ptb_controls::kIidShowBoard);
  CheckResult(m_pShowBoard->SetBkBitmap(0), ptb_controls::kIidShowBoard);
  CheckResult(m_pShowBoard->SetRowHeight(20), ptb_controls::kIidShowBoard);
  // The hand line and one text item per seat, from id 500 up, are created here so that later calls
  // only change their text. SetHandRound at the end writes to the first of them and must follow
  // its creation.
  CheckResult(m_pShowBoard->AddString(kHandRoundItem, 0, 0, 0, 0, 0, 0), ptb_controls::kIidShowBoard);
  const int seats = GetTableModeGlobals().seatCount;
  for (int i = 0; i < seats; ++i)
    CheckResult(m_pShowBoard->AddString(static_cast<SHORT>(kSeatRowFirst + i), 0, 0, 0, 0, 0, 1), ptb_controls::kIidShowBoard);
  SetHandRound(1, 1);
}

// Empties the cards and text of the rows in use but leaves the rows on the board. m_nRowsCreated
// is unchanged, so TakeRow hands the same rows out again from 0.
void CPtbPokeShowBoardImp::ClearRows() {
  for (int16_t r = 0; r < m_nRowsUsed; ++r) {
    CheckResult(m_pShowBoard->DeleteAllCardsFromRow(static_cast<SHORT>(150 + r), static_cast<SHORT>(300 + r)),
                ptb_controls::kIidShowBoard);
    SetSeatText(r, "");
  }
  m_nRowsUsed = 0;
}

// Returns the first free row, creating one only when all are in use: with 3 created and 1 used it
// answers 1, with 3 and 3 it creates row 3 (item 303). A reused row keeps the kind and gaps it was
// created with; the arguments then have no effect. The caller raises m_nRowsUsed.
int16_t CPtbPokeShowBoardImp::TakeRow(bool small, int16_t xGap, int16_t yGap, int16_t separateType,
                                      int16_t separate) {
  if (m_nRowsCreated > 0 && m_nRowsUsed < m_nRowsCreated) return m_nRowsUsed;
  const int16_t row = m_nRowsCreated++;
  const auto r = static_cast<SHORT>(row);
  // The row item comes first because the text and card items name it as their parent.
  CheckResult(m_pShowBoard->AddOneRow(static_cast<SHORT>(300 + r), 0, 0), ptb_controls::kIidShowBoard);
  if (small) {
    CheckResult(m_pShowBoard->AddString_WithTop(static_cast<SHORT>(400 + r), static_cast<SHORT>(300 + r), 0, 0, 0, 0, 0),
                ptb_controls::kIidShowBoard);
    CheckResult(m_pShowBoard->AddPoke_WithTop(static_cast<SHORT>(150 + r), static_cast<SHORT>(300 + r), xGap, yGap, 0,
                                              0, separateType, separate),
                ptb_controls::kIidShowBoard);
  } else {
    CheckResult(m_pShowBoard->AddString(static_cast<SHORT>(400 + r), static_cast<SHORT>(300 + r), 0, 0, 0, 0, 0),
                ptb_controls::kIidShowBoard);
    CheckResult(m_pShowBoard->AddPoke(static_cast<SHORT>(150 + r), static_cast<SHORT>(300 + r), xGap, yGap, 0, 0,
                                      separateType, separate),
                ptb_controls::kIidShowBoard);
  }
  return row;
}

// Adds a row of cards with an optional text; with neither it does nothing. A row given only a text
// is not counted as used, so the next call takes the same row and replaces that text.
void CPtbPokeShowBoardImp::AddCardRow(const char* text, int16_t count, const int16_t* cards, int16_t xGap,
                                      int16_t yGap, int16_t separateType, int16_t sort, int16_t separate) {
  const bool withCards = count > 0 && cards;
  if (!withCards && !text) return;
  const int16_t row = TakeRow(false, xGap, yGap, separateType, separate);
  if (withCards) AddCardsToRow(row, count, cards, sort);
  SetSeatText(row, text ? text : "");
  if (withCards) ++m_nRowsUsed;
}

void CPtbPokeShowBoardImp::AddSmallCardRow(const char* text, int16_t count, const int16_t* cards, int16_t xGap,
                                           int16_t yGap, int16_t separateType, int16_t sort, int16_t separate) {
  const bool withCards = count > 0 && cards;
  if (!withCards && !text) return;
  const int16_t row = TakeRow(true, xGap, yGap, separateType, separate);
  if (withCards) AddCardsToRow(row, count, cards, sort);
  // Unlike AddCardRow, the text goes in at full length, without the seat-column cut.
  SetRowText(row, text ? text : "");
  if (withCards) ++m_nRowsUsed;
}

void CPtbPokeShowBoardImp::AddCardsToRow(int16_t row, int16_t count, const int16_t* cards, int16_t sort) {
  CheckResult(m_pShowBoard->AddCardsToOneRow(static_cast<SHORT>(150 + row), static_cast<SHORT>(300 + row), count,
                                             Addr(cards), sort),
              ptb_controls::kIidShowBoard);
}

void CPtbPokeShowBoardImp::SetColors(int32_t bk, int32_t fore) {
  CheckResult(m_pShowBoard->SetColor(bk, fore), ptb_controls::kIidShowBoard);
}

void CPtbPokeShowBoardImp::SetHandNo(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "第 %d 局", n);
  SetItemString(0, kHandRoundItem, text);
}

void CPtbPokeShowBoardImp::SetHandRound(int n, int m) {
  char text[64];
  // Shares its item with SetHandNo, so whichever is called last determines the whole line.
  std::snprintf(text, sizeof text, "第 %d 局   第 %d 轮", n, m);
  SetItemString(0, kHandRoundItem, text);
}

void CPtbPokeShowBoardImp::Setup() { CheckResult(m_pShowBoard->Setup(), ptb_controls::kIidShowBoard); }

// Here the seat is a row index, addressing items 300 + seat and 400 + seat. These are not the seat
// items from 500 up that ClearSeatTexts empties.
void CPtbPokeShowBoardImp::SetSeatText(int16_t seat, const char* text) {
  SetItemString(static_cast<int16_t>(300 + seat), static_cast<int16_t>(400 + seat), ShowBoardSeatText(text));
}

void CPtbPokeShowBoardImp::ClearSeatTexts() {
  const int seats = GetTableModeGlobals().seatCount;
  for (int i = 0; i < seats; ++i) SetItemString(0, static_cast<int16_t>(kSeatRowFirst + i), "");
}

void CPtbPokeShowBoardImp::SetTrump(int16_t trump, int16_t colour) {
  CheckResult(m_pShowBoard->SetTrump(trump, colour), ptb_controls::kIidShowBoard);
}

void CPtbPokeShowBoardImp::DeleteCardsFromRow(int16_t a, int16_t b, int16_t count, const int16_t* cards) {
  // Picks row a when b is not below a, otherwise the row before it: a = 3, b = 5 gives items 153
  // and 303, while a = 3, b = 1 gives 152 and 302. With b below a, a must be at least 1 to name an
  // existing row.
  const int first = b >= a ? a + 150 : a + 149;
  const int parent = b >= a ? a + 300 : a + 299;
  CheckResult(m_pShowBoard->DeleteCards(static_cast<SHORT>(first), static_cast<SHORT>(parent), count, Addr(cards)),
              ptb_controls::kIidShowBoard);
}

void CPtbPokeShowBoardImp::SetGameState(BOOL playing) {
  SetItemString(0, kGameStateItem, playing ? "状态：游戏" : "状态：游戏结束");
}

void CPtbPokeShowBoardImp::SetRowText(int16_t row, const char* text) {
  const std::string t = text ? text : "";
  SetItemString(static_cast<int16_t>(300 + row), static_cast<int16_t>(400 + row), t);
}

// ---- The hand-table show board ----------------------------------------------------------------

BOOL CHandTableShowBoardImp::CreateControl(HWND window) {
  m_wndShowBoard.reset();
  const RECT empty{};
  if (FAILED(platform::com::AxControl::Create(ptb_controls::kClsidVitrine, window, kHandShowBoardId, empty,
                                              &m_wndShowBoard)))
    return FALSE;
  // Creating the control is not enough: without IShowBoard the board cannot be used, so that also
  // answers FALSE.
  m_pShowBoard = m_wndShowBoard->Query<IShowBoard>();
  return m_pShowBoard ? TRUE : FALSE;
}
HBITMAP CHandTableShowBoardImp::GetFirstBitmap() { return GetTableBitmaps().showBoard1; }
HBITMAP CHandTableShowBoardImp::GetSecondBitmap() { return GetTableBitmaps().showBoard2; }
HBITMAP CHandTableShowBoardImp::GetThirdBitmap() { return GetTableBitmaps().showBoard3; }

// ---- The seat show board ----------------------------------------------------------------------

CMjShowBoardImp::~CMjShowBoardImp() { m_pBoard.Release(); }

BOOL CMjShowBoardImp::CreateControl(HWND window) {
  // The registered type library is checked before any control is touched; on a mismatch the user
  // sees a message and the old state stays.
  if (FAILED(platform::com::CheckTypeLibVersion(LIBID_PAVOLETLib, kPavoletLibMajor, kPavoletLibMinor))) {
    MessageBoxA(nullptr, kComponentVersionText, "", MB_OK);
    return FALSE;
  }
  // A repeated call first drops the previous control and both of its interfaces.
  m_wndShowBoard.reset();
  m_pBoard.Release();
  m_pShowBoard.Release();
  const RECT empty{};
  if (FAILED(platform::com::AxControl::Create(CLSID_Board, window, kSeatShowBoardId, empty, &m_wndShowBoard)))
    return FALSE;
  m_pBoard = m_wndShowBoard->Query<IBoard>();
  m_pShowBoard = m_wndShowBoard->Query<IShowBoard>();
  return m_pShowBoard ? TRUE : FALSE;
}
HBITMAP CMjShowBoardImp::GetFirstBitmap() { return GetTableBitmaps().showBoard1; }
HBITMAP CMjShowBoardImp::GetSecondBitmap() { return GetTableBitmaps().showBoard2; }
HBITMAP CMjShowBoardImp::GetThirdBitmap() { return GetTableBitmaps().showBoard3; }

// Replaces the base set-up entirely, so the hand line and seat items are not created on this
// board. It gives the control the program's folder without the trailing backslash.
void CMjShowBoardImp::SetupBoard() {
  char path[1024] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA returns the buffer size when the path was cut short; such a path is
  // discarded and the folder stays empty.
  std::string file(path, n < sizeof path ? n : 0);
  const size_t slash = file.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
  CheckResult(m_pBoard->SetImagePath(Addr(folder.c_str())), IID_IBoard);
}

void CMjShowBoardImp::SetAvactItem(PersonRecord* person, CAvact_Adv_Item* item) {
  // The control receives the addresses of both objects as integers, through IBoard and not
  // IShowBoard.
  CheckResult(m_pBoard->SetAvactItem(Addr(person), Addr(item)), IID_IBoard);
}

void CMjShowBoardImp::RepaintBoard() {
  // RDW_UPDATENOW repaints before the call returns, without waiting for the next paint message.
  if (HWND w = GetControlWindow(); w && IsWindow(w))
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
