// Random and truncated bodies through every reader of the framework's records. Each body
// lives in a heap block of exactly its length, so a read past it is caught by
// AddressSanitizer in the sanitizer build; the checks below catch readers that accept a
// short body or produce texts longer than what arrived.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#define READER_CHECK(condition)           \
  do {                                    \
    EXPECT_TRUE(condition) << #condition; \
  } while (0)
#include "table_framework/tests/framework_readers.h"

namespace {

using framework_readers::AllReaders;
using framework_readers::Reader;

std::unique_ptr<uint8_t[]> Block(const std::vector<uint8_t>& bytes) {
  return framework_readers::Block(bytes.data(), bytes.size());
}

TEST(FuzzFramework, EveryTruncationIsRefusedEveryFullBodyTaken) {
  std::mt19937 rng(1234);
  for (const Reader& r : AllReaders()) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> full(r.size + 40);
    for (uint8_t& b : full) b = static_cast<uint8_t>(rng());
    for (size_t n = 0; n <= full.size(); ++n) {
      const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      auto block = Block(cut);
      EXPECT_EQ(n >= r.size, r.read(block.get(), n)) << "length " << n;
    }
  }
}

TEST(FuzzFramework, RandomBodiesOfRandomLength) {
  std::mt19937 rng(98765);
  const std::vector<Reader> readers = AllReaders();
  for (int round = 0; round < 4000; ++round) {
    const Reader& r = readers[rng() % readers.size()];
    const size_t n = rng() % 700;
    std::vector<uint8_t> bytes(n);
    // Mix of random bytes, runs without any zero and runs of zeros.
    const int style = static_cast<int>(rng() % 3);
    for (uint8_t& b : bytes)
      b = style == 0 ? static_cast<uint8_t>(rng()) : style == 1 ? static_cast<uint8_t>(1 + rng() % 255) : 0;
    auto block = Block(bytes);
    EXPECT_EQ(n >= r.size, r.read(block.get(), n)) << r.name << " length " << n;
  }
}

}  // namespace
