// Magic actions at the play table: the location each action's pop-up shows at, a received
// 3040 written to the chat and played at that seat for 7 s of the virtual clock (a second
// action there within 7 s reuses the window and restarts the 7 s), the preview, and the first
// command button's dialogs over the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/win/testing.h"
#include "table_client/link_game_manager.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_ui/action_dialogs.h"

using namespace module_test;
namespace wt = platform::win::testing;

namespace {

std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

std::string SnapshotPath(const char* name) {
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  return std::string(out ? out : ".") + "/" + name;
}

// The table with its chat lines noted (each the chat control's magic-action record).
class TestLinkSalon : public CLinkSalonImp {
 public:
  void ChatControlCommand(intptr_t value) override {
    const auto* line = reinterpret_cast<const char*>(value) + 16;
    lines.emplace_back(line, strnlen(line, 512));
    CLinkSalonImp::ChatControlCommand(value);
  }
  std::vector<std::string> lines;

 protected:
  std::string ProgramFolder() const override { return GameFolderWin(); }
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A 3040 body in network order.
std::vector<uint8_t> ActionBody(int32_t type, int32_t id, int32_t sender, int32_t target, const std::string& note) {
  std::vector<uint8_t> b(228, 0);
  Put32(b, 4, uint32_t(type));
  Put32(b, 8, uint32_t(id));
  b[13] = target == -1;
  Put32(b, 16, uint32_t(sender));
  Put32(b, 20, uint32_t(target));
  b[26] = uint8_t(note.size() >> 8), b[27] = uint8_t(note.size());
  std::memcpy(b.data() + 28, note.data(), std::min<size_t>(note.size(), 199));
  return b;
}

TEST(MagicActionLocation, SenderOrTargetSeatWatchersAndInvalidLocations) {
  PersonRecord player{}, other{}, watcher{};
  player.status = other.status = kPersonStatusPlaying;
  watcher.status = kPersonStatusWatching;
  struct Case {
    const PersonRecord* from;
    const PersonRecord* to;
    int32_t toId;
    int16_t fromL, toL, expected;
  } cases[] = {
      {&player, &other, 3, 0, 2, 2},      // to a person: the target's seat
      {&player, nullptr, -1, 4, 0, 4},    // to everybody: the sender's seat
      {&watcher, nullptr, -1, 3, 0, 0},   // a watcher's action to everybody: the middle
      {&watcher, &other, 3, 3, 2, 0},     // a watcher sends
      {&player, &watcher, 3, 1, 2, 0},    // a watcher receives
      {&player, nullptr, 55, 1, 0, 0},    // a target who is not at the table
      {nullptr, nullptr, -1, 0, 0, 0},    // an unknown sender to everybody
      {nullptr, &other, 3, 0, 5, 5},      // an unknown sender, a known target
      {&player, &other, 3, 0, 6, 0},      // locations outside 0 to 5 are the middle
      {&player, &other, 3, 0, -1, 0},
      {&player, nullptr, -1, 9, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MagicActionLocation(c.from, c.to, c.toId, c.fromL, c.toL), c.expected)
        << c.toId << " " << c.fromL << " " << c.toL;
}

class PlayTableActions : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    CoInitialize(nullptr);
    registry_ = std::make_unique<TempRegistry>();
    ResetTableModeGlobals();
    theApp.Settings().DeletePersons();
    theApp.Settings().m_strDllFileName = GameFolderWin() + "\\lib\\qarnis01.dll";
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("PtbControls.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("link.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("Pavolet.so")), S_OK);
    theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying);
    AddPerson(2, 2, kPersonStatusPlaying);   // location 1
    AddPerson(3, 4, kPersonStatusPlaying);   // location 2
    AddPerson(4, 2, kPersonStatusWatching);  // watches seat 2
    BuildTable();
  }
  void TearDown() override {
    manager_.reset();
    theApp.Settings().DeletePersons();
    theApp.Settings().m_strDllFileName.clear();
    ResetTableModeGlobals();
    theApp.LoadResourceLibraries(nullptr);
    wt::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  PersonRecord* AddPerson(uint32_t id, int16_t seat, int16_t status) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "user%u", id);
    std::snprintf(p->nickname, sizeof p->nickname, "玩家%u", id);
    p->seatno = seat;
    p->status = status;
    p->watchno = status == kPersonStatusWatching ? 0 : -1;
    p->sex = id % 2 ? 1 : 0;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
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
    static const std::string game = GameFolderWin();
    ASSERT_EQ(manager_->m_pSeatShowBoard->GetBoard()->SetImagePath(reinterpret_cast<intptr_t>(game.c_str())), S_OK);
    manager_->m_pTable->Move(5, 30, 724, 728);
    manager_->m_pSeatShowBoard->Move(729, 132, 290, 160);
    manager_->m_pPersonList->Move(729, 312, 290, 200);
    manager_->m_pChat->Move(729, 532, 290, 226);
    table()->OnSessionStarted(SessionStartMessage{});
    wt::PumpMessages();
  }
  TestLinkSalon* table() { return manager_->m_pTable; }
  void Receive(int32_t type, int32_t id, int32_t sender, int32_t target, const std::string& note = "") {
    const auto body = ActionBody(type, id, sender, target, note);
    table()->HandleMagicAction(body.data(), body.size());
    wt::PumpMessages();
  }
  HWND Popup(int L) {
    CFlashWnd* w = table()->FlashWnd(L);
    return w ? w->GetHostWindow() : nullptr;
  }
  bool Showing(int L) { return Popup(L) && IsWindowVisible(Popup(L)); }
  // The pop-up's rectangle in board-host client coordinates.
  RECT PopupRect(int L) {
    RECT r{};
    GetWindowRect(Popup(L), &r);
    POINT p{r.left, r.top};
    ScreenToClient(table()->m_wndLinkTable.m_hWnd, &p);
    return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
  }
  void Redraw() {
    RedrawWindow(wnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    wt::PumpMessages();
  }

  // The table with these top-level windows laid over it where they stand on the screen (the
  // display composes only shaped pop-ups with their owner).
  bool SnapshotWithDialogs(std::initializer_list<HWND> dialogs, const char* name) {
    platform::gfx::ImageBuffer img;
    if (!platform::display::ComposeWindow(wnd_, &img)) return false;
    POINT origin{0, 0};
    ClientToScreen(wnd_, &origin);
    for (HWND d : dialogs) {
      platform::gfx::ImageBuffer part;
      if (!IsWindowVisible(d) || !platform::display::ComposeWindow(d, &part)) continue;
      POINT at{0, 0};
      ClientToScreen(d, &at);
      for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
          const int tx = at.x - origin.x + x, ty = at.y - origin.y + y;
          if (tx >= 0 && ty >= 0 && tx < img.width && ty < img.height)
            img.px[size_t(ty) * size_t(img.width) + size_t(tx)] = part.at(x, y);
        }
    }
    return platform::gfx::WritePng(SnapshotPath(name), img.view(), true);
  }

  std::unique_ptr<TempRegistry> registry_;
  std::unique_ptr<CGameManager<TestLinkSalon>> manager_;
  HWND wnd_ = nullptr;
};

