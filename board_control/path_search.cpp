// The link rule: two tiles of one type link when a path of at most three straight segments
// joins them through passable cells inside the grid. The searchers try one direction each, in
// a fixed order of shapes, and record the cells the path runs through; they answer for one
// pair (a click, a link). The match count and the system hint ask about every pair at once and
// read the answers off an index of the board's straight runs of passable cells instead.
#include <algorithm>
#include <bit>
#include <climits>

#include "board_control/board_model.h"

namespace {

enum PairKind { kRow, kColumn, kFalling, kRising };

// Passability read straight from the cells, for a single search.
class BoardPass {
public:
    explicit BoardPass(const LinkBoard& board) : m_board(board) {}
    bool Pass(int r, int c) const { return m_board.Passable(r, c); }

private:
    const LinkBoard& m_board;
};

// Walks segments of the grid, recording the cells it passes into `out` when one is given
// (the counting and testing paths pass none, so they never allocate).
template <class Grid>
class Walker {
public:
    Walker(const Grid& grid, int cols, std::vector<int16_t>* out)
        : m_grid(grid), m_out(out), m_cols(cols)
    {
    }

    bool Pass(int r, int c) const { return m_grid.Pass(r, c); }

    size_t Mark() const { return m_out ? m_out->size() : 0; }
    void Undo(size_t mark)
    {
        if (m_out)
            m_out->resize(mark);
    }

    // Recorded segments: cells already tested by the loop that chose the attempt.
    void RecH(int r, int from, int to)
    {
        if (!m_out)
            return;
        const int step = from <= to ? 1 : -1;
        for (int k = from;; k += step) {
            m_out->push_back(Index(r, k));
            if (k == to)
                break;
        }
    }
    void RecV(int c, int from, int to)
    {
        if (!m_out)
            return;
        const int step = from <= to ? 1 : -1;
        for (int k = from;; k += step) {
            m_out->push_back(Index(k, c));
            if (k == to)
                break;
        }
    }

    // Checked segments: every cell must be passable; the caller undoes the attempt on failure.
    bool ChkH(int r, int from, int to)
    {
        const int step = from <= to ? 1 : -1;
        for (int k = from;; k += step) {
            if (!Pass(r, k))
                return false;
            if (m_out)
                m_out->push_back(Index(r, k));
            if (k == to)
                return true;
        }
    }
    bool ChkV(int c, int from, int to)
    {
        const int step = from <= to ? 1 : -1;
        for (int k = from;; k += step) {
            if (!Pass(k, c))
                return false;
            if (m_out)
                m_out->push_back(Index(k, c));
            if (k == to)
                return true;
        }
    }

private:
    int16_t Index(int r, int c) const { return static_cast<int16_t>(c + r * m_cols); }

