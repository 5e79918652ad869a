// Cost of the link rule, the match count and the system hint on boards of the size the
// host's maps use (250 cells), from a realistic layout to the worst ones found.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "board_control/board_model.h"

namespace {

constexpr int16_t kRows = 10;
constexpr int16_t kCols = 25;

enum Layout {
    kFullRandom,         // every cell a tile, 20 types
    kHalfRandom,         // half the cells gone, 20 types
    kOneTypeHalf,        // half the cells gone, one type: every pair is tested
    kOneTypeSparse,      // a tile in every fifth cell, one type: long open scans
    kOneTypeRing,        // tiles only round the edge, one type: the longest detours
    kOneTypeCheckerboard,  // every other cell, one type: most pairs link
    kCombs,              // open rows with one blocker at the far end: scans fail late
};

const char* Name(Layout l)
{
    switch (l) {
    case kFullRandom: return "full_random";
    case kHalfRandom: return "half_random";
    case kOneTypeHalf: return "one_type_half";
    case kOneTypeSparse: return "one_type_sparse";
    case kOneTypeRing: return "one_type_ring";
    case kOneTypeCheckerboard: return "one_type_checkerboard";
    case kCombs: return "combs";
    }
    return "?";
}

std::vector<int16_t> Types(Layout l)
{
    std::mt19937 rng(12345);
    std::vector<int16_t> t(static_cast<size_t>(kRows * kCols), 0);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            int16_t& v = t[static_cast<size_t>(c + r * kCols)];
            const bool edge = r == 0 || c == 0 || r == kRows - 1 || c == kCols - 1;
            switch (l) {
            case kFullRandom: v = static_cast<int16_t>(1 + rng() % 20); break;
            case kHalfRandom: v = rng() % 2 ? static_cast<int16_t>(1 + rng() % 20) : 0; break;
            case kOneTypeHalf: v = rng() % 2 ? 1 : 0; break;
            case kOneTypeSparse: v = (c + r * kCols) % 5 == 0 ? 1 : 0; break;
            case kOneTypeRing: v = edge ? 1 : 0; break;
            case kOneTypeCheckerboard: v = (r + c) % 2 == 0 ? 1 : 0; break;
            case kCombs:
                // Tiles of one type down both sides, open rows between them, and every
                // other row closed one cell before the right-hand side.
                if (c == 0 || c == kCols - 1)
                    v = 1;
                else if (r % 2 == 1 && c == kCols - 2)
                    v = static_cast<int16_t>(100 + r);
                break;
            }
        }
    }
    return t;
}

LinkBoard Board(Layout l)
{
    LinkBoard b;
    b.SetTableSize(480, 480);
    b.SetBorder(5);
    b.SetNodeSize(40, 50);
    const std::vector<int16_t> t = Types(l);
    b.BuildFromTypes(1, kRows, kCols, 0, t.data());
    return b;
}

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

void MatchNumCount(benchmark::State& state)
{
    const Layout l = static_cast<Layout>(state.range(0));
    LinkBoard b = Board(l);
    state.SetLabel(Name(l));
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
    const Layout l = static_cast<Layout>(state.range(0));
    LinkBoard b = Board(l);
    state.SetLabel(Name(l));
    LinkPathList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.MatchNum(list));
    }
}

// Every same-type pair through Link, the way a click runs it (cells recorded).
void LinkAllPairs(benchmark::State& state)
{
    const Layout l = static_cast<Layout>(state.range(0));
    LinkBoard b = Board(l);
    state.SetLabel(Name(l));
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
    const Layout l = static_cast<Layout>(state.range(0));
    LinkBoard b = Board(l);
    state.SetLabel(Name(l));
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
    LinkBoard b = Board(kOneTypeCheckerboard);
    for (int32_t i = 0; i < b.NodeCount(); ++i)
        if (b.Node(i)->state == NodeNormal)
            b.Node(i)->type = static_cast<int16_t>(1000 + i);  // nothing links
    // Two tiles of one type in the bottom-right corner, diagonal neighbours.
    b.Node(kRows - 2, kCols - 2)->type = 7;
    b.Node(kRows - 1, kCols - 1)->type = 7;
    for (auto _ : state) {
        b.Node(kRows - 2, kCols - 2)->state = NodeNormal;
        b.Node(kRows - 1, kCols - 1)->state = NodeNormal;
        benchmark::DoNotOptimize(b.SystemHint());
    }
}

// A click that links two tiles on opposite sides of an emptied 250-cell board.
void LinkAcrossTheBoard(benchmark::State& state)
{
    LinkBoard b = Board(kOneTypeRing);
    CNode* p = b.Node(1, 0);
    CNode* q = b.Node(kRows - 2, kCols - 1);
    LinkPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Link(p, q, path));
    state.counters["cells"] = static_cast<double>(path.cells.size());
}

void AllLayouts(benchmark::internal::Benchmark* b)
{
    for (int l = kFullRandom; l <= kCombs; ++l)
        b->Arg(l);
}

}  // namespace

BENCHMARK(MatchNumCount)->Apply(AllLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(MatchNumList)->Apply(AllLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanLinkAllPairs)->Apply(AllLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinkAllPairs)->Apply(AllLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(SystemHintLastPair)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinkAcrossTheBoard)->Unit(benchmark::kMicrosecond);
