// The link rule and the path search, on hand-made boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board_control/board_model.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// A board drawn as text: '.' empty, 'A' and 'B' the pair under test (type 1), '1'..'9' tiles
// of that type, '#' a tile that links with nothing, 'x' a tile being removed.
struct Drawn {
    LinkBoard board;
    CNode* a = nullptr;
    CNode* b = nullptr;
};

Drawn Draw(const std::vector<const char*>& rows)
{
    Drawn d;
    const int16_t nr = static_cast<int16_t>(rows.size());
    const int16_t nc = static_cast<int16_t>(std::string(rows[0]).size());
    std::vector<int16_t> types(static_cast<size_t>(nr * nc), 0);
    for (int r = 0; r < nr; ++r) {
        const std::string line = rows[static_cast<size_t>(r)];
        EXPECT_EQ(static_cast<int>(line.size()), nc);
        for (int c = 0; c < nc; ++c) {
            const int i = c + r * nc;
            const char ch = line[static_cast<size_t>(c)];
            if (ch == 'A' || ch == 'B')
                types[static_cast<size_t>(i)] = 1;
            else if (ch >= '1' && ch <= '9')
                types[static_cast<size_t>(i)] = static_cast<int16_t>(ch - '0');
            else if (ch == '#' || ch == 'x')
                types[static_cast<size_t>(i)] = static_cast<int16_t>(100 + i);
        }
    }
    d.board.SetTableSize(480, 480);
    d.board.BuildFromTypes(1, nr, nc, 0, types.data());
    for (int r = 0; r < nr; ++r) {
        for (int c = 0; c < nc; ++c) {
            const char ch = rows[static_cast<size_t>(r)][c];
            if (ch == 'A')
                d.a = d.board.Node(r, c);
            else if (ch == 'B')
                d.b = d.board.Node(r, c);
            else if (ch == 'x')
                d.board.SetNodeState(r, c, NodeRemoving);
        }
    }
    return d;
}

std::vector<int16_t> Indexes(const LinkBoard& b, const Cells& cells)
{
    std::vector<int16_t> out;
    for (auto [r, c] : cells)
        out.push_back(static_cast<int16_t>(c + r * b.Cols()));
    return out;
}

struct PathCase {
    const char* name;
    std::vector<const char*> rows;
    Cells cells;  // expected path from the left (or upper) tile
};

class PathCases : public testing::TestWithParam<PathCase> {};

