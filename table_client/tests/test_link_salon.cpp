// The tile game's play table at a table window: its controls created through the COM runtime
// (three players and two watchers give three boards), the refusal when a control's type
// library is missing, the layout of Move, the command strip, and the game manager's parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "table_client/link_game_manager.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/tests/session_fixture.h"

using namespace module_test;
namespace wt = platform::win::testing;

namespace {

// Falls back to the current directory when the variable is unset. The path is made absolute before
// it is converted to Windows form.
std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

// The play table with the game folder as its program folder.
class TestLinkSalon : public CLinkSalonImp {
 protected:
  std::string ProgramFolder() const override { return GameFolderWin(); }
};

// Gives a window's rectangle in its parent's client coordinates, the system that Move works in.
// Only the top left corner is converted; the size is added back from the screen rectangle.
RECT RectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(hwnd), &p);
  return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
}

// The four numbers are edges, not a position and a size. The checks are non-fatal, so all the
// wrong edges of a rectangle show up in one run.
void ExpectRect(const RECT& r, int l, int t, int rr, int b, const char* what) {
  EXPECT_EQ(r.left, l) << what;
  EXPECT_EQ(r.top, t) << what;
  EXPECT_EQ(r.right, rr) << what;
  EXPECT_EQ(r.bottom, b) << what;
}

// Walks the direct children only, in z-order; windows nested deeper are not listed.
std::vector<int> ChildIds(HWND parent) {
  std::vector<int> ids;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ids.push_back(GetDlgCtrlID(c));
  return ids;
}

class PlayTable : public ::testing::Test {
 protected:
  // Emptying the message box list first matters because several tests count the boxes they cause.
  // The registry is made anew for each test, so a control that Register leaves out is really
  // absent.
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    CoInitialize(nullptr);
    registry_ = std::make_unique<TempRegistry>();
    ResetTableModeGlobals();
    theApp.Settings().DeletePersons();
  }
  // The table and the manager go first: their parts hold COM objects, which must be released
  // before CoUninitialize, and pointers to person records, which DeletePersons frees.
  void TearDown() override {
    table_.reset();
    manager_.reset();
    theApp.Settings().DeletePersons();
    ResetTableModeGlobals();
    wt::ResetSystemMetrics();
    wt::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  // The ASSERTs leave only this helper when a registration fails; the calling test goes on and
  // fails later at Create.
  void Register(bool link = true, bool controls = true, bool pavolet = true) {
    if (controls) {
      ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("PtbControls.so")), S_OK);
    }
    if (link) {
      ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("link.so")), S_OK);
    }
    if (pavolet) {
      ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("Pavolet.so")), S_OK);
    }
  }

  // The settings own the record. The returned pointer survives later additions, because the list
  // holds unique_ptrs and growing it moves only those; it ends with DeletePersons.
  PersonRecord* AddPerson(uint32_t id, int16_t seat, int16_t status, int16_t watchno) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "user%u", id);
    std::snprintf(p->nickname, sizeof p->nickname, "玩家%u", id);
    p->seatno = seat;
    p->status = status;
    p->watchno = watchno;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  // The local player at seat 0, players at seats 2 and 4, two watchers.
  void SeatThreePlayersAndTwoWatchers() {
    // The order of these calls fixes the list positions: the chat tests take m_Persons[3] as
    // person 4, the watcher of seat 2.
    theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying, -1);
    AddPerson(2, 2, kPersonStatusPlaying, -1);
    AddPerson(3, 4, kPersonStatusPlaying, -1);
    AddPerson(4, 2, kPersonStatusWatching, 0);
    AddPerson(5, 0, kPersonStatusWatching, 1);
  }

  // Made on first use and then shared, so repeated calls in one test give the same window. A test
  // that destroys it must also set tableWnd_ to null to get a new one.
  HWND TableWindow() {
    if (!tableWnd_) {
      tableWnd_ = MakeParent();
      MoveWindow(tableWnd_, 0, 0, 1024, 768, FALSE);
    }
    return tableWnd_;
  }

  // Members are destroyed in reverse order, which would take registry_ before the table and the
  // manager; TearDown avoids this by resetting both beforehand.
  std::unique_ptr<TestLinkSalon> table_;
  std::unique_ptr<CGameManager<TestLinkSalon>> manager_;
  std::unique_ptr<TempRegistry> registry_;
  HWND tableWnd_ = nullptr;
};

