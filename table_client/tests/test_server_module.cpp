// The server module's lock count and its shutdown monitor.
#include <gtest/gtest.h>

#include <future>

#include "table_client/server_module.h"

namespace {

// Runs a real module against its lock count: the watch starts first, and dropping the last lock
// lets the monitor call the quit action.
TEST(ServerModule, TheMonitorQuitsOnceTheLastLockIsGone) {
  ServerModule m;
  std::promise<void> quit;
  int quits = 0;
  m.SetQuitAction([&] {
    // Counted before the promise is set, so a ready future guarantees the increment is visible.
    ++quits;
    quit.set_value();
  });
  m.SetShutdownDelay(10);
  ASSERT_TRUE(m.StartShutdownWatch());
  EXPECT_EQ(m.Lock(), 1);
  EXPECT_EQ(m.Lock(), 2);
  EXPECT_EQ(m.ReleaseLock(), 1);
  EXPECT_EQ(m.ReleaseLock(), 0);
  ASSERT_EQ(quit.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  m.Term();
  EXPECT_EQ(quits, 1);
}

TEST(ServerModule, StoppingTheModuleEndsAWaitingMonitorWithoutQuitting) {
  ServerModule m;
  bool quit = false;
  m.SetQuitAction([&] { quit = true; });
  ASSERT_TRUE(m.StartShutdownWatch());
  // One lock stays held, so Term ends the wait with the count at 1.
  m.Lock();
  m.Term();
  EXPECT_FALSE(m.Running());
  EXPECT_FALSE(quit);
  EXPECT_EQ(m.ReleaseLock(), 0);  // no monitor, no event: only the count moves
}

}  // namespace
