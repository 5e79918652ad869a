// The play table for the hand tests: created with its real controls under a table window
// whose timers reach it, its boards seen through recorders, the persons of the table in the
// application's list.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/win/testing.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_client/tests/recording_board.h"
#include "table_framework/tests/session_fixture.h"

namespace hand_table {

// The folder comes from the environment variable, or is the current directory if that is not set.
// It is made absolute, so the module paths built from it do not depend on later directory changes.
inline std::string GameFolder() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return std::filesystem::absolute(dir ? dir : ".").string();
}

// The play table with the game folder as its program folder, recording what it shows.
class TestLinkSalon : public CLinkSalonImp {
 public:
  // The notices, chat lines and sounds are collected instead of being passed to the base class, so
  // tests can check them as plain lists.
  void ShowEndOfGameNotice(const std::string& text) override { ends.push_back(text); }
  void ShowTimedNotice(const std::string& text, uint32_t) override { timed.push_back(text); }
  void ShowChatLine(const ChatTextStyle& style, const char* text) override {
    chat.push_back(text);
    chatColours.push_back(style.colour);
  }
  void PlaySound(const char* name) override { sounds.push_back(name); }
  void SendMapChoice(int32_t map) override {
    // Recorded first and then passed on, so unlike the notices a map choice still takes its normal
    // course.
    mapChoices.push_back(map);
    CLinkSalonImp::SendMapChoice(map);
  }

  std::vector<std::string> ends, timed, chat, sounds;
  std::vector<uint32_t> chatColours;
  std::vector<int32_t> mapChoices;

 protected:
  std::string ProgramFolder() const override { return platform::ToWindowsPath(GameFolder()); }
};