// ---- Layout ---------------------------------------------------------------------------------

// The game area of a 1024 x 768 table window is 724 x 728; the generated pictures are a
// 200 x 200 seat tile, a 64 x 24 clock and a 384 x 40 strip; three players give a 400 x 128
// ranking list.
LinkTableLayoutInput LargeInput(int cy) {
  LinkTableLayoutInput in;
  in.cx = 724;
  in.cy = cy;
  in.picboard = SIZE{200, 200};
  in.clock = SIZE{64, 24};
  in.buttons = SIZE{384, 40};
  in.ranking = SIZE{400, 128};
  in.hasRanking = true;
  // These are table locations, not seats: locations 1 and 2 stand for the players at seats 2 and
  // 4.
  in.otherLocations[1] = in.otherLocations[2] = true;
  return in;
}

TEST(PlayTableLayout, TheGameAreaOfA1024By768Window) {
  const LinkTableLayout l = ComputeLinkTableLayout(LargeInput(728));
  // Five tiles share the width: 724 / 5 gives 144 whole pixels, so tile 5 spans 576 to 720 and 4
  // pixels are left over.
  EXPECT_EQ(l.tileRowHeight, 144);
  ExpectRect(l.tile[1], 0, 0, 144, 144, "tile 1");
  ExpectRect(l.tile[5], 576, 0, 720, 144, "tile 5");
  ExpectRect(l.ready[2], 149, 5, 181, 37, "ready 2");
  // Centred across, (724 - 480) / 2 = 122. Down, the space left after the strip, the tile row and
  // the board is halved and added to the row: (728 - 40 - 144 - 480) / 2 + 144 = 176.
  ExpectRect(l.myBoard, 122, 176, 602, 656, "own board");
  // The text is 150 wide and centred, (724 - 150) / 2 = 287, and ends 5 above the board. The clock
  // starts 10 to its right, and both end at 171.
  ExpectRect(l.seatText[0], 287, 146, 437, 171, "own text above the board");
  ExpectRect(l.clock, 447, 147, 511, 171, "clock right of the text");
  ExpectRect(l.ready[0], 82, 176, 114, 208, "own ready icon");
  // The board ends 5 pixels before its tile's right edge, 144 - 5 = 139. Location 2 has the same
  // place one tile further on, 39 + 144 = 183.
  ExpectRect(l.board[1], 39, 21, 139, 121, "board of location 1");
  ExpectRect(l.board[2], 183, 21, 283, 121, "board of location 2");
  ExpectRect(l.avatar[1], 0, -26, 90, 134, "avatar of location 1");
  ExpectRect(l.seatText[2], 203, 10, 283, 30, "text of location 2");
  // Centred, (724 - 384) / 2 = 170, and 3 pixels below the own board's bottom edge at 656. The
  // ranking list ends 20 above the strip and so lies over the lower left of the board.
  ExpectRect(l.buttons, 170, 659, 554, 699, "command strip");
  ExpectRect(l.ranking, 37, 511, 437, 639, "ranking list");
  // Locations without a player keep empty rectangles.
  ExpectRect(l.board[3], 0, 0, 0, 0, "no board at location 3");
}

TEST(PlayTableLayout, AShortAreaPutsTheOwnTextLeftOfTheBoard) {
  const LinkTableLayout l = ComputeLinkTableLayout(LargeInput(650));
  // (650 - 40 - 144 - 480) / 2 + 144 = 137 is raised to the tile row's height.
  ExpectRect(l.myBoard, 122, 144, 602, 624, "own board under the tile row");
  // The text's right edge stays 5 left of the board, 122 - 5 = 117. The clock ends 10 before that
  // and starts 10 below the text.
  ExpectRect(l.seatText[0], -18, 144, 117, 174, "own text left of the board");
  ExpectRect(l.clock, 43, 184, 107, 208, "clock under the text");
  ExpectRect(l.buttons, 170, 627, 554, 667, "command strip");
  ExpectRect(l.ranking, 37, 479, 437, 607, "ranking list");
}

