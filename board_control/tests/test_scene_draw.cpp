// One frame of the board scene on hand-made sheets: the tile frames by type and state, the small
// tiles, the background, the rank banner, the order of a frame and the colour key.
#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;

// The source rectangle of frame f of the hand-made tile sheet.
RECT TileRect(int f) {
  // Frames are numbered row by row: the remainder picks the column and the quotient the row. Right
  // and bottom lie one past the last pixel, as the source rectangles in the draw records do.
  const LONG l = (f % kTilesPerRow) * kTileFrame, t = (f / kTilesPerRow) * kTileFrame;
  return RECT{l, t, l + kTileFrame, t + kTileFrame};
}

// Linear filtering next to a colour-keyed pixel may darken it a little.
bool Near(uint32_t a, uint32_t b) {
  // Only the three low bytes, the colour channels, are compared; the top alpha byte is ignored. A
  // difference of 8 in a channel still passes, 9 fails.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Matches on a part of the texture path, so a bare file name is enough, and keeps the order of
// drawing: index 1 is the second sprite drawn from that sheet.
std::vector<DrawRecord> Of(const std::vector<DrawRecord>& all, const std::string& file) {
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : all)
    if (r.kind == DrawKind::SpriteDraw && r.texture.find(file) != std::string::npos) out.push_back(r);
  return out;
}

class DrawTest : public SceneTest {};

TEST_F(DrawTest, TileFrameFromTypeAndState) {
  struct Case {
    int16_t type, state;
    int frame;  // -1: not drawn
  };
  // The frames of type 13 lie 8 apart, one step per state. The numbers fit groups of eight types
  // with four rows of eight each: 13 is number 5 of the second group, so 32 + 5 = 37, then 45, 53
  // and 61. A tile being removed keeps the selected look.
  const Case cases[] = {
      {13, NodeNormal, 37},     {13, NodeFriendHint, 45}, {13, NodeSystemHint, 53}, {13, NodeSelected, 61},
      {13, NodeRemoving, 61},   {3, NodeNormal, 3},       {13, 0, -1},              {13, 7, -1},
      {16, NodeNormal, -1},  // a type the sheet has no rows for
      {-3, NodeNormal, -1},
  };
  CGame& g = MakeGame(8, 8);
  LoadSheets(g);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << c.state);
    int16_t type = c.type;
    g.InitNodes(1, 1, 1, 0, &type);
    // The state is written straight to the board after it is built, so values such as 7 can be
    // tried without playing up to them.
    g.m_Board.SetNodeState(0, c.state);
    platform::gfx::testing::TakeDrawRecords(g.m_pDevice);
    g.Render();
    const auto tiles = Of(Sprites(), "tiles.png");
    if (c.frame < 0) {
      EXPECT_TRUE(tiles.empty());
      continue;
    }
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_TRUE(SameRect(tiles[0].source, TileRect(c.frame)));
    // One cell fills the 8 x 8 board, so the tile is drawn at scale 1 and the pixel comes from
    // inside the expected frame.
    EXPECT_EQ(Pixel(1, 1), FrameColour(c.frame, kTileBase));
  }
}

TEST_F(DrawTest, CellsAtTheirPlacesWithTheBoardScaleAndTheColourKey) {
  CGame& g = MakeGame(480, 480);
  LoadSheets(g);
  // 2 x 2 cells of 240 x 240 from entries: scale 240 / 8 = 30.
  const NodeEntry entries[] = {{0, 0}, {3, 5}};
  // Entry index 3 on two columns is row 1, column 1, which puts the second tile at (240, 240).
  g.InitCommNodes(1, 2, 2, 2, entries);
  g.Render();
  const auto tiles = Of(Sprites(), "tiles.png");
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_FLOAT_EQ(tiles[1].x, 240.0f);
  EXPECT_FLOAT_EQ(tiles[1].y, 240.0f);
  EXPECT_FLOAT_EQ(tiles[1].scaleX, 30.0f);
  EXPECT_FLOAT_EQ(tiles[1].scaleY, 30.0f);
  EXPECT_EQ(Pixel(300, 300), FrameColour(5, kTileBase));
  // The black pixel of frame 0 is transparent: the background shows through it.
  EXPECT_PRED2(Near, Pixel(4 * 30 + 15, 4 * 30 + 15), kBackgroundColour);
  // At scale 30, (20, 20) still belongs to source pixel (0, 0). The black pixel is at (4, 4) and
  // covers 120 to 149 on each axis, so 135 above is its middle.
  EXPECT_EQ(Pixel(20, 20), FrameColour(0, kTileBase));
  // Empty cells are not drawn.
  EXPECT_EQ(Pixel(300, 10), kBackgroundColour);
}

TEST_F(DrawTest, SmallTilesDrawTheirTypeWhateverTheState) {
  CGame& g = MakeGame(16, 8);
  LoadSheets(g);
  const int16_t types[] = {2, 3};
  g.InitNodes(LinkBoard::kSmallNodeClass, 1, 2, 0, types);
  // Both states would move a large tile to another frame; here they must change nothing.
  g.m_Board.SetNodeState(0, NodeSelected);
  g.m_Board.SetNodeState(1, NodeSystemHint);
  g.Render();
  const auto small = Of(Sprites(), "small.png");
  ASSERT_EQ(small.size(), 2u);
  // Small frames are 8 wide in one row, so type 2 starts at 2 * 8 = 16 and type 3 at 24.
  EXPECT_EQ(small[0].source.left, 16);
  EXPECT_EQ(small[1].source.left, 24);
  EXPECT_EQ(Pixel(9, 1), FrameColour(3, kSmallBase));
}

