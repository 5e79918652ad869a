// CMyBoard: the painter of the avatar board control. It draws the background picture
// ("%s\\image\\avatar.png" under the folder SetImagePath gives) fitted to the control window and,
// once a person is set, four lines of that person's data beside the avatar box. The person
// record is read in place at every paint.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "avatar_board/avact_board.h"
#include "platform/gfx/gdiplus.h"
#include "platform/win/win.h"

// The avatar box of the avatar item window.
constexpr int kAvatarBoxWidth = 90;
constexpr int kAvatarBoxHeight = 160;
// The colour of the four lines.
constexpr COLORREF kBoardTextColour = RGB(0, 52, 102);

// Byte positions of the fields the painter reads in the caller's person record.
namespace board_person {
constexpr size_t kUsername = 4;   // char[34]
constexpr size_t kNickname = 38;  // char[34]
constexpr size_t kWealth = 84;    // i32
constexpr size_t kMoney = 88;     // i32
constexpr size_t kGameScore = 128;
constexpr size_t kNameSize = 34;
}  // namespace board_person

class CMyBoard {
 public:
  CMyBoard();
  virtual ~CMyBoard();
  CMyBoard(const CMyBoard&) = delete;
  CMyBoard& operator=(const CMyBoard&) = delete;

  // The root folder; the background is loaded by the first call only.
  void SetImagePath(const char* path);
  // Keeps the person (not owned) and, the first time an item with an identifier comes, makes
  // the avatar window for it (once the control window exists); later items are not shown.
  void SetAvactItem(const uint8_t* person, const uint8_t* item);
  void Draw(HDC dc);

  // The top-left corner of text line `line` (0 to 3).
  POINT LinePosition(int line) const;
  // The four lines as they are drawn for the person (cp936).
  static std::string LineText(const uint8_t* person, int line);

  std::string m_strRoot;
  std::unique_ptr<Gdiplus::Image> m_pBackground;
  HWND m_hWnd = nullptr;
  int32_t m_bWideScreen = 1;
  const uint8_t* m_pAvatarItem = nullptr;  // the avatar window's item, not owned
  std::unique_ptr<CAvact_Board> m_pAvatarWnd;
  const uint8_t* m_pPerson = nullptr;      // not owned
  RECT m_rcBox{};

 private:
  // The avatar window of the kept item, made when the control window is there.
  void MakeAvatarWindow();
  // The lines' font when there is no avatar window (an item without identifiers).
  HFONT m_hFont = nullptr;
};