TEST(PlayTableLayout, WithoutTheSeatTilePictureTheTileRowHasNoHeight) {
  LinkTableLayoutInput in = LargeInput(728);
  in.picboard = SIZE{0, 0};
  in.clock = SIZE{0, 0};
  in.buttons = SIZE{0, 0};
  const LinkTableLayout l = ComputeLinkTableLayout(in);
  EXPECT_EQ(l.tileRowHeight, 0);
  ExpectRect(l.tile[1], 0, 0, 144, 0, "tile 1");
  // With neither tile row nor strip to subtract, the board is centred in the whole height: (728 -
  // 480) / 2 = 124.
  ExpectRect(l.myBoard, 122, 124, 602, 604, "own board");
  ExpectRect(l.board[1], 39, 0, 139, 100, "board of location 1 at the top");
  // An empty strip is still placed: zero width centres at 724 / 2 = 362, 3 below the board at 604
  // + 3 = 607.
  ExpectRect(l.buttons, 362, 607, 362, 607, "an empty strip");
}

TEST(PlayTableLayout, TheConfigurationFolderIsTheLibraryPathCutTwice) {
  EXPECT_EQ(ConfigFolderOf("\\game\\lib\\qarnis01.dll"), "\\game");
  EXPECT_EQ(ConfigFolderOf("C:\\a\\b\\c\\x.dll"), "C:\\a\\b");
  // The first cut leaves "lib", which has no backslash for the second, so the result is empty
  // rather than "lib".
  EXPECT_EQ(ConfigFolderOf("lib\\x.dll"), "");
  EXPECT_EQ(ConfigFolderOf("x.dll"), "");
  EXPECT_EQ(ConfigFolderOf(""), "");
}

// ---- Creation -------------------------------------------------------------------------------

TEST_F(PlayTable, ThreePlayersAndTwoWatchersGiveThreeBoardsLaidOutByMove) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  table_ = std::make_unique<TestLinkSalon>();
  ASSERT_TRUE(table_->Create(TableWindow(), TableWindow()));
  EXPECT_TRUE(wt::TakeMessageBoxes().empty());
  ASSERT_NE(table_->Notices().GetWaitNotice(), nullptr);
  EXPECT_EQ(table_->Notices().GetWaitNotice()->GetElapse(), 90000);

  HWND host = table_->m_wndLinkTable.m_hWnd;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(GetDlgCtrlID(host), 75009);
  EXPECT_EQ(GetParent(host), TableWindow());
  // Boards are counted by playing seats: the two watchers add none.
  EXPECT_EQ(table_->BoardCount(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(table_->BoardWindow(i), nullptr) << i;
    // Board 0 has the same id as the host window, 75009. This causes no clash because GetDlgItem
    // searches the direct children of one parent, and the two have different parents.
    EXPECT_EQ(GetDlgCtrlID(table_->BoardWindow(i)), 75009 + i);
    EXPECT_EQ(GetParent(table_->BoardWindow(i)), host);
  }
  EXPECT_EQ(table_->BoardWindow(3), nullptr);
  EXPECT_NE(GetDlgItem(host, 69634), nullptr);
  ASSERT_NE(GetDlgItem(host, 74753), nullptr);
  // The ranking list exists from the start but is hidden; Move places it all the same.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(host, 74753)));
  EXPECT_EQ(table_->m_Buttons.EnabledButtons(), (std::vector<int32_t>{0, 4}));
  EXPECT_NE(table_->m_pPicboardImage, nullptr);

  // The host is placed in table window coordinates, 5 + 724 = 729 and 30 + 728 = 758. Its children
  // are relative to the host, so their rectangles equal those of the pure layout test.
  table_->Move(5, 30, 724, 728);
  ExpectRect(RectOf(host), 5, 30, 729, 758, "board host");
  ExpectRect(RectOf(table_->BoardWindow(0)), 122, 176, 602, 656, "own board, 480 x 480");
  // Seat 2 is location 1, seat 4 location 2.
  ExpectRect(RectOf(table_->BoardWindow(1)), 39, 21, 139, 121, "seat 2, 100 x 100");
  ExpectRect(RectOf(table_->BoardWindow(2)), 183, 21, 283, 121, "seat 4, 100 x 100");
  ExpectRect(RectOf(table_->m_Buttons.m_hWnd), 170, 659, 554, 699, "command strip");
  ExpectRect(table_->m_rcSeatText[0], 287, 146, 437, 171, "own text");
  ExpectRect(RectOf(GetDlgItem(host, 74753)), 37, 511, 437, 639, "ranking list");

  // Forces the host and its children to paint at once, so the snapshot does not depend on paint
  // messages still waiting.
  RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wt::PumpMessages();
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(host, std::string(out ? out : ".") + "/play_table.png"));
}