    const Grid& m_grid;
    std::vector<int16_t>* m_out;
    int m_cols;
};

// One attempt: on failure everything recorded since the attempt began is dropped.
template <class W, class F>
bool Attempt(W& w, F&& f)
{
    const size_t mark = w.Mark();
    if (f())
        return true;
    w.Undo(mark);
    return false;
}

// A and B in row R, A on the left.
template <class W>
bool RowDir(int dir, int R, int ac, int bc, int rows, W& w)
{
    switch (dir) {
    case 1:  // over the top
        if (!(w.Pass(R - 1, ac) && w.Pass(R - 1, bc)))
            return false;
        for (int r = R - 1; r >= 0 && w.Pass(r, ac) && w.Pass(r, bc); --r) {
            if (Attempt(w, [&] {
                    w.RecV(ac, R - 1, r);
                    if (!w.ChkH(r, ac, bc))
                        return false;
                    w.RecV(bc, r, R - 1);
                    return true;
                }))
                return true;
        }
        return false;
    case 2:  // straight
        if (!(w.Pass(R, ac + 1) && w.Pass(R, bc - 1)))
            return false;
        return Attempt(w, [&] { return w.ChkH(R, ac + 1, bc - 1); });
    case 3:  // underneath
        if (!(w.Pass(R + 1, ac) && w.Pass(R + 1, bc)))
            return false;
        for (int r = R + 1; r < rows && w.Pass(r, ac) && w.Pass(r, bc); ++r) {
            if (Attempt(w, [&] {
                    w.RecV(ac, R + 1, r);
                    if (!w.ChkH(r, ac, bc))
                        return false;
                    w.RecV(bc, r, R + 1);
                    return true;
                }))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// A and B in column C, A on top.
template <class W>
bool ColumnDir(int dir, int C, int ar, int br, int cols, W& w)
{
    switch (dir) {
    case 0:  // round the left
        if (!(w.Pass(ar, C - 1) && w.Pass(br, C - 1)))
            return false;
        for (int c = C - 1; c >= 0 && w.Pass(ar, c) && w.Pass(br, c); --c) {
            if (Attempt(w, [&] {
                    w.RecH(ar, C - 1, c);
                    if (!w.ChkV(c, ar, br))
                        return false;
                    w.RecH(br, c, C - 1);
                    return true;
                }))
                return true;
        }
        return false;
    case 2:  // round the right
        if (!(w.Pass(ar, C + 1) && w.Pass(br, C + 1)))
            return false;
        for (int c = C + 1; c < cols && w.Pass(ar, c) && w.Pass(br, c); ++c) {
            if (Attempt(w, [&] {
                    w.RecH(ar, C + 1, c);
                    if (!w.ChkV(c, ar, br))
                        return false;
                    w.RecH(br, c, C + 1);
                    return true;
                }))
                return true;
        }
        return false;
    case 3:  // straight
        if (!(w.Pass(ar + 1, C) && w.Pass(br - 1, C)))
            return false;
        return Attempt(w, [&] { return w.ChkV(C, ar + 1, br - 1); });
    default:
        return false;
    }
}

// A up and to the left of B.
template <class W>
bool FallingDir(int dir, int ar, int ac, int br, int bc, int rows, int cols, W& w)
{
    switch (dir) {
    case 0:  // round the left
        if (!(w.Pass(ar, ac - 1) && w.Pass(br, bc - 1)))
            return false;
        for (int c = ac - 1; c >= 0 && w.Pass(ar, c); --c) {
            if (Attempt(w, [&] {
                    w.RecH(ar, ac - 1, c);
                    return w.ChkV(c, ar, br) && w.ChkH(br, c, bc - 1);
                }))
                return true;
        }
        return false;
    case 1:  // over the top
        if (!(w.Pass(ar - 1, ac) && w.Pass(br - 1, bc)))
            return false;
        for (int r = ar - 1; r >= 0 && w.Pass(r, ac); --r) {
            if (Attempt(w, [&] {
                    w.RecV(ac, ar - 1, r);
                    return w.ChkH(r, ac, bc) && w.ChkV(bc, r, br - 1);
                }))
                return true;
        }
        return false;
    case 2:  // rightward first
        if (!w.Pass(ar, ac + 1))
            return false;
        // one turn at (A.row, B.col)
        if (w.Pass(br - 1, bc) && Attempt(w, [&] { return w.ChkH(ar, ac + 1, bc) && w.ChkV(bc, ar, br - 1); }))
            return true;
        // two turns, vertical leg between the tiles
        if (w.Pass(br, bc - 1)) {
            for (int c = ac + 1; c < bc && w.Pass(ar, c); ++c) {
                if (Attempt(w, [&] {
                        w.RecH(ar, ac + 1, c);
                        return w.ChkV(c, ar, br) && w.ChkH(br, c, bc - 1);
                    }))
                    return true;
            }
        }
        // two turns beyond B on the right
        if (w.Pass(br, bc + 1)) {
            for (int c = bc + 1; c < cols; ++c) {
                const size_t mark = w.Mark();
                if (!w.ChkH(ar, ac + 1, c)) {
                    w.Undo(mark);
                    break;
                }
                if (w.ChkV(c, ar, br) && w.ChkH(br, c, bc + 1))
                    return true;
                w.Undo(mark);
            }
        }
        return false;
    case 3:  // downward first
        if (!w.Pass(ar + 1, ac))
            return false;
        // one turn at (B.row, A.col)
        if (w.Pass(br, bc - 1) && Attempt(w, [&] { return w.ChkV(ac, ar + 1, br) && w.ChkH(br, ac, bc - 1); }))
            return true;
        // two turns, horizontal leg between the tiles
        if (w.Pass(br - 1, bc)) {
            for (int r = ar + 1; r < br && w.Pass(r, ac); ++r) {
                if (Attempt(w, [&] {
                        w.RecV(ac, ar + 1, r);
                        return w.ChkH(r, ac, bc) && w.ChkV(bc, r, br - 1);
                    }))
                    return true;
            }
        }
        // two turns below B (the row leg stops short of B's column, so that corner is
        // recorded once)
        if (w.Pass(br + 1, bc)) {
            for (int r = br + 1; r < rows; ++r) {
                const size_t mark = w.Mark();
                if (!w.ChkV(ac, ar + 1, r)) {
                    w.Undo(mark);
                    break;
                }
                if (w.ChkH(r, ac, bc - 1) && w.ChkV(bc, r, br + 1))
                    return true;
                w.Undo(mark);
            }
        }
        return false;
    default:
        return false;
    }
}

// A down and to the left of B.
template <class W>
bool RisingDir(int dir, int ar, int ac, int br, int bc, int rows, int cols, W& w)
{
    switch (dir) {
    case 0:  // round the left
        if (!(w.Pass(ar, ac - 1) && w.Pass(br, bc - 1)))
            return false;
        for (int c = ac - 1; c >= 0 && w.Pass(ar, c); --c) {
            if (Attempt(w, [&] {
                    w.RecH(ar, ac - 1, c);
                    return w.ChkV(c, ar, br) && w.ChkH(br, c, bc - 1);
                }))
                return true;
        }
        return false;
    case 1:  // upward first
        if (!w.Pass(ar - 1, ac))
            return false;
        // one turn at (B.row, A.col)
        if (w.Pass(br, bc - 1) && Attempt(w, [&] { return w.ChkV(ac, ar - 1, br) && w.ChkH(br, ac, bc - 1); }))
            return true;
        // two turns, horizontal leg between the tiles
        if (w.Pass(br + 1, bc)) {
            for (int r = ar - 1; r > br && w.Pass(r, ac); --r) {
                if (Attempt(w, [&] {
                        w.RecV(ac, ar - 1, r);
                        return w.ChkH(r, ac, bc) && w.ChkV(bc, r, br + 1);
                    }))
                    return true;
            }
        }
        // two turns above B
        if (w.Pass(br - 1, bc)) {
            for (int r = br - 1; r >= 0; --r) {
                const size_t mark = w.Mark();
                if (!w.ChkV(ac, ar - 1, r)) {
                    w.Undo(mark);
                    break;
                }
                if (w.ChkH(r, ac, bc) && w.ChkV(bc, r, br - 1))
                    return true;
                w.Undo(mark);
            }
        }
        return false;
    case 2:  // rightward first
        if (!w.Pass(ar, ac + 1))
            return false;
        // one turn at (A.row, B.col)
        if (w.Pass(br + 1, bc) && Attempt(w, [&] { return w.ChkH(ar, ac + 1, bc) && w.ChkV(bc, ar, br + 1); }))
            return true;
        // two turns, vertical leg between the tiles
        if (w.Pass(br, bc - 1)) {
            for (int c = ac + 1; c < bc && w.Pass(ar, c); ++c) {
                if (Attempt(w, [&] {
                        w.RecH(ar, ac + 1, c);
                        return w.ChkV(c, ar, br) && w.ChkH(br, c, bc - 1);
                    }))
                    return true;
            }
        }
        // two turns beyond B on the right
        if (w.Pass(br, bc + 1)) {
            for (int c = bc + 1; c < cols; ++c) {
                if (Attempt(w, [&] { return w.ChkH(ar, ac + 1, c) && w.ChkV(c, ar, br) && w.ChkH(br, c, bc + 1); }))
                    return true;
            }
        }
        return false;
    case 3:  // underneath
        if (!(w.Pass(ar + 1, ac) && w.Pass(br + 1, bc)))
            return false;
        for (int r = ar + 1; r < rows && w.Pass(r, ac); ++r) {
            if (Attempt(w, [&] {
                    w.RecV(ac, ar + 1, r);
                    return w.ChkH(r, ac, bc) && w.ChkV(bc, r, br + 1);
                }))
                return true;
        }
        return false;
    default:
        return false;
    }
}

PairKind KindOf(const CNode* p, const CNode* q)
{
    if (p->row == q->row)
        return kRow;
    if (p->col == q->col)
        return kColumn;
    if ((p->row < q->row) == (p->col < q->col))
        return kFalling;
    return kRising;
}

// Orders the pair as the searchers do: by column, or by row for a column pair.
void Order(PairKind kind, const CNode*& a, const CNode*& b)
{
    const bool swap = kind == kColumn ? a->row > b->row : a->col > b->col;
    if (swap) {
        const CNode* t = a;
        a = b;
        b = t;
    }
}

bool Neighbours(PairKind kind, const CNode* a, const CNode* b)
{
    if (kind == kRow)
        return b->col - a->col <= 1;
    if (kind == kColumn)
        return b->row - a->row <= 1;
    return false;
}

// One direction of one kind for an ordered pair; the cells go to w.
template <class W>
bool SearchOne(const LinkBoard& board, PairKind kind, int dir, const CNode* a, const CNode* b, W& w)
{
    const int rows = board.Rows();
    const int cols = board.Cols();
    switch (kind) {
    case kRow:
        return RowDir(dir, a->row, a->col, b->col, rows, w);
    case kColumn:
        return ColumnDir(dir, a->col, a->row, b->row, cols, w);
    case kFalling:
        return FallingDir(dir, a->row, a->col, b->row, b->col, rows, cols, w);
    case kRising:
        return RisingDir(dir, a->row, a->col, b->row, b->col, rows, cols, w);
    }
    return false;
}

// The shared body of the four public searchers.
void Collect(const LinkBoard& board, const BoardPass& grid, PairKind kind, int dir, CNode* p, CNode* q,
             LinkPathList& list)
{
    if (p == nullptr || q == nullptr || p == q)
        return;
    const CNode* a = p;
    const CNode* b = q;
    Order(kind, a, b);
    LinkPath path;
    path.first = const_cast<CNode*>(a);
    path.second = const_cast<CNode*>(b);
    if (Neighbours(kind, a, b)) {
        list.push_back(std::move(path));
        return;
    }
    Walker<BoardPass> w(grid, board.Cols(), &path.cells);
    if (SearchOne(board, kind, dir, a, b, w))
        list.push_back(std::move(path));
}

// The link rule against a grid of passable cells.
template <class Grid>
bool CanLinkIn(const LinkBoard& board, const Grid& grid, const CNode* p, const CNode* q)
{
    if (p == nullptr || q == nullptr || p == q || p->type != q->type)
        return false;
    const PairKind kind = KindOf(p, q);
    const CNode* a = p;
    const CNode* b = q;
    Order(kind, a, b);
    if (Neighbours(kind, a, b))
        return true;
    Walker<Grid> w(grid, board.Cols(), nullptr);
    for (int dir = 0; dir < 4; ++dir)
        if (SearchOne(board, kind, dir, a, b, w))
            return true;
    return false;
}

}  // namespace

bool LinkBoard::Passable(int32_t row, int32_t col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return false;
    const CNode* n = Node(row, col);
    return n == nullptr || n->state == NodeEmpty || n->state == NodeRemoving;
}

void LinkBoard::SearchRow(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, BoardPass(*this), kRow, dir, p, q, list);
}

void LinkBoard::SearchColumn(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, BoardPass(*this), kColumn, dir, p, q, list);
}

void LinkBoard::SearchFalling(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, BoardPass(*this), kFalling, dir, p, q, list);
}

