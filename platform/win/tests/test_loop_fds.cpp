// The message loop with watched descriptors on the virtual clock: a modal loop ends on work
// done in a descriptor callback alone, and an answer that becomes ready while the loop waits
// is served before the clock moves on to the next timer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace t = platform::win::testing;

namespace {

std::vector<UINT>* g_seen = nullptr;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER || m == WM_USER) {
    g_seen->push_back(m);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

class LoopFds : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    g_seen = &seen_;
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "TestLoopFds";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    h_ = CreateWindowExA(0, "TestLoopFds", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, a_), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, b_), 0);
  }
  void TearDown() override {
    t::ResetWindowSystem();  // unwatches everything
    for (int fd : {a_[0], a_[1], b_[0], b_[1]}) close(fd);
  }
  static void Put(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
  static void Take(int fd) {
    char c;
    (void)!read(fd, &c, 1);
  }

  std::vector<UINT> seen_;
  HWND h_ = nullptr;
  int a_[2] = {-1, -1};
  int b_[2] = {-1, -1};
};

TEST_F(LoopFds, ModalLoopEndsOnWorkDoneInADescriptorCallback) {
  // The timer is only a backstop: reaching it means the loop missed the end.
  SetTimer(h_, 1, 1000, nullptr);
  bool done = false;
  platform::win::WatchFd(a_[0], POLLIN, [&](int fd, short) {
    Take(fd);
    done = true;  // no message is posted
  });
  Put(a_[1]);
  EXPECT_TRUE(platform::win::RunModalLoop([&] { return done; }));
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(LoopFds, AnswerOnItsWayIsServedBeforeTheClockMoves) {
  // A request goes out on `a`; its answer comes back on `b` while the loop waits, and the
  // answer's callback posts the message. The keep-alive-like timer must not fire first.
  SetTimer(h_, 7, 30000, nullptr);
  platform::win::WatchFd(a_[0], POLLIN, [&](int fd, short) {
    Take(fd);
    Put(b_[1]);
  });
  platform::win::WatchFd(b_[0], POLLIN, [&](int fd, short) {
    Take(fd);
    PostMessageA(h_, WM_USER, 0, 0);
  });
  Put(a_[1]);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetTickCount(), 0u);

  // With the descriptors quiet the clock does move on to the timer.
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(GetTickCount(), 30000u);
}

TEST_F(LoopFds, ReadyDescriptorThatIsNeverDrainedDoesNotStopTheClock) {
  // A descriptor that stays ready but produces nothing must not keep timers from firing.
  SetTimer(h_, 3, 500, nullptr);
  platform::win::WatchFd(a_[0], POLLIN, [](int, short) {});
  Put(a_[1]);
  EXPECT_TRUE(platform::win::RunModalLoop([&] { return seen_.size() == 2; }));
  EXPECT_EQ(GetTickCount(), 1000u);
}

}  // namespace
