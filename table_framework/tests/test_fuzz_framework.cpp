// Random and truncated bodies through every reader of the framework's records. Each body
// lives in a heap block of exactly its length, so a read past it is caught by
// AddressSanitizer in the sanitizer build; the checks below catch readers that accept a
// short body or produce texts longer than what arrived.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "table_framework/chat_messages.h"
#include "table_framework/framework_messages.h"

namespace {

struct Reader {
  const char* name;
  size_t size;  // smallest body taken
  std::function<bool(const uint8_t*, size_t)> read;
};

template <class Record>
Reader RecordReader(const char* name) {
  return {name, static_cast<size_t>(Record::kSize), [](const uint8_t* b, size_t n) {
            Record r;
            return r.NetToHost(b, n);
          }};
}

template <class Chat>
Reader ChatReader(const char* name) {
  return {name, ChatFontHeader::kSize + 1, [](const uint8_t* b, size_t n) {
            Chat c;
            if (!c.Unpack(b, n)) return false;
            // The text lies inside the body and leaves room for the zero.
            EXPECT_LE(c.text.size() + ChatFontHeader::kSize + 1, n);
            EXPECT_EQ(std::string::npos, c.text.find('\0'));
            EXPECT_EQ(c.text.size() + 1, static_cast<size_t>(c.count));
            EXPECT_LT(std::strlen(c.header.face), sizeof c.header.face);
            return true;
          }};
}

std::vector<Reader> AllReaders() {
  return {
      RecordReader<EnterStateMessage>("3002"),
      RecordReader<StartAbortMessage>("3003"),
      RecordReader<ConnectRefusedMessage>("3004"),
      RecordReader<SessionStartMessage>("3010"),
      RecordReader<PlayerOfflineMessage>("3016"),
      RecordReader<LeaveTableMessage>("3026"),
      RecordReader<WatcherLeaveMessage>("3027"),
      RecordReader<ExitRequestMessage>("3031"),
      RecordReader<ExitAnswerMessage>("3032"),
      RecordReader<FinishHandFirstMessage>("3033"),
      {"3040", 228,
       [](const uint8_t* b, size_t n) {
         MagicActionMessage m;
         if (!m.NetToHost(b, n)) return false;
         EXPECT_LT(std::strlen(m.note), sizeof m.note);
         return true;
       }},
      RecordReader<MagicActionFailedMessage>("3041"),
      RecordReader<PlayTimeNoticeMessage>("3045"),
      {"font header", ChatFontHeader::kSize,
       [](const uint8_t* b, size_t n) {
         ChatFontHeader h;
         return h.NetToHost(b, n);
       }},
      ChatReader<CPtbChatMessage_InDesk>("3021"),
      ChatReader<CPtbChatMessage_InDesk_OnStart>("3009"),
      {"frame header", TableFrameHeader::kSize,
       [](const uint8_t* b, size_t n) {
         TableFrameHeader h;
         return TableFrameHeader::FromWire(b, n, h);
       }},
  };
}

// A heap block of exactly `n` bytes (no slack for a reader to run into).
std::unique_ptr<uint8_t[]> Block(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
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
