// The skinned table window's levels: the layout the game's skin gives, the small-screen browser
// height, the message and command routing of the levels, the skin reload, the frame buffer.
#include <filesystem>

#include "platform/display/display.h"
#include "platform/win/surface.h"
#include "table_ui/tests/table_window_fixture.h"

using namespace table_window_test;

namespace {

// The panes stack without gaps: show board 132 to 292, person list to 447, chat to 752. Each bar
// is inset 6 pixels on both sides (729 + 6 = 735, 1019 - 6 = 1013) and is 22 high (132 + 22 =
// 154). Split1 reaches 5 pixels above the boundary and 5 below the bar under it: 292 - 5 = 287 and
// 292 + 22 + 5 = 319.
TEST_F(TableWindowFixture, SkinOf1024x768GivesTheWorkedLayout) {
  Open(1024, 768);
  RecordingTable& w = *table;
  EXPECT_EQ(w.calcArgs[0], 768);
  EXPECT_EQ(w.calcArgs[1], 620);  // 768 - 8 - 28 - 54 - 48 - 10
  struct Case {
    const char* name;
    RECT got;
    RECT want;
  } cases[] = {
      {"Game", w.m_Rect_Game, {5, 30, 729, 758}},
      {"ShowBoard", w.m_Rect_ShowBoard, {729, 132, 1019, 292}},
      {"PersonList", w.m_Rect_PersonList, {729, 292, 1019, 447}},
      {"Chat", w.m_Rect_Chat, {729, 447, 1019, 752}},
      {"ShowBoardBar", w.m_Rect_ShowBoardBar, {735, 132, 1013, 154}},
      {"ChatBar", w.m_Rect_ChatBar, {735, 447, 1013, 469}},
      {"Setup", w.m_Rect_Setup, {808, 32, 940, 76}},
      {"Title", w.m_Rect_Title, {934, 4, 1012, 24}},
      {"Split1", w.m_Rect_Split1, {729, 287, 1019, 319}},
      {"VSplit", w.m_Rect_VSplit, {729, 154, 735, 758}},
      {"ExitText", w.m_Rect_ExitText, {655, 34, 679, 58}},
      {"SetupText", w.m_Rect_SetupText, {595, 34, 619, 58}},
      {"SetupWindow", dialog_test::ChildRect(w.m_wndSetup.m_hWnd), {808, 32, 940, 76}},
      {"TitleWindow", dialog_test::ChildRect(w.m_wndTitle.m_hWnd), {934, 4, 1012, 24}},
  };
  // One loop checks both the stored rectangles and the real positions of the setup and title
  // children, so a rectangle that is calculated but never applied to its window also fails.
  for (const Case& c : cases)
    EXPECT_TRUE(RectIs(c.got, c.want.left, c.want.top, c.want.right, c.want.bottom))
        << c.name << " " << Str(c.got) << " wanted " << Str(c.want);
  // The browser, where its control is registered, fills the area above the panes.
  if (HWND browser = w.GetBrowserWindow()) {
    // The browser starts at 30 + 48 = 78 and is 54 high, so it ends at 132, where the show board
    // begins.
    EXPECT_TRUE(RectIs(dialog_test::ChildRect(browser), 735, 78, 1013, 132)) << Str(dialog_test::ChildRect(browser));
  }
  EXPECT_EQ(w.m_nBarHeight, 22);  // the height of the pane bar's left piece
  EXPECT_TRUE(RectIs(w.movedGame, 5, 30, 729, 758)) << "MoveParts runs after the play area is known";
  EXPECT_EQ(w.m_strImagePath.substr(w.m_strImagePath.size() - 6), "\\image");
}

TEST_F(TableWindowFixture, SnapshotsOfTheSkinnedLevels) {
  for (auto [cx, cy] : {std::pair{1024, 768}, {800, 600}, {1280, 1024}}) {
    Open(cx, cy, cx >= 1024 ? 240 : 180);
    const std::filesystem::path dir = std::filesystem::path(TORVANE_BUILD_DIR) / "snapshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::display::SnapshotWindowToPNG(
        frame, (dir / ("table_levels_" + std::to_string(cx) + ".png")).string()));
    // The table goes first, then the main window that holds it, and the skin module last. Nulling
    // the two handles leaves no stale value behind when the next size is opened or the fixture is
    // torn down.
    table.reset();
    DestroyWindow(frame);
    frame = nullptr;
    FreeLibrary(lib);
    lib = nullptr;
  }
}

