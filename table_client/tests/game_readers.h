// Every receive path of the game's messages, with the checks that hold for whatever body it
// is given. Shared by the random-input tests and the fuzz targets: the includer defines
// READER_CHECK(condition) first (a test expectation, or an abort).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "table_client/game_messages.h"

#ifndef READER_CHECK
#error "define READER_CHECK(condition) before including game_readers.h"
#endif

namespace game_readers {

template <typename Record>
void Feed(const uint8_t* body, size_t length) {
  Record r;
  const bool ok = r.NetToHost(body, length);
  // A body shorter than the record is never taken.
  READER_CHECK(!ok || length >= size_t(Record::kSize));
}

// One body through every reader; `mask` chooses the seats of a snapshot.
inline void FeedAll(const uint8_t* body, size_t length, unsigned mask) {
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
      READER_CHECK(l->count <= kMaxLinkCells);
      std::vector<NodeEntry> cells;
      l->GetCells(cells);
    }
  }
  {
    auto a = std::make_unique<CLinkMessage_Arranged>();
    if (a->NetToHost(body, length)) {
      READER_CHECK(a->count <= kMaxLinkCells);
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
        READER_CHECK(32 + 4 * n <= length);
      }
    }
  }
}

}  // namespace game_readers
