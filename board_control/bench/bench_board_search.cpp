// Cost of the link rule, the match count and the system hint, on boards of the size the host's
// maps use (10 x 25 = 250 cells) and on the largest grid the control accepts (128 x 256 =
// 32,768 cells), from a realistic layout to the worst ones found.
//
// AnchorBfsCount is the yardstick the count is measured against: a plain breadth-first search
// from every tile over (cell, direction, turns) states with at most two turns, counting the
// tiles of its type it reaches. It gives the same count; the count must stay within a small
// factor of it on the host's boards and within one animation tick on every board.
#include <benchmark/benchmark.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "board_control/board_model.h"

namespace {

enum Layout {
    kFullRandom,           // every cell a tile, 20 types
    kHalfRandom,           // half the cells gone, 20 types
    kOneTypeFull,          // every cell a tile of one type: only neighbours link
    kOneTypeHalf,          // half the cells gone, one type: every pair is tested
    kOneTypeSparse,        // a tile in every fifth cell, one type: long open scans
    kOneTypeRing,          // tiles only round the edge, one type: the longest detours
    kOneTypeCheckerboard,  // every other cell, one type: most pairs link
    kCombs,                // open rows with one blocker at the far end: scans fail late
    kOneTypeSide,          // tiles of one type down the left side only: every pair links
    kLayouts
};

const char* Name(Layout l)
{
    switch (l) {
    case kFullRandom: return "full_random";
    case kHalfRandom: return "half_random";
    case kOneTypeFull: return "one_type_full";
    case kOneTypeHalf: return "one_type_half";
    case kOneTypeSparse: return "one_type_sparse";
    case kOneTypeRing: return "one_type_ring";
    case kOneTypeCheckerboard: return "one_type_checkerboard";
    case kCombs: return "combs";
    case kOneTypeSide: return "one_type_side";
    case kLayouts: break;
    }
    return "?";
}

std::vector<int16_t> Types(Layout l, int rows, int cols)
{
    std::mt19937 rng(12345);
    std::vector<int16_t> t(static_cast<size_t>(rows * cols), 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int16_t& v = t[static_cast<size_t>(c + r * cols)];
            const bool edge = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
            switch (l) {
            case kFullRandom: v = static_cast<int16_t>(1 + rng() % 20); break;
            case kHalfRandom: v = rng() % 2 ? static_cast<int16_t>(1 + rng() % 20) : 0; break;
            case kOneTypeFull: v = 1; break;
            case kOneTypeHalf: v = rng() % 2 ? 1 : 0; break;
            case kOneTypeSparse: v = (c + r * cols) % 5 == 0 ? 1 : 0; break;
            case kOneTypeRing: v = edge ? 1 : 0; break;
            case kOneTypeCheckerboard: v = (r + c) % 2 == 0 ? 1 : 0; break;
            case kCombs:
                // Tiles of one type down both sides, open rows between them, and every
                // other row closed one cell before the right-hand side.
                if (c == 0 || c == cols - 1)
                    v = 1;
                else if (r % 2 == 1 && c == cols - 2)
                    v = static_cast<int16_t>(100 + r % 1000);
                break;
            case kOneTypeSide: v = c == 0 ? 1 : 0; break;
            case kLayouts: break;
            }
        }
    }
    return t;
}

LinkBoard Board(Layout l, int rows, int cols)
{
    LinkBoard b;
    b.SetTableSize(480, 480);
    b.SetBorder(5);
    b.SetNodeSize(40, 50);
    const std::vector<int16_t> t = Types(l, rows, cols);
    b.BuildFromTypes(1, static_cast<int16_t>(rows), static_cast<int16_t>(cols), 0, t.data());
    return b;
}

void Label(benchmark::State& state, Layout l, int rows, int cols)
{
    state.SetLabel(std::string(Name(l)) + " " + std::to_string(rows) + "x" + std::to_string(cols));
}

// The plain search the count is compared with. It reads the board on every call, as the count
// does, and keeps its visited marks by generation so that no call clears them.
class AnchorBfs {
public:
    explicit AnchorBfs(const LinkBoard& board) : m_board(board) {}

