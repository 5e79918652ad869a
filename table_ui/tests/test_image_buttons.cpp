// The title buttons and the image button bars: hit tests over their grids, what a press does,
// hover painting, tooltip texts and their cut.
#include <gtest/gtest.h>

#include "platform/gfx/image.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "table_ui/image_buttons.h"
#include "table_ui/tests/dialog_fixture.h"
#include "table_ui/tests/skin_library_fixture.h"
#include "table_ui/title_buttons.h"

using namespace dialog_test;
namespace fs = std::filesystem;

namespace {

// Builds solid-colour strips in a temporary folder on top of the dialog fixture's windows, so that
// one pixel of a bar's surface tells which strip was painted there. A test makes its bar a child
// of the table window with Child, loads the strips and injects mouse input; the result is read
// from the surface, the hover index or the recorded messages. The 101 x 51 strips are one pixel
// too wide and too high for a 2 x 2 grid on purpose.
class Buttons : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dir = skin_test::TempFolder("image_buttons");
    Png("strip.png", 101, 51, 0xFF203040);
    Png("hover.png", 101, 51, 0xFFE0C080);
    Png("title.png", 78, 20, 0xFF102030);
    Png("title_hover.png", 78, 20, 0xFFFF8040);
  }
  void TearDown() override {
    fs::remove_all(dir);
    DialogFixture::TearDown();
  }
  void Png(const char* name, int w, int h, uint32_t argb) {
    platform::gfx::ImageBuffer b(w, h, argb);
    platform::gfx::WritePng((dir / name).string(), b.view());
  }
  std::string P(const char* name) const { return platform::ToWindowsPath((dir / name).string()); }
  // A child of the table window with the bar's own class and id.
  template <class W>
  void Child(W& w, int cx, int cy, UINT id) {
    // Create takes a CWnd as parent, so the table's handle is lent to a local wrapper and taken
    // back before that wrapper goes out of scope.
    CWnd parent;
    parent.SubclassWindow(table);
    ASSERT_TRUE(w.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + cx, 10 + cy}, &parent, id));
    parent.UnsubclassWindow();
  }
  fs::path dir;
};

// Overrides OnButton to note the index, so a press can be checked without minimising, maximising
// or closing the main window.
class RecordingTitle : public CTitle_Buttons {
 public:
  std::vector<int> pressed;
  void OnButton(int index) override { pressed.push_back(index); }
};

TEST_F(Buttons, GridCellsAndHitTests) {
  CSetup_Buttons bar;
  bar.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 2, 2);
  // 101 x 51 in 2 x 2: cells of 50 x 25; the last column and row belong to no cell.
  EXPECT_EQ(bar.GetCellRect(3).left, 50);
  EXPECT_EQ(bar.GetCellRect(3).bottom, 50);
  // The cases sit on both sides of each cell border: x 49 is still cell 0, x 50 is cell 1, and y
  // 25 starts row 1, whose first cell is 1 * 2 + 0 = 2. The negative point needs its own check,
  // since -1 / 50 rounds to 0 in C++ and would pass for cell 0.
  struct Case {
    POINT p;
    int cell;
  } cases[] = {{{0, 0}, 0}, {{49, 24}, 0}, {{50, 0}, 1}, {{0, 25}, 2}, {{99, 49}, 3}, {{100, 10}, -1}, {{10, 50}, -1},
               {{-1, 3}, -1}};
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.p), c.cell) << c.p.x << "," << c.p.y;
  CSetup_Buttons empty;
  // Zero columns must give an empty grid, not a division by zero, even though the row count is
  // valid.
  empty.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 0, 2);
  EXPECT_EQ(empty.HitTest(POINT{1, 1}), -1);
  EXPECT_EQ(empty.GetCellCount(), 0);
}

TEST_F(Buttons, SetupStripSendsOneMessagePerCellAndNothingOutside) {
  CSetup_Buttons bar;
  Child(bar, 101, 51, 36873);
  bar.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 2, 2);
  bar.SetNotifyWnd(frame);
  // One point in each of the cells 0 to 3, then (100, 50), which is inside the window but past the
  // 2 * 50 columns and 2 * 25 rows.
  const POINT points[] = {{5, 5}, {60, 5}, {5, 30}, {60, 30}, {100, 50}};
  for (POINT p : points) t::Click(bar.m_hWnd, p.x, p.y);
  ASSERT_EQ(received().size(), 4u);
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(received()[i].msg, WM_USER + 300 + i);
  CPage_Buttons pages;
  Child(pages, 100, 25, 2);
  pages.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 2, 1);
  pages.SetNotifyWnd(frame);
  received().clear();
  t::Click(pages.m_hWnd, 5, 5);
  t::Click(pages.m_hWnd, 60, 5);
  // With one row the cells are 51 high, so y 60 misses the grid and adds no third message.
  t::Click(pages.m_hWnd, 60, 60);
  ASSERT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[0].msg, WM_USER + 100u);
  EXPECT_EQ(received()[1].msg, WM_USER + 101u);
}