TEST_F(TableWindowFixture, LoadSkinEndsWithTheButtonsThenTheParts) {
  Open(1024, 768);
  // The assertion stops the test here if fewer than two calls were recorded, since the next lines
  // index the list.
  ASSERT_GE(table->calls.size(), 2u);
  EXPECT_EQ(table->calls[0], "InitButtons");
  EXPECT_EQ(table->calls[1], "OnCreateParts");
}

TEST_F(TableWindowFixture, AScreen600HighHasAnEightyPixelBrowserUntilAReload) {
  Open(800, 600, 180);
  EXPECT_EQ(table->Skin(124), 80);
  // The taller browser pushes the show board down to 158. After the reload the value is 54 and the
  // top returns to 132, 26 pixels higher.
  EXPECT_EQ(table->m_Rect_ShowBoard.top, 30 + 48 + 80);
  // A reload takes the string as it stands, and keeps the first skin's grip colour.
  table->SetSkin(153, 0x123456);
  // The reload is handed the module that is already loaded, so the strings are read again from the
  // same skin, and only the adjustments made after loading can differ.
  table->reloadResult = lib;
  SendMessageA(table->m_hWnd, table_wnd::WM_RELOAD_SKIN, 0, 0);
  EXPECT_EQ(table->Skin(124), 54);
  EXPECT_EQ(table->Skin(153), 0x123456);
  EXPECT_TRUE(table->Called("ReloadSkin"));
  EXPECT_EQ(table->m_Rect_ShowBoard.top, 132);
}

TEST_F(TableWindowFixture, AFailedReloadChangesNothing) {
  Open(1024, 768);
  const RECT before = table->m_Rect_Chat;
  // Opening the window has already recorded calls. They are cleared so that the comparison below
  // sees just what the reload does.
  table->calls.clear();
  table->reloadResult = nullptr;
  SendMessageA(table->m_hWnd, table_wnd::WM_RELOAD_SKIN, 0, 0);
  // The one recorded call is the attempt to get the library. With a null result neither ReloadSkin
  // nor a new layout follows, so the old skin stays in use.
  EXPECT_EQ(table->calls, std::vector<std::string>{"ReloadResourceLibrary"});
  EXPECT_TRUE(RectIs(table->m_Rect_Chat, before.left, before.top, before.right, before.bottom));
}

// The setup strip's messages, the level-4 commands and the press, in one table.
TEST_F(TableWindowFixture, MessagesReachTheirOperations) {
  Open(1024, 768);
  // Some operations have two routes: ExitTable answers both WM_USER + 303 and command 36880, and
  // OpenPageUrl both WM_USER + 302 and command 36873. Both routes must be kept when one is
  // changed.
  struct Case {
    UINT msg;
    WPARAM wParam;
    const char* wanted;  // null: nothing is called
  } cases[] = {
      {WM_USER + 300, 0, "OpenHelpUrl"},          {WM_USER + 301, 0, "ShowSettingsDialog"},
      {WM_USER + 302, 0, "OpenPageUrl"},          {WM_USER + 303, 0, "ExitTable"},
      {WM_COMMAND, 36880, "ExitTable"},           {WM_COMMAND, 36873, "OpenPageUrl"},
      {WM_COMMAND, 36881, nullptr},               {WM_COMMAND, 36882, nullptr},
      {WM_COMMAND, 36883, nullptr},               {WM_COMMAND, 36884, nullptr},
      {WM_LBUTTONDOWN, MK_LBUTTON, "press"},
  };
  for (const Case& c : cases) {
    table->calls.clear();
    // The point (300,300) lies inside the play area, away from the captions and bands, so the
    // button press is reported as a plain press. The whole list is compared, so an extra call
    // fails as well as a missing one.
    SendMessageA(table->m_hWnd, c.msg, c.wParam, MAKELPARAM(300, 300));
    if (c.wanted) EXPECT_EQ(table->calls, std::vector<std::string>{c.wanted}) << c.msg << " " << c.wParam;
    else EXPECT_TRUE(table->calls.empty()) << c.msg << " " << c.wParam;
  }
}

