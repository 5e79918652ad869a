// The whole table in one process: the controls registered in a temporary registry, the lobby's
// settings with three players and a watcher, the libraries from the game folder, and the main
// frame with the table window shown maximised on a screen of the test's size.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/path.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/shell.h"
#include "platform/win/testing.h"
#include "table_client/main_frame.h"
#include "table_client/salon_app.h"
#include "table_framework/tests/session_fixture.h"

namespace table_test {

namespace wt = platform::win::testing;

inline std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

inline void AddPerson(int32_t id, const char* name, int16_t status, int16_t seat, bool me = false) {
  auto p = std::make_unique<PersonRecord>();
  p->id = id;
  std::strncpy(p->username, name, sizeof p->username - 1);
  std::strncpy(p->nickname, name, sizeof p->nickname - 1);
  p->status = status;
  p->deskno = 1;
  p->seatno = seat;
  if (me) theApp.Settings().m_pMe = p.get();
  theApp.Settings().m_Persons.push_back(std::move(p));
}

class TableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    wt::TakeMessageBoxes();
    wt::TakeShellExecutes();
    wt::ResetSystemMetrics();
    CoInitialize(nullptr);
    registry_ = std::make_unique<module_test::TempRegistry>();
    for (const char* m : {"PtbControls.so", "link.so", "Pavolet.so"})
      ASSERT_EQ(platform::com::RegisterServerModule(module_test::GameModulePath(m)), S_OK) << m;
    ResetTableModeGlobals();
    theApp.Settings() = TableStartupSettings{};
    TableStartupSettings& s = theApp.Settings();
    s.m_nSeatNum = 6;
    s.m_bPlayer = 1;
    s.m_nServiceType = 1;
    s.m_nGameType = 1;
    s.m_nSubType = 1;
    s.m_strDllFileName = GameFolderWin() + "\\qarnis01.dll";
    s.m_strPageUrl = "http://example.com/page";
    s.m_strHelpUrl = "https://example.com/help";
    s.m_strGameAdvUrl = "http://example.com/advert";
    AddPerson(1001, "玩家一", kPersonStatusPlaying, 0, true);
    AddPerson(1002, "电脑二", kPersonStatusPlaying, 1);
    AddPerson(1003, "电脑三", kPersonStatusPlaying, 2);
    AddPerson(1004, "看客", 5, 0);
    CTableWnd::LastClientHeight() = 0;
    theApp.SetPartFailed(0);
  }
  void TearDown() override {
    theApp.ExitInstance();
    theApp.Settings() = TableStartupSettings{};
    ResetTableModeGlobals();
    wt::ResetSystemMetrics();
    wt::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  // Shows the table on a screen of cx x cy; the failure notices of the connection are left to
  // the fake socket, which replaces the control's.
  void Open(int cx, int cy) {
    wt::SetSystemMetric(SM_CXSCREEN, cx);
    wt::SetSystemMetric(SM_CYSCREEN, cy);
    theApp.ShowTable(nullptr);
    ASSERT_NE(theApp.GetMainFrameWnd(), nullptr);
    frame = theApp.GetMainFrameWnd();
    table = &frame->TableWnd();
    // The socket control's own outcome (nobody listens at the address) is left out: the fake
    // socket takes its place and the control goes.
    table->GameManager().m_wndSocket.reset();
    if (CLinkSalonImp* t = table->GetTable()) {
      t->SetSocket(&socket);
      wt::PumpMessages();
      t->m_bReconnecting = 0;
    }
  }
  void Snapshot(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TORVANE_BUILD_DIR) / "snapshots";
    std::filesystem::create_directories(dir);
    wt::PumpMessages();
    EXPECT_TRUE(platform::display::SnapshotWindowToPNG(frame->m_hWnd, (dir / (name + ".png")).string()));
  }

  std::unique_ptr<module_test::TempRegistry> registry_;
  session_test::FakeSocket socket;
  CMainFrame* frame = nullptr;
  CTableWnd* table = nullptr;
};

inline RECT ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(child), &p);
  return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
}
inline std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace table_test