TEST_F(DrawTest, BackgroundIsScaledByTheTableWidth) {
  struct Case {
    int w, h;
  };
  // The 400 x 500 case is the telling one: both scales are 400 / 480, so the picture covers 400 x
  // 400 and leaves a strip of 100 rows below it.
  for (Case c : {Case{100, 100}, Case{400, 500}, Case{480, 480}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    CGame& g = MakeGame(c.w, c.h);
    g.SetResourceDir(Folder().c_str());
    g.Render();
    const auto bk = Of(Sprites(), "bk.png");
    ASSERT_EQ(bk.size(), 1u);
    EXPECT_TRUE(SameRect(bk[0].source, RECT{0, 0, 480, 480}));
    EXPECT_FLOAT_EQ(bk[0].scaleX, static_cast<float>(c.w) / 480.0f);
    EXPECT_FLOAT_EQ(bk[0].scaleY, static_cast<float>(c.w) / 480.0f);
    EXPECT_EQ(Pixel(c.w - 1, c.w - 1), kBackgroundColour);
    if (c.h > c.w) {
      // With a width of 400 this reads (10, 410), just under the picture, where only the clear
      // colour can show.
      EXPECT_EQ(Pixel(10, c.w + 10), g.m_dwClearColor);
    }
  }
}

TEST_F(DrawTest, RankBannerCentredWithItsText) {
  CGame& g = MakeGame(480, 480);
  LoadSheets(g);
  // The rank counts from 0, so 2 reads as third place. Centring 200 x 100 on 480 x 480 gives x =
  // (480 - 200) / 2 = 140 and y = (480 - 100) / 2 = 190. Plates are 10 x 5 in the sheet, so rank 2
  // starts at 20 and is enlarged 20 times.
  g.ShowScore(1, 2, 200, 100);
  g.Render();
  auto all = Sprites();
  const auto banner = Of(all, "banner.png");
  ASSERT_EQ(banner.size(), 1u);
  EXPECT_FLOAT_EQ(banner[0].x, 140.0f);
  EXPECT_FLOAT_EQ(banner[0].y, 190.0f);
  EXPECT_TRUE(SameRect(banner[0].source, RECT{20, 0, 30, 5}));
  EXPECT_FLOAT_EQ(banner[0].scaleX, 20.0f);
  EXPECT_FLOAT_EQ(banner[0].scaleY, 20.0f);
  // The text has to be the last record, or the banner would cover it.
  ASSERT_EQ(all.back().kind, DrawKind::Text);
  EXPECT_EQ(all.back().text, "第3名");
  EXPECT_TRUE(SameRect(all.back().rect, RECT{140, 190, 340, 290}));
  EXPECT_EQ(all.back().flags, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(all.back().color, 0xFF000000u);

  // A rank the sheet has no plate for still shows its text.
  g.ShowScore(1, 7, 200, 100);
  g.Render();
  all = Sprites();
  EXPECT_TRUE(Of(all, "banner.png").empty());
  EXPECT_EQ(all.back().text, "第8名");

  // A first argument of 0 takes away both the plate and the text, even with a valid rank.
  g.ShowScore(0, 2, 200, 100);
  g.Render();
  all = Sprites();
  EXPECT_TRUE(Of(all, "banner.png").empty());
  for (const DrawRecord& r : all) EXPECT_NE(r.kind, DrawKind::Text);
}

TEST_F(DrawTest, FrameOrderAndSheetReloads) {
  CGame& g = MakeGame(480, 480);
  LoadSheets(g);
  const int16_t type = 1;
  g.InitNodes(1, 1, 1, 0, &type);
  g.ShowScore(1, 0, 100, 50);
  // Empties the log of set-up records, so that the first record checked below belongs to this
  // frame.
  platform::gfx::testing::TakeDrawRecords(g.m_pDevice);
  g.Render();
  auto records = platform::gfx::testing::TakeDrawRecords(g.m_pDevice);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records.front().kind, DrawKind::Clear);
  EXPECT_EQ(records.front().color, 0xFF5987B2u);
  EXPECT_EQ(records[1].kind, DrawKind::BeginScene);
  EXPECT_EQ(records.back().kind, DrawKind::Present);
  std::vector<std::string> order;
  for (const DrawRecord& r : records)
    if (r.kind == DrawKind::SpriteDraw) order.push_back(fs::path(platform::ToLinuxPath(r.texture)).filename().string());
  // Later sprites cover earlier ones, so the background must come first and the banner last.
  EXPECT_EQ(order, (std::vector<std::string>{"bk.png", "tiles.png", "banner.png"}));

  // A second load replaces the texture; a missing picture leaves the sheet drawing nothing.
  fs::copy_file(dir_ / "tiles.png", dir_ / "other.png");
  FileInfo other = TileInfo();
  std::strcpy(other.path, WinPath(dir_ / "other.png").c_str());
  g.AddLinkImage(other);
  g.Render();
  EXPECT_EQ(Of(Sprites(), "other.png").size(), 1u);
  std::strcpy(other.path, WinPath(dir_ / "missing.png").c_str());
  g.AddLinkImage(other);
  // The failed load must also drop the texture that was there before; otherwise the old tiles
  // would go on being drawn.
  EXPECT_EQ(g.m_Cards.m_pTexture, nullptr);
  g.Render();
  auto after = Sprites();
  EXPECT_TRUE(Of(after, "other.png").empty());
  EXPECT_TRUE(Of(after, "tiles.png").empty());
}

}  // namespace
