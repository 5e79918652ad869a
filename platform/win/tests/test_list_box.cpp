// The list box of dialogs (strings, selection by the program, mouse and keys, notifications,
// scrolling, disabled lists), bitmaps loaded from files, and the focus rectangle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/win/list_box.h"
#include "platform/win/tests/control_fixture.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace t = platform::win::testing;

namespace {

class ListBoxTest : public ControlFixture {
 protected:
  // Counts for control id 169, which MakeList gives every list. The count runs on through a test,
  // so checks compare totals or differences.
  static int SelChanges() { return Notified(169, LBN_SELCHANGE); }

  // A list of `rows` strings "地图0".."地图n" in a box 120 wide and `height` high.
  HWND MakeList(int rows, DWORD style = LBS_NOTIFY | WS_BORDER | WS_VSCROLL, int height = 100) {
    // For a child window the menu argument carries the control id, which comes back in the
    // notifications.
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, height, parent,
                                reinterpret_cast<HMENU>(169), nullptr, nullptr);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // Each string is a temporary that dies after the call, so the list must keep its own copy.
    for (int i = 0; i < rows; ++i)
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("地图" + std::to_string(i)).c_str()));
    return list;
  }
  // Client point in the middle of a row shown in the list.
  static POINT RowPoint(HWND list, int row) {
    RECT r{};
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)), 1);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static int CurSel(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }
};

TEST_F(ListBoxTest, StringsKeepTheirOrderAndTheProgramsSelectionIsNotNotified) {
  HWND list = MakeList(3);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(CurSel(list), LB_ERR);
  char text[16] = {};
  // Lengths are in bytes without the terminator: two characters of two bytes each and one digit
  // make 5.
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 2, 0), 5);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "地图2");
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);

  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(CurSel(list), 1);
  // An index out of range also drops the selection that was there, so LB_ERR here is not a call
  // without effect.
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);  // outside: nothing selected
  EXPECT_EQ(CurSel(list), LB_ERR);
  EXPECT_EQ(SelChanges(), 0);

  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(CurSel(list), LB_ERR);
}

