// The game's table window: the right column's width by screen, the pane heights, where the
// parts are moved, the pane checks, the commands, the socket control's events, and snapshots
// of the whole table window at 1024 x 768 and 800 x 600.
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "table_client/tests/table_fixture.h"

using namespace table_test;

namespace {

TEST(TableWindowSizes, RightColumnByScreenWidth) {
  struct Case {
    int screen;
    int width;
    bool personListShown;
  } cases[] = {{800, 180, true},   {801, 187, false}, {1023, 239, false}, {1024, 240, true},
               {1279, 240, true},  {1280, 300, true}, {1366, 373, true}};
  for (const Case& c : cases) {
    wt::SetSystemMetric(SM_CXSCREEN, c.screen);
    CTableWnd w;
    EXPECT_EQ(w.m_nRightWidth, c.width) << c.screen;
    EXPECT_EQ(w.m_bPaneShown[1] != 0, c.personListShown) << c.screen;
    EXPECT_EQ(w.m_strCaption, "Torvane");
  }
  wt::ResetSystemMetrics();
}

TEST(TableWindowSizes, PaneHeightsAndTheirKeepingForTheSameClientHeight) {
  struct Case {
    int area;
    bool personList;
    int h1, h2, h3;
  } cases[] = {{600, true, 160, 150, 290}, {300, true, 100, 75, 125}, {300, false, 100, 24, 176}};
  for (const Case& c : cases) {
    CTableWnd w;
    CTableWnd::LastClientHeight() = 0;
    w.m_bPaneShown[1] = c.personList;
    w.CalcPaneHeights(700 + c.area, c.area);
    EXPECT_EQ(w.m_nPaneHeight[0], c.h1) << c.area;
    EXPECT_EQ(w.m_nPaneHeight[1], c.h2) << c.area;
    EXPECT_EQ(w.m_nPaneHeight[2], c.h3) << c.area;
    // The same client height keeps the heights even with another pane area.
    w.CalcPaneHeights(700 + c.area, 50);
    EXPECT_EQ(w.m_nPaneHeight[2], c.h3) << c.area;
  }
  CTableWnd::LastClientHeight() = 0;
}

TEST_F(TableFixture, PartsAreMovedIntoTheirPanesAt1024x768) {
  Open(1024, 768);
  ASSERT_FALSE(theApp.IsPartFailed());
  CTableWnd& w = *table;
  EXPECT_TRUE(IsZoomed(frame->m_hWnd));
  // Right column 240: the play area ends at 1024 + 5 - 240.
  EXPECT_EQ(w.m_Rect_Game.right, 789);
  EXPECT_EQ(w.m_Rect_ShowBoard.top, 132);
  CLinkSalonImp* t = w.GetTable();
  ASSERT_NE(t, nullptr);
  // The play table: the play area less the margins 107, 108, 125, 126 (6 each).
  const RECT host = ChildRect(t->m_wndLinkTable.m_hWnd);
  EXPECT_EQ(Str(host), Str(RECT{11, 36, 783, 752}));
  // Each pane's control below its caption bar, inset by 118 and 120 (6 each).
  struct Pane {
    const char* name;
    HWND window;
    RECT pane;
  } panes[] = {{"show board", w.GameManager().m_pSeatShowBoard->GetControlWindow(), w.m_Rect_ShowBoard},
               {"person list", w.GameManager().m_pPersonList->GetControlWindow(), w.m_Rect_PersonList},
               {"chat", w.GameManager().m_pChat->GetControlWindow(), w.m_Rect_Chat}};
  for (const Pane& p : panes) {
    ASSERT_NE(p.window, nullptr) << p.name;
    const RECT want{p.pane.left + 6, p.pane.top + 22, p.pane.right - 6, p.pane.bottom};
    EXPECT_EQ(Str(ChildRect(p.window)), Str(want)) << p.name;
    EXPECT_TRUE(IsWindowVisible(p.window)) << p.name;
  }
  Snapshot("table_window_1024x768");
}

TEST_F(TableFixture, SmallScreenTableAt800x600) {
  Open(800, 600);
  ASSERT_FALSE(theApp.IsPartFailed());
  CTableWnd& w = *table;
  EXPECT_EQ(w.m_nRightWidth, 180);
  EXPECT_EQ(w.Skin(124), 80);  // a screen 600 high: the browser is 80 high
  EXPECT_EQ(w.m_Rect_ShowBoard.top, 30 + 48 + 80);
  EXPECT_EQ(w.m_Rect_Game.right, 625);
  EXPECT_GT(w.m_Rect_Chat.bottom - w.m_Rect_Chat.top, 50);
  Snapshot("table_window_800x600");
}

TEST_F(TableFixture, PaneChecksCollapseAtFortyAndFifty) {
  Open(1024, 768);
  CTableWnd& w = *table;
  HWND board = w.GameManager().m_pSeatShowBoard->GetControlWindow();
  HWND chat = w.GameManager().m_pChat->GetControlWindow();
  struct Case {
    int showBoard, chat;
    bool boardShown, chatShown;
  } cases[] = {{40, 50, false, false}, {41, 51, true, true}};
  for (const Case& c : cases) {
    w.m_Rect_ShowBoard.bottom = w.m_Rect_ShowBoard.top + c.showBoard;
    w.m_Rect_Chat.bottom = w.m_Rect_Chat.top + c.chat;
    w.CheckShowBoardPane();
    w.CheckChatPane();
    EXPECT_EQ(w.m_bPaneShown[0] != 0, c.boardShown) << c.showBoard;
    EXPECT_EQ(IsWindowVisible(board) != 0, c.boardShown) << c.showBoard;
    EXPECT_EQ(w.m_bPaneShown[2] != 0, c.chatShown) << c.chat;
    EXPECT_EQ(IsWindowVisible(chat) != 0, c.chatShown) << c.chat;
  }
}

TEST_F(TableFixture, HelpAndPageOpenTheirAddressesAndTheAdvertTimerNavigatesOnce) {
  Open(1024, 768);
  SendMessageA(table->m_hWnd, WM_USER + 300, 0, 0);
  SendMessageA(table->m_hWnd, WM_USER + 302, 0, 0);
  const auto opened = wt::TakeShellExecutes();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].file, "IExplore.exe");
  EXPECT_EQ(opened[0].address, "https://example.com/help");
  EXPECT_EQ(opened[1].address, "http://example.com/page");
  EXPECT_EQ(opened[1].showCmd, SW_SHOWNORMAL);
  // Timer 230, once, 5 s after the parts: the browser goes to the game's advert address.
  IDispatch* browser = table->GetBrowser();
  ASSERT_NE(browser, nullptr);
  auto location = [&] {
    VARIANT v{};
    platform::com::DispInvoke(browser, ptb_controls::browser_dispid::kLocationUrl, DISPATCH_PROPERTYGET, {}, &v);
    std::string s = v.vt == VT_BSTR && v.bstrVal ? platform::Utf16ToCp936(std::u16string(v.bstrVal)) : "";
    VariantClear(&v);
    return s;
  };
  EXPECT_EQ(location(), "");
  wt::AdvanceClock(5000);
  EXPECT_EQ(location(), "http://example.com/advert");
}