TEST_F(PlayTableActions, AReceivedActionWritesItsLineAndPlaysAtTheTargetsSeatForSevenSeconds) {
  CActionItem* rainbow = table()->m_ActionManager.FindItem(0, 4);
  ASSERT_NE(rainbow, nullptr);
  Receive(0, 4, 1, 3, "你好");
  ASSERT_EQ(table()->lines.size(), 1u);
  EXPECT_NE(table()->lines[0].find("玩家1(user1) 给 玩家3(user3)发送了一个魔法动作"), std::string::npos);
  EXPECT_NE(table()->lines[0].find("附言：你好"), std::string::npos);

  // Person 3 sits at location 2: only that pop-up exists, over the middle of its board, at the
  // item's show size, playing the item's movie.
  ASSERT_TRUE(Showing(2));
  for (int L : {0, 1, 3, 4, 5}) EXPECT_EQ(table()->FlashWnd(L), nullptr) << L;
  const RECT r = PopupRect(2);
  EXPECT_EQ(r.right - r.left, rainbow->m_sizeShow.cx);
  EXPECT_EQ(r.bottom - r.top, rainbow->m_sizeShow.cy);
  RECT board{};
  GetWindowRect(table()->BoardWindow(2), &board);
  POINT mid{(board.left + board.right) / 2, (board.top + board.bottom) / 2};
  ScreenToClient(table()->m_wndLinkTable.m_hWnd, &mid);
  RECT host{};
  GetClientRect(table()->m_wndLinkTable.m_hWnd, &host);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, host.right);
  if (r.left > 0 && r.right < host.right) {
    EXPECT_EQ((r.left + r.right) / 2, mid.x);
  }
  EXPECT_NE(table()->FlashWnd(2)->LoadedMovie().find("rainbow.gif"), std::string::npos);

  // A second action there after 5 s: the same window, the new movie, 7 s from now.
  wt::AdvanceClock(5000);
  ASSERT_TRUE(Showing(2));
  HWND first = Popup(2);
  Receive(0, 2, 2, 3);
  EXPECT_EQ(Popup(2), first);
  EXPECT_NE(table()->FlashWnd(2)->LoadedMovie().find("flower.gif"), std::string::npos);
  wt::AdvanceClock(6900);
  EXPECT_TRUE(Showing(2));
  EXPECT_TRUE(table()->FlashWnd(2)->m_bDraw);
  wt::AdvanceClock(200);
  EXPECT_FALSE(Showing(2));
  EXPECT_FALSE(table()->FlashWnd(2)->m_bDraw);
  EXPECT_TRUE(wt::TakeMessageBoxes().empty());
}

