// The board grid: geometry, the three builders, in-place changes, the hit test.
#include <gtest/gtest.h>

#include <vector>

#include "board_control/board_model.h"

namespace {

// The defaults leave 470 x 470 pixels inside the border, so 11 x 11 cells come out 42 wide and
// high and 3 x 3 cells 156. The coordinates and scales expected further down rest on these
// numbers.
LinkBoard TableBoard(int32_t w = 480, int32_t h = 480, int16_t border = 5)
{
    LinkBoard b;
    b.SetTableSize(w, h);
    b.SetBorder(border);
    b.SetNodeSize(40, 21);
    return b;
}

// Takes a copy of the states in index order, row by row, so one comparison covers the whole board,
// including cells that should not have changed.
std::vector<int16_t> States(const LinkBoard& b)
{
    std::vector<int16_t> s;
    for (int32_t i = 0; i < b.NodeCount(); ++i)
        s.push_back(b.Node(i)->state);
    return s;
}

TEST(BoardGeometry, CellsAreLaidOutFromTableSizeAndBorder)
{
    LinkBoard b = TableBoard();
    std::vector<int16_t> types(121, 1);
    ASSERT_TRUE(b.BuildFromTypes(1, 11, 11, 0, types.data()));
    // (480 - 2 * 5) / 11 is 42.7, cut down to 42. The leftover pixels stay unused at the right and
    // bottom.
    EXPECT_EQ(b.CellWidth(), 42);
    EXPECT_EQ(b.CellHeight(), 42);
    const CNode* c = b.Node(2, 3);
    ASSERT_NE(c, nullptr);
    // A cell's index is col + row * cols, here 3 + 2 * 11 = 25. Both forms of Node must reach the
    // same object, since pointers are compared.
    EXPECT_EQ(c, b.Node(3 + 2 * 11));
    EXPECT_EQ(c->row, 2);
    EXPECT_EQ(c->col, 3);
    // x is the left edge, 5 + 3 * 42 = 131, and y the top edge, 5 + 2 * 42 = 89. Columns drive x
    // and rows drive y.
    EXPECT_FLOAT_EQ(c->x, 131.0f);
    EXPECT_FLOAT_EQ(c->y, 89.0f);
    EXPECT_EQ(b.IndexOf(c), 25);
    // This builder leaves the scale at 1 although a node size of 40 x 21 is set. BuildFromEntries
    // is the one that derives a scale from it.
    EXPECT_FLOAT_EQ(b.ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(b.ScaleY(), 1.0f);

    // Rows and columns divide their own extent: 400 x 500 defaults, no border.
    LinkBoard d;
    ASSERT_TRUE(d.BuildDemo(1, 7, 3));
    // 400 / 3 = 133 and 500 / 7 = 71, both rounded down. Unequal counts and extents expose a swap
    // of rows and columns.
    EXPECT_EQ(d.CellWidth(), 133);
    EXPECT_EQ(d.CellHeight(), 71);
}

TEST(BoardGeometry, NodeClassTwoMakesSmallCells)
{
    LinkBoard b = TableBoard();
    ASSERT_TRUE(b.BuildDemo(2, 2, 2));
    EXPECT_NE(dynamic_cast<CSmallNode*>(b.Node(0)), nullptr);
    // Rebuilding on the same board must replace the cell objects, or the small ones from the build
    // before would still be found here.
    ASSERT_TRUE(b.BuildDemo(1, 2, 2));
    EXPECT_EQ(dynamic_cast<CSmallNode*>(b.Node(0)), nullptr);
    ASSERT_TRUE(b.BuildDemo(0, 2, 2));
    EXPECT_EQ(dynamic_cast<CSmallNode*>(b.Node(0)), nullptr);
}

TEST(BuildFromTypes, TypesOfZeroOrLessLeaveCellsEmptyButStored)
{
    LinkBoard b = TableBoard();
    // Two tiles and two empty cells. The raw type is kept even where the cell is empty, so whether
    // a cell holds a tile must be read from its state, not its type.
    const int16_t types[] = {3, 0, -1, 7};
    ASSERT_TRUE(b.BuildFromTypes(1, 2, 2, 0, types));
    EXPECT_EQ(States(b), (std::vector<int16_t>{NodeNormal, NodeEmpty, NodeEmpty, NodeNormal}));
    EXPECT_EQ(b.Node(1)->type, 0);
    EXPECT_EQ(b.Node(2)->type, -1);
    EXPECT_EQ(b.Node(3)->type, 7);
    EXPECT_EQ(b.LeftNum(), 2);
}

TEST(BuildFromTypes, ReadsNoMoreThanNumValues)
{
    LinkBoard b = TableBoard();
    // Exactly three values exist; the sanitizer build catches any read beyond them.
    std::vector<int16_t> three = {4, 5, 6};
    // The fourth argument limits how many types are read: 3 of the 9 cells get one, and the rest
    // become empty with type 0. A limit of 0 means no limit, as other tests here use it.
    ASSERT_TRUE(b.BuildFromTypes(1, 3, 3, 3, three.data()));
    EXPECT_EQ(b.LeftNum(), 3);
    for (int i = 3; i < 9; ++i) {
        EXPECT_EQ(b.Node(i)->state, NodeEmpty);
        EXPECT_EQ(b.Node(i)->type, 0);
    }
    // Without types the grid is built empty.
    ASSERT_TRUE(b.BuildFromTypes(1, 3, 3, 9, nullptr));
    EXPECT_EQ(b.NodeCount(), 9);
    EXPECT_EQ(b.LeftNum(), 0);
}

TEST(BuildGrid, BadSizesLeaveNoGrid)
{
    struct Case {
        int16_t rows, cols;
    };
    // Zero and negative sizes fail, and so do products above 32768: 200 * 200 = 40000 and 182 *
    // 181 = 32942. The last two fit 16 bits in each dimension, so the product itself has to be
    // checked in a wider type.
    const Case cases[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {200, 200}, {182, 181}};
    const int16_t types[4] = {1, 1, 1, 1};
    const NodeEntry entries[1] = {{0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        for (int builder = 0; builder < 3; ++builder) {
            LinkBoard b = TableBoard();
            // Starts from a valid grid, so the checks below prove that a failed build drops the
            // old grid instead of keeping it.
            ASSERT_TRUE(b.BuildFromTypes(1, 2, 2, 4, types));
            const uint32_t serial = b.GridSerial();
            bool built = builder == 0   ? b.BuildFromTypes(1, c.rows, c.cols, 1, types)
                         : builder == 1 ? b.BuildFromEntries(1, c.rows, c.cols, 1, entries)
                                        : b.BuildDemo(1, c.rows, c.cols);
            EXPECT_FALSE(built);
            EXPECT_FALSE(b.HasGrid());
            // The serial changes on failure too, because the old cells are gone and pointers to
            // them no longer hold.
            EXPECT_NE(b.GridSerial(), serial);
            EXPECT_EQ(b.Rows(), 0);
            EXPECT_EQ(b.Cols(), 0);
            EXPECT_EQ(b.Node(0), nullptr);
            EXPECT_EQ(b.Node(0, 0), nullptr);
            EXPECT_EQ(b.NodeAt(10, 10), nullptr);
            EXPECT_EQ(b.LeftNum(), 0);
            EXPECT_EQ(b.MatchNum(), 0);
            EXPECT_EQ(b.SystemHint(), 0);
        }
    }
    // The largest grid whose indexes all fit 16 bits is built.
    LinkBoard big = TableBoard();
    // 128 * 256 = 32768 cells, so the last index is 32767, the largest int16_t. A null entry list
    // is accepted along with a count of 0.
    EXPECT_TRUE(big.BuildFromEntries(1, 128, 256, 0, nullptr));
    EXPECT_EQ(big.NodeCount(), 32768);
    EXPECT_NE(big.Node(127, 255), nullptr);
}

TEST(BuildFromEntries, SkipsEntriesOutsideTheGrid)
{
    LinkBoard b = TableBoard();
    // Only indexes 0, 4 and 8 lie in a 3 x 3 grid. Index 9 is one past the end, and a bad entry is
    // skipped without ending the build.
    const NodeEntry entries[] = {{-1, 3}, {0, 3}, {9, 4}, {1000, 4}, {-7, 4}, {4, 0}, {8, 5}};
    ASSERT_TRUE(b.BuildFromEntries(1, 3, 3, 7, entries));
    EXPECT_EQ(States(b), (std::vector<int16_t>{NodeNormal, NodeEmpty, NodeEmpty, NodeEmpty, NodeNormal,
                                               NodeEmpty, NodeEmpty, NodeEmpty, NodeNormal}));
    EXPECT_EQ(b.Node(0)->type, 3);
    // An entry of type 0 still makes a normal tile, unlike a 0 given to BuildFromTypes: being
    // listed is what fills the cell.
    EXPECT_EQ(b.Node(4)->type, 0);
    EXPECT_EQ(b.Node(8)->type, 5);
    // Scale = cell size / node size: 156 / 40 and 156 / 21.
    EXPECT_FLOAT_EQ(b.ScaleX(), 156.0f / 40.0f);
    EXPECT_FLOAT_EQ(b.ScaleY(), 156.0f / 21.0f);
}

TEST(BuildFromEntries, NoEntriesGiveEmptyCellsWithScale)
{
    LinkBoard b = TableBoard();
    const NodeEntry one[] = {{0, 1}};
    // With a count of zero or less the entry is not applied, although the pointer is valid. The
    // scale is still worked out: 42 / 40 across and 42 / 21 = 2 down.
    for (int16_t num : {int16_t(0), int16_t(-4)}) {
        ASSERT_TRUE(b.BuildFromEntries(1, 11, 11, num, one));
        EXPECT_EQ(b.NodeCount(), 121);
        EXPECT_EQ(b.LeftNum(), 0);
        EXPECT_FLOAT_EQ(b.ScaleX(), 42.0f / 40.0f);
        EXPECT_FLOAT_EQ(b.ScaleY(), 2.0f);
    }
    // Before any node size is known the tiles are not scaled.
    LinkBoard fresh;
    ASSERT_TRUE(fresh.BuildFromEntries(1, 2, 2, 1, one));
    EXPECT_FLOAT_EQ(fresh.ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(fresh.ScaleY(), 1.0f);
}

TEST(BuildDemo, EveryCellIsATileOfTwentyTypes)
{
    LinkBoard b = TableBoard();
    ASSERT_TRUE(b.BuildDemo(1, 10, 25));
    EXPECT_EQ(b.LeftNum(), 250);
    for (int32_t i = 0; i < b.NodeCount(); ++i) {
        EXPECT_EQ(b.Node(i)->state, NodeNormal);
        // Type 0 is allowed for a demo tile, which is in play because its state is normal.
        EXPECT_GE(b.Node(i)->type, 0);
        EXPECT_LT(b.Node(i)->type, 20);
    }
}

TEST(Arrange, NamedCellsGetTypeAndBecomeTiles)
{
    LinkBoard b = TableBoard();
    const int16_t types[] = {1, 1, 2, 0};
    ASSERT_TRUE(b.BuildFromTypes(1, 2, 2, 0, types));
    b.SetNodeState(0, NodeSelected);
    b.SetNodeState(1, NodeRemoving);
    b.SetSystemHintsUsed(3);
    // Index 3 fills an empty cell and index 1 puts a removing tile back in play, while -1 and 4
    // fall outside the 2 x 2 grid. Cell 0 is not named, so it keeps its selection.
    const NodeEntry entries[] = {{3, 9}, {1, 8}, {-1, 7}, {4, 7}};
    b.Arrange(4, entries);
    EXPECT_EQ(States(b), (std::vector<int16_t>{NodeSelected, NodeNormal, NodeNormal, NodeNormal}));
    EXPECT_EQ(b.Node(3)->type, 9);
    EXPECT_EQ(b.Node(1)->type, 8);
    EXPECT_EQ(b.Node(2)->type, 2);
    // Arrange keeps the count of hints used, whereas StartOneHand sets it back to 0.
    EXPECT_EQ(b.SystemHintsUsed(), 3);

    b.Arrange(0, entries);
    b.Arrange(3, nullptr);
    EXPECT_EQ(b.Node(3)->type, 9);
    EXPECT_EQ(b.Node(0)->state, NodeSelected);
}

TEST(ClearPair, EmptiesBothUnlessBothRemovingOrBothEmpty)
{
    struct Case {
        int16_t a, b;
        bool changed;
    };
    // A pair is refused only when both cells are removing or both are empty. One of each, as in
    // the last case, still counts as a change and empties both.
    const Case cases[] = {
        {NodeRemoving, NodeNormal, true},   {NodeSelected, NodeSystemHint, true},
        {NodeEmpty, NodeFriendHint, true},  {NodeRemoving, NodeRemoving, false},
        {NodeEmpty, NodeEmpty, false},      {NodeRemoving, NodeEmpty, true},
    };
    const NodeEntry s = {0, 1}, e = {3, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        LinkBoard b = TableBoard();
        b.BuildDemo(1, 2, 2);
        b.SetNodeState(0, c.a);
        b.SetNodeState(3, c.b);
        EXPECT_EQ(b.ClearPair(&s, &e), c.changed);
        EXPECT_EQ(b.Node(0)->state, c.changed ? int16_t(NodeEmpty) : c.a);
        EXPECT_EQ(b.Node(3)->state, c.changed ? int16_t(NodeEmpty) : c.b);
        EXPECT_EQ(b.Node(1)->state, NodeNormal);
    }
}

TEST(ClearPair, AndFriendPairIgnoreMissingCells)
{
    LinkBoard b = TableBoard();
    b.BuildDemo(1, 2, 2);
    // Index 4 is one past the end of a 2 x 2 grid. Both cells are checked before either is
    // written, so the valid cell 0 stays normal after each refusal.
    const NodeEntry in = {0, 1}, out = {4, 1}, none = {-1, 1};
    EXPECT_FALSE(b.ClearPair(&in, &out));
    EXPECT_FALSE(b.ClearPair(&none, &in));
    EXPECT_FALSE(b.ClearPair(nullptr, &in));
    EXPECT_FALSE(b.MarkFriendPair(&in, &out));
    EXPECT_FALSE(b.MarkFriendPair(&in, nullptr));
    EXPECT_EQ(b.LeftNum(), 4);
    EXPECT_EQ(b.Node(0)->state, NodeNormal);

    LinkBoard empty;
    EXPECT_FALSE(empty.ClearPair(&in, &in));
    EXPECT_FALSE(empty.MarkFriendPair(&in, &in));
}

TEST(MarkFriendPair, MarksTwoTilesButNotAnEmptyCell)
{
    LinkBoard b = TableBoard();
    b.BuildDemo(1, 2, 2);
    b.SetNodeState(1, NodeSelected);
    b.SetNodeState(2, NodeEmpty);
    const NodeEntry e0 = {0, 0}, e1 = {1, 0}, e2 = {2, 0};
    EXPECT_FALSE(b.MarkFriendPair(&e0, &e2));
    // The refusal comes from the second cell, yet the first must stay unmarked: the pair is marked
    // whole or not at all.
    EXPECT_EQ(b.Node(0)->state, NodeNormal);
    EXPECT_TRUE(b.MarkFriendPair(&e0, &e1));
    EXPECT_EQ(b.Node(0)->state, NodeFriendHint);
    EXPECT_EQ(b.Node(1)->state, NodeFriendHint);
    // A tile being removed stays out of play (else it could be linked a second time).
    b.SetNodeState(3, NodeRemoving);
    const NodeEntry e3 = {3, 0};
    EXPECT_FALSE(b.MarkFriendPair(&e0, &e3));
    EXPECT_EQ(b.Node(3)->state, NodeRemoving);
    EXPECT_EQ(b.Node(0)->state, NodeFriendHint);
}

TEST(LeftNum, SaturatesOnTheLargestGrid)
{
    LinkBoard b = TableBoard();
    std::vector<int16_t> types(32768, 1);
    ASSERT_TRUE(b.BuildFromTypes(1, 128, 256, 0, types.data()));  // num 0: every cell is read
    // 32768 tiles are one more than int16_t can hold. Without the cap the count would wrap to a
    // negative number.
    EXPECT_EQ(b.LeftNum(), INT16_MAX);
}

TEST(StartOneHand, FreesTheGridAndKeepsRowsAndCols)
{
    LinkBoard b = TableBoard();
    b.BuildDemo(1, 4, 5);
    b.SetSystemHintsUsed(4);
    const uint32_t serial = b.GridSerial();
    b.StartOneHand();
    EXPECT_FALSE(b.HasGrid());
    EXPECT_NE(b.GridSerial(), serial);
    // Rows and columns outlive the grid here, while a failed build sets them to 0. Nonzero sizes
    // therefore do not prove that cells exist; HasGrid does.
    EXPECT_EQ(b.Rows(), 4);
    EXPECT_EQ(b.Cols(), 5);
    EXPECT_EQ(b.SystemHintsUsed(), 0);
    EXPECT_EQ(b.Node(0), nullptr);
    EXPECT_EQ(b.Node(1, 1), nullptr);
    EXPECT_EQ(b.NodeAt(10, 10), nullptr);
    EXPECT_EQ(b.LeftNum(), 0);
    EXPECT_EQ(b.MatchNum(), 0);
    // The list starts with three entries to show that MatchNum clears it even when there is no
    // grid to search.
    LinkPathList list(3);
    EXPECT_EQ(b.MatchNum(list), 0);
    EXPECT_TRUE(list.empty());
    b.SetNodeState(0, NodeNormal);  // ignored without a grid
    EXPECT_EQ(b.LeftNum(), 0);
}

TEST(NodeAt, EdgesBelongToTheLowerIndexAndSkipEmptyOrRemovingCells)
{
    LinkBoard b = TableBoard();
    b.BuildDemo(1, 11, 11);
    // Cells (0,0) at x 5..47 and (0,1) at x 47..89: the shared edge x = 47.
    EXPECT_EQ(b.NodeAt(47, 20), b.Node(0));
    EXPECT_EQ(b.NodeAt(5, 5), b.Node(0));
    EXPECT_EQ(b.NodeAt(48, 20), b.Node(1));
    // x = 131 is shared by columns 2 and 3, y = 89 by rows 1 and 2. The lower of each wins, giving
    // cell (1, 2).
    EXPECT_EQ(b.NodeAt(131, 89), b.Node(1, 2));  // corner shared by four cells
    b.SetNodeState(0, NodeEmpty);
    // Once cell 0 is empty, the shared edge falls to the next cell that contains the point, so the
    // search must go on past a cell it skips.
    EXPECT_EQ(b.NodeAt(47, 20), b.Node(1));
    b.SetNodeState(1, NodeRemoving);
    EXPECT_EQ(b.NodeAt(47, 20), nullptr);
    EXPECT_EQ(b.NodeAt(60, 20), nullptr);
    for (int16_t s : {NodeSelected, NodeFriendHint, NodeSystemHint}) {
        b.SetNodeState(1, s);
        EXPECT_EQ(b.NodeAt(60, 20), b.Node(1));
    }
    EXPECT_EQ(b.NodeAt(4, 20), nullptr);    // in the border
    EXPECT_EQ(b.NodeAt(476, 20), nullptr);  // right of the last column (ends at 467)
    EXPECT_EQ(b.NodeAt(-1, -1), nullptr);
}

TEST(CellAccess, OutsideTheGridIsNoneAndSettersIgnoreIt)
{
    LinkBoard b = TableBoard();
    b.BuildDemo(1, 3, 4);
    EXPECT_EQ(b.Node(-1), nullptr);
    EXPECT_EQ(b.Node(12), nullptr);
    EXPECT_EQ(b.Node(3, 0), nullptr);
    // Column 4 of row 0 would compute to index 4, which is the valid cell (1, 0). Row and column
    // need their own range checks, as a check on the index alone would let this through.
    EXPECT_EQ(b.Node(0, 4), nullptr);
    EXPECT_EQ(b.Node(-1, 0), nullptr);
    EXPECT_EQ(b.Node(2, 3), b.Node(11));
    b.SetNodeState(12, NodeEmpty);
    b.SetNodeState(0, 4, NodeEmpty);
    b.SetNodeType(-1, 5);
    b.SetNodePosition(3, 0, 1.0f, 1.0f);
    // All 12 tiles are still counted, so neither out-of-range state change spilled into another
    // cell.
    EXPECT_EQ(b.LeftNum(), 12);
    b.SetNodeState(1, 2, NodeRemoving);
    b.SetNodeType(1, 2, 33);
    // Index 6 is 2 + 1 * 4, the same cell (1, 2) that the two calls above reach by row and column.
    b.SetNodePosition(6, 7.5f, 8.5f);
    EXPECT_EQ(b.Node(6)->state, NodeRemoving);
    EXPECT_EQ(b.Node(6)->type, 33);
    EXPECT_FLOAT_EQ(b.Node(6)->x, 7.5f);
    EXPECT_FLOAT_EQ(b.Node(6)->y, 8.5f);
    EXPECT_EQ(b.LeftNum(), 11);
}

TEST(Toggle, SelectedBecomesNormalAnyOtherSelected)
{
    CNode n;
    for (int16_t s : {NodeNormal, NodeFriendHint, NodeSystemHint, NodeRemoving}) {
        n.state = s;
        LinkBoard::Toggle(n);
        EXPECT_EQ(n.state, NodeSelected);
        // The second toggle ends at normal, not at the state the tile started with, so toggling
        // twice loses a hint or removing mark.
        LinkBoard::Toggle(n);
        EXPECT_EQ(n.state, NodeNormal);
    }
}

}  // namespace