TEST_F(TableWindowFixture, ClicksOnTheSetupStripReachTheTable) {
  Open(1024, 768);
  // The cell's rectangle is asked from the strip and not written down, so the click still lands in
  // the right cell if the skin moves it.
  const RECT cell = table->m_wndSetup.GetCellRect(1);
  t::Click(table->m_wndSetup.m_hWnd, cell.left + 5, cell.top + 5);
  EXPECT_TRUE(table->Called("ShowSettingsDialog"));
  // Hovering shows the cell's tip.
  t::InjectMouse(table->m_wndSetup.m_hWnd, WM_MOUSEMOVE, cell.left + 5, cell.top + 5);
  EXPECT_EQ(t::ToolTipText(table->m_wndSetup.GetToolTipWindow()), "设置");
}

TEST_F(TableWindowFixture, CreateMakesTheChildrenWithTheSplitterHidden) {
  Open(1024, 768);
  EXPECT_TRUE(IsWindow(table->m_wndSplitter.m_hWnd));
  // The splitter strip exists from the start but is only feedback for a drag, so it must not be
  // visible while nothing is dragged.
  EXPECT_FALSE(IsWindowVisible(table->m_wndSplitter.m_hWnd));
  EXPECT_EQ(GetDlgCtrlID(table->m_wndSetup.m_hWnd), 36873);
  EXPECT_EQ(GetDlgCtrlID(table->m_wndTitle.m_hWnd), 36886);
  EXPECT_EQ(GetDlgCtrlID(table->m_wndSplitter.m_hWnd), 33025);
  EXPECT_EQ(GetWindowLongA(table->m_hWnd, GWL_STYLE) & WS_CAPTION, 0);
  // This id does not fit in 16 bits. GetDlgCtrlID returns it whole, but the low word of a
  // WM_COMMAND would carry just 75777 - 65536 = 10241, so it cannot be matched there.
  EXPECT_EQ(GetDlgCtrlID(table->m_hWnd), 75777);
}

TEST_F(TableWindowFixture, TheFrameBufferFollowsTheClientSizeAndHoldsTheTitleBar) {
  Open(1024, 768);
  EXPECT_EQ(table->GetFrameBufferSize().cx, 1024);
  ::SetWindowPos(table->m_hWnd, nullptr, 0, 0, 1280, 1024, SWP_NOZORDER);
  // The layout is run with the new client size, and the buffer must have grown with it. A buffer
  // left at 1024 would not cover the right part of the window.
  table->Layout(0, 0, 1280, 1024);
  EXPECT_EQ(table->GetFrameBufferSize().cx, 1280);
  EXPECT_EQ(table->GetFrameBufferSize().cy, 1024);
  // An erase paints the buffer, title bar included: the window's top rows are the title's.
  InvalidateRect(table->m_hWnd, nullptr, TRUE);
  t::PumpMessages();
  platform::win::Surface* s = platform::win::GetWindowSurface(table->m_hWnd);
  // Row 12 lies within the 28 rows of the title bar. Column 2 of row 500 lies in the left margin,
  // outside the play area that starts at x = 5, so it shows the frame's own colour.
  const uint32_t title = s->Row(12)[600], frame = s->Row(500)[2];
  EXPECT_NE(title, frame);
  EXPECT_NE(title & 0xFFFFFF, 0u);
  // The gold last row of the title bar (skin value 113 = 28).
  EXPECT_GT((s->Row(27)[600] >> 16) & 0xFF, 150u);
}

TEST_F(TableWindowFixture, TitleButtonsFollowTheMainWindowsState) {
  Open(1024, 768);
  table->DrawCaptionButtons(nullptr);
  EXPECT_EQ(table->m_wndTitle.GetState(), 1);
  // Clearing the style bit directly makes the main window count as restored without resizing it.
  // The buttons take the new state at the next DrawCaptionButtons, going from 1 to 0.
  SetWindowLongA(frame, GWL_STYLE, GetWindowLongA(frame, GWL_STYLE) & ~static_cast<LONG>(WS_MAXIMIZE));
  table->DrawCaptionButtons(nullptr);
  EXPECT_EQ(table->m_wndTitle.GetState(), 0);
}

}  // namespace