void LinkBoard::SearchRising(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, BoardPass(*this), kRising, dir, p, q, list);
}

bool LinkBoard::CanLink(const CNode* p, const CNode* q) const
{
    if (p == nullptr || q == nullptr || p == q || p->type != q->type)
        return false;
    return CanLinkIn(*this, BoardPass(*this), p, q);
}

bool LinkBoard::Link(CNode* p, CNode* q, LinkPath& path) const
{
    if (p == nullptr || q == nullptr || p == q || p->type != q->type)
        return false;
    const PairKind kind = KindOf(p, q);
    const BoardPass grid(*this);
    LinkPathList list;
    for (int dir = 0; dir < 4; ++dir)
        Collect(*this, grid, kind, dir, p, q, list);
    // The shortest candidate wins; of equally short ones, the first collected.
    const LinkPath* best = nullptr;
    for (const LinkPath& c : list)
        if (best == nullptr || c.cells.size() < best->cells.size())
            best = &c;
    if (best == nullptr)
        return false;
    path = *best;
    return true;
}

namespace {

bool Counted(const CNode& n)
{
    return n.state != NodeEmpty && n.state != NodeRemoving;
}

// Types in the order the lists keep them: as unsigned keys, the negative types first.
uint16_t TypeKey(int16_t type)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(type) ^ 0x8000u);
}