TEST_F(PlayTable, ASmallScreenGivesSmallerBoardsAndANarrowerList) {
  struct Case {
    int screen;
    int own, other, list;
  };
  Register();
  SeatThreePlayersAndTwoWatchers();
  for (const Case& c : {Case{800, 360, 80, 320}, Case{1024, 480, 100, 400}}) {
    SCOPED_TRACE(c.screen);
    // The order matters: LoadResourceLibraries notes the width, and the table created afterwards
    // takes its board and list sizes from it.
    wt::SetSystemMetric(SM_CXSCREEN, c.screen);
    theApp.LoadResourceLibraries(nullptr);  // notes the screen's width
    table_ = std::make_unique<TestLinkSalon>();
    ASSERT_TRUE(table_->Create(TableWindow(), TableWindow()));
    table_->Move(0, 0, 600, 700);
    RECT own = RectOf(table_->BoardWindow(0)), other = RectOf(table_->BoardWindow(1));
    EXPECT_EQ(own.right - own.left, c.own);
    EXPECT_EQ(own.bottom - own.top, c.own);
    EXPECT_EQ(other.right - other.left, c.other);
    SHORT w = 0, h = 0;
    ASSERT_EQ(table_->m_pRanking->Op13(&w, &h), S_OK);
    EXPECT_EQ(w, c.list);
    // The height is the same at both screen widths; only the list's width changes, 320 against
    // 400.
    EXPECT_EQ(h, 32 * 4);
    // Only a small screen reads the map list and makes the map dialog during set-up.
    EXPECT_EQ(table_->GetMapDialog() != nullptr, c.screen < 1024);
    EXPECT_EQ(table_->m_MapList.empty(), c.screen >= 1024);
    // The table window is reused in the next pass, so this table's controls have to be gone before
    // new ones are created in it.
    table_.reset();
  }
  wt::ResetSystemMetrics();
}

TEST_F(PlayTable, AMissingTypeLibraryRefusesTheTableWithOneMessage) {
  struct Case {
    const char* what;
    bool link;
    bool roster;
  };
  for (const Case& c : {Case{"board control", false, true}, Case{"ranking list", true, false}}) {
    SCOPED_TRACE(c.what);
    // Registering again in each pass restores the type library that the previous pass removed, so
    // exactly one is missing each time.
    Register(true, true, false);
    if (!c.link) UnRegisterTypeLib(LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor, 0, 0);
    if (!c.roster)
      UnRegisterTypeLib(ptb_controls::kLibidRoster, ptb_controls::kRosterLibMajor, ptb_controls::kRosterLibMinor, 0, 0);
    // Without this the second pass would seat the same five persons twice.
    theApp.Settings().DeletePersons();
    SeatThreePlayersAndTwoWatchers();
    table_ = std::make_unique<TestLinkSalon>();
    EXPECT_FALSE(table_->Create(TableWindow(), TableWindow()));
    const auto boxes = wt::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "组件版本不符,请重新下载游戏");
    // Nothing was created under the board host window.
    EXPECT_TRUE(ChildIds(table_->m_wndLinkTable.m_hWnd).empty());
    EXPECT_EQ(table_->BoardCount(), 0);
    // The table goes before the window that holds its controls. Clearing tableWnd_ makes
    // TableWindow create a fresh one for the next pass.
    table_.reset();
    DestroyWindow(tableWnd_);
    tableWnd_ = nullptr;
  }
}

