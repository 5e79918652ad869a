// The board's keys, polled every 30 ms: SPACE, F1, F2 and F3 act once per press, only on an
// unlocked board, the first of them alone; a lost keyboard is re-acquired a bounded number of
// times per poll.
#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;
using platform::win::testing::AdvanceClock;
using platform::win::testing::InjectKey;

class KeysTest : public SceneTest {
 protected:
  // An unlocked 2 x 4 board with two linkable pairs, keys and sounds set up.
  CGame& Board() {
    CGame& g = MakeGame(480, 240);
    LoadSheets(g);
    g.StartOneHand();
    const NodeEntry entries[] = {{0, 1}, {1, 1}, {6, 2}, {7, 2}};
    g.InitCommNodes(1, 2, 4, 4, entries);
    g.InitMouse(main_);
    return g;
  }
  static void Key(UINT vk, bool down) { InjectKey(vk, 0, down); }
  static std::vector<UINT> Messages() {
    std::vector<UINT> m;
    for (const Sent& s : SentMessages()) m.push_back(s.msg);
    SentMessages().clear();
    return m;
  }
  int Hinted() {
    int n = 0;
    for (int i = 0; i < game_->m_Board.NodeCount(); ++i) n += game_->m_Board.Node(i)->state == NodeSystemHint;
    return n;
  }
};

TEST_F(KeysTest, EachKeyActsOncePerPress) {
  CGame& g = Board();
  struct Case {
    UINT vk;
    UINT msg;
  };
  for (Case c : {Case{VK_F1, WM_LINK_FRIEND}, Case{VK_F2, WM_LINK_ARRANGE}, Case{VK_F3, WM_LINK_STYLE}}) {
    SCOPED_TRACE(c.vk);
    Key(c.vk, true);
    AdvanceClock(300);  // ten polls with the key held
    EXPECT_EQ(Messages(), std::vector<UINT>{c.msg});
    Key(c.vk, false);
    AdvanceClock(30);
    Key(c.vk, true);
    AdvanceClock(30);
    Key(c.vk, false);
    AdvanceClock(30);
    EXPECT_EQ(Messages(), std::vector<UINT>{c.msg});
  }
  (void)g;
}

TEST_F(KeysTest, SpaceHintsUntilTheHintsAreUsedUp) {
  CGame& g = Board();
  Key(VK_SPACE, true);
  AdvanceClock(300);
  Key(VK_SPACE, false);
  EXPECT_EQ(Hinted(), 2);
  EXPECT_EQ(g.m_Board.SystemHintsUsed(), 1);
  // Again while the pair is shown: nothing changes.
  Key(VK_SPACE, true);
  AdvanceClock(30);
  Key(VK_SPACE, false);
  AdvanceClock(30);
  EXPECT_EQ(g.m_Board.SystemHintsUsed(), 1);
  EXPECT_TRUE(Messages().empty());

  // Hints used up: the host hears it once per press, not on every poll.
  g.m_Board.SetSystemHintsUsed(6);
  Key(VK_SPACE, true);
  AdvanceClock(300);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_LINK_SYSHELP});
  Key(VK_SPACE, false);
  AdvanceClock(30);
}

TEST_F(KeysTest, SpaceAndF1TogetherRunTheHintAlone) {
  CGame& g = Board();
  Key(VK_SPACE, true);
  Key(VK_F1, true);
  AdvanceClock(300);
  EXPECT_EQ(Hinted(), 2);
  EXPECT_TRUE(Messages().empty());
  (void)g;
}

TEST_F(KeysTest, NothingActsOnALockedBoard) {
  CGame& g = Board();
  g.m_bInputLocked = 1;
  Key(VK_SPACE, true);
  Key(VK_F2, true);
  AdvanceClock(90);
  EXPECT_EQ(Hinted(), 0);
  EXPECT_TRUE(Messages().empty());
  // Unlocked while the keys are still held: they act on their next press only.
  g.m_bInputLocked = 0;
  AdvanceClock(90);
  EXPECT_TRUE(Messages().empty());
  Key(VK_F2, false);
  AdvanceClock(30);
  Key(VK_F2, true);
  AdvanceClock(30);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_LINK_ARRANGE});
}

TEST_F(KeysTest, ALostKeyboardIsReacquiredBoundedlyAndWorksAgain) {
  Board();
  const int before = platform::input::AcquireCalls();
  platform::input::LoseKeyboard(1000000);
  AdvanceClock(300);  // ten polls, each trying a few times
  const int tried = platform::input::AcquireCalls() - before;
  EXPECT_GT(tried, 0);
  EXPECT_LE(tried, 10 * 3);

  platform::input::LoseKeyboard(2);
  AdvanceClock(90);
  Messages();
  Key(VK_F3, true);
  AdvanceClock(60);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_LINK_STYLE});
  Key(VK_F3, false);
  AdvanceClock(30);

  // F1 held when another program comes to the front and released there: pressed again on the
  // way back, it acts.
  Key(VK_F1, true);
  AdvanceClock(30);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_LINK_FRIEND});
  platform::win::testing::DeactivateApp();
  AdvanceClock(90);
  Key(VK_F1, false);
  SetForegroundWindow(main_);
  Key(VK_F1, true);
  AdvanceClock(90);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_LINK_FRIEND});
}

TEST_F(KeysTest, NoKeysWithoutAMainWindowOrAKeyboard) {
  CGame& g = MakeGame(480, 240);
  g.m_bInputLocked = 0;
  g.InitMouse(nullptr);
  EXPECT_EQ(g.m_pKeyboard, nullptr);
  EXPECT_EQ(g.m_pLoader, nullptr);
  EXPECT_FALSE(KillTimer(hwnd_, kKeyboardTimer));

  platform::input::SetCreateFailure(false, true);
  g.InitMouse(main_);
  EXPECT_EQ(g.m_pKeyboard, nullptr);
  EXPECT_FALSE(KillTimer(hwnd_, kKeyboardTimer));
  EXPECT_NE(g.m_pLoader, nullptr);  // the sounds are set up all the same
  EXPECT_TRUE(platform::win::testing::TakeMessageBoxes().empty());
}

}  // namespace