int16_t ClampCount(size_t n)
{
    return static_cast<int16_t>(n > static_cast<size_t>(INT16_MAX) ? INT16_MAX : n);
}

// Which tiles of a board link, found for the whole board at once.
//
// A path of at most two turns is at most three straight legs through passable cells, and each
// leg lies in one run: a maximal line of passable cells in one row or one column. A tile
// touches the runs of its free neighbours (the row runs beside it on the left and right, the
// column runs above and below it); the runs crossing a run it touches are one turn away. Call
// both kinds the tile's reach. For two tiles that block (every tile neither empty nor being
// removed), the searchers find a path exactly when the tiles are neighbours in a row or a
// column, or when one run lies in the reach of both: the tiles at the two ends of one run link
// straight, a run touched by one and crossing one touched by the other gives the corner, and a
// run crossing one touched by each carries the middle leg. Conversely the legs of any path lie
// in such runs.
//
// Every run lists the tiles whose reach holds it, ordered by type and then by index, so a
// tile's partners are the tiles of its own type in the lists of its reach. A run is touched
// lengthwise by at most the two tiles at its ends, so the lists of all runs together hold at
// most about four entries per cell: the index is built in time linear in the grid, and finding
// one tile's partners costs the tiles of its type met in its reach, or a few words for each
// long list (see m_stretchBits).
//
// Positions inside the index carry a frame of blocked cells round the grid (stride cols + 2),
// so a neighbour one step outside the grid needs no bounds check.
class LinkIndex {
public:
    // The tiles are the cells in neither state 1 nor state 6, or only those in state 2 when
    // normal_only; every cell in neither state 1 nor state 6 blocks either way.
    LinkIndex(const std::unique_ptr<CNode>* cells, int32_t rows, int32_t cols, bool normal_only);

