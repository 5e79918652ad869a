// A table window of the skinned levels with recording parts, inside a main window, skinned
// from the game folder's resource library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/win/testing.h"
#include "table_ui/table_window.h"
#include "table_ui/tests/dialog_fixture.h"

namespace table_window_test {

namespace t = platform::win::testing;

inline std::string GameFolder() {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(game ? game : TORVANE_BUILD_DIR "/game");
}

// Answers null when the library cannot be loaded, which Open checks.
inline HINSTANCE LoadGameLibrary() {
  return LoadLibraryExA((GameFolder() + "\\qarnis01.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// The parts are plain rectangles; every pure operation is recorded by name. The image folder
// is the game folder's (the test program does not lie in the game folder).
class RecordingTable : public CPtbTableWnd3_Adv6 {
 public:
  // Keeps order and repeats; Called only tells whether a name occurs at all.
  std::vector<std::string> calls;
  // Handed out by ReloadResourceLibrary; null unless a test sets it.
  HINSTANCE reloadResult = nullptr;
  RECT movedGame{};
  int calcArgs[2] = {};

  void OnCreateParts() override { calls.push_back("OnCreateParts"); }
  // The last pane takes the remainder, so the heights add up to h despite rounding: 608 gives 160,
  // 152 and 296, and 300 gives 100, 75 and 125.
  void CalcPaneHeights(int c, int h) override {
    calcArgs[0] = c;
    calcArgs[1] = h;
    m_nPaneHeight[0] = static_cast<int16_t>(std::min(h / 3, 160));
    m_nPaneHeight[1] = static_cast<int16_t>(h * 3 / 12);
    m_nPaneHeight[2] = static_cast<int16_t>(h - m_nPaneHeight[0] - m_nPaneHeight[1]);
  }
  void MoveParts() override {
    calls.push_back("MoveParts");
    // Copied at the moment of the call, so a test can see that the game rectangle was already set
    // when the parts were moved.
    movedGame = m_Rect_Game;
  }
  void InvalidateParts() override { calls.push_back("InvalidateParts"); }
  void CheckShowBoardPane() override { calls.push_back("CheckShowBoardPane"); }
  void CheckChatPane() override { calls.push_back("CheckChatPane"); }
  void OpenHelpUrl() override { calls.push_back("OpenHelpUrl"); }
  void OpenPageUrl() override { calls.push_back("OpenPageUrl"); }
  void ShowSettingsDialog() override { calls.push_back("ShowSettingsDialog"); }
  void ExitTable() override { calls.push_back("ExitTable"); }
  CShowElement* GetCaptionElements() override { return nullptr; }
  HINSTANCE ReloadResourceLibrary() override {
    calls.push_back("ReloadResourceLibrary");
    return reloadResult;
  }
  void ReloadSkin(HINSTANCE) override { calls.push_back("ReloadSkin"); }
  // Loads real pictures because Layout takes the sizes of the setup and title rectangles from
  // them.
  void InitButtons() override {
    calls.push_back("InitButtons");
    const std::string img = GameFolder() + "\\image\\";
    m_wndSetup.LoadImages((img + "setup_gray.png").c_str(), (img + "setup_color.png").c_str(), 2, 2);
    for (const char* tip : {"帮助", "设置", "商城", "退出"}) m_wndSetup.AddToolTipText(tip);
    m_wndSetup.SetNotifyWnd(m_hWnd);
    m_wndSetup.CreateToolTips();
    m_wndTitle.LoadImages((img + "icon_1.png").c_str(), (img + "icon_1_gray.png").c_str(), (img + "icon_2.png").c_str(),
                          (img + "icon_2_gray.png").c_str(), 3, 1);
  }
  // Unlike the other overrides, this one also runs the real handler after recording.
  void OnTablePress(POINT p) override {
    calls.push_back("press");
    CPtbTableWnd3_Adv6::OnTablePress(p);
  }
  bool Called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
};

class TableWindowFixture : public ::testing::Test {
 protected:
  // Creates no window; a test has to call Open before it uses table.
  void SetUp() override {
    t::ResetWindowSystem();
    t::ResetSystemMetrics();
  }
  void TearDown() override {
    // The table goes first, while its parent window and the library its skin came from still
    // exist.
    table.reset();
    if (frame) DestroyWindow(frame);
    if (lib) FreeLibrary(lib);
    t::ResetSystemMetrics();
    t::ResetWindowSystem();
  }
  // A maximised main window of the screen's size with the table window in it, laid out.
  void Open(int cx, int cy, int rightWidth = 300) {
    // The screen size has to be set before LoadSkin, which reads it: Open(800, 600) gets the
    // browser strip height of 80.
    t::SetSystemMetric(SM_CXSCREEN, cx);
    t::SetSystemMetric(SM_CYSCREEN, cy);
    // WS_MAXIMIZE is the style bit DrawCaptionButtons looks for on the main window.
    frame = CreateWindowExA(0, "Static", "main", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, cx, cy, nullptr, nullptr,
                            nullptr, nullptr);
    main.m_hWnd = nullptr;
    table = std::make_unique<RecordingTable>();
    table->m_nRightWidth = static_cast<int16_t>(rightWidth);
    table->m_strCaption = "Torvane";
    // Wraps the frame only for the Create call. It is detached again so that the local object's
    // destructor does not destroy the frame.
    CWnd parent;
    parent.SubclassWindow(frame);
    table->Create(75777, &parent);
    parent.UnsubclassWindow();
    lib = LoadGameLibrary();
    // A failed ASSERT leaves only Open, so the test body goes on with a table that has no skin or
    // layout.
    ASSERT_NE(lib, nullptr);
    table->LoadSkin(lib, 0);
    ::SetWindowPos(table->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOZORDER);
    // Comes after SetWindowPos because Layout places the title buttons by the window's actual
    // width.
    table->Layout(0, 0, cx, cy);
    table->RedrawFrame();
    t::PumpMessages();
  }

  HWND frame = nullptr;
  CWnd main;
  std::unique_ptr<RecordingTable> table;
  HINSTANCE lib = nullptr;
};

// Expects edges, not sizes: left, top, right, bottom.
inline bool RectIs(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}
// Shows a rectangle in failure messages, in the order RectIs takes its edges.
inline std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace table_window_test
