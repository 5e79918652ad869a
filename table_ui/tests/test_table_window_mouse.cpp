// The table window's surface under the mouse, on the 1024 x 768 layout of the game's skin:
// show board (729,132)-(1019,292), person list to 447, chat to 752, bar height 22, the play
// area (5,30)-(729,758), the vertical band (729,154)-(735,758), right column 300.
#include <filesystem>

#include "platform/display/display.h"
#include "table_ui/tests/table_window_fixture.h"

using namespace table_window_test;

namespace {

class TableMouse : public TableWindowFixture {
 protected:
  void Press(int x, int y) { t::InjectMouse(table->m_hWnd, WM_LBUTTONDOWN, x, y); }
  void Move(int x, int y) { t::InjectMouse(table->m_hWnd, WM_MOUSEMOVE, x, y); }
  void Release(int x, int y) { t::InjectMouse(table->m_hWnd, WM_LBUTTONUP, x, y); }
  void Drag(POINT from, std::initializer_list<POINT> path) {
    Press(from.x, from.y);
    POINT last = from;
    for (POINT p : path) Move((last = p).x, p.y);
    Release(last.x, last.y);
  }
  void Restore() {
    ::SetWindowLongA(frame, GWL_STYLE, ::GetWindowLongA(frame, GWL_STYLE) & ~static_cast<LONG>(WS_MAXIMIZE));
  }
};

TEST_F(TableMouse, CaptionCellsAndCommands) {
  Open(1024, 768);
  RecordingTable& w = *table;
  RECT cells[3];
  for (int i = 0; i < 3; ++i) w.CaptionButtonRect(i, &cells[i]);
  EXPECT_EQ(cells[2].right, 1024 - 8);
  EXPECT_EQ(cells[1].right, cells[2].left);
  EXPECT_EQ(cells[0].bottom - cells[0].top, w.Skin(136));
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  struct Case {
    const char* name;
    POINT p;
    std::vector<std::string> calls;
  } cases[] = {
      {"close", centre(cells[2]), {"ExitTable"}},
      {"setup label", {w.m_Rect_SetupText.right + 20, w.m_Rect_SetupText.top + 2}, {"OpenPageUrl"}},
      {"exit box", centre(w.m_Rect_ExitText), {"ExitTable"}},
      {"exit label", {w.m_Rect_ExitText.right + 24, w.m_Rect_ExitText.top + 2}, {"ExitTable"}},
      {"past the label", {w.m_Rect_ExitText.right + 26, w.m_Rect_ExitText.top + 2}, {"press"}},
  };
  for (const Case& c : cases) {
    w.calls.clear();
    SendMessageA(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.p.x, c.p.y));
    EXPECT_EQ(w.calls, c.calls) << c.name;
    EXPECT_EQ(w.m_bPressed, c.calls[0] == "press" ? 1 : 0) << c.name;
    SendMessageA(w.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.p.x, c.p.y));
  }
  // Maximise toggles the main window; minimise iconises it.
  const POINT max = centre(cells[1]);
  SendMessageA(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(max.x, max.y));
  EXPECT_FALSE(IsZoomed(frame));
  SendMessageA(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(max.x, max.y));
  EXPECT_TRUE(IsZoomed(frame));
  const POINT min = centre(cells[0]);
  SendMessageA(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(min.x, min.y));
  EXPECT_TRUE(IsIconic(frame));
}

TEST_F(TableMouse, ClickOnACaptionLineTogglesThePane) {
  Open(1024, 768);
  RecordingTable& w = *table;
  // A small jiggle of the hand is still a click.
  Drag({800, 135}, {{803, 138}});
  EXPECT_EQ(w.m_bPaneShown[0], 0);
  EXPECT_TRUE(RectIs(w.m_Rect_ShowBoard, 729, 132, 1019, 154)) << Str(w.m_Rect_ShowBoard);
  EXPECT_EQ(w.m_Rect_PersonList.top, 154);
  EXPECT_EQ(w.m_nPaneHeight[0], 22);
  EXPECT_EQ(w.m_nPaneHeight[1], 447 - 154);
  EXPECT_TRUE(w.Called("CheckShowBoardPane"));
  // Re-opened, it takes the upper half of the person list.
  t::Click(w.m_hWnd, 800, 135);
  EXPECT_EQ(w.m_bPaneShown[0], 1);
  EXPECT_EQ(w.m_Rect_ShowBoard.bottom, 154 + 293 / 2);
  EXPECT_EQ(w.m_Rect_PersonList.top, w.m_Rect_ShowBoard.bottom);
  EXPECT_EQ(w.m_nHotZone, -1);

  // The person list collapses upwards into its bar; the chat grows.
  t::Click(w.m_hWnd, 800, w.m_Rect_PersonList.top + 3);
  EXPECT_EQ(w.m_bPaneShown[1], 0);
  EXPECT_EQ(w.m_Rect_Chat.top, w.m_Rect_PersonList.top + 22);

  // The last shown pane stays.
  w.m_bPaneShown[0] = 1;
  w.m_bPaneShown[1] = w.m_bPaneShown[2] = 0;
  const RECT before = w.m_Rect_ShowBoard;
  w.CollapsePane(0);
  EXPECT_EQ(w.m_bPaneShown[0], 1);
  EXPECT_TRUE(EqualRect(&before, &w.m_Rect_ShowBoard));
}