    int32_t TileCount() const { return m_tiles; }
    // Cell index of a tile; tiles are numbered in index order.
    int32_t TileCell(int32_t tile) const { return m_tileCell[static_cast<size_t>(tile)]; }

    // Calls f(partner) once for every tile that links with `tile` (only those numbered after
    // it when kLater). Answers how many came first in no particular order; the rest follow in
    // index order.
    template <bool kLater, class F>
    size_t ForEachPartner(int32_t tile, F&& f);
    // The most tiles of one type in the list of one run. They all link with each other: a
    // group of n gives at least n * (n - 1) ordered pairs.
    int32_t LargestGroup() const { return m_largest; }

private:
    // Calls f(run, touched) for every run in the reach of the tile at framed position `at`:
    // left, up, right, down, each the touched run (touched = true) and then the run crossing
    // each of its cells. No run is met twice: the two row runs beside a tile are split by it,
    // and a run crossing one of them lies in another column than the tile's column runs.
    template <class F>
    void ForEachReach(int32_t at, F&& f) const;

    // Stretches at least this long may be kept as bit sets.
    static constexpr int32_t kLongStretch = 32;
    // A tile's place among the tiles of its type, and the 64-bit words of a set over them.
    int32_t Place(int32_t t) const
    {
        return m_rank.empty() ? t : m_rank[static_cast<size_t>(t)] - m_groupBegin[static_cast<size_t>(t)];
    }
    int32_t Words(int32_t t) const
    {
        const int32_t n =
            m_rank.empty() ? m_tiles : m_groupEnd[static_cast<size_t>(t)] - m_groupBegin[static_cast<size_t>(t)];
        return (n + 63) / 64;
    }
    // The tile at a place among the tiles of t's type.
    int32_t AtPlace(int32_t t, int32_t place) const
    {
        return m_rank.empty() ? place : m_order[static_cast<size_t>(m_groupBegin[static_cast<size_t>(t)] + place)];
    }

    int32_t m_stride;
    int32_t m_tiles = 0;
    bool m_oneType = true;
    // Per framed position: the row run and the column run of a passable cell (-1 elsewhere)
    // and the tile standing there (-1 where none).
    std::vector<int32_t> m_rowRun;
    std::vector<int32_t> m_colRun;
    std::vector<int32_t> m_cellTile;
    // Per tile: its cell, its framed position and its type.
    std::vector<int32_t> m_tileCell;
    std::vector<int32_t> m_tileAt;
    std::vector<int16_t> m_tileType;
    // Per run: its first framed position and its length (row runs first, then column runs),
    // and its list of tiles, m_listTile[m_listStart[run] .. m_listStart[run + 1]).
    int32_t m_rowRuns = 0;
    std::vector<int32_t> m_runFirst;
    std::vector<int32_t> m_runLength;
    std::vector<int32_t> m_listStart;
    std::vector<int32_t> m_listTile;
    // m_seen[t] holds the tile whose partners were last collected when t was met.
    std::vector<int32_t> m_seen;
    // The tiles by type, in index order within a type: m_order, with each tile's place in it
    // and the places where its type begins and ends. All empty when the tiles have one type:
    // the order is then the tiles' own.
    std::vector<int32_t> m_order;
    std::vector<int32_t> m_rank;
    std::vector<int32_t> m_groupBegin;
    std::vector<int32_t> m_groupEnd;
    // A long stretch of one type in a list is also kept as a bit set over the tiles of that
    // type (bit = place among them), so that a tile whose reach holds many such runs merges
    // words instead of reading the same tiles again and again. m_stretchBits[k] is the offset
    // in m_bits of the set of the stretch beginning at list entry k, or -1.
    std::vector<int32_t> m_stretchBits;
    std::vector<uint64_t> m_bits;
    std::vector<uint64_t> m_merged;
    int32_t m_largest = 0;
};

