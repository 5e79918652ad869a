// CAvact_Adv_Item: one avatar (or advert) of the table. The avatar board control (another
// module) and the avatar item windows read it in place through its address, so its byte layout
// is an interface and is fixed below. Header only: both modules compile it.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
class CAvact_Adv_Item {
 public:
  static constexpr size_t kPathSize = 255;
  // The readers take nothing past this many characters of a path from the table.
  static constexpr size_t kMaxPathChars = 250;

  CAvact_Adv_Item() = default;

  bool HasPicture() const { return m_nType == 1; }
  bool CoreIsEmpty() const { return m_rcCore[2] == m_rcCore[0] || m_rcCore[3] == m_rcCore[1]; }

  // The first word stands where the readers of other modules expect the record's table of
  // virtual functions; they never read it, and this record has none, so its bytes stay at
  // the same place on every build.
  uint32_t m_nReserved = 0;
  int32_t m_nId = -1;     // the owner's person id; -1 for adverts
  int32_t m_nAdvId = -1;  // 1 for an item of the advert feed, else -1
  char m_szPath[kPathSize] = {};  // picture or movie, cp936, zero-terminated
  char m_szUrl[kPathSize] = {};   // link opened on a double click, zero-terminated
  uint8_t m_Unused522[2] = {};
  int32_t m_nShowLen = 5;
  int32_t m_nInterval = 0;
  int32_t m_nType = -1;  // 1 picture or animated picture, any other value a movie
  int32_t m_rcCore[4] = {};  // left, top, right, bottom of the part of the picture shown
};
#pragma pack(pop)

static_assert(sizeof(CAvact_Adv_Item) == 552);
static_assert(offsetof(CAvact_Adv_Item, m_nId) == 4);
static_assert(offsetof(CAvact_Adv_Item, m_nAdvId) == 8);
static_assert(offsetof(CAvact_Adv_Item, m_szPath) == 12);
static_assert(offsetof(CAvact_Adv_Item, m_szUrl) == 267);
static_assert(offsetof(CAvact_Adv_Item, m_nShowLen) == 524);
static_assert(offsetof(CAvact_Adv_Item, m_nInterval) == 528);
static_assert(offsetof(CAvact_Adv_Item, m_nType) == 532);
static_assert(offsetof(CAvact_Adv_Item, m_rcCore) == 536);
