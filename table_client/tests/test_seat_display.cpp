// The seat display of the play table: the ranking order and rows of a result, the hand clock's
// stop at 600, and the board host's painting (seat tiles, texts, ready marks, key help, the
// frame round the own board) before, during and after a hand, written out as snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "table_client/link_salon.h"
#include "table_client/maps_styles.h"
#include "table_client/salon_app.h"
#include "table_client/score_list_item.h"
#include "table_framework/game_manager.h"

using namespace module_test;
namespace wt = platform::win::testing;

namespace {

std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

// The play table with the game folder as its program folder; a seat can be made to have no
// person record although it counts as a player's.
class SeatTable : public CLinkSalonImp {
 public:
  int16_t m_nSeatWithoutPerson = -1;
  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) override {
    if (seat == m_nSeatWithoutPerson) return nullptr;
    return CLinkSalonImp::FindPersonBySeat(seat, status);
  }

 protected:
  std::string ProgramFolder() const override { return GameFolderWin(); }
};

// A ranking list that keeps the texts of every column of the rows it is given, asked for
// during the call as the platform's list does.
class RecordingRoster final : public IRosterPane {
 public:
  std::vector<std::vector<std::string>> rows;
  int clears = 0;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IUnknown::kIid || riid == IDispatch::kIid || riid == IRosterPane::kIid) {
      *ppv = static_cast<IRosterPane*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Op7() override { return S_OK; }
  HRESULT Op8() override { return S_OK; }
  HRESULT Op9() override { return S_OK; }
  HRESULT Op10() override { return S_OK; }
  HRESULT Op11(intptr_t, LONG, LONG, LONG) override { return S_OK; }
  HRESULT Op12(LONG, LONG, LONG, LONG) override { return S_OK; }
  HRESULT Op13(SHORT* w, SHORT* h) override {
    *w = 400;
    *h = 128;
    return S_OK;
  }
  HRESULT Op14(LONG, intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t item) override {
    std::vector<std::string> texts;
    for (short c = 0; c < 8; ++c) {
      std::string t;
      reinterpret_cast<CListItem*>(item)->GetText(t, c);
      texts.push_back(t);
    }
    rows.push_back(texts);
    return S_OK;
  }
  HRESULT Op16() override {
    rows.clear();
    ++clears;
    return S_OK;
  }
  HRESULT Op17() override { return S_OK; }
  HRESULT Op18(intptr_t) override { return S_OK; }
  HRESULT Op19(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op20(intptr_t) override { return S_OK; }

 private:
  ULONG refs_ = 1;
};

// Pixels of a snapshot of the board host, to look at what was painted.
struct Picture {
  platform::gfx::ImageBuffer img;
  uint32_t At(int x, int y) const { return img.at(x, y) & 0xFFFFFF; }
  int Count(const RECT& r, uint32_t rgb) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == rgb;
    return n;
  }
  // Pixels of white text (drawn smoothed: light grey and above; the table has no such colour).
  int Bright(const RECT& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t p = At(x, y);
        n += ((p >> 16) & 0xFF) > 170 && ((p >> 8) & 0xFF) > 170;
      }
    return n;
  }
  // Pixels of the ready mark's green.
  int Green(const RECT& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const int p = static_cast<int>(At(x, y)), red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        n += green > red + 60 && green > blue + 40;
      }
    return n;
  }
};

void Snapshot(HWND hwnd, const char* name) {
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(hwnd, std::string(out ? out : ".") + "/" + name));
}

CLinkSalonImp* g_clockTable = nullptr;
void CALLBACK ClockTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_clockTable) g_clockTable->TickClock();
}

class SeatDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    CoInitialize(nullptr);
    registry_ = std::make_unique<TempRegistry>();
    ResetTableModeGlobals();
    SetTableSeatCount(3);
    theApp.Settings().DeletePersons();
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("PtbControls.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("link.so")), S_OK);
  }
  void TearDown() override {
    g_clockTable = nullptr;
    table_.reset();
    theApp.Settings().DeletePersons();
    ResetTableModeGlobals();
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
    p->watchno = -1;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  // The local player at seat 0 and players at the other given seats.
  void Seat(std::initializer_list<int16_t> others) {
    theApp.Settings().m_pMe = AddPerson(1, 0, kPersonStatusPlaying);
    uint32_t id = 2;
    for (int16_t s : others) AddPerson(id++, s, kPersonStatusPlaying);
  }
  HWND Open() {
    HWND wnd = MakeParent();
    MoveWindow(wnd, 0, 0, 1024, 768, FALSE);
    table_ = std::make_unique<SeatTable>();
    EXPECT_TRUE(table_->Create(wnd, wnd));
    table_->Notices().CloseWaitNotice();
    table_->Move(5, 30, 724, 728);
    return table_->m_wndLinkTable.m_hWnd;
  }
  Picture Paint(HWND host) {
    RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    wt::PumpMessages();
    Picture p;
    EXPECT_TRUE(platform::display::ComposeWindow(host, &p.img));
    return p;
  }
  static CLinkMessage_Result Result(std::initializer_list<int16_t> left) {
    CLinkMessage_Result r;
    int s = 0;
    for (int16_t v : left) {
      r.left[s] = v;
      r.hand_score[s] = 10 * (s + 1);
      r.total_score[s] = 100 + s;
      r.won[s] = s + 1;
      r.lost[s] = 2 * s;
      r.drawn[s] = 7;
      ++s;
    }
    return r;
  }

  std::unique_ptr<TempRegistry> registry_;
  std::unique_ptr<SeatTable> table_;
};

