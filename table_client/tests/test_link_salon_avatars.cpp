// The avatars at the play table: after the server's avatar list and the login answer every
// playing seat shows its avatar (the own seat in the avatar board control, the others in
// avatar windows beside their boards), sized by the screen, placed again by Move; a seat whose
// player changes shows the new player's avatar, and an item never lands on another's seat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/path.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "table_client/link_game_manager.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"

using namespace module_test;
namespace wt = platform::win::testing;

namespace {

std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

class TestLinkSalon : public CLinkSalonImp {
 protected:
  std::string ProgramFolder() const override { return GameFolderWin(); }
};

RECT RectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(hwnd), &p);
  return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

HWND AvatarWindowOf(HWND control) {
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) == "avactwnd") return child;
  }
  return nullptr;
}

// One 176-byte avatar entry in network order.
std::vector<uint8_t> AvatarEntry(uint32_t id, const char* picture) {
  std::vector<uint8_t> e(176, 0);
  e[0] = uint8_t(id >> 24), e[1] = uint8_t(id >> 16), e[2] = uint8_t(id >> 8), e[3] = uint8_t(id);
  std::strncpy(reinterpret_cast<char*>(e.data() + 100), picture, 39);
  return e;
}

class PlayTableAvatars : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    CoInitialize(nullptr);
    registry_ = std::make_unique<TempRegistry>();
    ResetTableModeGlobals();
    theApp.Settings().DeletePersons();
    // The configuration root is the library's path cut twice: the game folder.
    theApp.Settings().m_strDllFileName = GameFolderWin() + "\\lib\\qarnis01.dll";
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("PtbControls.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("link.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("Pavolet.so")), S_OK);
  }
  void TearDown() override {
    manager_.reset();
    theApp.Settings().DeletePersons();
    theApp.Settings().m_strDllFileName.clear();
    ResetTableModeGlobals();
    wt::ResetSystemMetrics();
    theApp.LoadResourceLibraries(nullptr);
    wt::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  PersonRecord* AddPerson(uint32_t id, int16_t seat, int16_t status, int16_t sex) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "user%u", id);
    std::snprintf(p->nickname, sizeof p->nickname, "玩家%u", id);
    p->seatno = seat;
    p->status = status;
    p->watchno = status == kPersonStatusWatching ? 0 : -1;
    p->sex = sex;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  // The whole table window as the frame builds it, laid out for a 1024 x 768 window.
  void BuildTable() {
    manager_ = std::make_unique<CGameManager<TestLinkSalon>>();
    wnd_ = MakeParent();
    MoveWindow(wnd_, 0, 0, 1024, 768, FALSE);
    ASSERT_NE(manager_->NewTable(1), nullptr);
    manager_->CreateSocket(wnd_, 6);
    ASSERT_TRUE(manager_->CreateSeatShowBoard(wnd_, wnd_));
    ASSERT_TRUE(manager_->CreatePersonList(wnd_, wnd_));
    manager_->m_pPersonList->FillPersons();
    ASSERT_TRUE(manager_->CreateChat(wnd_, wnd_));
    ASSERT_TRUE(manager_->SetUpTable(wnd_, wnd_));
    manager_->InitParts();
    table()->CloseConnectWaitNotice();
    // The avatar board control's background is under the program's folder: here the game folder.
    static const std::string game = GameFolderWin();
    ASSERT_EQ(manager_->m_pSeatShowBoard->GetBoard()->SetImagePath(reinterpret_cast<intptr_t>(game.c_str())), S_OK);
    manager_->m_pTable->Move(5, 30, 724, 728);
    manager_->m_pSeatShowBoard->Move(729, 132, 290, 160);
    manager_->m_pPersonList->Move(729, 312, 290, 200);
    manager_->m_pChat->Move(729, 532, 290, 226);
  }
  TestLinkSalon* table() { return manager_->m_pTable; }
  // The server's avatar list, then the login answer's part.
  void AvatarsArrive(const std::vector<uint8_t>& list) {
    table()->OnAvatarList(list.data(), list.size());
    table()->OnSessionStarted(SessionStartMessage{});
    wt::PumpMessages();
  }
  std::string Picture(const char* name) { return GameFolderWin() + "\\qvshow\\" + name; }

  std::unique_ptr<TempRegistry> registry_;
  std::unique_ptr<CGameManager<TestLinkSalon>> manager_;
  HWND wnd_ = nullptr;
};