TEST_F(Buttons, HoverRepaintsOncePerCellChangeAndNotWhileDraggingIn) {
  CSetup_Buttons bar;
  Child(bar, 101, 51, 36873);
  bar.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 2, 2);
  SetActiveWindow(frame);
  t::InjectMouse(bar.m_hWnd, WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(bar.GetHoverIndex(), 0);
  // The hover index changes as soon as the move arrives, but the surface shows it only after the
  // pump has let the bar paint.
  t::PumpMessages();
  platform::win::Surface* s = platform::win::GetWindowSurface(bar.m_hWnd);
  EXPECT_EQ(s->Row(5)[5], 0xFFE0C080u);   // the hover cell
  EXPECT_EQ(s->Row(30)[60], 0xFF203040u);  // the normal picture elsewhere
  t::InjectMouse(bar.m_hWnd, WM_MOUSEMOVE, 60, 30);
  EXPECT_EQ(bar.GetHoverIndex(), 3);
  SendMessageA(bar.m_hWnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(bar.GetHoverIndex(), -1);
  // A drag entering with the button held shows no hover.
  SendMessageA(bar.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(bar.GetHoverIndex(), -1);
}

TEST_F(Buttons, TooltipTextsAreCutOnACharacterBoundary) {
  CSetup_Buttons bar;
  Child(bar, 101, 51, 36873);
  bar.LoadImages(P("strip.png").c_str(), P("hover.png").c_str(), 2, 2);
  // 39 double-byte characters and one more byte than 79 allows: the cut keeps 78 bytes.
  std::string longTip = "x";
  for (int i = 0; i < 40; ++i) longTip += "帮";
  // Tips belong to cells by the order they are added: the long one is second and so goes to cell
  // 1, and cell 3 gets none. The tool count below is still 4, one for each cell.
  for (const std::string& tip : {std::string("帮助"), longTip, std::string("商城")}) bar.AddToolTipText(tip.c_str());
  bar.CreateToolTips();
  HWND tip = bar.GetToolTipWindow();
  ASSERT_TRUE(IsWindow(tip));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 4);
  SetActiveWindow(frame);
  t::InjectMouse(bar.m_hWnd, WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(t::ToolTipText(tip), "帮助");
  t::InjectMouse(bar.m_hWnd, WM_MOUSEMOVE, 60, 5);
  // The single-byte x in front shifts the two-byte characters: 1 + 39 * 2 = 79, so 79 bytes end on
  // a whole character.
  EXPECT_EQ(t::ToolTipText(tip).size(), 79u);
  EXPECT_EQ(t::ToolTipText(tip), longTip.substr(0, 79));
  // A cell without a tip (tool id above the number of tips) shows none.
  t::InjectMouse(bar.m_hWnd, WM_MOUSEMOVE, 60, 30);
  EXPECT_EQ(t::ToolTipText(tip), "");
}

TEST_F(Buttons, TitleButtonsHitTestsAndTheirLooks) {
  RecordingTitle title;
  Child(title, 78, 20, 36886);
  // The first pair of pictures serves the maximized state 1, the second pair state 0. The missing
  // fourth file is what leaves state 0 without a hover picture.
  title.LoadImages(P("title.png").c_str(), P("title_hover.png").c_str(), P("title.png").c_str(),
                   P("missing.png").c_str(), 3, 1);
  EXPECT_EQ(title.GetImageSize().cx, 78);
  struct Case {
    int x;
    int index;
  } cases[] = {{0, 0}, {25, 0}, {26, 1}, {51, 1}, {52, 2}, {77, 2}, {78, -1}};
  for (const Case& c : cases) EXPECT_EQ(title.HitTest(POINT{c.x, 5}), c.index) << c.x;
  RECT cell{};
  ASSERT_TRUE(title.GetCellRect(2, &cell));
  // Cell 2 starts at 2 * 26 = 52. Unlike the setup bar's rectangle, whose members are edges, this
  // one must not be passed on as an ordinary RECT.
  EXPECT_EQ(cell.left, 52);
  EXPECT_EQ(cell.right, 26);  // x, y, width, height
  t::Click(title.m_hWnd, 30, 5);
  t::Click(title.m_hWnd, 70, 5);
  EXPECT_EQ(title.pressed, (std::vector<int>{1, 2}));
  // State 0 has no hover source: no hover cell, the strip still acts.
  title.SetMaximized(0);
  SetActiveWindow(frame);
  t::InjectMouse(title.m_hWnd, WM_MOUSEMOVE, 5, 5);
  t::PumpMessages();
  EXPECT_EQ(platform::win::GetWindowSurface(title.m_hWnd)->Row(5)[5], 0xFF102030u);
  title.SetMaximized(1);
  // No new mouse move is sent: the pointer still rests at (5, 5), so the repaint alone has to
  // bring the hover look of state 1.
  title.Invalidate();
  t::PumpMessages();
  EXPECT_EQ(platform::win::GetWindowSurface(title.m_hWnd)->Row(5)[5], 0xFFFF8040u);
}

TEST_F(Buttons, TitleButtonsActOnTheMainWindow) {
  CTitle_Buttons title;
  Child(title, 78, 20, 36886);
  title.LoadImages(P("title.png").c_str(), P("title_hover.png").c_str(), P("title.png").c_str(),
                   P("title_hover.png").c_str(), 3, 1);
  // Another window of the program is active: the press still acts.
  HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  SetActiveWindow(other);
  // x 30 is cell 1, which toggles: the first press maximizes the frame and the second restores it.
  t::Click(title.m_hWnd, 30, 5);
  EXPECT_TRUE(IsZoomed(frame));
  t::Click(title.m_hWnd, 30, 5);
  EXPECT_FALSE(IsZoomed(frame));
  t::Click(title.m_hWnd, 5, 5);
  EXPECT_TRUE(IsIconic(frame));
  t::Click(title.m_hWnd, 70, 5);
  t::PumpMessages();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  // The popup was created without an owner, so the test destroys it itself.
  DestroyWindow(other);
}

}  // namespace
