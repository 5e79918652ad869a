// A parent window for tests of the standard controls: it records the WM_COMMAND notifications
// its children send, and holds the 13-pixel "宋体" font the controls are given.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"

class ControlFixture : public ::testing::Test {
 protected:
  // `parentAt`: where the 300 x 300 parent stands on the screen.
  explicit ControlFixture(POINT parentAt = {0, 0}) : parentAt_(parentAt) {}

  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    commands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ControlTestParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ControlTestParent", "p", WS_POPUP | WS_VISIBLE, parentAt_.x, parentAt_.y, 300, 300,
                             nullptr, nullptr, nullptr, nullptr);
    font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  }
  void TearDown() override {
    platform::win::testing::ResetWindowSystem();
    DeleteObject(font);
  }

  // How many times control `id` sent `code` to the parent.
  static int Notified(int id, int code) {
    int n = 0;
    for (auto [i, c] : commands) n += i == id && c == code;
    return n;
  }

  static inline std::vector<std::pair<int, int>> commands;  // (control id, notification), in order
  HWND parent = nullptr;
  HFONT font = nullptr;

 private:
  static LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
      commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
  }

  POINT parentAt_;
};
