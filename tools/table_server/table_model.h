// The table the server runs: its seats and the persons at it (players and watchers).
// The game's hands and the computer players in the other seats build on this.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/table_server/server_frames.h"

class TableModel {
 public:
  explicit TableModel(int seatCount) : m_seatCount(seatCount) {}

  int SeatCount() const { return m_seatCount; }
  // A person enters (or enters again): a watch number of 0 makes a player (status 4),
  // any other a watcher (status 5). Answers the person as listed.
  const ServerPerson& Enter(uint32_t id, int16_t desk, int16_t seat, int16_t watchno);
  void Leave(uint32_t id);
  const ServerPerson* Find(uint32_t id) const;
  // The persons at a desk, in the order they entered.
  std::vector<ServerPerson> PersonsAtDesk(int16_t desk) const;

  static constexpr int16_t kStatusPlaying = 4;
  static constexpr int16_t kStatusWatching = 5;

 private:
  int m_seatCount;
  std::vector<ServerPerson> m_persons;
};
