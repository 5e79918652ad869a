// The link rule: two tiles of one type link when a path of at most three straight segments
// joins them through passable cells inside the grid. The searchers try one direction each, in
// a fixed order of shapes, and record the cells the path runs through.
#include <algorithm>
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

bool Normal(const CNode& n)
{
    return n.state == NodeNormal;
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
// tile's partners are the tiles of its own type in the lists of its reach. A run's cells are
// in the reach of at most two tiles lengthwise (its end tiles), so the reaches of all tiles
// together hold at most about four entries per cell: the index is built in time linear in the
// grid, and finding one tile's partners costs only the tiles of its type met in its reach.
//
// Coordinates inside the index carry a frame of blocked cells round the grid (stride cols + 2),
// so a neighbour one step outside the grid needs no bounds check.
class LinkIndex {
public:
    template <class Pick>
    LinkIndex(const LinkBoard& board, Pick pick);

    int32_t TileCount() const { return static_cast<int32_t>(m_tileCell.size()); }
    // Cell index of a tile.
    int32_t TileCell(int32_t tile) const { return m_tileCell[static_cast<size_t>(tile)]; }

    // Calls f(partner) once for every tile that links with `tile`, in no particular order.
    template <class F>
    void ForEachPartner(int32_t tile, F&& f);

private:
    int32_t Framed(int32_t cell) const { return (cell / m_cols + 1) * m_stride + cell % m_cols + 1; }
    void Reach(int32_t tile, std::vector<int32_t>& out) const;
    void AddRunCells(int32_t run, std::vector<int32_t>& out) const;

    int32_t m_cols;
    int32_t m_stride;
    // Per framed cell: the row run and the column run of a passable cell (-1 when blocked), and
    // the tile standing there (-1 when none was picked).
    std::vector<int32_t> m_rowRun;
    std::vector<int32_t> m_colRun;
    std::vector<int32_t> m_cellTile;
    // Per run: its first framed cell, its length and its step (1 along a row, stride down a
    // column); then the tiles whose reach holds it, as offsets into m_listTile.
    std::vector<int32_t> m_runFirst;
    std::vector<int32_t> m_runLength;
    std::vector<int32_t> m_runStep;
    std::vector<int32_t> m_listStart;
    std::vector<int32_t> m_listTile;
    // Per tile, in index order: its cell, its type, and its reach as (offset into m_reachRun,
    // m_reachSlot) where the slot is the tile's own place in that run's list.
    std::vector<int32_t> m_tileCell;
    std::vector<int16_t> m_tileType;
    std::vector<int32_t> m_reachStart;
    std::vector<int32_t> m_reachRun;
    std::vector<int32_t> m_reachSlot;
    // Partner marks: m_seen[t] == the tile whose partners were last collected.
    std::vector<int32_t> m_seen;
};

template <class Pick>
LinkIndex::LinkIndex(const LinkBoard& board, Pick pick)
    : m_cols(board.Cols()), m_stride(board.Cols() + 2)
{
    const int32_t rows = board.HasGrid() ? board.Rows() : 0;
    const int32_t cols = m_cols;
    const size_t framed = static_cast<size_t>((rows + 2) * m_stride);
    m_rowRun.assign(framed, -1);
    m_colRun.assign(framed, -1);
    m_cellTile.assign(framed, -1);
    std::vector<uint8_t> pass(framed, 0);
    for (int32_t i = 0; i < rows * cols; ++i) {
        const CNode* n = board.Node(i);
        const int32_t f = Framed(i);
        if (n == nullptr || !Counted(*n)) {
            pass[static_cast<size_t>(f)] = 1;
        } else if (pick(*n)) {
            m_cellTile[static_cast<size_t>(f)] = static_cast<int32_t>(m_tileCell.size());
            m_tileCell.push_back(i);
            m_tileType.push_back(n->type);
        }
    }
    if (m_tileCell.empty())
        return;

    // Runs: along every row, then down every column.
    auto addRun = [&](int32_t first, int32_t length, int32_t step, std::vector<int32_t>& runOf) {
        const int32_t id = static_cast<int32_t>(m_runFirst.size());
        m_runFirst.push_back(first);
        m_runLength.push_back(length);
        m_runStep.push_back(step);
        for (int32_t k = 0; k < length; ++k)
            runOf[static_cast<size_t>(first + k * step)] = id;
    };
    for (int32_t r = 1; r <= rows; ++r) {
        int32_t start = -1;
        for (int32_t c = 1; c <= cols + 1; ++c) {
            const int32_t f = r * m_stride + c;
            if (pass[static_cast<size_t>(f)]) {
                if (start < 0)
                    start = f;
            } else if (start >= 0) {
                addRun(start, f - start, 1, m_rowRun);
                start = -1;
            }
        }
    }
    for (int32_t c = 1; c <= cols; ++c) {
        int32_t start = -1;
        for (int32_t r = 1; r <= rows + 1; ++r) {
            const int32_t f = r * m_stride + c;
            if (pass[static_cast<size_t>(f)]) {
                if (start < 0)
                    start = f;
            } else if (start >= 0) {
                addRun(start, (f - start) / m_stride, m_stride, m_colRun);
                start = -1;
            }
        }
    }

    // Reaches, in index order of the tiles.
    const int32_t tiles = TileCount();
    m_reachStart.reserve(static_cast<size_t>(tiles) + 1);
    for (int32_t t = 0; t < tiles; ++t) {
        m_reachStart.push_back(static_cast<int32_t>(m_reachRun.size()));
        Reach(t, m_reachRun);
    }
    m_reachStart.push_back(static_cast<int32_t>(m_reachRun.size()));
    m_reachSlot.assign(m_reachRun.size(), 0);

    // Lists: the tiles are entered by type, then index, so every list comes out in that order.
    std::vector<uint32_t> order;
    order.reserve(static_cast<size_t>(tiles));
    for (int32_t t = 0; t < tiles; ++t)
        if (m_reachStart[static_cast<size_t>(t) + 1] > m_reachStart[static_cast<size_t>(t)])
            order.push_back(static_cast<uint32_t>(static_cast<uint16_t>(m_tileType[static_cast<size_t>(t)] ^ 0x8000))
                                << 16 |
                            static_cast<uint32_t>(t));
    std::sort(order.begin(), order.end());
    const size_t runs = m_runFirst.size();
    m_listStart.assign(runs + 1, 0);
    for (int32_t run : m_reachRun)
        ++m_listStart[static_cast<size_t>(run) + 1];
    for (size_t k = 0; k < runs; ++k)
        m_listStart[k + 1] += m_listStart[k];
    std::vector<int32_t> fill(m_listStart.begin(), m_listStart.end() - 1);
    m_listTile.assign(m_reachRun.size(), 0);
    for (uint32_t key : order) {
        const int32_t t = static_cast<int32_t>(key & 0xFFFF);
        for (int32_t e = m_reachStart[static_cast<size_t>(t)]; e < m_reachStart[static_cast<size_t>(t) + 1]; ++e) {
            const int32_t slot = fill[static_cast<size_t>(m_reachRun[static_cast<size_t>(e)])]++;
            m_listTile[static_cast<size_t>(slot)] = t;
            m_reachSlot[static_cast<size_t>(e)] = slot;
        }
    }
    m_seen.assign(static_cast<size_t>(tiles), -1);
}

void LinkIndex::AddRunCells(int32_t run, std::vector<int32_t>& out) const
{
    // The runs crossing this one, one through each of its cells.
    const std::vector<int32_t>& crossing = m_runStep[static_cast<size_t>(run)] == 1 ? m_colRun : m_rowRun;
    const int32_t step = m_runStep[static_cast<size_t>(run)];
    int32_t f = m_runFirst[static_cast<size_t>(run)];
    for (int32_t k = 0; k < m_runLength[static_cast<size_t>(run)]; ++k, f += step)
        out.push_back(crossing[static_cast<size_t>(f)]);
}

void LinkIndex::Reach(int32_t tile, std::vector<int32_t>& out) const
{
    const int32_t f = Framed(m_tileCell[static_cast<size_t>(tile)]);
    // Left, up, right, down: the touched run, then the runs crossing it. No run is met twice:
    // the two row runs beside a tile are split by it, and a run crossing one of them lies in
    // another column than the tile's column runs.
    const int32_t side[4] = {f - 1, f - m_stride, f + 1, f + m_stride};
    for (int d = 0; d < 4; ++d) {
        const int32_t run = (d % 2 == 0 ? m_rowRun : m_colRun)[static_cast<size_t>(side[d])];
        if (run < 0)
            continue;
        out.push_back(run);
        AddRunCells(run, out);
    }
}

template <class F>
void LinkIndex::ForEachPartner(int32_t tile, F&& f)
{
    const int16_t type = m_tileType[static_cast<size_t>(tile)];
    auto meet = [&](int32_t other) {
        if (m_seen[static_cast<size_t>(other)] != tile) {
            m_seen[static_cast<size_t>(other)] = tile;
            f(other);
        }
    };
    // Neighbours in a row or a column link with no cells between.
    const int32_t at = Framed(m_tileCell[static_cast<size_t>(tile)]);
    for (int32_t side : {at - 1, at - m_stride, at + 1, at + m_stride}) {
        const int32_t other = m_cellTile[static_cast<size_t>(side)];
        if (other >= 0 && m_tileType[static_cast<size_t>(other)] == type)
            meet(other);
    }
    // The tiles of the same type beside this one in the lists of its reach.
    for (int32_t e = m_reachStart[static_cast<size_t>(tile)]; e < m_reachStart[static_cast<size_t>(tile) + 1]; ++e) {
        const int32_t run = m_reachRun[static_cast<size_t>(e)];
        const int32_t lo = m_listStart[static_cast<size_t>(run)];
        const int32_t hi = m_listStart[static_cast<size_t>(run) + 1];
        const int32_t slot = m_reachSlot[static_cast<size_t>(e)];
        for (int32_t k = slot - 1; k >= lo; --k) {
            const int32_t other = m_listTile[static_cast<size_t>(k)];
            if (m_tileType[static_cast<size_t>(other)] != type)
                break;
            meet(other);
        }
        for (int32_t k = slot + 1; k < hi; ++k) {
            const int32_t other = m_listTile[static_cast<size_t>(k)];
            if (m_tileType[static_cast<size_t>(other)] != type)
                break;
            meet(other);
        }
    }
}

}  // namespace

// Every ordered pair of counted tiles is tested as CanLink would test it; the index answers for
// all of them at once, and a tile's partners are listed in index order.
int16_t LinkBoard::MatchNum(LinkPathList& pairs) const
{
    pairs.clear();
    if (!HasGrid())
        return 0;
    LinkIndex index(*this, Counted);
    std::vector<int32_t> partners;
    for (int32_t t = 0; t < index.TileCount(); ++t) {
        partners.clear();
        index.ForEachPartner(t, [&](int32_t other) { partners.push_back(index.TileCell(other)); });
        std::sort(partners.begin(), partners.end());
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
    LinkIndex index(*this, Counted);
    size_t n = 0;
    for (int32_t t = 0; t < index.TileCount() && n < static_cast<size_t>(INT16_MAX); ++t)
        index.ForEachPartner(t, [&](int32_t) { ++n; });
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
    LinkIndex index(*this, Normal);
    for (int32_t t = 0; t < index.TileCount(); ++t) {
        int32_t first = -1;
        index.ForEachPartner(t, [&](int32_t other) {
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
