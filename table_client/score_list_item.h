// CScoreListItem: one row of the ranking list at the end of a hand. The list asks it for the
// text of each column while the row is being added (CListItem, outside_controls.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/controls/outside_controls.h"

// The row's values, in the order the list's owner keeps them.
struct ScoreListFields {
  char name[32] = {};      // nickname, zero-terminated, at most 31 bytes
  int16_t rank = -1;       // place, 0 for the first
  int16_t remaining = 0;   // tiles left
  int32_t hand_score = 0;
  int32_t total_score = 0;
  int32_t wins = 0;
  int32_t losses = 0;
  int32_t draws = 0;       // kept, not shown
};
static_assert(sizeof(ScoreListFields) == 56);
static_assert(offsetof(ScoreListFields, rank) == 32);
static_assert(offsetof(ScoreListFields, remaining) == 34);
static_assert(offsetof(ScoreListFields, hand_score) == 36);
static_assert(offsetof(ScoreListFields, total_score) == 40);
static_assert(offsetof(ScoreListFields, wins) == 44);
static_assert(offsetof(ScoreListFields, losses) == 48);
static_assert(offsetof(ScoreListFields, draws) == 52);

class CScoreListItem : public CListItem, public ScoreListFields {
 public:
  // Columns 名次, 玩家, 剩余, 局分, 总分, 赢, 输: "第%d名" with rank + 1, the name, then the
  // numbers; any other column is one space.
  void GetText(std::string& out, short column) override;
  // Copies a cp936 name, cut to 31 bytes without splitting a two-byte character.
  void SetName(const char* text);
};
static_assert(sizeof(CScoreListItem) == sizeof(void*) + sizeof(ScoreListFields));

// The length of the longest prefix of `text` (at most `max` bytes) that ends on a whole cp936
// character.
size_t Cp936PrefixLength(const char* text, size_t max);
