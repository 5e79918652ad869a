/*
 * Saves and loads a reviewed game as a head with its persons, followed by the steps. One method
 * serves both directions, so each load must read the fields in the order and width in which they
 * were stored. Lists are written as a 32-bit count and then their elements.
 */
#include "table_framework/hand_storage.h"

namespace {

// The fewest bytes a stored person takes: five empty strings and the fixed fields.
constexpr size_t kMinPersonBytes = 5 * 1 + 18 * 4 + 16 * 2;
// A step without pairs: three 16-bit values and the pair count.
constexpr size_t kMinStepBytes = 3 * 2 + 4;
// Two 32-bit values; a step with three pairs thus takes 10 + 3 * 8 = 34 bytes.
constexpr size_t kPairBytes = 8;

}  // namespace

void HandReviewStep::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << value1 << value2 << value3 << static_cast<int32_t>(pairs.size());
    for (const auto& p : pairs) ar << p.first << p.second;
    return;
  }
  int32_t k = 0;
  ar >> value1 >> value2 >> value3 >> k;
  // The count comes from the file, so it is checked against the least size of an element before
  // the loop relies on it.
  ar.CheckCount(k, kPairBytes);
  pairs.clear();
  for (int32_t i = 0; i < k; ++i) {
    std::pair<int32_t, int32_t> p;
    ar >> p.first >> p.second;
    pairs.push_back(p);
  }
}

void CHandStorage::SerializeHead(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nPlayerId << m_strInformation << m_nSubType << m_nSeatCount
       << static_cast<int32_t>(m_Persons.size());
    for (auto& p : m_Persons) p.Serialize(ar);
    return;
  }
  int32_t n = 0;
  ar >> m_nPlayerId >> m_strInformation >> m_nSubType >> m_nSeatCount >> n;
  ar.CheckCount(n, kMinPersonBytes);
  for (int32_t i = 0; i < n; ++i) {
    PersonRecord p;
    p.Serialize(ar);
    m_Persons.push_back(p);
  }
}

void CHandStorage::Serialize(CArchive& ar) {
  // The head is a virtual call and must come first, since the step count directly follows the last
  // person.
  SerializeHead(ar);
  if (ar.IsStoring()) {
    ar << static_cast<int32_t>(m_Steps.size());
    for (auto& s : m_Steps) s.Serialize(ar);
    return;
  }
  int32_t m = 0;
  ar >> m;
  ar.CheckCount(m, kMinStepBytes);
  for (int32_t i = 0; i < m; ++i) {
    HandReviewStep s;
    s.Serialize(ar);
    m_Steps.push_back(std::move(s));
  }
}