TEST_F(TableFixture, SocketStatusOneSendsTheEnterMessageAndArmsAHeader) {
  Open(1024, 768);
  CLinkSalonImp* t = table->GetTable();
  ASSERT_NE(t, nullptr);
  socket.calls.clear();
  table->OnSocketStatus(1);
  const auto sent = socket.Sent(3001);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size, 65u);  // 16-byte body + 49
  EXPECT_EQ(socket.pending, 32u);
  EXPECT_EQ(t->Socket().Requested(), 32);
  // Other statuses: 5 drops the unacknowledged moves, 7 does nothing.
  t->m_nMoveNo = 9;
  t->m_PendingMoves.resize(2);
  table->OnSocketStatus(7);
  EXPECT_EQ(t->m_nMoveNo, 9);
  table->OnSocketStatus(5);
  EXPECT_EQ(t->m_nMoveNo, 0);
  EXPECT_TRUE(t->m_PendingMoves.empty());
  EXPECT_EQ(socket.Sent(3001).size(), 1u);
}

TEST_F(TableFixture, DataEventsOfAnotherTypeOrLengthAreDropped) {
  Open(1024, 768);
  CLinkSalonImp* t = table->GetTable();
  ASSERT_NE(t, nullptr);
  table->OnSocketStatus(1);  // asks for a 32-byte header
  socket.calls.clear();
  uint8_t bytes[32] = {};
  VARIANT text{};
  text.vt = VT_BSTR;
  table->OnSocketData(text, 32);
  VARIANT address{};
  address.vt = VT_I8;
  address.llVal = reinterpret_cast<intptr_t>(bytes);
  table->OnSocketData(address, 31);
  EXPECT_TRUE(socket.calls.empty());
  // The right length reaches the receive routine (an all-zero header is refused there and the
  // connection is closed and tried again).
  table->OnSocketData(address, 32);
  EXPECT_FALSE(socket.calls.empty());
}

}  // namespace