    int64_t Count()
    {
        const int rows = m_board.Rows();
        const int cols = m_board.Cols();
        const int n = m_board.NodeCount();
        m_pass.assign(static_cast<size_t>(n), 0);
        m_tile.assign(static_cast<size_t>(n), 0);
        m_type.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            const CNode* c = m_board.Node(i);
            const bool pass = c->state == NodeEmpty || c->state == NodeRemoving;
            m_pass[static_cast<size_t>(i)] = pass ? 1 : 0;
            m_tile[static_cast<size_t>(i)] = pass ? 0 : 1;
            m_type[static_cast<size_t>(i)] = c->type;
        }
        if (m_visited.size() != static_cast<size_t>(n) * 12) {
            m_visited.assign(static_cast<size_t>(n) * 12, 0);
            m_found.assign(static_cast<size_t>(n), 0);
        }
        static const int dr[4] = {0, -1, 0, 1};
        static const int dc[4] = {-1, 0, 1, 0};
        int64_t pairs = 0;
        for (int a = 0; a < n; ++a) {
            if (!m_tile[static_cast<size_t>(a)])
                continue;
            const uint32_t gen = ++m_generation;
            const int16_t type = m_type[static_cast<size_t>(a)];
            m_queue.clear();
            // Every state is (cell, direction of the last step, turns so far); the tile's own
            // cell starts in all four directions.
            auto step = [&](int cell, int d, int turns) {
                const int r = cell / cols + dr[d];
                const int c = cell % cols + dc[d];
                if (r < 0 || r >= rows || c < 0 || c >= cols)
                    return;
                const int next = c + r * cols;
                if (!m_pass[static_cast<size_t>(next)]) {
                    if (next != a && m_tile[static_cast<size_t>(next)] && m_type[static_cast<size_t>(next)] == type &&
                        m_found[static_cast<size_t>(next)] != gen) {
                        m_found[static_cast<size_t>(next)] = gen;
                        ++pairs;
                    }
                    return;
                }
                uint32_t& seen = m_visited[static_cast<size_t>(next) * 12 + static_cast<size_t>(d * 3 + turns)];
                if (seen == gen)
                    return;
                seen = gen;
                m_queue.push_back({next, d, turns});
            };
            for (int d = 0; d < 4; ++d)
                step(a, d, 0);
            for (size_t k = 0; k < m_queue.size(); ++k) {
                const State s = m_queue[k];
                for (int d = 0; d < 4; ++d) {
                    if (d == (s.dir + 2) % 4)
                        continue;
                    const int turns = s.turns + (d == s.dir ? 0 : 1);
                    if (turns <= 2)
                        step(s.cell, d, turns);
                }
            }
        }
        return pairs;
    }

private:
    struct State {
        int cell;
        int dir;
        int turns;
    };
    const LinkBoard& m_board;
    std::vector<uint8_t> m_pass;
    std::vector<uint8_t> m_tile;
    std::vector<int16_t> m_type;
    std::vector<uint32_t> m_visited;
    std::vector<uint32_t> m_found;
    std::vector<State> m_queue;
    uint32_t m_generation = 0;
};

// Every ordered pair of two tiles of one type still on the board.
std::vector<std::pair<CNode*, CNode*>> SameTypePairs(LinkBoard& b)
{
    std::vector<std::pair<CNode*, CNode*>> pairs;
    for (int32_t i = 0; i < b.NodeCount(); ++i)
        for (int32_t j = 0; j < b.NodeCount(); ++j)
            if (i != j && b.Node(i)->state == NodeNormal && b.Node(j)->state == NodeNormal &&
                b.Node(i)->type == b.Node(j)->type)
                pairs.push_back({b.Node(i), b.Node(j)});
    return pairs;
}

#define BOARD_ARGS                                              \
    const Layout l = static_cast<Layout>(state.range(0));       \
    const int rows = static_cast<int>(state.range(1));          \
    const int cols = static_cast<int>(state.range(2));          \
    LinkBoard b = Board(l, rows, cols);                         \
    Label(state, l, rows, cols)

void AnchorBfsCount(benchmark::State& state)
{
    BOARD_ARGS;
    AnchorBfs anchor(b);
    int64_t n = 0;
    for (auto _ : state) {
        n = anchor.Count();
        benchmark::DoNotOptimize(n);
    }
    state.counters["pairs"] = static_cast<double>(n);
}

void MatchNumCount(benchmark::State& state)
{
    BOARD_ARGS;
    int16_t n = 0;
    for (auto _ : state) {
        n = b.MatchNum();
        benchmark::DoNotOptimize(n);
    }
    state.counters["pairs"] = n;
    state.counters["tiles"] = b.LeftNum();
}

