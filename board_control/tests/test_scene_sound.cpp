// The four sounds: which click plays which, the sound switch at any time, a missing file, and
// music set-up failures shown once.
#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;
using platform::win::testing::TakeMessageBoxes;

class SoundTest : public SceneTest {
 protected:
  // An unlocked 1 x 4 board: type 1 at 0 and 1 (neighbours), type 2 at 2, type 1 at 3.
  CGame& Board() {
    CGame& g = MakeGame(480, 120);
    LoadSheets(g);
    g.StartOneHand();
    const NodeEntry entries[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}};
    g.InitCommNodes(1, 1, 4, 4, entries);
    return g;
  }
  void ClickCell(int index) { game_->OnClick(index * 120 + 60, 60); }
};

TEST_F(SoundTest, ClicksAndLinksPlayTheirSounds) {
  CGame& g = Board();
  g.InitMouse(main_);
  ClickCell(0);  // select
  ClickCell(2);  // another type: select
  ClickCell(3);  // same type as 2? no: 2 and 3 differ -> select
  ClickCell(0);  // type 1 like 3, blocked by 1 and 2: refusal
  ClickCell(1);  // links 0 and 1
  platform::win::testing::AdvanceClock(150);
  EXPECT_EQ(Played(), (std::vector<std::string>{"butup.wav", "butup.wav", "butup.wav", "modem.wav", "SWPCM166.WAV",
                                                "SOUND53.WAV"}));
  const auto records = platform::sound::PlayedSounds();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].repeats, 0u);  // heard once
  EXPECT_TRUE(records[0].downloaded);
  EXPECT_NE(records[0].file.find("\\wav\\"), std::string::npos);
}

TEST_F(SoundTest, SwitchingSoundOnDuringAHandIsHeard) {
  CGame& g = Board();
  g.EnableSound(false);
  g.InitMouse(main_);
  ClickCell(0);
  EXPECT_TRUE(Played().empty());
  g.EnableSound(true);
  ClickCell(0);
  EXPECT_EQ(Played(), std::vector<std::string>{"butup.wav"});
  g.EnableSound(false);
  ClickCell(0);
  EXPECT_EQ(Played().size(), 1u);
}

TEST_F(SoundTest, AMissingFileLeavesOnlyThatSoundSilent) {
  fs::remove(dir_ / "wav" / "butup.wav");
  CGame& g = Board();
  g.InitMouse(main_);
  ClickCell(0);
  ClickCell(3);  // refusal
  EXPECT_EQ(Played(), std::vector<std::string>{"modem.wav"});
}

TEST_F(SoundTest, MusicFailuresAreShownOnceAndTheBoardGoesOnSilently) {
  struct Case {
    bool loaderFails, performanceFails;
    const char* text;
  };
  for (Case c : {Case{true, false, "IID_IDirectMusicLoader8 没建立"},
                 Case{false, true, "IID_IDirectMusicPerformance8 没建立"}}) {
    SCOPED_TRACE(c.text);
    platform::sound::SetCreateFailure(c.loaderFails, c.performanceFails);
    CGame& g = Board();
    g.InitMouse(main_);
    g.InitMouse(main_);
    const auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    ClickCell(0);
    ClickCell(1);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(g.m_Board.LeftNum(), 2);
    EXPECT_NE(g.m_pKeyboard, nullptr);
    platform::sound::SetCreateFailure(false, false);
  }
}

}  // namespace
