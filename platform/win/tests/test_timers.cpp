#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace t = platform::win::testing;

namespace {

std::vector<std::pair<UINT_PTR, DWORD>>* g_fired = nullptr;

LRESULT TimerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER) {
    g_fired->push_back({w, GetTickCount()});
    return 0;
  }
  if (m == WM_USER) {
    // A nested loop that ends once timer 9 has fired twice.
    int seen = 0;
    size_t before = g_fired->size();
    bool done = platform::win::RunModalLoop([&] {
      seen = 0;
      for (size_t i = before; i < g_fired->size(); ++i) seen += (*g_fired)[i].first == 9;
      return seen >= 2;
    });
    return done ? 1 : 0;
  }
  return DefWindowProcA(h, m, w, l);
}

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    g_fired = &fired_;
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TimerProc;
      wc.lpszClassName = "TestTimers";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    h_ = CreateWindowExA(0, "TestTimers", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  std::vector<std::pair<UINT_PTR, DWORD>> fired_;
  HWND h_ = nullptr;
};

TEST_F(Timers, FireInTimeOrderOnTheVirtualClock) {
  SetTimer(h_, 100, 30, nullptr);
  SetTimer(h_, 500, 50, nullptr);
  t::AdvanceClock(100);
  EXPECT_EQ(fired_, (std::vector<std::pair<UINT_PTR, DWORD>>{{100, 30}, {500, 50}, {100, 60}, {100, 90}, {500, 100}}));
  EXPECT_EQ(GetTickCount(), 100u);
}

TEST_F(Timers, ReplaceKillAndMinimumPeriod) {
  SetTimer(h_, 1, 1000, nullptr);
  t::AdvanceClock(900);
  SetTimer(h_, 1, 300, nullptr);  // same id: replaced and restarted
  t::AdvanceClock(250);
  EXPECT_TRUE(fired_.empty());
  t::AdvanceClock(50);
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(fired_[0].second, 1200u);
  EXPECT_TRUE(KillTimer(h_, 1));
  EXPECT_FALSE(KillTimer(h_, 1));
  SetTimer(h_, 2, 1, nullptr);  // below the minimum: 10 ms
  fired_.clear();
  t::AdvanceClock(35);
  EXPECT_EQ(fired_.size(), 3u);
  DestroyWindow(h_);  // destruction kills the window's timers
  fired_.clear();
  t::AdvanceClock(100);
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(SetTimer(h_, 3, 10, nullptr), 0u);
}

TEST_F(Timers, TimerHandlerMayKillItselfOrOthers) {
  static HWND win;
  win = h_;
  SetTimer(h_, 7, 10, [](HWND h, UINT, UINT_PTR id, DWORD) {
    g_fired->push_back({id, GetTickCount()});
    KillTimer(h, id);
    KillTimer(win, 8);
  });
  SetTimer(h_, 8, 10, nullptr);  // due at the same time, but set later
  t::AdvanceClock(50);
  EXPECT_EQ(fired_, (std::vector<std::pair<UINT_PTR, DWORD>>{{7, 10}}));
}

TEST_F(Timers, NestedLoopServesTimersAndMessages) {
  SetTimer(h_, 9, 40, nullptr);
  PostMessageA(h_, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  ASSERT_EQ(m.message, static_cast<UINT>(WM_USER));
  // The nested loop waits for the timer: with nothing else to do, virtual time moves to it.
  EXPECT_EQ(DispatchMessageA(&m), 1);
  EXPECT_EQ(GetTickCount(), 80u);
  // A quit inside the nested loop ends it and is kept for the outer loop.
  PostQuitMessage(3);
  EXPECT_FALSE(platform::win::RunModalLoop([] { return false; }));
  EXPECT_EQ(platform::win::RunMessageLoop(), 3);
}

}  // namespace
