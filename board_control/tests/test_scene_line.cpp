// Which frames of the line sheet a link path is drawn with, and where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_control/board_model.h"

namespace {

// A board of 8 x 8 cells, 10 x 10 pixels each, no border; '#' a tile of type 1, '.' empty.
class LineTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& rows) {
    board_.SetTableSize(static_cast<int32_t>(rows[0].size()) * 10, static_cast<int32_t>(rows.size()) * 10);
    board_.SetNodeSize(10, 10);
    std::vector<int16_t> types;
    for (const std::string& r : rows)
      for (char c : r) types.push_back(c == '#' ? 1 : 0);
    ASSERT_TRUE(board_.BuildFromTypes(1, static_cast<int16_t>(rows.size()), static_cast<int16_t>(rows[0].size()), 0,
                                      types.data()));
  }
  int16_t Index(int r, int c) const { return static_cast<int16_t>(c + r * board_.Cols()); }
  LinkPath Path(int r1, int c1, int r2, int c2, std::vector<std::pair<int, int>> cells) {
    LinkPath p;
    p.first = board_.Node(r1, c1);
    p.second = board_.Node(r2, c2);
    for (auto [r, c] : cells) p.cells.push_back(Index(r, c));
    p.drawn = 1;
    return p;
  }
  // "frame@col,row" for every piece (its cell, from its pixel position).
  std::vector<std::string> Pieces(const LinkPath& p) {
    std::vector<LinePiece> out;
    p.LinePieces(board_, out);
    std::vector<std::string> s;
    for (const LinePiece& piece : out)
      s.push_back(std::to_string(piece.frame) + "@" + std::to_string(static_cast<int>(piece.x) / 10) + "," +
                  std::to_string(static_cast<int>(piece.y) / 10));
    return s;
  }

  LinkBoard board_;
};

using V = std::vector<std::string>;

TEST_F(LineTest, StraightAndBentPathsAndTheirCorners) {
  Build(std::vector<std::string>(8, "........"));
  // Right from (2, 2) through two cells to (2, 5).
  EXPECT_EQ(Pieces(Path(2, 2, 2, 5, {{2, 3}, {2, 4}})), (V{"2@2,2", "4@3,2", "4@4,2", "0@5,2"}));
  // Right through (2, 3), (2, 4), (2, 5) - the corner recorded twice - then down to (5, 5).
  EXPECT_EQ(Pieces(Path(2, 2, 5, 5, {{2, 3}, {2, 4}, {2, 5}, {2, 5}, {3, 5}, {4, 5}})),
            (V{"2@2,2", "4@3,2", "4@4,2", "9@5,2", "5@5,3", "5@5,4", "1@5,5"}));
  // Up and over: from (3, 1) up to row 1, right, down to (3, 4).
  EXPECT_EQ(Pieces(Path(3, 1, 3, 4, {{2, 1}, {1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 4}, {2, 4}})),
            (V{"1@1,3", "5@1,2", "8@1,1", "4@2,1", "4@3,1", "9@4,1", "5@4,2", "1@4,3"}));
  // Left and down (a path from a tile right of its cells).
  EXPECT_EQ(Pieces(Path(1, 5, 4, 3, {{1, 4}, {1, 3}, {2, 3}, {3, 3}})),
            (V{"0@5,1", "4@4,1", "8@3,1", "5@3,2", "5@3,3", "1@3,4"}));
}

TEST_F(LineTest, NeighboursDrawTwoHalfLines) {
  Build(std::vector<std::string>(8, "........"));
  EXPECT_EQ(Pieces(Path(2, 2, 2, 3, {})), (V{"2@2,2", "0@3,2"}));
  EXPECT_EQ(Pieces(Path(1, 4, 2, 4, {})), (V{"3@4,1", "1@4,2"}));
  // Neither one row nor one column: nothing.
  EXPECT_TRUE(Pieces(Path(1, 1, 2, 2, {})).empty());
}

TEST_F(LineTest, NothingWhileNotDrawn) {
  Build(std::vector<std::string>(8, "........"));
  LinkPath p = Path(2, 2, 2, 5, {{2, 3}, {2, 4}});
  p.drawn = 0;
  EXPECT_TRUE(Pieces(p).empty());
}

TEST_F(LineTest, PathsFromTheSearchDrawEveryCellOnce) {
  Build({
      "........",
      ".##.#...",
      ".####...",
      "........",
  });
  LinkPath p;
  ASSERT_TRUE(board_.Link(board_.Node(1, 4), board_.Node(1, 1), p));
  p.drawn = 1;
  // Over the top through row 0.
  EXPECT_EQ(Pieces(p), (V{"1@1,1", "8@1,0", "4@2,0", "4@3,0", "9@4,0", "1@4,1"}));
  std::vector<int32_t> codes;
  p.LineFrames(board_.Cols(), codes);
  EXPECT_EQ(codes.size(), p.DistinctCells().size() + 2);
}

}  // namespace