TEST_F(TableMouse, ReopeningWithCollapsedNeighboursTakesHalfOfALargerPane) {
  Open(1024, 768);
  RecordingTable& w = *table;
  auto set = [&](int a, int b, int c) {
    w.m_Rect_ShowBoard.bottom = w.m_Rect_PersonList.top = a;
    w.m_Rect_PersonList.bottom = w.m_Rect_Chat.top = b;
    w.m_Rect_Chat.bottom = c;
  };
  // Show board and person list at bar height, the chat hidden by the game as too small for it
  // (here it is large): the show board takes half of the chat, the person list moves along.
  set(154, 176, 752);
  w.m_bPaneShown[0] = w.m_bPaneShown[1] = w.m_bPaneShown[2] = 0;
  w.ExpandPane(0);
  EXPECT_EQ(w.m_Rect_ShowBoard.bottom, 154 + 576 / 2);
  EXPECT_EQ(w.m_Rect_PersonList.top, w.m_Rect_ShowBoard.bottom);
  EXPECT_EQ(w.m_Rect_PersonList.bottom, w.m_Rect_Chat.top);
  EXPECT_EQ(w.m_Rect_Chat.bottom, 752);

  // The person list re-opened under a collapsed chat: half of the show board, the panes
  // contiguous and the chat's bottom where it was.
  set(400, 422, 752);
  w.m_bPaneShown[0] = 1;
  w.m_bPaneShown[1] = w.m_bPaneShown[2] = 0;
  w.ExpandPane(1);
  EXPECT_EQ(w.m_Rect_ShowBoard.bottom, 400 - 268 / 2);
  EXPECT_EQ(w.m_Rect_PersonList.top, w.m_Rect_ShowBoard.bottom);
  EXPECT_EQ(w.m_Rect_PersonList.bottom, w.m_Rect_Chat.top);
  EXPECT_EQ(w.m_Rect_Chat.bottom, 752);
  EXPECT_EQ(w.m_nPaneHeight[1], w.m_Rect_PersonList.bottom - w.m_Rect_PersonList.top);
}

// Press points lie in a band but off the caption lines (zone -1 at the press). The boundary
// lands 5 pixels below the band's top, where it was taken: taking the band's bottom instead
// would drop it by the bar height on every release (292 -> 314 for a still first band,
// 447 -> 469 for the second), and a right column of client width - band left would shift
// the play area's edge 5 pixels (the skin's left margin) on every vertical release.
TEST_F(TableMouse, SeparatorDragsMoveTheBoundaryByThePointersMove) {
  struct Case {
    const char* name;
    POINT from;
    std::vector<POINT> path;
    int showBottom, listBottom, rightWidth;
  } cases[] = {
      // Moves of 5 pixels or less set the drag zone and move nothing: the boundary stays.
      {"first, still", {800, 315}, {{800, 318}}, 292, 447, 300},
      {"first, down 30", {800, 315}, {{800, 345}}, 322, 447, 300},
      {"first, up 35", {800, 315}, {{800, 280}}, 257, 447, 300},
      {"second, still", {800, 470}, {{800, 466}}, 292, 447, 300},
      {"second, down 30", {800, 470}, {{800, 500}}, 292, 477, 300},
      {"vertical, still", {732, 400}, {{729, 400}}, 292, 447, 300},
      {"vertical, left 42", {732, 400}, {{690, 400}}, 292, 447, 342},
  };
  for (const Case& c : cases) {
    Open(1024, 768);
    RecordingTable& w = *table;
    Press(c.from.x, c.from.y);
    for (POINT p : c.path) Move(p.x, p.y);
    EXPECT_NE(w.m_nHotZone, -1) << c.name;
    EXPECT_EQ(GetCapture(), w.m_hWnd) << c.name;
    Release(c.path.back().x, c.path.back().y);
    EXPECT_EQ(w.m_Rect_ShowBoard.bottom, c.showBottom) << c.name;
    EXPECT_EQ(w.m_Rect_PersonList.top, c.showBottom) << c.name;
    EXPECT_EQ(w.m_Rect_PersonList.bottom, c.listBottom) << c.name;
    EXPECT_EQ(w.m_Rect_Chat.top, c.listBottom) << c.name;
    EXPECT_EQ(w.m_nRightWidth, c.rightWidth) << c.name;
    // The play area ends where the band was let go.
    EXPECT_EQ(w.m_Rect_Game.right, 1024 + 5 - c.rightWidth) << c.name;
    EXPECT_EQ(w.m_nHotZone, -1) << c.name;
    EXPECT_EQ(w.m_bPressed, 0) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_FALSE(IsWindowVisible(w.m_wndSplitter.m_hWnd)) << c.name;
    table.reset();
    DestroyWindow(frame);
    frame = nullptr;
    FreeLibrary(lib);
    lib = nullptr;
  }
}