void MatchNumList(benchmark::State& state)
{
    BOARD_ARGS;
    LinkPathList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.MatchNum(list));
    }
    state.counters["pairs"] = static_cast<double>(list.size());
}

// The hint from a board with no marks: every round restores the pair it marked.
void SystemHintFresh(benchmark::State& state)
{
    BOARD_ARGS;
    std::vector<CNode*> marked;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.SystemHint());
        state.PauseTiming();
        for (int32_t i = 0; i < b.NodeCount(); ++i)
            if (b.Node(i)->state == NodeSystemHint)
                b.Node(i)->state = NodeNormal;
        state.ResumeTiming();
    }
}

// Every same-type pair through Link, the way a click runs it (cells recorded).
void LinkAllPairs(benchmark::State& state)
{
    BOARD_ARGS;
    const std::vector<std::pair<CNode*, CNode*>> pairs = SameTypePairs(b);
    LinkPath path;
    for (auto _ : state) {
        for (const auto& [p, q] : pairs)
            benchmark::DoNotOptimize(b.Link(p, q, path));
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

void CanLinkAllPairs(benchmark::State& state)
{
    BOARD_ARGS;
    const std::vector<std::pair<CNode*, CNode*>> pairs = SameTypePairs(b);
    for (auto _ : state) {
        for (const auto& [p, q] : pairs)
            benchmark::DoNotOptimize(b.CanLink(p, q));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

// The system hint on a board where the only linkable pair is the last one scanned.
void SystemHintLastPair(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int cols = static_cast<int>(state.range(1));
    LinkBoard b = Board(kOneTypeCheckerboard, rows, cols);
    for (int32_t i = 0; i < b.NodeCount(); ++i)
        if (b.Node(i)->state == NodeNormal)
            b.Node(i)->type = static_cast<int16_t>(1000 + i % 30000);  // nothing links
    // Two tiles of one type in the bottom-right corner, diagonal neighbours.
    b.Node(rows - 2, cols - 2)->type = 7;
    b.Node(rows - 1, cols - 1)->type = 7;
    for (auto _ : state) {
        b.Node(rows - 2, cols - 2)->state = NodeNormal;
        b.Node(rows - 1, cols - 1)->state = NodeNormal;
        benchmark::DoNotOptimize(b.SystemHint());
    }
}

// A click that links two tiles on opposite sides of an emptied board.
void LinkAcrossTheBoard(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int cols = static_cast<int>(state.range(1));
    LinkBoard b = Board(kOneTypeRing, rows, cols);
    CNode* p = b.Node(1, 0);
    CNode* q = b.Node(rows - 2, cols - 1);
    LinkPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Link(p, q, path));
    state.counters["cells"] = static_cast<double>(path.cells.size());
}

// Under the sanitizers the yardstick's search over the largest grid takes minutes and its
// figures mean nothing, so there it runs on the host's boards only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr int kHostRows = 10;
constexpr int kHostCols = 25;
constexpr int kLargestRows = 128;
constexpr int kLargestCols = 256;

void HostBoards(benchmark::internal::Benchmark* b)
{
    for (int l = 0; l < kLayouts; ++l)
        b->Args({l, kHostRows, kHostCols});
}

void AllBoards(benchmark::internal::Benchmark* b)
{
    HostBoards(b);
    for (int l = 0; l < kLayouts; ++l)
        b->Args({l, kLargestRows, kLargestCols});
    // 181 tiles down one side of a 181 x 181 grid: 32,580 ordered pairs, just under the
    // largest count, each found across 180 open columns.
    b->Args({kOneTypeSide, 181, 181});
}

}  // namespace

BENCHMARK(AnchorBfsCount)->Apply(kSanitized ? HostBoards : AllBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(MatchNumCount)->Apply(AllBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(MatchNumList)->Apply(AllBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(SystemHintFresh)->Apply(AllBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanLinkAllPairs)->Apply(HostBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinkAllPairs)->Apply(HostBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(SystemHintLastPair)->Args({kHostRows, kHostCols})->Args({kLargestRows, kLargestCols})->Unit(benchmark::kMicrosecond);
BENCHMARK(LinkAcrossTheBoard)->Args({kHostRows, kHostCols})->Args({kLargestRows, kLargestCols})->Unit(benchmark::kMicrosecond);