TEST_F(PlayTableActions, EachActionShowsAtItsLocation) {
  struct Case {
    int32_t sender, target;
    int location;
  } cases[] = {
      {3, -1, 2},  // to everybody: the sender's seat
      {1, 2, 1},   // to person 2 at location 1
      {4, 2, 0},   // from the watcher: the middle
      {2, 4, 0},   // to the watcher
      {2, 77, 0},  // to somebody who has gone
  };
  for (const auto& c : cases) {
    for (int L = 0; L < kMaxLocations; ++L) table()->HideActionPopup(L);
    Receive(0, 1, c.sender, c.target);
    for (int L = 0; L < kMaxLocations; ++L) EXPECT_EQ(Showing(L), L == c.location) << c.sender << "->" << c.target << " at " << L;
  }
  // Location 0 is centred in the board host.
  RECT host{};
  GetClientRect(table()->m_wndLinkTable.m_hWnd, &host);
  const RECT r = PopupRect(0);
  EXPECT_EQ((r.left + r.right) / 2, host.right / 2);
  EXPECT_EQ((r.top + r.bottom) / 2, host.bottom / 2);

  // An action for an item the catalogue does not hold shows nothing and writes no line.
  table()->lines.clear();
  for (int L = 0; L < kMaxLocations; ++L) table()->HideActionPopup(L);
  Receive(0, 999, 1, 2);
  EXPECT_TRUE(table()->lines.empty());
  for (int L = 0; L < kMaxLocations; ++L) EXPECT_FALSE(Showing(L)) << L;
}

TEST_F(PlayTableActions, ThePreviewPlaysInTheMiddleForKnownRecipientsOnly) {
  CActionItem* kiss = table()->m_ActionManager.FindItem(0, 1);
  ASSERT_NE(kiss, nullptr);
  table()->ShowActionPopup(77, kiss, nullptr);
  EXPECT_EQ(table()->FlashWnd(0), nullptr);
  table()->ShowActionPopup(-1, kiss, "hi");
  EXPECT_TRUE(Showing(0));
  table()->HideActionPopup(0);
  table()->ShowActionPopup(3, kiss, nullptr);
  EXPECT_TRUE(Showing(0));
  // An invalid location is the middle one.
  table()->HideActionPopup(0);
  table()->ShowFlashPopup(9, kiss, nullptr);
  EXPECT_TRUE(Showing(0));
  EXPECT_EQ(table()->FlashWnd(9), nullptr);
  // No action: the pop-up showing keeps its own 7 s.
  table()->ShowFlashPopup(0, nullptr, nullptr);
  EXPECT_TRUE(Showing(0));
  wt::AdvanceClock(7000);
  EXPECT_FALSE(Showing(0));
}

TEST_F(PlayTableActions, APopupWhoseControlIsMissingStillLeavesTheTableWorking) {
  // Without the movie control the pop-up window exists but holds nothing; no error box.
  platform::com::UnregisterServerModule(GameModulePath("PtbControls.so"));
  Receive(0, 1, 1, 2);
  ASSERT_NE(table()->FlashWnd(1), nullptr);
  EXPECT_EQ(table()->FlashWnd(1)->GetControl(), nullptr);
  EXPECT_TRUE(wt::TakeMessageBoxes().empty());
  ASSERT_EQ(table()->lines.size(), 1u);
}

TEST_F(PlayTableActions, TheFirstButtonOpensTheSelectionOverTheTable) {
  // The strip's first button tells the board host, which opens the dialogs.
  SendMessageA(table()->m_wndLinkTable.m_hWnd, WM_USER + 201, 0, 0);
  CActionSelectDlg* select = table()->m_pActionSelectDlg;
  CActionWordDlg* word = table()->m_pActionWordDlg;
  ASSERT_NE(select, nullptr);
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(IsWindowVisible(select->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(word->m_hWnd));
  // Made once: a second press shows the same dialogs.
  SendMessageA(table()->m_wndLinkTable.m_hWnd, WM_USER + 201, 0, 0);
  EXPECT_EQ(table()->m_pActionSelectDlg, select);
  EXPECT_EQ(table()->m_pActionWordDlg, word);

  // A picture opens the word dialog: both over the table in one snapshot.
  word->ShowFor(TRUE, table()->m_ActionManager.FindItem(0, 2));
  Redraw();
  EXPECT_TRUE(SnapshotWithDialogs({select->m_hWnd, word->m_hWnd}, "table_action_dialogs.png"));

  // An action received meanwhile plays over the table.
  select->ShowWindow(SW_HIDE);
  word->ShowWindow(SW_HIDE);
  Receive(0, 4, 1, 3, "加油");
  Receive(1, 1, 2, -1);
  wt::AdvanceClock(300);
  Redraw();
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(wnd_, SnapshotPath("table_action_popup.png")));
}

}  // namespace