TEST_F(TableMouse, SeparatorsStopAtTheirLimits) {
  Open(1024, 768);
  RecordingTable& w = *table;
  // The feedback strip follows the first band while it is dragged.
  Press(800, 315);
  Move(800, 285);
  EXPECT_TRUE(IsWindowVisible(w.m_wndSplitter.m_hWnd));
  EXPECT_TRUE(RectIs(dialog_test::ChildRect(w.m_wndSplitter.m_hWnd), 735, 257, 1013, 263))
      << Str(dialog_test::ChildRect(w.m_wndSplitter.m_hWnd));
  // Upwards in steps until the show board's top stops it.
  for (int y = 285; y > 100; y -= 20) Move(800, y);
  EXPECT_GT(w.m_Rect_Split1.top, w.m_Rect_ShowBoard.top);
  Release(800, 100);
  EXPECT_GT(w.m_Rect_ShowBoard.bottom, w.m_Rect_ShowBoard.top);

  // Second separator downwards: at least 45 pixels of chat stay below the band.
  Press(800, w.m_Rect_Split2.bottom - 2);
  for (int y = w.m_Rect_Split2.bottom - 2 + 20; y < 768; y += 20) Move(800, y);
  EXPECT_LE(w.m_Rect_Split2.bottom, w.m_Rect_Chat.bottom - 45);
  Release(800, 760);

  // The vertical separator: the right column keeps 230 pixels, the play area as well.
  Press(732, 400);
  for (int x = 752; x < 1024; x += 20) Move(x, 400);
  Release(1000, 400);
  EXPECT_GE(w.m_nRightWidth, 230);
  const int leftmost = [&] {
    Press(w.m_Rect_VSplit.left + 2, 400);
    for (int x = w.m_Rect_VSplit.left + 2 - 20; x > 0; x -= 20) Move(x, 400);
    Release(5, 400);
    return static_cast<int>(w.m_Rect_Game.right - w.m_Rect_Game.left);
  }();
  EXPECT_GE(leftmost, 230);
}

TEST_F(TableMouse, CursorFollowsTheHoveredBarUntilTheMouseLeaves) {
  Open(1024, 768);
  RecordingTable& w = *table;
  ASSERT_NE(w.m_hCursorSizeNS, nullptr);
  Move(800, w.m_Rect_PersonListBar.top + 5);
  Move(300, 300);  // off the bar: the zone stays
  EXPECT_EQ(t::CurrentCursor(), w.m_hCursorSizeNS);
  Move(760, 600);  // near the vertical band
  SendMessageA(w.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.m_hWnd), HTCLIENT);
  EXPECT_EQ(t::CurrentCursor(), w.m_hCursorSizeWE);
  SendMessageA(w.m_hWnd, WM_MOUSELEAVE, 0, 0);
  SendMessageA(w.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.m_hWnd), HTCLIENT);
  EXPECT_EQ(t::CurrentCursor(), w.m_hCursorArrow);
  EXPECT_EQ(w.m_bTrackingLeave, 0);
}

TEST_F(TableMouse, SurfaceMovesTheMainWindowOnlyWhenRestoredAndOffTheBands) {
  Open(1024, 768);
  RecordingTable& w = *table;
  auto origin = [&] {
    RECT r;
    ::GetWindowRect(frame, &r);
    return POINT{r.left, r.top};
  };
  // Maximised: a press on the play area starts no move.
  Drag({300, 300}, {{350, 320}});
  EXPECT_EQ(origin().x, 0);

  Restore();
  Press(300, 300);
  t::PumpMessages();
  EXPECT_EQ(w.m_bPressed, 0) << "the move takes the gesture over";
  Move(350, 320);
  Release(300, 300);  // the table moved with the window: the same screen point
  EXPECT_EQ(origin().x, 50);
  EXPECT_EQ(origin().y, 20);

  // A press on a band is a separator drag, not a move.
  Press(732, 400);
  t::PumpMessages();
  EXPECT_EQ(w.m_bPressed, 1);
  Release(732, 400);
  EXPECT_EQ(origin().x, 50);

  // WM_MOVING ends a pressed state and carries the main window along.
  w.m_bPressed = 1;
  RECT to{10, 12, 1034, 780};
  SendMessageA(w.m_hWnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(w.m_bPressed, 0);
  EXPECT_EQ(origin().x, 10);
  EXPECT_EQ(origin().y, 12);
}

TEST_F(TableMouse, SnapshotWithACollapsedAndAResizedPane) {
  Open(1024, 768);
  RecordingTable& w = *table;
  Drag({732, 400}, {{690, 400}, {650, 400}});            // a wider right column
  t::Click(w.m_hWnd, 800, w.m_Rect_PersonList.top + 3);  // person list into its bar
  EXPECT_EQ(w.m_bPaneShown[1], 0);
  w.RebuildFrameBuffer();
  ::InvalidateRect(w.m_hWnd, nullptr, TRUE);
  UpdateWindow(w.m_hWnd);
  t::PumpMessages();
  const std::filesystem::path dir = std::filesystem::path(TORVANE_BUILD_DIR) / "snapshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(frame, (dir / "table_panes_1024.png").string()));
}

}  // namespace