TEST_F(ListBoxTest, APressSelectsTheRowUnderTheMouseAndNotifiesOnlyAChange) {
  HWND list = MakeList(3);
  POINT row1 = RowPoint(list, 1);
  t::Click(list, row1.x, row1.y);
  EXPECT_EQ(CurSel(list), 1);
  EXPECT_EQ(SelChanges(), 1);
  EXPECT_EQ(GetFocus(), list);
  t::Click(list, row1.x, row1.y);  // the same row again
  EXPECT_EQ(SelChanges(), 1);

  // Dragging with the button down follows the mouse; below the last row selects nothing new.
  POINT row0 = RowPoint(list, 0), row2 = RowPoint(list, 2);
  // The press on row 0 is one change and the move to row 2 another, which takes the total from 1
  // to 3. The release adds none.
  t::InjectMouse(list, WM_LBUTTONDOWN, row0.x, row0.y);
  t::InjectMouse(list, WM_MOUSEMOVE, row2.x, row2.y);
  t::InjectMouse(list, WM_LBUTTONUP, row2.x, row2.y);
  EXPECT_EQ(CurSel(list), 2);
  EXPECT_EQ(SelChanges(), 3);
  // Three rows don't reach down to y = 95, so the press hits empty space and the selection stays.
  t::Click(list, row0.x, 95);
  EXPECT_EQ(CurSel(list), 2);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollItIntoView) {
  HWND list = MakeList(20);
  SetFocus(list);
  // Counts only whole rows: the height of 100 less one pixel of border at top and bottom, divided
  // by the row height.
  int rows = (100 - 2) / static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // A page is one row less than the view, so one row stays visible as a guide. If 7 rows fit, page
  // down goes from 0 to 6 and page up from 19 to 13.
  struct Case {
    const char* name;
    int from;
    UINT vk;
    int to;
  } cases[] = {
      {"DownFromNothingTakesTheFirst", -1, VK_DOWN, 0},
      {"Down", 3, VK_DOWN, 4},
      {"Up", 3, VK_UP, 2},
      {"UpStopsAtTheTop", 0, VK_UP, 0},
      {"DownStopsAtTheBottom", 19, VK_DOWN, 19},
      {"Home", 7, VK_HOME, 0},
      {"End", 7, VK_END, 19},
      {"PageDown", 0, VK_NEXT, rows - 1},
      {"PageUp", 19, VK_PRIOR, 19 - (rows - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the selection sends no notification, so the difference counted below comes from the
    // key alone. A start of -1 is out of range and clears the selection.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.from), 0);
    int before = SelChanges();
    t::InjectKey(c.vk, 0, true);
    t::InjectKey(c.vk, 0, false);
    EXPECT_EQ(CurSel(list), c.to);
    // A key pressed at either end leaves the selection where it was and must stay silent.
    EXPECT_EQ(SelChanges() - before, c.from == c.to ? 0 : 1);
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    // The selected row must lie within the rows shown, from top up to but not including top +
    // rows.
    EXPECT_LE(top, c.to);
    EXPECT_GT(top + rows, c.to);
  }
}

TEST_F(ListBoxTest, TheWheelAndTheScrollBarMoveTheRowsShown) {
  HWND list = MakeList(20);
  // The wheel distance sits in the high word. One notch of -120 towards the user moves the view
  // down three rows.
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 3);
  // At x = 112 in a box 120 wide the press lands on the bar, and one click of the arrow takes the
  // top row from 3 back to 2.
  t::Click(list, 112, 2);  // the up arrow of the bar
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
  // A press on the bar scrolls without selecting.
  EXPECT_EQ(CurSel(list), LB_ERR);
  // A short list has no bar: the same point is a row.
  HWND shortList = MakeList(2, LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 100);
  t::Click(shortList, 112, 4);
  EXPECT_EQ(CurSel(shortList), 0);
}

TEST_F(ListBoxTest, ADisabledListTakesNoInputAndAListWithoutNotifyStaysSilent) {
  HWND list = MakeList(3);
  EnableWindow(list, FALSE);
  // Messages sent by the program still work on a disabled list. Only mouse and keyboard input is
  // refused.
  POINT row1 = RowPoint(list, 1);
  t::Click(list, row1.x, row1.y);
  EXPECT_EQ(CurSel(list), LB_ERR);
  EnableWindow(list, TRUE);
  t::Click(list, row1.x, row1.y);
  EXPECT_EQ(CurSel(list), 1);

  // Both lists share one control id, so the notification from the first must be cleared before
  // silence can be checked.
  commands.clear();
  HWND quiet = MakeList(3, WS_BORDER);
  // The point taken from the first list is valid here too, as both have the same size, font and
  // number of rows.
  t::Click(quiet, row1.x, row1.y);
  EXPECT_EQ(CurSel(quiet), 1);
  EXPECT_EQ(SelChanges(), 0);
}

TEST_F(ListBoxTest, TheSelectedRowIsDrawnHighlighted) {
  HWND list = MakeList(3);
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  // Painting waits in the message queue, so it has to run before any pixel is read.
  t::PumpMessages();
  HDC dc = GetDC(list);
  RECT r{};
  SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // Sampled near the right edge, past the short text, so that the background is read and not a
  // letter.
  EXPECT_EQ(GetPixel(dc, r.right - 3, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(GetPixel(dc, r.right - 3, (r.top + r.bottom) / 2), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // the border
  ReleaseDC(list, dc);
}

// A 2 x 2 picture, 24 bits: bottom row blue, white; top row red, green (rows are stored
// bottom up, each padded to 4 bytes).
std::string TinyBmp() {
  std::string b = "BM";
  // Numbers are written byte by byte, lowest first, as the format requires, whatever the byte
  // order or struct padding of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(static_cast<char>(v)); b.push_back(static_cast<char>(v >> 8)); };
  // The file is 14 + 40 bytes of headers and 16 of pixels, so the pixels start at 54.
  u32(54 + 16), u32(0), u32(54);
  u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(0), u32(0), u32(0), u32(0);
  // Each pixel is blue, green, red. Two pixels take 6 bytes, so 2 zeros pad each row to 8.
  const unsigned char rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  b.append(reinterpret_cast<const char*>(rows), sizeof rows);
  return b;
}

TEST(LoadImageTest, ABitmapFileLoadsAndDrawsAndAnythingElseGivesNoHandle) {
  // This test doesn't use the fixture, so it has to reset the window system itself.
  t::ResetWindowSystem();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("load_image_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(platform::WriteWholeFile(platform::ToWindowsPath((dir / "show.bmp").string()), TinyBmp()));
  ASSERT_TRUE(platform::WriteWholeFile(platform::ToWindowsPath((dir / "note.txt").string()), "not a picture"));

  // The name is looked up without regard to case, as the game's files expect.
  std::string file = platform::ToWindowsPath((dir / "SHOW.BMP").string());
  auto bmp = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bmp, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectA(bmp, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, bmp);
  // The top row is stored last in the file, so red at (0, 0) shows that the loader turned the rows
  // the right way up.
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 255));
  DeleteDC(mem);
  DeleteObject(bmp);

  for (const std::string& name : {std::string("missing.bmp"), std::string("note.txt")}) {
    std::string path = platform::ToWindowsPath((dir / name).string());
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << name;
  }
  // The file exists and is a good bitmap, so only the requested type can be the reason for the
  // null handle.
  EXPECT_EQ(LoadImageA(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(DrawFocusRectTest, DotsAlternateRoundTheEdgeAndASecondCallTakesThemAway) {
  t::ResetWindowSystem();
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 20, 20);
  SelectObject(mem, bmp);
  RECT all{0, 0, 20, 20};
  // The dots are made by inverting what is there, so on white they come out black and can be told
  // apart.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT r{2, 2, 17, 17};  // 15 x 15, as the sound box draws it
  ASSERT_TRUE(DrawFocusRect(mem, &r));
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // A dot falls where x + y is even for this rectangle: 2 + 2 is drawn, 3 + 2 is not, and 16 + 16
  // is again. The right and bottom edges are exclusive, so 16 is the last column and row touched.
  EXPECT_EQ(GetPixel(mem, 2, 2), black);
  EXPECT_EQ(GetPixel(mem, 3, 2), white);
  EXPECT_EQ(GetPixel(mem, 4, 2), black);
  EXPECT_EQ(GetPixel(mem, 16, 16), black);  // the far corner is on the same phase
  EXPECT_EQ(GetPixel(mem, 2, 3), white);
  EXPECT_EQ(GetPixel(mem, 8, 8), white);    // inside stays
  EXPECT_EQ(GetPixel(mem, 17, 2), white);   // right of the rectangle stays
  // Inverting the same pixels again restores them, so a program removes the rectangle by drawing
  // it once more with the same coordinates.
  DrawFocusRect(mem, &r);
  EXPECT_EQ(GetPixel(mem, 2, 2), white);
  EXPECT_EQ(GetPixel(mem, 16, 16), white);
  DeleteDC(mem);
  DeleteObject(bmp);
}

}  // namespace
