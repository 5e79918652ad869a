// The removal animation of a local link: the line on the frames of ticks 1 and 2, the tiles
// gone with the vanish sound at tick 3, the timer killed at tick 4; overlapping links; records
// that outlive their grid; the timers killed by a new hand and by the scene's end.
#include <algorithm>

#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;
using platform::win::testing::AdvanceClock;

// A 4 x 4 board of 120 x 120 cells: pairs of type 1 at (0, 0)-(0, 3) and of type 2 at
// (2, 0)-(2, 3), the cells between them empty.
class AnimationTest : public SceneTest {
 protected:
  CGame& Board() {
    CGame& g = MakeGame(480, 480);
    LoadSheets(g);
    g.InitMouse(main_);
    g.StartOneHand();
    const NodeEntry entries[] = {{0, 1}, {3, 1}, {8, 2}, {11, 2}};
    g.InitCommNodes(1, 4, 4, 4, entries);
    platform::sound::ClearPlayedSounds();
    return g;
  }
  void ClickCell(int index) { game_->OnClick((index % 4) * 120 + 60, (index / 4) * 120 + 60); }
  int16_t State(int index) { return game_->m_Board.Node(index)->state; }
  // Frames of the line sheet in the last frame drawn.
  std::vector<int> LineFrames() {
    std::vector<int> frames;
    for (const DrawRecord& r : Sprites())
      if (r.texture.find("line.png") != std::string::npos) frames.push_back(r.source.left / kLineFrame + 4 * (r.source.top / kLineFrame));
    return frames;
  }
  int Presents() {
    int n = 0;
    for (const DrawRecord& r : platform::gfx::testing::TakeDrawRecords(game_->m_pDevice)) n += r.kind == DrawKind::Present;
    return n;
  }
  bool TimerAlive(UINT_PTR id) { return KillTimer(hwnd_, id) != FALSE; }
};

TEST_F(AnimationTest, LineThenTilesGoneAtTheThirdTickAndTimerKilledAtTheFourth) {
  CGame& g = Board();
  ClickCell(0);
  ClickCell(3);
  ASSERT_EQ(g.m_Animations.size(), 1u);
  EXPECT_EQ(g.m_Animations[0].m_nTimerId, 500);
  EXPECT_EQ(Played(), (std::vector<std::string>{"butup.wav", "SWPCM166.WAV"}));
  EXPECT_EQ(State(0), NodeRemoving);
  EXPECT_EQ(State(3), NodeRemoving);
  ASSERT_EQ(SentMessages().size(), 1u);  // the link was reported at once
  EXPECT_EQ(SentMessages()[0].msg, WM_LINK_RESULT);

  for (int tick = 1; tick <= 2; ++tick) {
    SCOPED_TRACE(tick);
    AdvanceClock(50);
    EXPECT_EQ(g.m_Animations[0].m_nTicks, tick);
    EXPECT_EQ(State(0), NodeRemoving);
    // The line right across two cells, scaled from 8 x 8 to a 120 x 120 cell.
    EXPECT_EQ(LineFrames(), (std::vector<int>{2, 4, 4, 0}));
  }
  EXPECT_EQ(Played().size(), 2u);

  AdvanceClock(50);
  EXPECT_EQ(State(0), NodeEmpty);
  EXPECT_EQ(State(3), NodeEmpty);
  EXPECT_EQ(Played().back(), "SOUND53.WAV");
  EXPECT_TRUE(LineFrames().empty());

  AdvanceClock(50);
  EXPECT_EQ(g.m_Animations[0].m_bRunning, 0);
  Presents();
  AdvanceClock(500);
  EXPECT_EQ(Presents(), 0);  // no timer, no frames
  EXPECT_EQ(Played().size(), 3u);
  EXPECT_FALSE(TimerAlive(500));
}

TEST_F(AnimationTest, OverlappingLinksShareTheTicksAndIdleRecordsAreReused) {
  CGame& g = Board();
  ClickCell(0);
  ClickCell(3);
  AdvanceClock(100);  // two ticks of the first record
  ClickCell(8);
  ClickCell(11);
  ASSERT_EQ(g.m_Animations.size(), 2u);
  EXPECT_EQ(g.m_Animations[1].m_nTimerId, 501);
  EXPECT_TRUE(g.m_Animations[0].m_bRunning);

  // Every event of either timer advances both records: the first ends sooner.
  AdvanceClock(50);
  EXPECT_EQ(State(0), NodeEmpty);
  EXPECT_EQ(g.m_Animations[0].m_bRunning, 0);
  EXPECT_EQ(State(8), NodeRemoving);
  AdvanceClock(100);
  EXPECT_EQ(State(8), NodeEmpty);
  EXPECT_EQ(g.m_Animations[1].m_bRunning, 0);
  const auto played = Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "SOUND53.WAV"), 2);

  // The next link takes the first idle record with its own timer id again.
  const NodeEntry more[] = {{4, 3}, {7, 3}};
  g.ArrangeNodes(2, more);
  ClickCell(4);
  ClickCell(7);
  EXPECT_EQ(g.m_Animations.size(), 2u);
  EXPECT_TRUE(g.m_Animations[0].m_bRunning);
  EXPECT_EQ(g.m_Animations[0].m_nTimerId, 500);
  AdvanceClock(200);
  EXPECT_EQ(State(4), NodeEmpty);
}

TEST_F(AnimationTest, ARecordNeverTouchesAGridThatReplacedItsOwn) {
  CGame& g = Board();
  ClickCell(0);
  ClickCell(3);
  AdvanceClock(50);
  Sprites();
  // The host lays out a new grid (cells freed and made again) while the record runs.
  const NodeEntry entries[] = {{0, 5}, {3, 5}};
  g.InitCommNodes(1, 4, 4, 2, entries);
  AdvanceClock(50);
  EXPECT_TRUE(LineFrames().empty());
  AdvanceClock(50);  // the third tick: the new tiles stay, no vanish sound
  EXPECT_EQ(State(0), NodeNormal);
  EXPECT_EQ(State(3), NodeNormal);
  EXPECT_EQ(Played().back(), "SWPCM166.WAV");
  AdvanceClock(50);
  EXPECT_EQ(g.m_Animations[0].m_bRunning, 0);
  EXPECT_FALSE(TimerAlive(500));
}

TEST_F(AnimationTest, NewHandAndTheScenesEndKillTheTimers) {
  CGame& g = Board();
  ClickCell(0);
  ClickCell(3);
  g.StartOneHand();
  EXPECT_TRUE(g.m_Animations.empty());
  EXPECT_FALSE(TimerAlive(500));

  const NodeEntry entries[] = {{0, 1}, {3, 1}};
  g.InitCommNodes(1, 4, 4, 2, entries);
  ClickCell(0);
  ClickCell(3);
  DropGame();
  EXPECT_FALSE(TimerAlive(500));
  EXPECT_FALSE(TimerAlive(kKeyboardTimer));
}

}  // namespace
