// The table the server runs: its seats and the persons at it (players and watchers).
// The roster names the persons the server knows before they come (the lobby's table
// description: names, sex, picture, score); a person who enters takes his roster entry's
// data, anybody else a made-up name. The game's hands and the computer players in the
// other seats build on this (link_game.h).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/table_server/server_frames.h"

class TableModel {
 public:
  explicit TableModel(int seatCount) : m_seatCount(seatCount) {}

  int SeatCount() const { return m_seatCount; }
  void SetSeatCount(int seats) { m_seatCount = seats; }
  // Persons known before they enter.
  void SetRoster(std::vector<ServerPerson> roster) { m_roster = std::move(roster); }
  void AddToRoster(const ServerPerson& person) { m_roster.push_back(person); }
  const ServerPerson* FindInRoster(uint32_t id) const;

  // A person enters (or enters again): a watch number of -1 (none) makes a player (status
  // 4), any other a watcher (status 5) of that seat. Answers the person as listed.
  const ServerPerson& Enter(uint32_t id, int16_t desk, int16_t seat, int16_t watchno);
  void Leave(uint32_t id);
  const ServerPerson* Find(uint32_t id) const;
  ServerPerson* FindMutable(uint32_t id);
  // The persons at a desk, in the order they entered.
  std::vector<ServerPerson> PersonsAtDesk(int16_t desk) const;
  // The player (status 4) at a seat of a desk, or none.
  const ServerPerson* PlayerAt(int16_t desk, int16_t seat) const;

  static constexpr int16_t kStatusPlaying = 4;
  static constexpr int16_t kStatusWatching = 5;
  static constexpr int16_t kNoWatchNumber = -1;

 private:
  int m_seatCount;
  std::vector<ServerPerson> m_roster;
  std::vector<ServerPerson> m_persons;
};