namespace {

// The skin reload loads the new game library first: a library that cannot be loaded leaves the
// old one and the table as they were.
TEST_F(TableFixture, ASkinReloadKeepsTheOldLibraryWhenTheNewOneIsMissing) {
  Open(1024, 768);
  HINSTANCE before = theApp.GetGameLibrary();
  ASSERT_NE(before, nullptr);
  theApp.Settings().m_strDllFileName = "Z:\\nowhere\\lib\\qarnis01.dll";
  SendMessageA(table->m_hWnd, WM_USER + 112, 0, 0);
  EXPECT_EQ(theApp.GetGameLibrary(), before);
  EXPECT_EQ(table->m_Rect_ShowBoard.top, 132);
  // From the game folder it loads, replaces the old one and the table is laid out again.
  theApp.Settings().m_strDllFileName = GameFolderWin() + "\\qarnis01.dll";
  SendMessageA(table->m_hWnd, WM_USER + 112, 0, 0);
  EXPECT_NE(theApp.GetGameLibrary(), nullptr);
  EXPECT_NE(GetTableBitmaps().tableBackground, nullptr);
  EXPECT_EQ(table->m_Rect_ShowBoard.top, 132);
}

}  // namespace

// The setup strip's "设置": the sound-setting dialog, made once over the table window, showing
// the play table's sound switch.
TEST_F(TableFixture, TheSettingsCommandShowsOneSoundDialogOverTheTable) {
  Open(1024, 768);
  auto visibleTops = [] {
    int n = 0;
    for (HWND w : platform::win::TopLevelWindowsBottomUp()) n += IsWindowVisible(w) ? 1 : 0;
    return n;
  };
  const int before = visibleTops();
  SendMessageA(table->m_hWnd, WM_USER + 301, 0, 0);
  EXPECT_EQ(visibleTops(), before + 1);
  HWND dialog = nullptr;
  for (HWND w : platform::win::TopLevelWindowsBottomUp())
    if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) != nullptr) dialog = w;
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_HIDE);
  SendMessageA(table->m_hWnd, WM_USER + 301, 0, 0);
  EXPECT_EQ(visibleTops(), before + 1);  // the same dialog again
  EXPECT_TRUE(IsWindowVisible(dialog));
}

namespace {

// The game's table under the mouse: the person list folds into its bar by its caption line
// (its control hidden, the chat grown), a wider right column by the vertical band; the parts
// follow and the table is drawn that way.
TEST_F(TableFixture, CaptionLineAndVerticalBandRearrangeTheGamesPanes) {
  Open(1024, 768);
  CTableWnd& w = *table;
  HWND list = w.GameManager().m_pPersonList ? w.GameManager().m_pPersonList->GetControlWindow() : nullptr;
  const int x = (w.m_Rect_PersonList.left + w.m_Rect_PersonList.right) / 2;
  const int chatBottom = w.m_Rect_Chat.bottom;

  const int band = w.m_Rect_VSplit.left + 2, y = (w.m_Rect_VSplit.top + w.m_Rect_VSplit.bottom) / 2;
  wt::InjectMouse(w.m_hWnd, WM_LBUTTONDOWN, band, y);
  wt::InjectMouse(w.m_hWnd, WM_MOUSEMOVE, band - 30, y);
  wt::InjectMouse(w.m_hWnd, WM_MOUSEMOVE, band - 60, y);
  wt::InjectMouse(w.m_hWnd, WM_LBUTTONUP, band - 60, y);
  EXPECT_EQ(w.m_nRightWidth, 240 + 60);
  EXPECT_EQ(w.m_Rect_Game.right, band - 2 - 60);

  wt::Click(w.m_hWnd, x, w.m_Rect_PersonList.top + 3);
  EXPECT_EQ(w.m_bPaneShown[1], 0);
  EXPECT_EQ(w.m_Rect_Chat.top, w.m_Rect_PersonList.top + w.m_nBarHeight);
  EXPECT_EQ(w.m_Rect_Chat.bottom, chatBottom);
  if (list) {
    EXPECT_FALSE(IsWindowVisible(list));
  }
  Snapshot("table_panes_game_1024");
}

}  // namespace
