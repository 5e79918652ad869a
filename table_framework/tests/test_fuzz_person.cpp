// Random and truncated bodies through every receive path of the person, referee and avatar
// records, and random bytes through the hand-review file reader. Each input lives in a
// heap block of exactly its length, so a read past it is caught by the address sanitizer
// build.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#define READER_CHECK(condition)           \
  do {                                    \
    EXPECT_TRUE(condition) << #condition; \
  } while (0)
#include "table_framework/tests/person_readers.h"

namespace {

TEST(FuzzPersonMessages, RandomBodiesOfEveryLength) {
  std::mt19937 rng(3106);
  for (size_t length = 0; length <= 3 * 264 + 20; ++length) {
    std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
    for (size_t i = 0; i < length; ++i) body[i] = uint8_t(rng());
    person_readers::FeedBody(length ? body.get() : nullptr, length, uint32_t(rng() % 3));
  }
}

TEST(FuzzHandStorage, RandomAndMutatedFilesNeverReadPastTheirEnd) {
  CHandStorage s;
  s.m_strInformation = "info";
  s.m_Persons.resize(2);
  s.m_Steps.resize(2);
  s.m_Steps[1].pairs = {{1, 2}, {3, 4}};
  CArchive store;
  s.Serialize(store);
  const std::vector<uint8_t> valid = store.GetStoredBytes();

  std::mt19937 rng(4124);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = valid;
    if (round % 2) {
      bytes.resize(rng() % 400);
      for (auto& b : bytes) b = uint8_t(rng());
    } else {
      for (int flips = 0; flips < 4; ++flips) bytes[rng() % bytes.size()] = uint8_t(rng());
      bytes.resize(rng() % (bytes.size() + 1));
    }
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    person_readers::ReadHandReview(block.get(), bytes.size());
  }
}

}  // namespace