TEST_F(PlayTable, ReviewModeShowsNoWaitNotice) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  // Must be set before Create, which otherwise puts up the wait notice.
  GetTableModeGlobals().reviewMode = 1;
  table_ = std::make_unique<TestLinkSalon>();
  ASSERT_TRUE(table_->Create(TableWindow(), TableWindow()));
  EXPECT_EQ(table_->Notices().GetWaitNotice(), nullptr);
  table_->Connect();  // nothing to connect through, and nothing tried
  EXPECT_FALSE(table_->Socket().IsPresent());
}

TEST_F(PlayTable, TheCommandStripSendsOnlyForEnabledButtons) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  table_ = std::make_unique<TestLinkSalon>();
  ASSERT_TRUE(table_->Create(TableWindow(), TableWindow()));
  table_->Move(5, 30, 724, 728);
  CShow_Buttons& strip = table_->m_Buttons;
  // Record what reaches the owner.
  static std::vector<UINT> received;
  received.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m >= WM_USER + 201 && m <= WM_USER + 206) received.push_back(m);
    return DefWindowProcA(h, m, w, l);
  };
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "StripOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "StripOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  strip.SetOwner(owner);

  const SIZE size = strip.GetImageSize();
  ASSERT_EQ(size.cx, 384);
  // Six cells share the 384 pixels, 64 each, so i * 64 + 32 is the middle of cell i; 20 is half
  // the strip's height.
  auto clickCell = [&](int i) { wt::Click(strip.m_hWnd, i * 64 + 32, 20); };
  clickCell(3);  // disabled
  EXPECT_TRUE(received.empty());
  strip.SetButtonState(3, 1);
  strip.SetButtonState(9, 1);  // outside the cells: nothing
  // The list is in the order of enabling, not of position: 3 was switched on last and comes after
  // 4.
  EXPECT_EQ(strip.EnabledButtons(), (std::vector<int32_t>{0, 4, 3}));
  clickCell(3);
  clickCell(0);
  // Cell i sends WM_USER + 201 + i to the owner, so cell 3 arrives as 204 and cell 0 as 201.
  EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 204, WM_USER + 201}));
  strip.SetButtonState(3, 0);
  clickCell(3);
  EXPECT_EQ(received.size(), 2u);
  // The last pixel, 383, is in cell 383 / 64 = 5; 384 is already outside and gives -1.
  EXPECT_EQ(strip.HitTest(POINT{383, 39}), 5);
  EXPECT_EQ(strip.HitTest(POINT{384, 10}), -1);
  DestroyWindow(owner);
}

// ---- The game manager -----------------------------------------------------------------------