TEST_P(PathCases, LinksAlongTheExpectedCells)
{
    const PathCase& pc = GetParam();
    Drawn d = Draw(pc.rows);
    ASSERT_NE(d.a, nullptr);
    ASSERT_NE(d.b, nullptr);
    EXPECT_TRUE(d.board.CanLink(d.a, d.b));
    EXPECT_TRUE(d.board.CanLink(d.b, d.a));
    // Whichever tile comes first, the path runs from the left (upper) tile to the other.
    CNode* first = d.a->col < d.b->col || (d.a->col == d.b->col && d.a->row < d.b->row) ? d.a : d.b;
    CNode* second = first == d.a ? d.b : d.a;
    for (bool swap : {false, true}) {
        LinkPath path;
        path.drawn = 7;
        ASSERT_TRUE(swap ? d.board.Link(d.b, d.a, path) : d.board.Link(d.a, d.b, path));
        EXPECT_EQ(path.first, first);
        EXPECT_EQ(path.second, second);
        EXPECT_EQ(path.cells, Indexes(d.board, pc.cells));
        EXPECT_EQ(path.drawn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Search, PathCases,
    testing::Values(
        PathCase{"RowNeighbours", {"....", ".AB.", "...."}, {}},
        PathCase{"ColumnNeighbours", {".A.", ".B."}, {}},
        PathCase{"RowStraight",
                 {"........", "........", ".A....B.", "........", "........", "........", "........", "........"},
                 {{2, 2}, {2, 3}, {2, 4}, {2, 5}}},
        PathCase{"RowOverTheTopBeforeUnderneath",
                 {"........", "........", ".A.#..B.", "........", "........", "........", "........", "........"},
                 {{1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 6}}},
        PathCase{"RowOverTheTopPastABlockedRow",
                 {".....", ".#...", "A.#.B"},
                 {{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 4}, {1, 4}}},
        PathCase{"RowUnderneath",
                 {"A.#.B", ".....", "....."},
                 {{1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 4}}},
        PathCase{"ColumnStraight", {".A.", "...", "...", ".B."}, {{1, 1}, {2, 1}}},
        PathCase{"ColumnRoundTheLeftBeforeTheRight",
                 {".....", "...A.", ".....", "...#.", ".....", "...B.", "....."},
                 {{1, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 2}}},
        PathCase{"ColumnRoundTheRightEdgeColumn",
                 {"A..", "#..", ".#.", "B.."},
                 {{0, 1}, {0, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 2}, {3, 1}}},
        PathCase{"DiagonalNeighboursThroughTheFreeCorner", {"A#", ".B"}, {{1, 0}, {1, 0}}},
        PathCase{"FallingRightThenDown",
                 {"..........", "..........", "..A.......", "..........", "..........", ".....B....",
                  "..........", ".........."},
                 {{2, 3}, {2, 4}, {2, 5}, {2, 5}, {3, 5}, {4, 5}}},
        PathCase{"FallingRoundTheLeftWinsATie",
                 {".....", ".A#..", ".#...", "...B.", "....."},
                 {{1, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 1}, {3, 2}}},
        PathCase{"FallingOverTheTop",
                 {".....", "#A#..", ".#...", "...B.", "....."},
                 {{0, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 3}, {1, 3}, {2, 3}}},
        PathCase{"FallingRightWithTheLegBetween",
                 {"A..#", "#...", "....", "...B"},
                 {{0, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 1}, {3, 2}}},
        PathCase{"FallingBeyondBOnTheRight",
                 {"A...", "##..", ".B..", "#..."},
                 {{0, 1}, {0, 2}, {0, 2}, {1, 2}, {2, 2}, {2, 2}}},
        // Below B the row leg stops short of B's column: the corner is recorded once.
        PathCase{"FallingBelowBRecordsItsCornerOnce",
                 {"A#..", ".#B.", "....", "...."},
                 {{1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}}},
        PathCase{"RisingUpThenRight",
                 {"..........", "..........", ".....B....", "..........", "..........", "..A.......",
                  "..........", ".........."},
                 {{4, 2}, {3, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 4}}},
        PathCase{"RisingRoundTheLeft",
                 {".....", "...B.", ".#...", ".A#..", ".#..."},
                 {{3, 0}, {3, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}}},
        PathCase{"RisingUpWithTheLegBetween",
                 {"....", ".#B.", "....", "A#.."},
                 {{2, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 2}}},
        PathCase{"RisingUpAboveB",
                 {"....", ".#B.", "..#.", "A#.."},
                 {{2, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 2}}},
        PathCase{"RisingRightThenUp",
                 {"...B", "....", "#...", "A..."},
                 {{3, 1}, {3, 2}, {3, 3}, {3, 3}, {2, 3}, {1, 3}}},
        PathCase{"RisingRightBeyondB",
                 {".B..", "##..", "A..."},
                 {{2, 1}, {2, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 2}}},
        // More rows than columns: the detour row lies below every column number.
        PathCase{"RisingUnderneathThroughADeepRow",
                 {"###", "##B", "#..", "A#.", ".#.", "...", "...", "..."},
                 {{4, 0}, {5, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        PathCase{"RemovingTilesDoNotBlock", {"A.x.B"}, {{0, 1}, {0, 2}, {0, 3}}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(Search, RefusedPairs)
{
    const std::vector<std::vector<const char*>> boards = {
        {"A#", "#B"},                  // diagonal neighbours, both corners taken
        {"A#B"},                       // the only detours would leave the grid
        {"..A", "..#", "##.", "..B"},  // in the last column, every inner route blocked
        {"A....", "###..", ".B.#.", "....."},  // beyond B, but B's row is blocked on the way back
    };
    for (size_t i = 0; i < boards.size(); ++i) {
        SCOPED_TRACE(i);
        Drawn d = Draw(boards[i]);
        EXPECT_FALSE(d.board.CanLink(d.a, d.b));
        LinkPath path;
        EXPECT_FALSE(d.board.Link(d.a, d.b, path));
    }
    // Tiles of different types never link, even side by side.
    Drawn t = Draw({"12"});
    EXPECT_FALSE(t.board.CanLink(t.board.Node(0), t.board.Node(1)));
    LinkPath path;
    EXPECT_FALSE(t.board.Link(t.board.Node(0), t.board.Node(1), path));
}

TEST(Search, TilesInEveryStateButRemovingBlock)
{
    for (int16_t s : {NodeNormal, NodeSelected, NodeFriendHint, NodeSystemHint, NodeRemoving, NodeEmpty}) {
        SCOPED_TRACE(s);
        Drawn d = Draw({"A.#.B"});
        d.board.SetNodeState(2, s);
        const bool open = s == NodeRemoving || s == NodeEmpty;
        EXPECT_EQ(d.board.CanLink(d.a, d.b), open);
        // The linking tiles themselves may be in any state.
        d.a->state = NodeSelected;
        d.b->state = NodeRemoving;
        EXPECT_EQ(d.board.CanLink(d.a, d.b), open);
    }
}

TEST(Search, NeighboursCollectOneEmptyCandidatePerDirection)
{
    Drawn row = Draw({"...", "BA.", "..."});
    LinkPathList list;
    for (int dir = 0; dir < 4; ++dir)
        row.board.SearchRow(dir, row.a, row.b, list);
    ASSERT_EQ(list.size(), 4u);
    for (const LinkPath& p : list) {
        EXPECT_EQ(p.first, row.b);  // the left tile
        EXPECT_EQ(p.second, row.a);
        EXPECT_TRUE(p.cells.empty());
    }

    Drawn col = Draw({"B.", "A."});
    list.clear();
    for (int dir = 0; dir < 4; ++dir)
        col.board.SearchColumn(dir, col.a, col.b, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].first, col.b);  // the upper tile
}

TEST(Search, EachDirectionAddsAtMostTheNearestDetour)
{
    // Over the top and underneath both open, and more than one row each way.
    Drawn d = Draw({".....", ".....", "A.#.B", ".....", "....."});
    LinkPathList list;
    for (int dir = 0; dir < 4; ++dir)
        d.board.SearchRow(dir, d.a, d.b, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].cells, Indexes(d.board, {{1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 4}}));
    EXPECT_EQ(list[1].cells, Indexes(d.board, {{3, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 4}}));
}

TEST(Search, LongestDetoursAreStillChosen)
{
    // Two tiles at the ends of a 100-column row, the straight way blocked: the only path runs
    // over the top through 102 recorded cells.
    std::string top(100, '.');
    std::string row(100, '.');
    row[0] = 'A';
    row[99] = 'B';
    row[50] = '#';
    Drawn d = Draw({top.c_str(), row.c_str()});
    EXPECT_TRUE(d.board.CanLink(d.a, d.b));
    LinkPath path;
    ASSERT_TRUE(d.board.Link(d.a, d.b, path));
    EXPECT_EQ(path.cells.size(), 102u);
    EXPECT_EQ(d.board.MatchNum(), 2);
}

// Any path the search gives must be a real one: inside the grid, through passable cells,
// stepping to a neighbour each time, with at most two turns, from one tile to the other.
void ExpectSoundPath(const LinkBoard& b, const LinkPath& p)
{
    std::vector<std::pair<int, int>> pts;
    pts.push_back({p.first->row, p.first->col});
    for (int16_t i : p.cells) {
        ASSERT_NE(b.Node(i), nullptr);
        const CNode* n = b.Node(i);
        EXPECT_TRUE(b.Passable(n->row, n->col));
        if (pts.back() != std::make_pair(n->row, n->col))
            pts.push_back({n->row, n->col});
    }
    pts.push_back({p.second->row, p.second->col});
    int turns = 0;
    int last = -1;
    for (size_t k = 1; k < pts.size(); ++k) {
        const int dr = pts[k].first - pts[k - 1].first;
        const int dc = pts[k].second - pts[k - 1].second;
        ASSERT_EQ(std::abs(dr) + std::abs(dc), 1) << "step " << k;
        const int dir = dr != 0 ? 1 : 0;
        if (last != -1 && dir != last)
            ++turns;
        last = dir;
    }
    EXPECT_LE(turns, 2);
}

TEST(Search, RandomBoardsGiveSoundPathsAndCountsOfTheDirectScan)
{
    std::srand(7);
    int linked = 0;
    for (int round = 0; round < 60; ++round) {
        const int16_t rows = static_cast<int16_t>(3 + round % 6);
        const int16_t cols = static_cast<int16_t>(3 + (round * 5) % 7);
        std::vector<int16_t> types(static_cast<size_t>(rows * cols));
        for (auto& t : types)
            t = static_cast<int16_t>(std::rand() % 3 == 0 ? 0 : 1 + std::rand() % 4);
        LinkBoard b;
        b.SetTableSize(480, 480);
        ASSERT_TRUE(b.BuildFromTypes(1, rows, cols, 0, types.data()));
        // Some tiles on their way out: passable, but left out of the count.
        for (int32_t i = 0; i < b.NodeCount(); i += 7)
            if (b.Node(i)->state == NodeNormal)
                b.Node(i)->state = NodeRemoving;
        std::vector<std::pair<CNode*, CNode*>> expected;
        for (int32_t i = 0; i < b.NodeCount(); ++i) {
            for (int32_t j = 0; j < b.NodeCount(); ++j) {
                CNode* p = b.Node(i);
                CNode* q = b.Node(j);
                if (i == j || p->state != NodeNormal || q->state != NodeNormal || p->type != q->type)
                    continue;
                LinkPath path;
                const bool can = b.CanLink(p, q);
                ASSERT_EQ(b.Link(p, q, path), can) << "round " << round << " " << i << "-" << j;
                if (!can)
                    continue;
                ++linked;
                expected.push_back({p, q});
                ExpectSoundPath(b, path);
            }
        }
        // The count is the direct scan over every ordered pair.
        LinkPathList list;
        ASSERT_EQ(b.MatchNum(list), static_cast<int16_t>(expected.size()));
        EXPECT_EQ(b.MatchNum(), static_cast<int16_t>(expected.size()));
        ASSERT_EQ(list.size(), expected.size());
        for (size_t k = 0; k < list.size(); ++k) {
            EXPECT_EQ(list[k].first, expected[k].first);
            EXPECT_EQ(list[k].second, expected[k].second);
        }
    }
    EXPECT_GT(linked, 100);
}

TEST(MatchNum, CountsEveryLinkablePairInBothOrders)
{
    Drawn d = Draw({"A#B", "###", "1#1"});
    // (0,0)-(0,2) blocked by '#'; (2,0)-(2,2) too; nothing links.
    EXPECT_EQ(d.board.MatchNum(), 0);
    d.board.SetNodeState(0, 1, NodeEmpty);
    LinkPathList list;
    ASSERT_EQ(d.board.MatchNum(list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, d.a);
    EXPECT_EQ(list[0].second, d.b);
    EXPECT_EQ(list[1].first, d.b);
    EXPECT_EQ(list[1].second, d.a);
    EXPECT_TRUE(list[0].cells.empty());
    EXPECT_EQ(d.board.LeftNum(), 8);

    // Selected and marked tiles take part; a removing tile does not.
    d.board.SetNodeState(2, 1, NodeEmpty);
    d.board.Node(6)->state = NodeSelected;
    d.board.Node(8)->state = NodeSystemHint;
    d.a->state = NodeFriendHint;
    EXPECT_EQ(d.board.MatchNum(list), 4);
    EXPECT_EQ(d.board.MatchNum(), 4);
    d.b->state = NodeRemoving;
    EXPECT_EQ(d.board.MatchNum(list), 2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(d.board.LeftNum(), 6);
}

TEST(MatchNum, EmptyBoardsCountNothing)
{
    Drawn d = Draw({"...", "..."});
    LinkPathList list(2);
    EXPECT_EQ(d.board.MatchNum(list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(d.board.LeftNum(), 0);
    LinkBoard none;
    EXPECT_EQ(none.MatchNum(list), 0);
    EXPECT_EQ(none.LeftNum(), 0);
}

TEST(SystemHint, MarksTheFirstLinkablePairOfNormalTiles)
{
    Drawn d = Draw({"2.1#1", "#####", "3..33"});
    EXPECT_EQ(d.board.SystemHint(), 1);
    // (0,2)-(0,4) is blocked; the first pair in index order is (2,0)-(2,3).
    EXPECT_EQ(d.board.Node(2, 0)->state, NodeSystemHint);
    EXPECT_EQ(d.board.Node(2, 3)->state, NodeSystemHint);
    EXPECT_EQ(d.board.Node(2, 4)->state, NodeNormal);
    EXPECT_EQ(d.board.SystemHintsUsed(), 1);

    // Two marked cells block a new hint.
    EXPECT_EQ(d.board.SystemHint(), 0);
    EXPECT_EQ(d.board.SystemHintsUsed(), 1);

    // With one mark left a new pair may be marked; only normal tiles are chosen.
    d.board.Node(2, 3)->state = NodeNormal;
    EXPECT_EQ(d.board.SystemHint(), 1);
    EXPECT_EQ(d.board.Node(2, 3)->state, NodeSystemHint);
    EXPECT_EQ(d.board.Node(2, 4)->state, NodeSystemHint);
    EXPECT_EQ(d.board.SystemHintsUsed(), 2);
}

TEST(SystemHint, NeverChoosesSelectedOrFriendMarkedTiles)
{
    Drawn d = Draw({"1.1", "###", "2.2"});
    d.board.Node(0)->state = NodeSelected;
    d.board.Node(8)->state = NodeFriendHint;
    EXPECT_EQ(d.board.SystemHint(), 0);
    EXPECT_EQ(d.board.SystemHintsUsed(), 0);
    EXPECT_EQ(d.board.Node(2)->state, NodeNormal);
    d.board.Node(0)->state = NodeNormal;
    EXPECT_EQ(d.board.SystemHint(), 1);
    EXPECT_EQ(d.board.Node(0)->state, NodeSystemHint);

    LinkBoard none;
    EXPECT_EQ(none.SystemHint(), 0);
}

}  // namespace

namespace {

// What the count and the hint answer by their definition: CanLink over every ordered pair of
// counted tiles, and the first pair of normal tiles in index order.
struct PairScan {
    std::vector<std::pair<CNode*, CNode*>> pairs;
    CNode* hintFirst = nullptr;
    CNode* hintSecond = nullptr;
};

bool CountedTile(const CNode* n)
{
    return n->state != NodeEmpty && n->state != NodeRemoving;
}

PairScan ScanEveryPair(const LinkBoard& b)
{
    PairScan s;
    for (int32_t i = 0; i < b.NodeCount(); ++i) {
        CNode* p = b.Node(i);
        if (!CountedTile(p))
            continue;
        for (int32_t j = 0; j < b.NodeCount(); ++j) {
            CNode* q = b.Node(j);
            if (i == j || !CountedTile(q) || q->type != p->type || !b.CanLink(p, q))
                continue;
            s.pairs.push_back({p, q});
            if (s.hintFirst == nullptr && p->state == NodeNormal && q->state == NodeNormal) {
                s.hintFirst = p;
                s.hintSecond = q;
            }
        }
    }
    return s;
}

// The count, the list and the hint of `b` against the pair-by-pair scan. The hint is asked
// last, since it marks the board.
void ExpectAnswersOfEveryPair(LinkBoard& b)
{
    const PairScan s = ScanEveryPair(b);
    const int16_t expected = static_cast<int16_t>(std::min<size_t>(s.pairs.size(), INT16_MAX));
    LinkPathList list;
    EXPECT_EQ(b.MatchNum(), expected);
    ASSERT_EQ(b.MatchNum(list), expected);
    ASSERT_EQ(list.size(), s.pairs.size());
    for (size_t k = 0; k < list.size(); ++k) {
        ASSERT_EQ(list[k].first, s.pairs[k].first) << "pair " << k;
        ASSERT_EQ(list[k].second, s.pairs[k].second) << "pair " << k;
        ASSERT_TRUE(list[k].cells.empty());
    }

    std::vector<int16_t> before;
    int marks = 0;
    for (int32_t i = 0; i < b.NodeCount(); ++i) {
        before.push_back(b.Node(i)->state);
        marks += b.Node(i)->state == NodeSystemHint;
    }
    const int16_t used = b.SystemHintsUsed();
    const bool hint = marks < 2 && s.hintFirst != nullptr;
    EXPECT_EQ(b.SystemHint(), hint ? 1 : 0);
    EXPECT_EQ(b.SystemHintsUsed(), used + (hint ? 1 : 0));
    for (int32_t i = 0; i < b.NodeCount(); ++i) {
        const CNode* n = b.Node(i);
        const bool chosen = hint && (n == s.hintFirst || n == s.hintSecond);
        EXPECT_EQ(n->state, chosen ? static_cast<int16_t>(NodeSystemHint) : before[static_cast<size_t>(i)]) << "cell " << i;
    }
}

TEST(PairIndex, AnswersAsEveryPairOnDrawnBoards)
{
    // Shapes where the searchers' order of attempts decides, with more tiles of the pair's
    // type ('1') round them, each with the pair in several states.
    const std::vector<std::vector<const char*>> boards = {
        {"A#", "#B"},                                  // diagonal neighbours, corners taken
        {"A#", ".B"},                                  // diagonal neighbours, one free corner
        {"A#B", "1.1"},                                // the detours would leave the grid
        {"..A", "..#", "##.", "..B"},                  // last column, inner routes blocked
        {"A....", "###..", ".B.#.", "....."},          // beyond B, B's row blocked going back
        {"A...", "##..", ".B..", "#..."},              // beyond B on the right
        {"A#..", ".#B.", "....", "...."},              // below B
        {"...B", "....", "#...", "A..."},              // rising, right then up
        {".B..", "##..", "A...", "1..1"},              // rising, beyond B
        {"###", "##B", "#..", "A#.", ".#.", "...", "...", "..."},  // rows past every column
        {"A.x.B", "1x#x1"},                            // removing tiles do not block
        {"A#1#1", "#.#.#", "1#1#B"},                   // only corners and neighbours
        {"11111", "1...1", "1.A.1", "1...1", "1111B"}, // a ring round an open middle
    };
    const int16_t states[][2] = {{NodeNormal, NodeNormal},     {NodeSelected, NodeNormal},
                                 {NodeSystemHint, NodeNormal}, {NodeFriendHint, NodeSystemHint},
                                 {NodeNormal, NodeRemoving},   {NodeSystemHint, NodeSystemHint}};
    for (size_t i = 0; i < boards.size(); ++i) {
        for (const auto& st : states) {
            SCOPED_TRACE(testing::Message() << "board " << i << " states " << st[0] << " " << st[1]);
            Drawn d = Draw(boards[i]);
            d.a->state = st[0];
            d.b->state = st[1];
            ExpectAnswersOfEveryPair(d.board);
        }
    }
}

TEST(PairIndex, AnswersAsEveryPairOnRandomBoards)
{
    // Thin, square and long grids; from empty to full; one type to many, with zero, negative
    // and extreme types; tiles in every state.
    const int16_t shapes[][2] = {{1, 1},  {1, 2},  {1, 17}, {17, 1}, {2, 9},  {9, 2},  {3, 3},
                                 {4, 7},  {7, 4},  {8, 8},  {5, 13}, {13, 5}, {11, 11}, {3, 40},
                                 {40, 3}, {16, 20}};
    const int16_t oddTypes[] = {0, -1, -32768, 32767, 7};
    std::mt19937 rng(2024);
    int counted = 0;
    for (int round = 0; round < 480; ++round) {
        const auto& shape = shapes[static_cast<size_t>(round) % std::size(shapes)];
        const int density = static_cast<int>(rng() % 101);
        const int types = 1 + static_cast<int>(rng() % 4 == 0 ? rng() % 40 : rng() % 4);
        LinkBoard b;
        b.SetTableSize(480, 480);
        ASSERT_TRUE(b.BuildFromTypes(1, shape[0], shape[1], 0, nullptr));
        for (int32_t i = 0; i < b.NodeCount(); ++i) {
            CNode* n = b.Node(i);
            if (static_cast<int>(rng() % 100) >= density)
                continue;
            n->type = rng() % 10 == 0 ? oddTypes[rng() % std::size(oddTypes)] : static_cast<int16_t>(1 + rng() % types);
            const unsigned pick = rng() % 12;
            n->state = static_cast<int16_t>(pick < 7 ? int{NodeNormal} : NodeSelected + static_cast<int>(pick % 4));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << shape[0] << " x " << shape[1] << ", density "
                                        << density << ", types " << types);
        counted += b.MatchNum();
        ExpectAnswersOfEveryPair(b);
        if (testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_GT(counted, 10000);
}

TEST(PairIndex, CountStopsAtItsLargestValueWhileTheListHoldsEveryPair)
{
    // Tiles of one type down the left side of an open column link with each other: n tiles
    // give n * (n - 1) ordered pairs, 181 just under the largest count, 182 just over it.
    for (int16_t rows : {181, 182}) {
        SCOPED_TRACE(rows);
        LinkBoard b;
        std::vector<int16_t> types(static_cast<size_t>(rows) * 2, 0);
        for (int r = 0; r < rows; ++r)
            types[static_cast<size_t>(r) * 2] = 3;
        ASSERT_TRUE(b.BuildFromTypes(1, rows, 2, 0, types.data()));
        ExpectAnswersOfEveryPair(b);
    }
    // Two types that stay under the largest count apart (129 tiles each along an open row,
    // 16,512 pairs) and go over it together.
    LinkBoard b;
    std::vector<int16_t> types(2 * 258, 0);
    for (int c = 0; c < 258; ++c)
        types[static_cast<size_t>(c)] = c < 129 ? 1 : 2;
    ASSERT_TRUE(b.BuildFromTypes(1, 2, 258, 0, types.data()));
    EXPECT_EQ(b.MatchNum(), INT16_MAX);
    ExpectAnswersOfEveryPair(b);
}

}  // namespace