TEST_F(PlayTableAvatars, EveryPlayingSeatShowsItsAvatarBesideItsBoard) {
  theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying, 1);
  AddPerson(2, 2, kPersonStatusPlaying, 1);
  AddPerson(3, 4, kPersonStatusPlaying, 0);
  AddPerson(4, 2, kPersonStatusWatching, 0);
  AddPerson(5, 3, 3, 1);  // at the table, not playing: no seat of its own to show
  BuildTable();
  // Person 2 names the cat, person 3 a name that is not plain (the default instead), the
  // watcher the robot (no item for watchers).
  std::vector<uint8_t> list;
  for (auto e : {AvatarEntry(2, "cat.gif"), AvatarEntry(3, "..\\qvshow\\robot.gif"), AvatarEntry(4, "robot.gif")})
    list.insert(list.end(), e.begin(), e.end());
  AvatarsArrive(list);

  // Both managers read the game folder's configuration at set-up.
  EXPECT_GT(table()->m_ActionManager.GetCount(), 0);
  CAvact_Manager& m = table()->m_AvactManager;
  ASSERT_NE(m.FindItem(1), nullptr);
  EXPECT_EQ(std::string(m.FindItem(1)->m_szPath), Picture("male.gif"));
  EXPECT_EQ(std::string(m.FindItem(2)->m_szPath), Picture("cat.gif"));
  EXPECT_EQ(std::string(m.FindItem(3)->m_szPath), Picture("female.gif"));
  EXPECT_EQ(m.FindItem(4), nullptr);

  // The own seat: the avatar board control's window, in its box.
  HWND seatBoard = GetDlgItem(wnd_, 32785);
  ASSERT_NE(seatBoard, nullptr);
  HWND own = AvatarWindowOf(seatBoard);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(SameRect(RectOf(own), RECT{5, 5, 95, 165}));
  // Seat 2 is location 1 and seat 4 location 2; nobody else gets a window.
  ASSERT_NE(table()->m_pAvatarWnd[1], nullptr);
  ASSERT_NE(table()->m_pAvatarWnd[2], nullptr);
  EXPECT_EQ(table()->m_pAvatarWnd[1]->GetItem(), m.FindItem(2));
  EXPECT_EQ(table()->m_pAvatarWnd[2]->GetItem(), m.FindItem(3));
  for (int L : {0, 3, 4, 5}) EXPECT_EQ(table()->m_pAvatarWnd[static_cast<size_t>(L)], nullptr) << L;
  EXPECT_EQ(GetParent(table()->m_pAvatarWnd[1]->m_hWnd), table()->m_wndLinkTable.m_hWnd);
  EXPECT_TRUE(SameRect(RectOf(table()->m_pAvatarWnd[1]->m_hWnd), table()->m_rcAvatar[1]));
  EXPECT_EQ(table()->m_rcAvatar[1].right - table()->m_rcAvatar[1].left, 90);
  EXPECT_EQ(CAvact_Board::GetBoxSize().cx, 90);
  EXPECT_EQ(CAvact_Board::GetBoxSize().cy, 160);

  RedrawWindow(wnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wt::PumpMessages();
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(wnd_, std::string(out ? out : ".") + "/table_avatars.png"));

  // A second login answer (a reconnection) shows the same items in the same windows.
  HWND first = table()->m_pAvatarWnd[1]->m_hWnd;
  table()->OnSessionStarted(SessionStartMessage{});
  EXPECT_EQ(table()->m_pAvatarWnd[1]->m_hWnd, first);
  EXPECT_EQ(m.Items().size(), 4u);  // persons 1, 2, 3 and 5 (not a watcher)

  // Move places the windows again.
  table()->Move(5, 30, 724, 650);
  EXPECT_TRUE(SameRect(RectOf(table()->m_pAvatarWnd[2]->m_hWnd), table()->m_rcAvatar[2]));
}

TEST_F(PlayTableAvatars, ASeatWhosePlayerChangesShowsTheNewPlayersAvatar) {
  theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying, 1);
  PersonRecord* leaving = AddPerson(2, 2, kPersonStatusPlaying, 1);
  BuildTable();
  AvatarsArrive(AvatarEntry(2, "cat.gif"));
  ASSERT_NE(table()->m_pAvatarWnd[1], nullptr);
  HWND wnd = table()->m_pAvatarWnd[1]->m_hWnd;
  EXPECT_EQ(table()->m_pAvatarWnd[1]->GetItem(), table()->m_AvactManager.FindItem(2));

  // An item whose owner does not play at the seat it is offered for is not shown there.
  PersonRecord* watcher = AddPerson(9, 2, kPersonStatusWatching, 0);
  CAvact_Adv_Item stray;
  stray.m_nId = static_cast<int32_t>(watcher->id);
  stray.m_nType = 1;
  table()->ShowAvatars(2, &stray);
  EXPECT_EQ(table()->m_pAvatarWnd[1]->GetItem(), table()->m_AvactManager.FindItem(2));

  // Person 2 leaves; person 6 sits down at seat 2 and the next login answer shows her.
  leaving->status = 0;
  AddPerson(6, 2, kPersonStatusPlaying, 0);
  AvatarsArrive(AvatarEntry(6, "robot.gif"));
  ASSERT_NE(table()->m_AvactManager.FindItem(6), nullptr);
  EXPECT_EQ(table()->m_pAvatarWnd[1]->m_hWnd, wnd);
  EXPECT_EQ(table()->m_pAvatarWnd[1]->GetItem(), table()->m_AvactManager.FindItem(6));
  ASSERT_NE(table()->m_pAvatarWnd[1]->GetAnimation(), nullptr);
  EXPECT_TRUE(table()->m_pAvatarWnd[1]->GetAnimation()->IsAnimated());
}

TEST_F(PlayTableAvatars, ANarrowScreenGivesSmallerBoxes) {
  wt::SetSystemMetric(SM_CXSCREEN, 800);
  theApp.LoadResourceLibraries(nullptr);  // notes the screen's width
  theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying, 1);
  AddPerson(2, 1, kPersonStatusPlaying, 0);
  BuildTable();
  AvatarsArrive({});
  ASSERT_NE(table()->m_pAvatarWnd[1], nullptr);
  EXPECT_EQ(CAvact_Board::GetBoxSize().cx, 60);
  EXPECT_EQ(CAvact_Board::GetBoxSize().cy, 110);
  const RECT r = RectOf(table()->m_pAvatarWnd[1]->m_hWnd);
  EXPECT_TRUE(SameRect(r, table()->m_rcAvatar[1]));
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(r.bottom - r.top, 110);
  // The avatar board control keeps its own box beside its lines.
  HWND own = AvatarWindowOf(GetDlgItem(wnd_, 32785));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(SameRect(RectOf(own), RECT{-15, 0, 75, 160}));
}

}  // namespace