TEST_F(PlayTable, TheManagerCreatesEveryPartInTheTableWindow) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  manager_ = std::make_unique<CGameManager<TestLinkSalon>>();
  HWND wnd = TableWindow();
  // The table object has to exist before SetUpTable creates its windows and before InitParts.
  ASSERT_NE(manager_->NewTable(1), nullptr);
  manager_->CreateSocket(wnd, 6);
  EXPECT_NE(manager_->m_pSocket, nullptr);
  ASSERT_TRUE(manager_->CreateSeatShowBoard(wnd, wnd));
  ASSERT_TRUE(manager_->CreatePersonList(wnd, wnd));
  manager_->m_pPersonList->FillPersons();
  ASSERT_TRUE(manager_->CreateChat(wnd, wnd));
  ASSERT_TRUE(manager_->SetUpTable(wnd, wnd));
  manager_->InitParts();
  EXPECT_TRUE(wt::TakeMessageBoxes().empty());

  HWND seatBoard = GetDlgItem(wnd, 32785);
  ASSERT_NE(seatBoard, nullptr);
  EXPECT_NE(manager_->m_pSeatShowBoard->GetBoard(), nullptr);
  // The table and the manager refer to the same seat show board object, not to two of them.
  EXPECT_EQ(manager_->m_pTable->m_pAvatarShowBoard, manager_->m_pSeatShowBoard);
  EXPECT_NE(GetDlgItem(wnd, 32777), nullptr);
  EXPECT_NE(GetDlgItem(wnd, 32784), nullptr);
  EXPECT_NE(GetDlgItem(wnd, 75009), nullptr);
  EXPECT_EQ(manager_->m_pPersonList->m_columns.size(), 8u);
  EXPECT_EQ(manager_->m_pPersonList->m_pMe, theApp.Settings().m_pMe);
  EXPECT_EQ(manager_->m_pTable->BoardCount(), 3);
  // A chat frame is taken, anything else is left to the game.
  EXPECT_FALSE(manager_->m_pChat->OnNetMessage(611, 37, wnd, nullptr, 0));
  EXPECT_FALSE(manager_->m_pChat->OnNetMessage(3010, 50, wnd, nullptr, 0));

  // The parts where a 1024 x 768 table window puts them, to be looked at.
  manager_->m_pTable->Move(5, 30, 724, 728);
  // The right-hand column starts where the table ends, 5 + 724 = 729. Its parts have 20 pixels
  // between them, and the chat ends at 532 + 226 = 758, level with the table.
  manager_->m_pSeatShowBoard->Move(729, 132, 290, 160);
  manager_->m_pPersonList->Move(729, 312, 290, 200);
  manager_->m_pChat->Move(729, 532, 290, 226);
  ChatTextStyle style;
  manager_->m_pTable->ShowChatLine(style, "欢迎来到连连看");
  RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wt::PumpMessages();
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(wnd, std::string(out ? out : ".") + "/table_parts.png"));
}

TEST_F(PlayTable, InReviewModeTheHandTableBoardTakesTheChatsPlace) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  manager_ = std::make_unique<CGameManager<TestLinkSalon>>();
  HWND wnd = TableWindow();
  manager_->NewTable(1);
  // Set before any part is created, since the mode changes what CreateChat does.
  manager_->SetReviewMode(1);
  ASSERT_TRUE(manager_->CreateSeatShowBoard(wnd, wnd));
  ASSERT_TRUE(manager_->CreatePersonList(wnd, wnd));
  ASSERT_TRUE(manager_->CreateHandShowBoard(wnd, wnd));
  // Reports success although no chat window is made, as the missing id 32784 below shows, so
  // set-up can continue.
  EXPECT_TRUE(manager_->CreateChat(wnd, wnd));
  ASSERT_TRUE(manager_->SetUpTable(wnd, wnd));
  manager_->InitParts();
  EXPECT_NE(GetDlgItem(wnd, 32786), nullptr);
  EXPECT_EQ(GetDlgItem(wnd, 32784), nullptr);
  EXPECT_NE(manager_->m_pHandShowBoard->GetShowBoard(), nullptr);
  // The table's own lines have no chat to go to, and nothing fails.
  ChatTextStyle style;
  manager_->m_pTable->ShowChatLine(style, "x");
  manager_->m_pTable->ChatControlCommand(1);
  EXPECT_EQ(manager_->m_pTable->Notices().GetWaitNotice(), nullptr);
}

TEST_F(PlayTable, AMissingAvatarBoardLibraryFailsTheSeatShowBoard) {
  Register(true, true, false);
  SeatThreePlayersAndTwoWatchers();
  manager_ = std::make_unique<CGameManager<TestLinkSalon>>();
  EXPECT_FALSE(manager_->CreateSeatShowBoard(TableWindow(), TableWindow()));
  const auto boxes = wt::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "组件版本不符,请重新下载游戏");
  // The failed creation leaves no seat board window behind under its id.
  EXPECT_EQ(GetDlgItem(TableWindow(), 32785), nullptr);
}

// ---- The chat part --------------------------------------------------------------------------

class ChatPart : public PlayTable {
 protected:
  void SetUp() override {
    PlayTable::SetUp();
    Register();
    SeatThreePlayersAndTwoWatchers();
    ASSERT_TRUE(chat_.Create(TableWindow(), TableWindow()));
    // The fake socket records each call, so the tests can count header requests and read the
    // frames sent.
    chat_.SetSocket(&socket_);
  }
  void TearDown() override {
    // socket_ is declared after chat_ and is destroyed before it, so the chat must let go of the
    // pointer first.
    chat_.SetSocket(nullptr);
    PlayTable::TearDown();
  }
  CGameChatImp chat_;
  session_test::FakeSocket socket_;
};

