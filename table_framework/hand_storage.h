// The file record of one reviewed game: who played it, the persons at the table and the
// recorded steps, written and read through the class library's archive format.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table_framework/archive.h"
#include "table_framework/person_record.h"

// One recorded step; the meaning of its values belongs to the game that records it.
struct HandReviewStep {
  int16_t value1 = 0;
  int16_t value2 = 0;
  int16_t value3 = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;

  // Loading empties the pair list first.
  void Serialize(CArchive& ar);
};

class CHandStorage {
 public:
  CHandStorage() = default;
  virtual ~CHandStorage() = default;

  // Stores or loads everything; loading appends to the lists. Loading throws
  // CArchiveException on a short or malformed file.
  virtual void Serialize(CArchive& ar);
  // Only the head: player id, information, sub type, seat count and the persons.
  virtual void SerializeHead(CArchive& ar);

  int32_t m_nPlayerId = 0;
  std::string m_strInformation;
  int16_t m_nSubType = 0;
  int16_t m_nSeatCount = 0;
  std::vector<PersonRecord> m_Persons;
  std::vector<HandReviewStep> m_Steps;
};