template <class F>
void LinkIndex::ForEachReach(int32_t at, F&& f) const
{
    const int32_t* rowRun = m_rowRun.data();
    const int32_t* colRun = m_colRun.data();
    auto along = [&](int32_t run, const int32_t* crossing, int32_t step) {
        if (run < 0)
            return;
        f(run, true);
        const int32_t first = m_runFirst[static_cast<size_t>(run)];
        const int32_t end = first + m_runLength[static_cast<size_t>(run)] * step;
        for (int32_t p = first; p != end; p += step)
            f(crossing[p], false);
    };
    along(rowRun[at - 1], colRun, 1);
    along(colRun[at - m_stride], rowRun, m_stride);
    along(rowRun[at + 1], colRun, 1);
    along(colRun[at + m_stride], rowRun, m_stride);
}

LinkIndex::LinkIndex(const std::unique_ptr<CNode>* cells, int32_t rows, int32_t cols, bool normal_only)
    : m_stride(cols + 2)
{
    const int32_t stride = m_stride;
    const size_t framed = static_cast<size_t>((rows + 2) * stride);
    m_rowRun.assign(framed, -1);
    m_colRun.assign(framed, -1);
    m_cellTile.assign(framed, -1);
    const size_t count = static_cast<size_t>(rows * cols);
    m_tileCell.resize(count);
    m_tileAt.resize(count);
    m_tileType.resize(count);
    int32_t* rowRun = m_rowRun.data();
    int32_t* colRun = m_colRun.data();

    // Passable cells are marked with run 0 for now; tiles are numbered.
    int32_t passable = 0;
    for (int32_t r = 0, i = 0; r < rows; ++r) {
        int32_t f = (r + 1) * stride + 1;
        for (int32_t c = 0; c < cols; ++c, ++i, ++f) {
            const CNode* n = cells[i].get();
            if (n == nullptr || !Counted(*n)) {
                rowRun[f] = 0;
                ++passable;
            } else if (!normal_only || n->state == NodeNormal) {
                const int32_t t = m_tiles++;
                m_cellTile[static_cast<size_t>(f)] = t;
                m_tileCell[static_cast<size_t>(t)] = i;
                m_tileAt[static_cast<size_t>(t)] = f;
                m_tileType[static_cast<size_t>(t)] = n->type;
                m_oneType = m_oneType && n->type == m_tileType[0];
            }
        }
    }
    if (m_tiles == 0)
        return;
    m_seen.assign(static_cast<size_t>(m_tiles), -1);
    if (passable == 0)
        return;

    // Runs along every row, then down every column.
    m_runFirst.reserve(2 * static_cast<size_t>(passable));
    m_runLength.reserve(2 * static_cast<size_t>(passable));
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t end = r * stride + cols + 1;
        for (int32_t f = r * stride + 1; f < end; ++f) {
            if (rowRun[f] < 0)
                continue;
            const int32_t id = static_cast<int32_t>(m_runFirst.size());
            const int32_t first = f;
            for (; rowRun[f] >= 0; ++f) {
                rowRun[f] = id;
                colRun[f] = 0;
            }
            m_runFirst.push_back(first);
            m_runLength.push_back(f - first);
        }
    }
    m_rowRuns = static_cast<int32_t>(m_runFirst.size());
    for (int32_t c = 1; c <= cols; ++c) {
        const int32_t end = (rows + 1) * stride + c;
        for (int32_t f = stride + c; f < end; f += stride) {
            if (colRun[f] < 0)
                continue;
            const int32_t id = static_cast<int32_t>(m_runFirst.size());
            const int32_t first = f;
            for (; colRun[f] >= 0; f += stride)
                colRun[f] = id;
            m_runFirst.push_back(first);
            m_runLength.push_back((f - first) / stride);
        }
    }
    const size_t runs = m_runFirst.size();

    // Lists: counted, then filled with the tiles entered by type, so that every list comes out
    // ordered by type.
    m_listStart.assign(runs + 1, 0);
    int32_t* listCount = m_listStart.data() + 1;
    for (int32_t t = 0; t < m_tiles; ++t)
        ForEachReach(m_tileAt[static_cast<size_t>(t)], [&](int32_t run, bool) { ++listCount[run]; });
    for (size_t k = 0; k < runs; ++k)
        m_listStart[k + 1] += m_listStart[k];
    std::vector<int32_t> fill(m_listStart.begin(), m_listStart.end() - 1);
    m_listTile.resize(static_cast<size_t>(m_listStart[runs]));
    int32_t* list = m_listTile.data();
    int32_t* next = fill.data();
    auto enter = [&](int32_t t) {
        ForEachReach(m_tileAt[static_cast<size_t>(t)], [&](int32_t run, bool) { list[next[run]++] = t; });
    };
    if (m_oneType) {
        for (int32_t t = 0; t < m_tiles; ++t)
            enter(t);
    } else {
        // A stable sort by type in two passes of one byte each, from the tiles in index order.
        m_order.resize(static_cast<size_t>(m_tiles));
        std::vector<int32_t> pass(static_cast<size_t>(m_tiles));
        auto byByte = [&](const std::vector<int32_t>& from, std::vector<int32_t>& to, int shift) {
            int32_t at[257] = {};
            for (int32_t t : from)
                ++at[(TypeKey(m_tileType[static_cast<size_t>(t)]) >> shift & 0xFF) + 1];
            for (int b = 0; b < 256; ++b)
                at[b + 1] += at[b];
            for (int32_t t : from)
                to[static_cast<size_t>(at[TypeKey(m_tileType[static_cast<size_t>(t)]) >> shift & 0xFF]++)] = t;
        };
        for (int32_t t = 0; t < m_tiles; ++t)
            m_order[static_cast<size_t>(t)] = t;
        byByte(m_order, pass, 0);
        byByte(pass, m_order, 8);
        m_rank.resize(static_cast<size_t>(m_tiles));
        m_groupBegin.resize(static_cast<size_t>(m_tiles));
        m_groupEnd.resize(static_cast<size_t>(m_tiles));
        for (int32_t k = 0; k < m_tiles;) {
            const int32_t begin = k;
            const int16_t type = m_tileType[static_cast<size_t>(m_order[static_cast<size_t>(k)])];
            while (k < m_tiles && m_tileType[static_cast<size_t>(m_order[static_cast<size_t>(k)])] == type)
                ++k;
            for (int32_t j = begin; j < k; ++j) {
                const size_t t = static_cast<size_t>(m_order[static_cast<size_t>(j)]);
                m_rank[t] = j;
                m_groupBegin[t] = begin;
                m_groupEnd[t] = k;
            }
        }
        for (int32_t t : m_order)
            enter(t);
    }

    // Stretches of one type: the largest, and bit sets of the long ones.
    const int16_t* types = m_tileType.data();
    for (size_t run = 0; run < runs; ++run) {
        const int32_t end = m_listStart[run + 1];
        for (int32_t k = m_listStart[run]; k < end;) {
            const int32_t first = list[k];
            const int16_t type = types[first];
            const int32_t from = k;
            while (k < end && types[list[k]] == type)
                ++k;
            const int32_t length = k - from;
            m_largest = std::max(m_largest, length);
            const int32_t words = Words(first);
            if (length < kLongStretch || length < 4 * words)
                continue;
            if (m_stretchBits.empty())
                m_stretchBits.assign(m_listTile.size(), -1);
            const size_t offset = m_bits.size();
            m_stretchBits[static_cast<size_t>(from)] = static_cast<int32_t>(offset);
            m_bits.resize(offset + static_cast<size_t>(words), 0);
            for (int32_t j = from; j < k; ++j) {
                const int32_t place = Place(list[j]);
                m_bits[offset + static_cast<size_t>(place / 64)] |= uint64_t{1} << (place % 64);
            }
            if (m_merged.size() < static_cast<size_t>(words))
                m_merged.resize(static_cast<size_t>(words));
        }
    }
}