TEST_F(ChatPart, TakesChatFramesAndAsksForTheNextHeader) {
  CPtbChatMessage_InDesk message;
  message.SetText("你好");
  TableFrameBuffer frame;
  TableFrameHeader header(3021, static_cast<uint32_t>(message.GetSize()));
  message.Pack(frame, &header);
  // Cuts the 32-byte header and the 17-byte trailer off the packed frame, leaving the body as a
  // receiver would hand it on. The length passed below counts the trailer again.
  const std::vector<uint8_t> body(frame.GetData() + 32, frame.GetData() + frame.GetSize() - 17);
  for (int16_t code : {3021, 3009, 3819}) {
    socket_.calls.clear();
    EXPECT_TRUE(chat_.OnNetMessage(code, static_cast<int32_t>(body.size() + 17), TableWindow(), body.data(),
                                   static_cast<int32_t>(body.size())))
        << code;
    // A taken frame must ask for exactly one header of 32 bytes. With none, nothing more would
    // arrive; with two, the receive sequence would go wrong.
    ASSERT_EQ(socket_.Count(socket_dispid::kReceive), 1) << code;
    EXPECT_EQ(socket_.calls.back().ints[0], 32);
  }
  socket_.calls.clear();
  for (int16_t code : {3010, 3026, 611, 612}) {
    EXPECT_FALSE(chat_.OnNetMessage(code, 100, TableWindow(), body.data(), static_cast<int32_t>(body.size())));
  }
  // A frame that the chat declines must not ask for a header, because the part that handles it
  // will do so.
  EXPECT_TRUE(socket_.calls.empty());
}

TEST_F(ChatPart, SendsTheLineWithTheSpeakersLabel) {
  ChatTextStyle style;
  chat_.SendChat(style, 0, "大家好");
  chat_.SendChatOnStart(style, 0, "早");
  const auto sent = socket_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, 3021);
  EXPECT_EQ(sent[1].code, 3009);
  CPtbChatMessage_InDesk got;
  ASSERT_TRUE(got.Unpack(sent[0].body.data(), sent[0].body.size()));
  EXPECT_EQ(got.text, "玩家1(user1)说：大家好");
  // The sender is named twice: by label inside the text and by person id in the message header.
  EXPECT_EQ(got.header.person_id, 1);

  // A watcher speaks with the watched player's name, or without one when the seat is empty.
  PersonRecord* watcher = theApp.Settings().m_Persons[3].get();  // watches seat 2
  theApp.Settings().m_pMe = watcher;
  EXPECT_EQ(chat_.SpeakerLabel(), "玩家4(user4[旁观<玩家2>])说");
  // Nobody is at seat 5, so the label keeps the watching mark but drops the name.
  watcher->seatno = 5;
  EXPECT_EQ(chat_.SpeakerLabel(), "玩家4(user4[旁观])说");

  // A line of 400 bytes or more goes out as its first 399 and a zero.
  socket_.calls.clear();
  chat_.SendChat(style, 0, std::string(600, 'x').c_str());
  const auto longLine = socket_.Sent(3021);
  ASSERT_EQ(longLine.size(), 1u);
  // Of the 600 characters 399 are kept; with the closing zero they make the 400. The 17 is the
  // trailer.
  EXPECT_EQ(longLine[0].length, 48u + 400u + 17u);

  // Without a local person nothing is sent.
  socket_.calls.clear();
  theApp.Settings().m_pMe = nullptr;
  chat_.SendChat(style, 0, "x");
  EXPECT_TRUE(socket_.Sent().empty());
}

