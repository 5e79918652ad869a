// Every reader of the framework's and the chat's records, with the checks that hold for
// whatever body it is given. Shared by the random-input tests and the fuzz targets: the
// includer defines READER_CHECK(condition) first (a test expectation, or an abort).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "table_framework/chat_messages.h"
#include "table_framework/framework_messages.h"

#ifndef READER_CHECK
#error "define READER_CHECK(condition) before including framework_readers.h"
#endif

namespace framework_readers {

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
            READER_CHECK(c.text.size() + ChatFontHeader::kSize + 1 <= n);
            READER_CHECK(c.text.find('\0') == std::string::npos);
            READER_CHECK(c.text.size() + 1 == static_cast<size_t>(c.count));
            READER_CHECK(std::strlen(c.header.face) < sizeof c.header.face);
            return true;
          }};
}

inline std::vector<Reader> AllReaders() {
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
         READER_CHECK(std::strlen(m.note) < sizeof m.note);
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
inline std::unique_ptr<uint8_t[]> Block(const uint8_t* bytes, size_t n) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(p.get(), bytes, n);
  return p;
}

}  // namespace framework_readers