template <bool kLater, class F>
size_t LinkIndex::ForEachPartner(int32_t tile, F&& f)
{
    const int16_t type = m_tileType[static_cast<size_t>(tile)];
    const int16_t* types = m_tileType.data();
    int32_t* seen = m_seen.data();
    seen[tile] = tile;
    size_t met = 0;
    auto meet = [&](int32_t other) {
        if (seen[other] != tile) {
            seen[other] = tile;
            ++met;
            f(other);
        }
    };
    // Neighbours in a row or a column link with no cells between.
    const int32_t at = m_tileAt[static_cast<size_t>(tile)];
    const int32_t* cellTile = m_cellTile.data();
    auto neighbour = [&](int32_t other) {
        if (other >= 0 && types[other] == type && (!kLater || other > tile))
            meet(other);
    };
    neighbour(cellTile[at - 1]);
    neighbour(cellTile[at - m_stride]);
    neighbour(cellTile[at + 1]);
    neighbour(cellTile[at + m_stride]);
    if (m_runFirst.empty())
        return met;
    // Two tiles whose reaches share a run also share one that crosses a run touched by the
    // first: a run touched by both is crossed by the column (row) run through any of its
    // cells, and when a run touched by the first crosses one touched by the second, that
    // second run is such a run. So only the crossing runs of this tile's reach are read, and
    // every tile of the same type in their lists links (the tile itself is in every one).
    // Within a type a list runs in tile order, so the later partners end the type's stretch.
    const int32_t* list = m_listTile.data();
    const int32_t* start = m_listStart.data();
    const uint16_t key = TypeKey(type);
    auto typeKey = [&](int32_t t) { return TypeKey(types[t]); };
    const int32_t words = m_stretchBits.empty() ? 0 : Words(tile);
    bool merging = false;
    ForEachReach(at, [&](int32_t run, bool touched) {
        if (touched)
            return;
        const int32_t* lo = list + start[run];
        const int32_t* hi = list + start[run + 1];
        if (!m_oneType) {
            lo = std::partition_point(lo, hi, [&](int32_t t) { return typeKey(t) < key; });
            hi = std::partition_point(lo, hi, [&](int32_t t) { return typeKey(t) <= key; });
        }
        if (words > 0 && hi - lo >= kLongStretch) {
            const int32_t bits = m_stretchBits[static_cast<size_t>(lo - list)];
            if (bits >= 0) {
                if (!merging) {
                    std::fill(m_merged.begin(), m_merged.begin() + words, 0);
                    merging = true;
                }
                for (int32_t w = 0; w < words; ++w)
                    m_merged[static_cast<size_t>(w)] |= m_bits[static_cast<size_t>(bits + w)];
                return;
            }
        }
        if (kLater) {
            for (; hi != lo && hi[-1] > tile; --hi)
                meet(hi[-1]);
        } else {
            for (; lo != hi; ++lo)
                meet(*lo);
        }
    });
    if (!merging)
        return met;
    const size_t unordered = met;
    // Places follow index order within a type, so the later partners lie past the tile's own.
    const int32_t from = kLater ? Place(tile) + 1 : 0;
    for (int32_t w = from / 64; w < words; ++w) {
        uint64_t bits = m_merged[static_cast<size_t>(w)];
        if (w == from / 64)
            bits &= ~uint64_t{0} << (from % 64);
        while (bits != 0) {
            const int32_t place = w * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            meet(AtPlace(tile, place));
        }
    }
    return unordered;
}

}  // namespace

