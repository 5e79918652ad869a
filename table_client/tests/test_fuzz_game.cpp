// Random and truncated bodies through every receive path of the game's messages. Each body
// lives in a heap block of exactly its length, so a read past it is caught by the address
// sanitizer build.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "table_client/game_messages.h"

namespace {

template <typename Record>
void Feed(const uint8_t* body, size_t length) {
  Record r;
  const bool ok = r.NetToHost(body, length);
  if (length < size_t(Record::kSize)) {
    EXPECT_FALSE(ok) << Record::kCode << " took " << length << " bytes";
  }
}

void FeedAll(const uint8_t* body, size_t length, unsigned mask) {
  Feed<CLinkMessage_EnableStart>(body, length);
  Feed<CLinkMessage_Start>(body, length);
  Feed<CLinkMessage_HandStart>(body, length);
  Feed<CLinkMessage_HelpRequest>(body, length);
  Feed<CLinkMessage_FriendHint>(body, length);
  Feed<CLinkMessage_Result>(body, length);
  Feed<CLinkMessage_ReadyStates>(body, length);
  Feed<CLinkMessage_MapChooser>(body, length);
  {
    CLinkMessage_Pair p;
    if (p.NetToHost(body, length)) {
      UnpackNode(p.first);
      UnpackNode(p.second);
    }
  }
  {
    auto l = std::make_unique<CLinkMessage_Layout>();
    if (l->NetToHost(body, length)) {
      EXPECT_LE(l->count, kMaxLinkCells);
      std::vector<NodeEntry> cells;
      l->GetCells(cells);
    }
  }
  {
    auto a = std::make_unique<CLinkMessage_Arranged>();
    if (a->NetToHost(body, length)) {
      EXPECT_LE(a->count, kMaxLinkCells);
      std::vector<NodeEntry> cells;
      a->GetCells(cells);
    }
  }
  {
    CLinkMessage_Snapshot s;
    if (s.NetToHost(body, length)) {
      std::array<std::vector<NodeEntry>, 6> seats;
      if (ReadSnapshotCells(body, length, s, mask, seats)) {
        size_t n = 0;
        for (const auto& v : seats) n += v.size();
        EXPECT_LE(32 + 4 * n, length);
      }
    }
  }
}

TEST(FuzzGameMessages, RandomBodiesOfEveryLength) {
  std::mt19937 rng(6061);
  for (size_t length = 0; length <= 1100; ++length) {
    for (int round = 0; round < 3; ++round) {
      std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
      for (size_t i = 0; i < length; ++i) body[i] = uint8_t(rng());
      // Small counts make the cell paths run; keep some bodies as they came.
      if (round > 0 && length >= 20) {
        for (size_t off = 8; off < 20; off += 2) {
          body[off] = 0;
          body[off + 1] = uint8_t(rng() % (round == 1 ? 8 : 255));
        }
      }
      FeedAll(length ? body.get() : nullptr, length, rng() & 0x3F);
    }
  }
}

TEST(FuzzGameMessages, TruncatedValidSnapshot) {
  std::vector<uint8_t> full(32 + 4 * 12, 0);
  full[9] = 5;   // seat 0: 5 cells
  full[11] = 7;  // seat 1: 7 cells
  for (size_t length = 0; length <= full.size(); ++length) {
    std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
    std::copy(full.begin(), full.begin() + std::ptrdiff_t(length), body.get());
    CLinkMessage_Snapshot s;
    std::array<std::vector<NodeEntry>, 6> seats;
    const bool ok = s.NetToHost(body.get(), length) && ReadSnapshotCells(body.get(), length, s, 0x3F, seats);
    EXPECT_EQ(ok, length == full.size()) << length;
  }
}

}  // namespace
