// The link rule: two tiles of one type link when a path of at most three straight segments
// joins them through passable cells inside the grid. The searchers try one direction each, in
// a fixed order of shapes, and record the cells the path runs through.
#include <climits>

#include "board_control/board_model.h"

namespace {

enum PairKind { kRow, kColumn, kFalling, kRising };

// Walks segments of the grid, recording the cells it passes into `out` when one is given
// (the counting and testing paths pass none, so they never allocate).
class Walker {
public:
    Walker(const LinkBoard& board, std::vector<int16_t>* out)
        : m_board(board), m_out(out), m_cols(board.Cols())
    {
    }

    bool Pass(int r, int c) const { return m_board.Passable(r, c); }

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

    const LinkBoard& m_board;
    std::vector<int16_t>* m_out;
    int m_cols;
};

// One attempt: on failure everything recorded since the attempt began is dropped.
template <class F>
bool Attempt(Walker& w, F&& f)
{
    const size_t mark = w.Mark();
    if (f())
        return true;
    w.Undo(mark);
    return false;
}

// A and B in row R, A on the left.
bool RowDir(int dir, int R, int ac, int bc, int rows, Walker& w)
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
bool ColumnDir(int dir, int C, int ar, int br, int cols, Walker& w)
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
bool FallingDir(int dir, int ar, int ac, int br, int bc, int rows, int cols, Walker& w)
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
bool RisingDir(int dir, int ar, int ac, int br, int bc, int rows, int cols, Walker& w)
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
bool SearchOne(const LinkBoard& board, PairKind kind, int dir, const CNode* a, const CNode* b, Walker& w)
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
void Collect(const LinkBoard& board, PairKind kind, int dir, CNode* p, CNode* q, LinkPathList& list)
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
    Walker w(board, &path.cells);
    if (SearchOne(board, kind, dir, a, b, w))
        list.push_back(std::move(path));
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
    Collect(*this, kRow, dir, p, q, list);
}

void LinkBoard::SearchColumn(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, kColumn, dir, p, q, list);
}

void LinkBoard::SearchFalling(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, kFalling, dir, p, q, list);
}

void LinkBoard::SearchRising(int dir, CNode* p, CNode* q, LinkPathList& list) const
{
    Collect(*this, kRising, dir, p, q, list);
}

bool LinkBoard::CanLink(const CNode* p, const CNode* q) const
{
    if (p == nullptr || q == nullptr || p == q || p->type != q->type)
        return false;
    const PairKind kind = KindOf(p, q);
    const CNode* a = p;
    const CNode* b = q;
    Order(kind, a, b);
    if (Neighbours(kind, a, b))
        return true;
    Walker w(*this, nullptr);
    for (int dir = 0; dir < 4; ++dir)
        if (SearchOne(*this, kind, dir, a, b, w))
            return true;
    return false;
}

bool LinkBoard::Link(CNode* p, CNode* q, LinkPath& path) const
{
    if (p == nullptr || q == nullptr || p == q || p->type != q->type)
        return false;
    const PairKind kind = KindOf(p, q);
    LinkPathList list;
    for (int dir = 0; dir < 4; ++dir)
        Collect(*this, kind, dir, p, q, list);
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

int16_t LinkBoard::MatchNum(LinkPathList& pairs) const
{
    pairs.clear();
    const int32_t count = NodeCount();
    for (int32_t i = 0; i < count; ++i) {
        CNode* p = m_Nodes[static_cast<size_t>(i)].get();
        if (!Counted(*p))
            continue;
        for (int32_t j = 0; j < count; ++j) {
            CNode* q = m_Nodes[static_cast<size_t>(j)].get();
            if (j == i || !Counted(*q) || q->type != p->type)
                continue;
            if (CanLink(p, q)) {
                LinkPath pair;
                pair.first = p;
                pair.second = q;
                pairs.push_back(std::move(pair));
            }
        }
    }
    return ClampCount(pairs.size());
}

int16_t LinkBoard::MatchNum() const
{
    size_t n = 0;
    const int32_t count = NodeCount();
    for (int32_t i = 0; i < count; ++i) {
        const CNode* p = m_Nodes[static_cast<size_t>(i)].get();
        if (!Counted(*p))
            continue;
        for (int32_t j = 0; j < count; ++j) {
            const CNode* q = m_Nodes[static_cast<size_t>(j)].get();
            if (j == i || !Counted(*q) || q->type != p->type)
                continue;
            if (CanLink(p, q))
                ++n;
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
    const int32_t count = NodeCount();
    for (int32_t k = 0; k < count; ++k) {
        CNode* p = m_Nodes[static_cast<size_t>(k)].get();
        if (p->state != NodeNormal)
            continue;
        for (int32_t l = 0; l < count; ++l) {
            CNode* q = m_Nodes[static_cast<size_t>(l)].get();
            if (l == k || q->state != NodeNormal || q->type != p->type)
                continue;
            if (CanLink(p, q)) {
                p->state = NodeSystemHint;
                q->state = NodeSystemHint;
                ++m_nSystemHintsUsed;
                return 1;
            }
        }
    }
    return 0;
}
