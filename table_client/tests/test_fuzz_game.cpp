// Random and truncated bodies through every receive path of the game's messages. Each body
// lives in a heap block of exactly its length, so a read past it is caught by the address
// sanitizer build.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#define READER_CHECK(condition)           \
  do {                                    \
    EXPECT_TRUE(condition) << #condition; \
  } while (0)
#include "table_client/tests/game_readers.h"

namespace {

using game_readers::FeedAll;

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