// ---- Ranking ---------------------------------------------------------------------------------

TEST(SeatRanking, PlayersComeInAscendingTilesLeftWithEqualCountsInSeatOrder) {
  struct Case {
    const char* what;
    std::vector<int16_t> left;
    std::vector<bool> players;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"12, 0, 12", {12, 0, 12}, {true, true, true}, {1, 0, 2}},
      {"seats 0 and 2 only", {5, 0, 3}, {true, false, true}, {2, -1, 0}},
      {"ties", {4, 4, 2, 4}, {true, true, true, true}, {2, 0, 1, 3}},
      {"nobody", {0, 0}, {false, false}, {-1, -1}},
      {"six seats", {6, 5, 4, 3, 2, 1}, {true, true, true, true, true, true}, {5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    int16_t left[kMaxLocations] = {};
    bool players[kMaxLocations] = {};
    for (size_t i = 0; i < c.left.size(); ++i) {
      left[i] = c.left[i];
      players[i] = c.players[i];
    }
    int order[kMaxLocations];
    CLinkSalonImp::RankSeats(left, players, static_cast<int>(c.left.size()), order);
    for (size_t k = 0; k < kMaxLocations; ++k)
      EXPECT_EQ(order[k], k < c.order.size() ? c.order[k] : -1) << c.what << " place " << k;
  }
}

TEST(SeatRanking, ARowGivesItsColumnsAndANameIsNeverCutInsideACharacter) {
  CScoreListItem row;
  EXPECT_EQ(row.rank, -1);
  row.SetName("玩家");
  row.rank = 2;
  row.remaining = 14;
  row.hand_score = -5;
  row.total_score = 300;
  row.wins = 4;
  row.losses = 1;
  const std::vector<std::string> expected = {"第3名", "玩家", "14", "-5", "300", "4", "1", " ", " "};
  for (short c = 0; c < 9; ++c) {
    std::string text = "old";
    row.GetText(text, c == 8 ? -1 : c);
    EXPECT_EQ(text, expected[static_cast<size_t>(c)]) << "column " << c;
  }

  struct Cut {
    std::string name;
    size_t kept;
  };
  const std::string hanzi = "玩";  // two bytes in cp936
  const Cut cuts[] = {
      {std::string(40, 'a'), 31},
      {std::string(30, 'a') + hanzi, 30},           // the character would end at byte 32
      {std::string(29, 'a') + hanzi + "b", 31},     // it ends at byte 31
      {std::string(15, 'a') + hanzi + hanzi, 19},
  };
  for (const Cut& c : cuts) {
    CScoreListItem item;
    item.SetName(c.name.c_str());
    EXPECT_EQ(std::strlen(item.name), c.kept) << c.name;
    EXPECT_EQ(std::string(item.name), c.name.substr(0, c.kept));
  }
}

TEST_F(SeatDisplay, TheResultRanksThePlayersWritesTheirScoresAndShowsTheList) {
  Seat({1, 2});
  HWND host = Open();
  RecordingRoster roster;
  table_->m_pRanking = platform::com::ComPtr<IRosterPane>(&roster);
  table_->m_bHandRunning = 1;
  SetTimer(host, kHandClockTimer, 1000, nullptr);

  const CLinkMessage_Result r = Result({12, 0, 12});
  table_->ShowResult(&r);

  ASSERT_EQ(roster.rows.size(), 3u);
  EXPECT_EQ(roster.clears, 1);
  const std::vector<std::string> first = {"第1名", "玩家2", "0", "20", "101", "2", "2", " "};
  EXPECT_EQ(roster.rows[0], first);
  EXPECT_EQ(roster.rows[1][0], "第2名");
  EXPECT_EQ(roster.rows[1][1], "玩家1");
  EXPECT_EQ(roster.rows[1][2], "12");
  EXPECT_EQ(roster.rows[2][0], "第3名");
  EXPECT_EQ(roster.rows[2][1], "玩家3");
  // The scores went into the persons.
  const PersonRecord* second = theApp.FindPersonBySeat(1, kPersonStatusPlaying);
  EXPECT_EQ(second->gamescore, 101);
  EXPECT_EQ(second->winnum, 2);
  EXPECT_EQ(second->losenum, 2);
  EXPECT_EQ(second->equalnum, 7);
  // The status texts, the hand's end, the list in place of the own board.
  EXPECT_EQ(table_->m_strSeatText[0], "剩余:12");
  EXPECT_EQ(table_->m_strSeatText[table_->GetLocFromSeatNo(1)], "剩余:0");
  EXPECT_EQ(table_->m_strSeatText[table_->GetLocFromSeatNo(2)], "剩余:12");
  EXPECT_EQ(table_->m_bHandRunning, 0);
  EXPECT_FALSE(IsWindowVisible(table_->BoardWindow(0)));
  EXPECT_TRUE(IsWindowVisible(table_->m_wndRanking->Window()));
  RECT list{};
  GetWindowRect(table_->m_wndRanking->Window(), &list);
  POINT at{list.left, list.top};
  ScreenToClient(host, &at);
  EXPECT_EQ(at.x, (724 - 400) / 2);
  EXPECT_EQ(at.y, table_->m_rcMyBoard.bottom - 128 - 50);
  // The clock stopped with the hand.
  const int before = table_->m_nClock;
  wt::AdvanceClock(5000);
  EXPECT_EQ(table_->m_nClock, before);
  table_->m_pRanking.Release();
}

TEST_F(SeatDisplay, ARankedSeatWithoutAPersonStillTakesItsPlace) {
  Seat({1, 2});
  Open();
  RecordingRoster roster;
  table_->m_pRanking = platform::com::ComPtr<IRosterPane>(&roster);
  table_->m_nSeatWithoutPerson = 1;  // the winner's record is gone

  const CLinkMessage_Result r = Result({12, 0, 3});
  table_->ShowResult(&r);
  ASSERT_EQ(roster.rows.size(), 2u);
  EXPECT_EQ(roster.rows[0][0], "第2名");
  EXPECT_EQ(roster.rows[0][1], "玩家3");
  EXPECT_EQ(roster.rows[1][0], "第3名");
  EXPECT_EQ(roster.rows[1][1], "玩家1");
  table_->m_pRanking.Release();
}

TEST_F(SeatDisplay, WithPlayersOnSeatsZeroAndTwoThePlacesAreOneAndTwo) {
  Seat({2});
  Open();
  RecordingRoster roster;
  table_->m_pRanking = platform::com::ComPtr<IRosterPane>(&roster);
  const CLinkMessage_Result r = Result({8, 0, 2});
  table_->ShowResult(&r);
  ASSERT_EQ(roster.rows.size(), 2u);
  EXPECT_EQ(roster.rows[0][0], "第1名");
  EXPECT_EQ(roster.rows[0][1], "玩家2");
  EXPECT_EQ(roster.rows[1][0], "第2名");
  EXPECT_EQ(roster.rows[1][1], "玩家1");
  table_->m_pRanking.Release();
}

// ---- The clock ------------------------------------------------------------------------------

TEST_F(SeatDisplay, TheHandClockCountsSecondsAndStopsAt600) {
  Seat({1, 2});
  HWND host = Open();
  g_clockTable = table_.get();
  table_->m_nClock = 0;
  SetTimer(host, kHandClockTimer, 1000, ClockTick);
  wt::AdvanceClock(59000);
  EXPECT_EQ(table_->m_nClock, 59);
  wt::AdvanceClock(541000);
  EXPECT_EQ(table_->m_nClock, 600);
  wt::AdvanceClock(30000);  // the timer is gone: no further tick
  EXPECT_EQ(table_->m_nClock, 600);
  EXPECT_FALSE(KillTimer(host, kHandClockTimer));
}

// ---- Painting -------------------------------------------------------------------------------

// Before, during and after a hand: the seat tiles numbered, the other seats' texts and names,
// the ready marks, the key help and the frame round the own board.
TEST_F(SeatDisplay, TheBoardHostShowsTheSeatsBeforeDuringAndAfterAHand) {
  Seat({1, 2});
  HWND host = Open();
  const int16_t L1 = table_->GetLocFromSeatNo(1), L2 = table_->GetLocFromSeatNo(2);
  table_->m_strSeatText[0] = "请按开始";
  table_->m_strSeatText[L1] = "准备好了";
  table_->m_strSeatText[L2] = "等待开始";
  table_->SetSeatReady(1);
  table_->SetSeatReady(5);  // no player there: no location to mark
  for (int L = 0; L < kMaxLocations; ++L) EXPECT_EQ(table_->m_bSeatReady[L], L == L1 ? 1 : 0) << L;

  Picture before = Paint(host);
  Snapshot(host, "seat_display_before.png");
  // The frame: white one pixel outside the own board.
  const RECT& b = table_->m_rcMyBoard;
  EXPECT_EQ(before.At(b.left - 1, (b.top + b.bottom) / 2), 0xFFFFFFu);
  EXPECT_EQ(before.At((b.left + b.right) / 2, b.bottom), 0xFFFFFFu);
  // The other seats' text boxes in their colour with white text.
  const RECT& t1 = table_->m_rcSeatText[L1];
  EXPECT_GT(before.Count(t1, 0x5084A7), 100);
  EXPECT_GT(before.Bright(t1), 10);
  // The nickname under the tile of location 1.
  const RECT& tile = table_->m_rcTile[L1];
  EXPECT_GT(before.Bright(RECT{table_->m_rcAvatar[L1].right - 10, tile.bottom - 20, tile.right - 10, tile.bottom}), 20);
  // The ready mark of seat 1, none at seat 2.
  EXPECT_GT(before.Green(table_->m_rcReady[L1]), 200);
  EXPECT_EQ(before.Green(table_->m_rcReady[L2]), 0);
  // The number 2 on the first tile, the key help in the bottom right corner.
  EXPECT_GT(before.Bright(RECT{tile.left, tile.top, tile.left + 40, tile.top + 40}), 5);
  EXPECT_GT(before.Bright(RECT{724 - 310, 728 - 50, 724 - 10, 728 - 10}), 40);

  // During: every board laid out from one layout, the clock running.
  LoadStyleImages(LinkFolder(GameFolderWin()), &table_->Board(0), table_->BoardCount(), 0, &table_->m_nStyle);
  std::vector<NodeEntry> cells;
  for (int16_t i = 0; i < 80; ++i) cells.push_back(NodeEntry{static_cast<int16_t>(i + 13 + 2 * (i / 10)),
                                                             static_cast<int16_t>((i * 7 / 2) % 16)});
  for (int i = 0; i < table_->BoardCount(); ++i) {
    table_->Board(i).StartOneHand();
    table_->Board(i).InitCommNodes(1, 10, 12, static_cast<SHORT>(cells.size()), cells.data());
    table_->Board(i).Update();
  }
  std::fill(std::begin(table_->m_bSeatReady), std::end(table_->m_bSeatReady), 0);
  table_->m_strSeatText[0] = "剩余:80,可消除:12";
  table_->m_strSeatText[L1] = "剩余:80";
  table_->m_strSeatText[L2] = "剩余:80";
  table_->m_nClock = 42;
  Paint(host);
  table_->DrawClock();
  Snapshot(host, "seat_display_during.png");

  // After: the result in place of the own board.
  const CLinkMessage_Result r = Result({12, 0, 20});
  table_->ShowResult(&r);
  Paint(host);
  Snapshot(host, "seat_display_after.png");
}

// A short area puts the own status text beside the board: the key help then stands in four
// lines in that column, the lowest in the last 60 pixels, each 40 pixels above the other.
TEST_F(SeatDisplay, BesideTheBoardTheKeyHelpStandsInFourLines) {
  Seat({1, 2});
  HWND host = Open();
  table_->Move(5, 30, 724, 600);
  const RECT own = table_->m_rcSeatText[0];
  ASSERT_LT(own.left, table_->m_rcMyBoard.left);
  Picture p = Paint(host);
  Snapshot(host, "seat_display_short.png");
  const int left = std::max<int>(own.left, 0);
  for (int line = 0; line < 4; ++line) {
    const RECT band{left, 600 - 60 - 40 * line, own.right, 600 - 40 * line};
    EXPECT_GT(p.Bright(band), 20) << "line " << line;
  }
  // Nothing in the gaps between the bands' texts, nor at the bottom right.
  EXPECT_EQ(p.Bright(RECT{left, 600 - 60 - 40 * 3 - 30, own.right, 600 - 60 - 40 * 3 - 5}), 0);
  EXPECT_EQ(p.Bright(RECT{table_->m_rcMyBoard.right + 2, 600 - 50, 724 - 10, 600 - 10}), 0);
}

}  // namespace
