/*
 * Applies the lobby's setup values to TableStartupSettings, leaving the old value in place when a
 * new one breaks a rule, and derives a level from a score. Persons must be added first: SetMe and
 * SetMyID only point m_pMe at a record already in m_Persons and otherwise change nothing. m_pMe
 * owns nothing, so DeletePersons resets it together with the lists. Describe prints the resulting
 * state as text.
 */
#include "table_client/startup_settings.h"

#include <cstring>
#include <sstream>

std::string GameStrText(const GAMESTR* s) {
  if (!s) return {};
  // A record filled to its last byte has no zero to stop at, so the length is bounded by the
  // array.
  return std::string(s->str, strnlen(s->str, sizeof s->str));
}

std::string GameStrText(const BIG_GAMESTR* s) {
  if (!s) return {};
  return std::string(s->str, strnlen(s->str, sizeof s->str));
}

int LevelOfScore(int32_t scorePerLevel, int32_t gameScore) {
  // Widened to 64 bits because 256 * s no longer fits 32 bits from s = 8388608 on.
  const int64_t s = scorePerLevel;
  const int64_t g = gameScore;
  if (s <= 0 || g < s) return 0;
  if (g >= 256 * s) return 9;
  // With s = 100 and g = 450 the bounds tried are 200, 400 and 800; the third holds, so the level
  // is 3.
  for (int k = 0; k < 8; ++k)
    if (g < (s << (k + 1))) return k + 1;
  return 9;
}

void TableStartupSettings::AddPerson(const PERSON* per) {
  if (!per) return;
  // The first record with an id wins; a later one does not update it.
  for (const auto& p : m_Persons)
    if (p->id == per->id) return;
  const bool watcher = per->status == kPersonStatusWatching;
  if (!watcher) {
    int players = 0;
    for (const auto& p : m_Persons)
      if (p->status == kPersonStatusPlaying) ++players;
    if (players >= kMaxSeats) return;  // the table has six seats
  }
  auto rec = std::make_unique<PersonRecord>();
  rec->SetFromPERSON(per);
  // Any status but watching is stored as playing, so the seat count above includes this record
  // next time. Watchers take no seat and are not limited.
  if (!watcher) rec->status = kPersonStatusPlaying;
  m_Persons.push_back(std::move(rec));
}

void TableStartupSettings::SetMe(const GAMESTR* name) {
  if (!name) return;
  const std::string want = GameStrText(name);
  // Names may repeat, as only ids are checked for duplicates; searching backwards picks the person
  // added last.
  for (auto it = m_Persons.rbegin(); it != m_Persons.rend(); ++it) {
    if (std::string((*it)->username, strnlen((*it)->username, sizeof(*it)->username)) == want) {
      m_pMe = it->get();
      return;
    }
  }
}

void TableStartupSettings::SetMyID(uint32_t id) {
  for (const auto& p : m_Persons) {
    if (p->id == id) {
      m_pMe = p.get();
      return;
    }
  }
}

void TableStartupSettings::SetSeatNum(int16_t num) {
  if (num < 1 || num > kMaxSeats) return;
  m_nSeatNum = num;
}

void TableStartupSettings::SetWatchStyle(int16_t iswatch) {
  // Both flags are written in each branch, so a later call fully replaces the earlier mode.
  if (iswatch == 2) {
    m_bReview = 1;
    m_bPlayer = 0;
  } else if (iswatch == 1) {
    m_bReview = 0;
    m_bPlayer = 0;
  } else {
    m_bReview = 0;
    m_bPlayer = 1;
  }
}

void TableStartupSettings::SetProxy(const GAMESTR* ip, int16_t port, const GAMESTR* user,
                                    const GAMESTR* password) {
  if (ip) m_Connection.m_strProxyIp = GameStrText(ip);
  // Port 50000 arrives as -15536, and the cast restores 50000.
  m_Connection.m_nProxyPort = static_cast<uint16_t>(port);  // a port above 32767 arrives negative
  // Name and password change only as a pair; if either is null, both old values stay.
  if (user && password) {
    m_Connection.m_strProxyUserName = GameStrText(user);
    m_Connection.m_strProxyPassword = GameStrText(password);
  }
}

void TableStartupSettings::DeletePersons() {
  m_pMe = nullptr;
  m_Persons.clear();
  m_RetiredPersons.clear();
}

std::string TableStartupSettings::Describe() const {
  std::ostringstream o;
  const ConnectionSettings& c = m_Connection;
  o << "game_server=" << c.m_strGameServerIp << ":" << c.m_nGameServerPort << "\n";
  o << "proxy=" << c.m_strProxyIp << ":" << c.m_nProxyPort << "\n";
  o << "proxy_style=" << c.m_nUseProxy << "," << c.m_nSocketType << "," << c.m_nProxyNeedsPassword << "\n";
  o << "proxy_user=" << c.m_strProxyUserName << "\n";
  o << "proxy_password=" << (c.m_strProxyPassword.empty() ? "empty" : "set") << "\n";
  o << "persons=" << m_Persons.size() << "\n";
  for (const auto& p : m_Persons)
    o << "person=" << p->id << "," << std::string(p->username, strnlen(p->username, sizeof p->username)) << ","
      << p->status << "," << p->deskno << "," << p->seatno << "\n";
  // The word "none" keeps a missing local person distinct from any numeric id.
  o << "me=" << (m_pMe ? std::to_string(m_pMe->id) : std::string("none")) << "\n";
  o << "cominfo=" << m_strComInfo << "\n";
  o << "review_file=" << m_strReviewFileName << "\n";
  o << "dll_file=" << m_strDllFileName << "\n";
  o << "current_directory=" << m_strCurrentDirectory << "\n";
  o << "seats=" << m_nSeatNum << "\n";
  o << "room=" << m_nRoomId << "\n";
  o << "types=" << m_nServiceType << "," << m_nGameType << "," << m_nSubType << "\n";
  o << "player=" << m_bPlayer << "\n";
  o << "review=" << m_bReview << "\n";
  o << "double=" << m_bDoubleDesk << "\n";
  o << "adv=" << m_strGameAdvUrl << "," << m_strTableAdvUrl << "\n";
  o << "pages=" << m_strPageUrl << "," << m_strHelpUrl << "\n";
  o << "score_per_level=" << m_nScorePerLevel << "\n";
  for (const std::string& n : m_LevelNames) o << "level_name=" << n << "\n";
  return o.str();
}