TEST_F(PlayTable, ACheckedFrameGoesToTheChatPartAfterTheDispatcherAndOneHeaderIsAskedFor) {
  Register();
  SeatThreePlayersAndTwoWatchers();
  manager_ = std::make_unique<CGameManager<TestLinkSalon>>();
  HWND wnd = TableWindow();
  manager_->NewTable(1);
  ASSERT_TRUE(manager_->CreateSeatShowBoard(wnd, wnd));
  ASSERT_TRUE(manager_->CreatePersonList(wnd, wnd));
  ASSERT_TRUE(manager_->CreateChat(wnd, wnd));
  ASSERT_TRUE(manager_->SetUpTable(wnd, wnd));
  session_test::FakeSocket socket;
  // Table and chat share one socket, so the count below adds up the requests of both and would
  // show a second one.
  manager_->m_pTable->SetSocket(&socket);
  manager_->m_pChat->SetSocket(&socket);

  CPtbChatMessage_InDesk message;
  message.SetText("玩家2(user2)说：你好");
  TableFrameBuffer frame;
  TableFrameHeader header(3021, static_cast<uint32_t>(message.GetSize()));
  message.Pack(frame, &header);
  const std::vector<uint8_t> body(frame.GetData() + 32, frame.GetData() + frame.GetSize() - 17);
  const auto frameLength = static_cast<uint32_t>(body.size() + 17);
  struct Case {
    uint16_t code;
    const char* what;
  };
  // The three codes take different routes: the chat takes the first, the second belongs to the
  // game and the third to no one. Each must still end in a single header request.
  for (const Case& c : {Case{3021, "chat"}, Case{611, "a game message"}, Case{9999, "an unknown code"}}) {
    socket.calls.clear();
    manager_->m_pTable->HandleCheckedFrame(c.code, frameLength, body.data(), static_cast<int32_t>(body.size() + 17));
    EXPECT_EQ(socket.Count(socket_dispid::kReceive), 1) << c.what;
    // Whoever asked, the table knows the next data event is a header.
    EXPECT_EQ(manager_->m_pTable->Socket().Requested(), 32) << c.what;
  }
  // The socket is local to this test, while the manager lives until TearDown, so both parts must
  // drop the pointer before it goes out of scope.
  manager_->m_pTable->SetSocket(nullptr);
  manager_->m_pChat->SetSocket(nullptr);
}

TEST(PlayTableIcons, APersonsIconIsItsEntryElseTheFirstElseNone) {
  // The table is not created here: the icon lookup needs no window.
  CLinkSalonImp table;
  PersonRecord p;
  p.headpicid = 1;
  EXPECT_EQ(table.GetPersonIcon(&p), nullptr);
  std::vector<HICON> icons;
  table.SetPersonIcons(&icons);
  EXPECT_EQ(table.GetPersonIcon(&p), nullptr);
  // The table keeps the pointer given above, so filling the list afterwards takes effect without
  // another SetPersonIcons call. The handles are made-up values that are only compared.
  icons = {reinterpret_cast<HICON>(11), reinterpret_cast<HICON>(12)};
  EXPECT_EQ(table.GetPersonIcon(&p), reinterpret_cast<HICON>(12));
  // A negative id, one equal to the list's size and one far beyond it all fall back to entry 0.
  for (int16_t id : {-1, 2, 300}) {
    p.headpicid = id;
    EXPECT_EQ(table.GetPersonIcon(&p), reinterpret_cast<HICON>(11)) << id;
  }
  EXPECT_EQ(table.GetPersonIcon(nullptr), nullptr);
}

TEST(ShowBoardText, LongSeatTextsAreCutToFiveCharacters) {
  // The limit is tested in bytes but the cut is made in characters: a text over 10 bytes keeps its
  // first five, so 12 Latin letters become "abcde", and in mixed text a Latin letter counts as
  // much as a Chinese character.
  EXPECT_EQ(ShowBoardSeatText("一二三四五六"), "一二三四五");
  EXPECT_EQ(ShowBoardSeatText("一二三四五"), "一二三四五");  // exactly 10 bytes: whole
  EXPECT_EQ(ShowBoardSeatText("abcdefghijkl"), "abcde");
  // This text stays whole although it is longer than 10 bytes, unlike the first case, which lacks
  // the part in brackets.
  EXPECT_EQ(ShowBoardSeatText("一二三四五六(剩余牌)"), "一二三四五六(剩余牌)");
  EXPECT_EQ(ShowBoardSeatText("ab一二三四五"), "ab一二三");
}

}  // namespace
