// The link line: which frames of the line sheet a path is drawn with, and where.
#include <cstddef>

#include "board_control/board_model.h"

namespace {

enum Step { Right = 0, Left = 1, Down = 2, Up = 3 };

// Direction of the step from (pr, pc) to (qr, qc).
int StepOf(int32_t pr, int32_t pc, int32_t qr, int32_t qc)
{
    if (pr == qr) return pc < qc ? Right : Left;
    return pr < qr ? Down : Up;
}

// Frame of the cell a step leaves, by the step before it (row 0: none) and this step.
constexpr int32_t kIntoCell[5][4] = {
    {2, 0, 3, 1},   // first step: the half line on the first tile's side it leaves by
    {4, 10, 9, 6},  // after a step right
    {4, 10, 8, 7},  // after a step left
    {7, 6, 5, 5},   // after a step down
    {8, 9, 5, 5},   // after a step up
};
// Frame of the last cell by the step into it and the step to the second tile; -1: none.
constexpr int32_t kLastCell[4][4] = {
    {4, -1, 9, 6},
    {-1, 10, 8, 7},
    {7, 6, 5, -1},
    {8, 9, -1, 11},
};
// Half line on the second tile, by the direction it is entered in.
constexpr int32_t kEnd[4] = {0, 2, 1, 3};

}  // namespace

std::vector<int16_t> LinkPath::DistinctCells() const
{
    std::vector<int16_t> out;
    out.reserve(cells.size());
    for (int16_t c : cells)
        if (out.empty() || out.back() != c) out.push_back(c);
    return out;
}

void LinkPath::LineFrames(int32_t cols, std::vector<int32_t>& codes) const
{
    codes.clear();
    const std::vector<int16_t> path = DistinctCells();
    if (path.empty() || !first || !second || cols <= 0) return;
    int32_t r = first->row, c = first->col;
    int prev = -1;
    for (int16_t index : path) {
        const int32_t nr = index / cols, nc = index % cols;
        const int step = StepOf(r, c, nr, nc);
        codes.push_back(kIntoCell[prev + 1][step]);
        prev = step;
        r = nr;
        c = nc;
    }
    const int last = StepOf(r, c, second->row, second->col);
    if (kLastCell[prev][last] >= 0) {
        codes.push_back(kLastCell[prev][last]);
        codes.push_back(kEnd[last]);
    }
    for (int32_t& code : codes) {
        if (code == 10) code = 4;
        if (code == 11) code = 5;
    }
}

void LinkPath::LinePieces(const LinkBoard& board, std::vector<LinePiece>& out) const
{
    out.clear();
    if (!drawn || !first || !second) return;
    const std::vector<int16_t> path = DistinctCells();
    if (path.empty()) {
        if (first->row == second->row) {
            out.push_back({2, first->x, first->y});
            out.push_back({0, second->x, second->y});
        } else if (first->col == second->col) {
            out.push_back({3, first->x, first->y});
            out.push_back({1, second->x, second->y});
        }
        return;
    }
    std::vector<int32_t> codes;
    LineFrames(board.Cols(), codes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i == 0) {
            out.push_back({codes[i], first->x, first->y});
        } else if (i <= path.size()) {
            if (const CNode* n = board.Node(path[i - 1])) out.push_back({codes[i], n->x, n->y});
        } else {
            out.push_back({codes[i], second->x, second->y});
        }
    }
}
