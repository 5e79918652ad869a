// What the lobby sets up through IStartGame before the table is shown: the connection, the
// persons with the local one, and the table's modes, addresses and level names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table_client/lobby_types.h"
#include "table_framework/connection_settings.h"
#include "table_framework/person_record.h"

// Seats of a table: the play table keeps six of everything.
constexpr int kMaxSeats = 6;

struct TableStartupSettings {
  ConnectionSettings m_Connection;
  // Heap records that never move while listed; the settings own them.
  std::vector<std::unique_ptr<PersonRecord>> m_Persons;
  // Records of persons who left the table: the controls and the avatar code may still hold
  // their addresses, so they are freed with the persons.
  std::vector<std::unique_ptr<PersonRecord>> m_RetiredPersons;
  std::string m_strComInfo;
  std::string m_strReviewFileName;
  std::string m_strDllFileName;
  std::string m_strCurrentDirectory;
  PersonRecord* m_pMe = nullptr;
  int16_t m_nSeatNum = 0;
  int16_t m_nRoomId = 0;
  int16_t m_nServiceType = 0;
  int16_t m_nSubType = 1;
  int16_t m_nGameType = 0;
  int32_t m_bPlayer = 0;
  int32_t m_bReview = 0;
  int32_t m_bDoubleDesk = 0;
  std::string m_strGameAdvUrl;
  std::string m_strTableAdvUrl;
  std::string m_strPageUrl;
  std::string m_strHelpUrl;
  int32_t m_nScorePerLevel = 0;
  std::vector<std::string> m_LevelNames;

  // The setters' rules. Null records are ignored; texts are read within their record.
  void AddPerson(const PERSON* per);
  void SetMe(const GAMESTR* name);
  void SetMyID(uint32_t id);
  void SetSeatNum(int16_t num);
  void SetWatchStyle(int16_t iswatch);
  void SetProxy(const GAMESTR* ip, int16_t port, const GAMESTR* user, const GAMESTR* password);

  // Deletes every person record and forgets the local person.
  void DeletePersons();

  // One line per setting for tests and traces; the proxy password shows only whether it is set.
  std::string Describe() const;
};

// The text of a lobby string record: up to its first zero, never beyond the record.
std::string GameStrText(const GAMESTR* s);
std::string GameStrText(const BIG_GAMESTR* s);

// The level of a game score g with s points per level: 0 when s is 0 (or negative) or g < s,
// 9 from 256·s on, else k + 1 for s·2^k <= g < s·2^(k+1).
int LevelOfScore(int32_t scorePerLevel, int32_t gameScore);
