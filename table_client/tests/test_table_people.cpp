// The people at one table, as the table window shows them: players and watchers in the person
// list, a watcher who enters and leaves (the list and the chat lines), chat lines received
// under this table's labels; written out as a PNG to be looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "table_client/link_game_manager.h"
#include "table_client/salon_app.h"
#include "table_framework/tests/session_fixture.h"

using namespace module_test;
namespace wt = platform::win::testing;

namespace {

// Lets Pack lay out a 3021 message, then keeps the body alone by cutting 32 bytes in front and 17
// behind; a 100-byte frame would leave 51.
std::vector<uint8_t> ChatBody(int32_t sender, const std::string& text) {
  CPtbChatMessage_InDesk m;
  m.header.person_id = sender;
  m.SetText(text);
  TableFrameBuffer frame;
  TableFrameHeader header(3021, static_cast<uint32_t>(m.GetSize()));
  m.Pack(frame, &header);
  return std::vector<uint8_t>(frame.GetData() + 32, frame.GetData() + frame.GetSize() - 17);
}

// A 256-byte person record built by hand, numbers high byte first. The zero fill ends both names,
// so user may have at most 33 bytes: from offset 4 a longer one would lose its closing zero to the
// nickname at 38.
std::vector<uint8_t> Watcher256(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t watchno) {
  std::vector<uint8_t> b(256, 0);
  // Seat 2 at offset 220 gives the bytes 0 and 2.
  auto u16 = [&](size_t off, uint16_t v) {
    b[off] = uint8_t(v >> 8);
    b[off + 1] = uint8_t(v);
  };
  b[0] = uint8_t(id >> 24), b[1] = uint8_t(id >> 16), b[2] = uint8_t(id >> 8), b[3] = uint8_t(id);
  std::memcpy(&b[4], user, std::strlen(user));
  std::memcpy(&b[38], nick, std::strlen(nick));
  u16(216, kPersonStatusWatching);
  u16(220, uint16_t(seat));
  u16(222, uint16_t(watchno));
  return b;
}

class TablePeople : public ::testing::Test {
 protected:
  // COM is started before the modules are registered, and the person list is emptied because
  // theApp outlives a single test. If an assertion fails here the test body is skipped, but
  // TearDown still runs.
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    CoInitialize(nullptr);
    registry_ = std::make_unique<TempRegistry>();
    ResetTableModeGlobals();
    theApp.Settings().DeletePersons();
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("PtbControls.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("link.so")), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(GameModulePath("Pavolet.so")), S_OK);
  }
  // The manager goes first, while the persons, windows and COM its parts were built on still
  // exist. It may be null when the test stopped early.
  void TearDown() override {
    manager_.reset();
    theApp.Settings().DeletePersons();
    ResetTableModeGlobals();
    wt::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  // The figures follow from the id: 2 gets score 300, 6 wins, 2 losses and the membership. The
  // list owns the record; the returned pointer survives later growth because just the owning
  // pointers move.
  PersonRecord* Add(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t status, int16_t watchno) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "%s", user);
    std::snprintf(p->nickname, sizeof p->nickname, "%s", nick);
    p->seatno = seat;
    p->status = status;
    p->watchno = watchno;
    p->deskno = 0;
    p->gamescore = static_cast<int32_t>(id * 150);
    p->winnum = static_cast<int32_t>(id * 3);
    p->losenum = static_cast<int32_t>(id);
    p->sex = static_cast<int16_t>(id % 2);
    p->ismember = static_cast<int16_t>(id == 2);
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  std::unique_ptr<TempRegistry> registry_;
  std::unique_ptr<CLinkGameManager> manager_;
};

TEST_F(TablePeople, PlayersWatchersAndTheirChatAtTheTable) {
  theApp.Settings().m_pMe = Add(1, "ann1", "安妮", 0, kPersonStatusPlaying, -1);
  Add(2, "bob2", "鲍勃", 1, kPersonStatusPlaying, -1);
  Add(3, "cat3", "小猫", 2, kPersonStatusPlaying, -1);
  Add(4, "dan4", "丹尼", 1, kPersonStatusWatching, 0);

  HWND wnd = MakeParent();
  MoveWindow(wnd, 0, 0, 1024, 768, FALSE);
  manager_ = std::make_unique<CLinkGameManager>();
  manager_->NewTable(1);
  ASSERT_TRUE(manager_->CreateSeatShowBoard(wnd, wnd));
  ASSERT_TRUE(manager_->CreatePersonList(wnd, wnd));
  // The four persons must be in the settings by now; later ones arrive through messages.
  manager_->m_pPersonList->FillPersons();
  ASSERT_TRUE(manager_->CreateChat(wnd, wnd));
  ASSERT_TRUE(manager_->SetUpTable(wnd, wnd));
  manager_->InitParts();
  session_test::FakeSocket socket;
  manager_->m_pChat->SetSocket(&socket);
  CLinkSalonImp& table = *manager_->m_pTable;

  // Both lengths count 17 bytes more than the vector holds: 273 for a watcher record, 29 for the
  // leave body.
  auto person = [&](uint16_t code, const std::vector<uint8_t>& body) {
    table.HandlePersonMessage(code, static_cast<int32_t>(body.size() + 17), body.data(),
                              static_cast<int32_t>(body.size() + 17));
  };
  auto chat = [&](int32_t sender, const std::string& text) {
    const std::vector<uint8_t> body = ChatBody(sender, text);
    manager_->m_pChat->OnNetMessage(3021, static_cast<int32_t>(body.size() + 17), wnd, body.data(),
                                    static_cast<int32_t>(body.size()));
  };
  chat(2, "鲍勃(bob2)说：大家好，开始吧");
  person(3107, Watcher256(5, "eve5", "伊芙", 2, 1));  // watches seat 2
  person(3107, Watcher256(6, "fay6", "菲菲", 4, 2));  // a seat without a player
  chat(5, "伊芙(eve5[旁观<小猫>])说：加油!");
  chat(9, "nobody(x)说：not at this table");  // dropped
  // The person id fills the first four bytes, high byte first, so 6 in the last of them names the
  // watcher at seat 4.
  std::vector<uint8_t> leave(12, 0);
  leave[3] = 6;
  person(3027, leave);
  chat(3, "anything：谢谢");

  const auto& persons = theApp.Settings().m_Persons;
  // Four added, two entered and one left makes five; the one who left is then expected among the
  // retired persons.
  ASSERT_EQ(persons.size(), 5u);
  EXPECT_EQ(theApp.Settings().m_RetiredPersons.size(), 1u);
  EXPECT_STREQ(persons[4]->nickname, "伊芙");

  // Read as left, top, width and height, the parts tile the window: the table ends at 729 where
  // the right column starts, and both reach down to 758.
  table.Move(5, 30, 724, 728);
  manager_->m_pSeatShowBoard->Move(729, 132, 290, 160);
  manager_->m_pPersonList->Move(729, 312, 290, 200);
  manager_->m_pChat->Move(729, 532, 290, 226);
  RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wt::PumpMessages();
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(wnd, std::string(out ? out : ".") + "/table_people.png"));
  // The socket is a local of this test while the manager lives until TearDown, so the chat must
  // let go of it here.
  manager_->m_pChat->SetSocket(nullptr);
}

}  // namespace