// Every ordered pair of counted tiles is tested as CanLink would test it; the index answers for
// all of them at once, and a tile's partners are listed in index order.
int16_t LinkBoard::MatchNum(LinkPathList& pairs) const
{
    pairs.clear();
    if (!HasGrid())
        return 0;
    LinkIndex index(m_Nodes.data(), m_nRows, m_nCols, false);
    std::vector<int32_t> partners;
    for (int32_t t = 0; t < index.TileCount(); ++t) {
        partners.clear();
        const auto unordered = static_cast<std::ptrdiff_t>(
            index.ForEachPartner<false>(t, [&](int32_t other) { partners.push_back(index.TileCell(other)); }));
        std::sort(partners.begin(), partners.begin() + unordered);
        std::inplace_merge(partners.begin(), partners.begin() + unordered, partners.end());
        CNode* p = m_Nodes[static_cast<size_t>(index.TileCell(t))].get();
        for (int32_t cell : partners) {
            LinkPath pair;
            pair.first = p;
            pair.second = m_Nodes[static_cast<size_t>(cell)].get();
            pairs.push_back(std::move(pair));
        }
    }
    return ClampCount(pairs.size());
}

int16_t LinkBoard::MatchNum() const
{
    if (!HasGrid())
        return 0;
    LinkIndex index(m_Nodes.data(), m_nRows, m_nCols, false);
    // The count stops at INT16_MAX; one large group of tiles that all link reaches it at once.
    const int64_t group = index.LargestGroup();
    if (group * (group - 1) >= INT16_MAX)
        return INT16_MAX;
    // Each pair is found from its lower tile and counted in both orders.
    size_t n = 0;
    for (int32_t t = 0; t < index.TileCount() && n < static_cast<size_t>(INT16_MAX); ++t)
        index.ForEachPartner<true>(t, [&](int32_t) { n += 2; });
    return ClampCount(n);
}

// The first normal tile in index order that links with another normal tile, and the first such
// partner, are marked. Tiles in other states still block.
int LinkBoard::SystemHint()
{
    if (!HasGrid())
        return 0;
    int marked = 0;
    for (const auto& n : m_Nodes)
        if (n->state == NodeSystemHint && ++marked >= 2)
            return 0;
    LinkIndex index(m_Nodes.data(), m_nRows, m_nCols, true);
    for (int32_t t = 0; t < index.TileCount(); ++t) {
        int32_t first = -1;
        index.ForEachPartner<false>(t, [&](int32_t other) {
            if (first < 0 || other < first)
                first = other;
        });
        if (first >= 0) {
            m_Nodes[static_cast<size_t>(index.TileCell(t))]->state = NodeSystemHint;
            m_Nodes[static_cast<size_t>(index.TileCell(first))]->state = NodeSystemHint;
            ++m_nSystemHintsUsed;
            return 1;
        }
    }
    return 0;
}
