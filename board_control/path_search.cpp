// The link rule: two tiles of one type link when a path of at most three straight segments
// joins them through passable cells inside the grid. The searchers try one direction each, in
// a fixed order of shapes, and record the cells the path runs through.
#include <climits>

#include "board_control/board_model.h"

namespace {

enum PairKind { kRow, kColumn, kFalling, kRising };

// Passability of every cell with a frame of blocked cells round the grid, so that a test one
// step outside the grid needs no bounds check. Built once per count or hint.
class PassGrid {
public:
    explicit PassGrid(const LinkBoard& board)
        : m_stride(board.Cols() + 2),
          m_flags(static_cast<size_t>((board.Rows() + 2) * (board.Cols() + 2)), 0)
    {
        const int rows = board.HasGrid() ? board.Rows() : 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < board.Cols(); ++c)
                m_flags[static_cast<size_t>((r + 1) * m_stride + c + 1)] = board.Passable(r, c) ? 1 : 0;
    }
    // r and c lie at most one step outside the grid.
    bool Pass(int r, int c) const { return m_flags[static_cast<size_t>((r + 1) * m_stride + c + 1)] != 0; }

private:
    int m_stride;
    std::vector<uint8_t> m_flags;
};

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

int16_t ClampCount(size_t n)
{
    return static_cast<int16_t>(n > static_cast<size_t>(INT16_MAX) ? INT16_MAX : n);
}
}  // namespace

// The link rule is symmetric (the searchers order the pair themselves), so each unordered pair
// is searched once and counted in both orders; the result is that of testing every ordered
// pair.
int16_t LinkBoard::MatchNum(LinkPathList& pairs) const
{
    pairs.clear();
    const int32_t count = NodeCount();
    if (count == 0)
        return 0;
    const PassGrid grid(*this);
    // partners[i]: the cells that i links with, in index order (earlier cells are appended
    // while they are the outer cell, later ones while i is).
    std::vector<std::vector<int32_t>> partners(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const CNode* p = m_Nodes[static_cast<size_t>(i)].get();
        if (!Counted(*p))
            continue;
        for (int32_t j = i + 1; j < count; ++j) {
            const CNode* q = m_Nodes[static_cast<size_t>(j)].get();
            if (!Counted(*q) || q->type != p->type)
                continue;
            if (CanLinkIn(*this, grid, p, q)) {
                partners[static_cast<size_t>(i)].push_back(j);
                partners[static_cast<size_t>(j)].push_back(i);
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j : partners[static_cast<size_t>(i)]) {
            LinkPath pair;
            pair.first = m_Nodes[static_cast<size_t>(i)].get();
            pair.second = m_Nodes[static_cast<size_t>(j)].get();
            pairs.push_back(std::move(pair));
        }
    }
    return ClampCount(pairs.size());
}

int16_t LinkBoard::MatchNum() const
{
    const int32_t count = NodeCount();
    if (count == 0)
        return 0;
    const PassGrid grid(*this);
    size_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CNode* p = m_Nodes[static_cast<size_t>(i)].get();
        if (!Counted(*p))
            continue;
        for (int32_t j = i + 1; j < count; ++j) {
            const CNode* q = m_Nodes[static_cast<size_t>(j)].get();
            if (!Counted(*q) || q->type != p->type)
                continue;
            if (CanLinkIn(*this, grid, p, q))
                n += 2;
        }
    }
    return ClampCount(n);
}

int LinkBoard::SystemHint()
{
    if (!HasGrid())
        return 0;
    int marked = 0;
    for (const auto& n : m_Nodes)
        if (n->state == NodeSystemHint && ++marked >= 2)
            return 0;
    const PassGrid grid(*this);
    const int32_t count = NodeCount();
    for (int32_t k = 0; k < count; ++k) {
        CNode* p = m_Nodes[static_cast<size_t>(k)].get();
        if (p->state != NodeNormal)
            continue;
        for (int32_t l = 0; l < count; ++l) {
            CNode* q = m_Nodes[static_cast<size_t>(l)].get();
            if (l == k || q->state != NodeNormal || q->type != p->type)
                continue;
            if (CanLinkIn(*this, grid, p, q)) {
                p->state = NodeSystemHint;
                q->state = NodeSystemHint;
                ++m_nSystemHintsUsed;
                return 1;
            }
        }
    }
    return 0;
}
