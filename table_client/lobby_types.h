// Records that the lobby hands over through IStartGame. Their byte layouts cross the
// process boundary and are fixed; every field stays at its place.
#pragma once

#include <cstddef>
#include <cstdint>

// One cp936 string of at most 99 bytes and its terminating zero.
struct GAMESTR {
  // cp936 takes one or two bytes a character, so 99 bytes hold as few as 49 two-byte characters.
  char str[100];
};

// The same with 500 bytes (list head, instant message, advertisement text).
struct BIG_GAMESTR {
  char str[500];
};

// The lobby's person record.
struct PERSON {
  uint32_t id;
  // The two names end at 4 + 34 + 34 = 72, an even offset, so the 16-bit fields after them need no
  // filler.
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t priority;
  uint16_t forbidtype;
  int16_t headpicid;
  int16_t ismember;
  int16_t level;
  int32_t wealth;
  int32_t money;
  int16_t groupid;
  // Filler written out: groupid ends at 94 and the 32-bit ip needs a multiple of 4, so it starts
  // at 96. The other pads do the same, and each carries its own offset in its name.
  uint8_t pad94[2];
  int32_t ip;
  int32_t proxyip;
  int16_t networkspeed;
  uint8_t pad106[2];
  int32_t link_num;
  int32_t break_num;
  int32_t startgame_num;
  int32_t forceexit_num;
  int16_t is_permit_watch;
  uint8_t pad126[2];
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t score_level;
  // score_level ends at 146; these two bytes bring teamid to 148.
  uint8_t pad146[2];
  int32_t teamid;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  // The five texts take 40 + 4 * 20 = 120 bytes, from 160 up to 280. A change to one length moves
  // everything behind it.
  char m_sSRemark[40];
  char m_sDRemark[20];
  char m_sCRemark[20];
  char school_name[20];
  char level_name[20];
  int16_t ismyfriend;
  // Ends at 284, a multiple of 4, so the compiler adds no tail padding and records in an array
  // follow each other directly.
  int16_t ismydislike;
};

static_assert(sizeof(GAMESTR) == 100);
static_assert(sizeof(BIG_GAMESTR) == 500);
// The size alone would not notice two fields of equal width changing places, such as sex and
// priority; the offset checks below do. The pads have no check of their own but are held in place
// by their neighbours.
static_assert(sizeof(PERSON) == 284);
static_assert(offsetof(PERSON, id) == 0);
static_assert(offsetof(PERSON, username) == 4);
static_assert(offsetof(PERSON, nickname) == 38);
static_assert(offsetof(PERSON, sex) == 72);
static_assert(offsetof(PERSON, priority) == 74);
static_assert(offsetof(PERSON, forbidtype) == 76);
static_assert(offsetof(PERSON, headpicid) == 78);
static_assert(offsetof(PERSON, ismember) == 80);
static_assert(offsetof(PERSON, level) == 82);
static_assert(offsetof(PERSON, wealth) == 84);
static_assert(offsetof(PERSON, money) == 88);
static_assert(offsetof(PERSON, groupid) == 92);
static_assert(offsetof(PERSON, ip) == 96);
static_assert(offsetof(PERSON, proxyip) == 100);
static_assert(offsetof(PERSON, networkspeed) == 104);
static_assert(offsetof(PERSON, link_num) == 108);
static_assert(offsetof(PERSON, break_num) == 112);
static_assert(offsetof(PERSON, startgame_num) == 116);
static_assert(offsetof(PERSON, forceexit_num) == 120);
static_assert(offsetof(PERSON, is_permit_watch) == 124);
static_assert(offsetof(PERSON, gamescore) == 128);
static_assert(offsetof(PERSON, winnum) == 132);
static_assert(offsetof(PERSON, losenum) == 136);
static_assert(offsetof(PERSON, equalnum) == 140);
static_assert(offsetof(PERSON, score_level) == 144);
static_assert(offsetof(PERSON, teamid) == 148);
static_assert(offsetof(PERSON, status) == 152);
static_assert(offsetof(PERSON, deskno) == 154);
static_assert(offsetof(PERSON, seatno) == 156);
static_assert(offsetof(PERSON, watchno) == 158);
static_assert(offsetof(PERSON, m_sSRemark) == 160);
static_assert(offsetof(PERSON, m_sDRemark) == 200);
static_assert(offsetof(PERSON, m_sCRemark) == 220);
static_assert(offsetof(PERSON, school_name) == 240);
static_assert(offsetof(PERSON, level_name) == 260);
static_assert(offsetof(PERSON, ismyfriend) == 280);
static_assert(offsetof(PERSON, ismydislike) == 282);