// Each test starts from a reset window system, reset table globals and an empty person list,
// because these are shared by the process and would carry over from the test before. Tests add
// persons, call SetMe, then Open, and raise events on the result.
class HandTableFixture : public ::testing::Test {
 protected:
  static constexpr int16_t kDesk = 1;

  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    platform::win::testing::TakeMessageBoxes();
    CoInitialize(nullptr);
    // The temporary registry has to be in place before the modules are registered below, and it is
    // held until TearDown has finished with the windows.
    registry_ = std::make_unique<module_test::TempRegistry>();
    ResetTableModeGlobals();
    ResetTableSessionState();
    theApp.Settings().DeletePersons();
    const std::string game = GameFolder();
    ASSERT_EQ(platform::com::RegisterServerModule(game + "/PtbControls.so"), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(game + "/link.so"), S_OK);
    ASSERT_EQ(platform::com::RegisterServerModule(game + "/Pavolet.so"), S_OK);  // the avatar windows
    // The window class is registered once for the process; the static flag keeps later tests from
    // registering the same name again.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &HandTableFixture::WndProc;
      wc.lpszClassName = "HandTestTable";
      RegisterClassA(&wc);
      registered = true;
    }
    wnd_ = CreateWindowExA(0, "HandTestTable", "table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                           nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The order matters: clearing the pointer first keeps timer messages away from a table that is
    // being destroyed. The table goes before the recorders because its board pointers refer to
    // them, and the window goes after the table created under it.
    s_table = nullptr;
    table_.reset();
    for (auto& b : boards_) b.reset();
    theApp.Settings().DeletePersons();
    ResetTableModeGlobals();
    if (wnd_) DestroyWindow(wnd_);
    platform::win::testing::ResetWindowSystem();
    registry_.reset();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  PersonRecord* AddPerson(uint32_t id, int16_t seat, int16_t status) {
    // The settings' list owns the record; the returned pointer is valid until DeletePersons. A
    // watching person gets watchno 1, all others -1.
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "user%u", id);
    std::snprintf(p->nickname, sizeof p->nickname, "nick%u", id);
    p->deskno = kDesk;
    p->seatno = seat;
    p->status = status;
    p->watchno = status == kPersonStatusWatching ? 1 : -1;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  void SetMe(PersonRecord* me) {
    theApp.Settings().m_pMe = me;
    // The player flag is derived from the status at this moment, so a later change of status needs
    // another call. The person must not be null.
    GetTableModeGlobals().isPlayer = me->status == kPersonStatusPlaying ? 1 : 0;
  }

  // Creates the table with its controls, lays it out and puts a recorder over every board.
  void Open() {
    table_ = std::make_unique<TestLinkSalon>();
    // Set before Create, so that timer messages arriving during the creation already reach the
    // table.
    s_table = table_.get();
    ASSERT_TRUE(table_->Create(wnd_, wnd_));
    table_->Move(5, 30, 724, 728);
    for (int i = 0; i < table_->BoardCount(); ++i) {
      // The recorder is built around the board the table created and then takes its place in the
      // table's array. From here on the table's calls through that pointer arrive at the recorder,
      // which boards_ keeps alive.
      boards_[size_t(i)] = std::make_unique<RecordingBoard>(table_->m_pBoards[size_t(i)]);
      table_->m_pBoards[size_t(i)] = ILinkAgainPtr(static_cast<ILinkAgain*>(boards_[size_t(i)].get()));
    }
  }
  RecordingBoard& BoardAt(int location) { return *boards_[size_t(location)]; }

  // The own board's Peek_On_Play (the board removed the pair) as the board raises it.
  void RaisePlay(UINT controlId, const NodeEntry& a, const NodeEntry& b, int16_t left, int16_t match) {
    // The two nodes are passed by address and the event is delivered before this function returns,
    // so the caller's local variables are sufficient.
    VARIANT args[4];
    for (auto& v : args) VariantInit(&v);
    // Arguments travel last first.
    args[3].vt = VT_I8;
    args[3].llVal = reinterpret_cast<intptr_t>(&a);
    args[2].vt = VT_I8;
    args[2].llVal = reinterpret_cast<intptr_t>(&b);
    args[1].vt = VT_I2;
    args[1].iVal = left;
    args[0].vt = VT_I2;
    args[0].iVal = match;
    DISPPARAMS p{args, nullptr, 4, 0};
    table_->m_wndLinkTable.OnBoardEvent(controlId, DISPID_LINKEV_Peek_On_Play, &p);
  }
  void RaiseWatch(const NodeEntry& a, const NodeEntry& b) {
    VARIANT args[2];
    for (auto& v : args) VariantInit(&v);
    args[1].vt = VT_I8;
    args[1].llVal = reinterpret_cast<intptr_t>(&a);
    args[0].vt = VT_I8;
    args[0].llVal = reinterpret_cast<intptr_t>(&b);
    DISPPARAMS p{args, nullptr, 2, 0};
    // Raised for the first board's id, whereas RaisePlay lets the test choose the control.
    table_->m_wndLinkTable.OnBoardEvent(kFirstBoardId, DISPID_LINKEV_Peek_On_Watch, &p);
  }
  // A command button's message as the strip sends it.
  void Press(int index) { SendMessageA(table_->m_wndLinkTable.m_hWnd, WM_SHOW_BUTTON_FIRST + UINT(index), 0, 0); }

  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Timer messages are taken just while a table is set; before Open and during TearDown they get
    // the default handling.
    if (msg == WM_TIMER && s_table) {
      s_table->OnTimer(hwnd, static_cast<UINT>(wp));
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  // A window procedure has no object of its own, so the current table is reached through this
  // static pointer.
  static inline TestLinkSalon* s_table = nullptr;
  std::unique_ptr<module_test::TempRegistry> registry_;
  HWND wnd_ = nullptr;
  std::array<std::unique_ptr<RecordingBoard>, kMaxLocations> boards_;
  // Declared after boards_ and so destroyed before it, which keeps the recorders alive for the
  // table even if TearDown did not release them.
  std::unique_ptr<TestLinkSalon> table_;
};

}  // namespace hand_table
