/*
 * Keeps the persons present at the tables, in order of entry, apart from the roster of persons
 * known beforehand. Entering copies the roster entry, so later changes to the one do not reach the
 * other. Lookups scan the lists and return pointers into them, which a later Enter or Leave can
 * make invalid.
 */
#include "tools/table_server/table_model.h"

#include <algorithm>
#include <string>

const ServerPerson* TableModel::FindInRoster(uint32_t id) const {
  for (const ServerPerson& p : m_roster)
    if (p.id == id) return &p;
  return nullptr;
}

// Somebody already present keeps his entry and his place in the order; only desk, seat, watch
// number and status are renewed.
const ServerPerson& TableModel::Enter(uint32_t id, int16_t desk, int16_t seat, int16_t watchno) {
  auto it = std::find_if(m_persons.begin(), m_persons.end(), [id](const ServerPerson& p) { return p.id == id; });
  if (it == m_persons.end()) {
    ServerPerson p;
    if (const ServerPerson* known = FindInRoster(id)) {
      p = *known;
    } else {
      p.id = id;
      p.username = "user" + std::to_string(id);
      p.nickname = "nick" + std::to_string(id);
    }
    m_persons.push_back(p);
    // Found anew because push_back may have moved the list.
    it = m_persons.end() - 1;
  }
  it->desk = desk;
  it->seat = seat;
  it->watchno = watchno;
  // Overrides the status from the roster: watch number -1 gives 4, watch number 0 gives 5.
  it->status = watchno < 0 ? kStatusPlaying : kStatusWatching;
  return *it;
}

void TableModel::Leave(uint32_t id) {
  std::erase_if(m_persons, [id](const ServerPerson& p) { return p.id == id; });
}

const ServerPerson* TableModel::Find(uint32_t id) const {
  for (const ServerPerson& p : m_persons)
    if (p.id == id) return &p;
  return nullptr;
}

ServerPerson* TableModel::FindMutable(uint32_t id) {
  for (ServerPerson& p : m_persons)
    if (p.id == id) return &p;
  return nullptr;
}

std::vector<ServerPerson> TableModel::PersonsAtDesk(int16_t desk) const {
  std::vector<ServerPerson> out;
  for (const ServerPerson& p : m_persons)
    if (p.desk == desk) out.push_back(p);
  return out;
}

const ServerPerson* TableModel::PlayerAt(int16_t desk, int16_t seat) const {
  for (const ServerPerson& p : m_persons)
    if (p.desk == desk && p.seat == seat && p.status == kStatusPlaying) return &p;
  return nullptr;
}
