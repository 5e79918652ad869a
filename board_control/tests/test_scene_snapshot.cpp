// A full board drawn from the game folder's own sheets, with normal, friend-marked,
// hint-marked and selected tiles and a link line, written out as scene_board.png for a person
// to look at.
#include <cstdlib>

#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;

class SnapshotTest : public SceneTest {};

TEST_F(SnapshotTest, FullBoardWithMarksAndALinkLine) {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  // The variable may be unset, and a path must not be built from a null pointer. Without the
  // folder or its tile sheet the test is skipped, not failed.
  const fs::path link = game ? fs::path(game) / "link" : fs::path();
  if (!game || !fs::exists(link / "image" / "style0" / "style0.png")) GTEST_SKIP() << "no game folder with sheets";
  const std::string folder = WinPath(link);

  CGame& g = MakeGame(480, 480);
  g.SetBorder(5);
  g.SetNodeSize(40, 40);
  g.SetResourceDir(folder.c_str());
  g.AddLinkImage(Info(1024, 512, 40, 40, 20, folder + "\\image\\style0\\style0.png"));
  FileInfo line = Info(64, 64, 16, 16, 4, folder + "\\image\\line.bmp");
  g.InitLineImage(line);
  g.StartOneHand();

  // 11 x 11 tiles; row 5 from column 1 and column 9 below it are cleared for a path from
  // (5, 0) to (8, 9).
  constexpr int kN = 11;
  std::vector<NodeEntry> entries;
  for (int i = 0; i < kN * kN; ++i) {
    const int r = i / kN, c = i % kN;
    // Leaves out 9 cells of row 5 and 2 of column 9, so 121 - 11 = 110 tiles remain.
    if ((r == 5 && c >= 1 && c <= 9) || (c == 9 && (r == 6 || r == 7))) continue;
    entries.push_back({static_cast<int16_t>(i), static_cast<int16_t>((i * 7 + r) % 40)});
  }
  // The two ends, indices 55 and 97, get the same type so that they can be linked.
  for (NodeEntry& e : entries)
    if (e.index == 5 * kN || e.index == 8 * kN + 9) e.type = 39;
  g.InitCommNodes(1, kN, kN, static_cast<int16_t>(entries.size()), entries.data());
  // The border takes 5 on both sides: (480 - 10) / 11 is 42 in whole pixels. The click helper
  // relies on this, adding 21 to reach the middle of a cell.
  ASSERT_EQ(g.m_Board.CellWidth(), 42);

  auto click = [&](int r, int c) { g.OnClick(5 + c * 42 + 21, 5 + r * 42 + 21); };
  click(5, 0);
  click(8, 9);
  // The clock is not advanced after the link, so both tiles stay in this state and the line is
  // still there for the frame below.
  ASSERT_EQ(g.m_Board.Node(5, 0)->state, NodeRemoving);
  const NodeEntry a{0, 0}, b{1, 0};
  g.HelpByFriend(&a, &b);
  ASSERT_TRUE(g.SystemHelp());
  click(10, 10);
  int hinted = 0;
  // Counted after the click on (10, 10), so the hint marks must outlast a new selection.
  for (int i = 0; i < g.m_Board.NodeCount(); ++i) hinted += g.m_Board.Node(i)->state == NodeSystemHint;
  EXPECT_EQ(hinted, 2);
  EXPECT_EQ(g.m_Board.Node(10, 10)->state, NodeSelected);
  EXPECT_EQ(g.m_Board.Node(0, 0)->state, NodeFriendHint);

  platform::gfx::testing::TakeDrawRecords(g.m_pDevice);
  g.Render();
  std::vector<int> lineFrames;
  int tiles = 0;
  for (const DrawRecord& r : Sprites()) {
    if (r.texture.find("line.bmp") != std::string::npos) lineFrames.push_back(r.source.left / 16 + 4 * (r.source.top / 16));
    if (r.texture.find("style0.png") != std::string::npos) ++tiles;
  }
  // The two linked tiles are still drawn while they are being removed, so all 110 count.
  EXPECT_EQ(tiles, static_cast<int>(entries.size()));
  // Frame 2 leaves the first tile, eight 4s cross columns 1 to 8, 9 is the corner at (5, 9), two
  // 5s go down and 1 enters (8, 9).
  EXPECT_EQ(lineFrames, (std::vector<int>{2, 4, 4, 4, 4, 4, 4, 4, 4, 9, 5, 5, 1}));

  const std::string out = (fs::current_path() / "scene_board.png").string();
  ASSERT_TRUE(platform::gfx::WritePng(out, platform::gfx::testing::BackBuffer(g.m_pDevice), true));
  std::printf("board written to %s\n", out.c_str());
}

}  // namespace
