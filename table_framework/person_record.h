// The table's record of one person at the table: player, watcher or referee.
//
// The avatar board control and the platform's person-list control read this record in
// place through its address, so every byte position below (padding included) is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct PERSON;
class CArchive;
struct PersonWireRecord256;
struct PersonWireRecord264;
struct PersonWireRecord228A;
struct PersonWireRecord236;
struct PersonWireRecord228B;
struct RefereeWireRecord;

// Person status values that the table itself tests.
enum : int16_t {
  kPersonStatusPlaying = 4,
  kPersonStatusWatching = 5,
};

struct PersonRecord {
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  int16_t ismember;
  int16_t level;
  int16_t priority;
  uint16_t forbidtype;
  int32_t wealth;
  int32_t money;
  int32_t groupid;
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
  uint8_t pad146[2];
  int32_t teamid;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  int16_t extra1;
  int16_t extra2;
  int16_t extra3;
  uint8_t pad166[2];
  int32_t extra4;
  char m_sSRemark[40];
  char m_sDRemark[20];
  char m_sCRemark[20];
  char school_name[34];
  char level_name[34];
  int32_t ismyfriend;
  int32_t ismydislike;
  int16_t flag1;
  int16_t flag2;
  int16_t flag3;
  int16_t flag4;
  int16_t mark1;
  int16_t mark2;
  int32_t wire_value2;
  int32_t wire_value1;
  char wire_text[20];
  int32_t wire_value3;

  PersonRecord();

  // The lobby's copy, made right after construction.
  void SetFromPERSON(const PERSON* per);

  // Copies from the game server's person records (already in host order). Each sets the
  // fields its layout carries and leaves the others.
  void SetFromWire256(const PersonWireRecord256& w);
  void SetFromWire264(const PersonWireRecord264& w);
  void SetFromWire228A(const PersonWireRecord228A& w);
  void SetFromWire236(const PersonWireRecord236& w);
  void SetFromWire228B(const PersonWireRecord228B& w);
  void SetFromReferee(const RefereeWireRecord& w);

  // The hand-review archive form. Loading throws CArchiveException on a short or bad file.
  void Serialize(CArchive& ar);

  bool IsChatBanned() const { return (forbidtype & 0x8000) != 0; }
  bool IsNicknameForbidden() const { return (forbidtype & 0x00C0) == 0x00C0; }
  bool IsAdministrator() const { return priority == 1; }
};

// The text shown for a person status ("游戏", "旁观", ...; "未知" for unknown values).
const char* PersonStatusText(int16_t status);

static_assert(sizeof(PersonRecord) == 372);
static_assert(offsetof(PersonRecord, id) == 0);
static_assert(offsetof(PersonRecord, username) == 4);
static_assert(offsetof(PersonRecord, nickname) == 38);
static_assert(offsetof(PersonRecord, sex) == 72);
static_assert(offsetof(PersonRecord, headpicid) == 74);
static_assert(offsetof(PersonRecord, ismember) == 76);
static_assert(offsetof(PersonRecord, level) == 78);
static_assert(offsetof(PersonRecord, priority) == 80);
static_assert(offsetof(PersonRecord, forbidtype) == 82);
static_assert(offsetof(PersonRecord, wealth) == 84);
static_assert(offsetof(PersonRecord, money) == 88);
static_assert(offsetof(PersonRecord, groupid) == 92);
static_assert(offsetof(PersonRecord, ip) == 96);
static_assert(offsetof(PersonRecord, proxyip) == 100);
static_assert(offsetof(PersonRecord, networkspeed) == 104);
static_assert(offsetof(PersonRecord, link_num) == 108);
static_assert(offsetof(PersonRecord, break_num) == 112);
static_assert(offsetof(PersonRecord, startgame_num) == 116);
static_assert(offsetof(PersonRecord, forceexit_num) == 120);
static_assert(offsetof(PersonRecord, is_permit_watch) == 124);
static_assert(offsetof(PersonRecord, gamescore) == 128);
static_assert(offsetof(PersonRecord, winnum) == 132);
static_assert(offsetof(PersonRecord, losenum) == 136);
static_assert(offsetof(PersonRecord, equalnum) == 140);
static_assert(offsetof(PersonRecord, score_level) == 144);
static_assert(offsetof(PersonRecord, teamid) == 148);
static_assert(offsetof(PersonRecord, status) == 152);
static_assert(offsetof(PersonRecord, deskno) == 154);
static_assert(offsetof(PersonRecord, seatno) == 156);
static_assert(offsetof(PersonRecord, watchno) == 158);
static_assert(offsetof(PersonRecord, extra1) == 160);
static_assert(offsetof(PersonRecord, extra2) == 162);
static_assert(offsetof(PersonRecord, extra3) == 164);
static_assert(offsetof(PersonRecord, extra4) == 168);
static_assert(offsetof(PersonRecord, m_sSRemark) == 172);
static_assert(offsetof(PersonRecord, m_sDRemark) == 212);
static_assert(offsetof(PersonRecord, m_sCRemark) == 232);
static_assert(offsetof(PersonRecord, school_name) == 252);
static_assert(offsetof(PersonRecord, level_name) == 286);
static_assert(offsetof(PersonRecord, ismyfriend) == 320);
static_assert(offsetof(PersonRecord, ismydislike) == 324);
static_assert(offsetof(PersonRecord, flag1) == 328);
static_assert(offsetof(PersonRecord, flag2) == 330);
static_assert(offsetof(PersonRecord, flag3) == 332);
static_assert(offsetof(PersonRecord, flag4) == 334);
static_assert(offsetof(PersonRecord, mark1) == 336);
static_assert(offsetof(PersonRecord, mark2) == 338);
static_assert(offsetof(PersonRecord, wire_value2) == 340);
static_assert(offsetof(PersonRecord, wire_value1) == 344);
static_assert(offsetof(PersonRecord, wire_text) == 348);
static_assert(offsetof(PersonRecord, wire_value3) == 368);
