// The game server's person records and the messages that carry them: person snapshots
// (3106 + 50k), a watcher who enters (3107 + 50k), referees entering, leaving and listed
// (3817, 3821, 3806) and the persons' avatars (3110 + 50k, 3111 + 50k), k = 0 to 8.
//
// Each wire record mirrors its wire layout (pinned below) and holds its fields in host
// order. NetToHost(body, length) reads a received body by explicit offsets and refuses
// (false, record untouched) a body shorter than the record; it never reads past it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <cstddef>
#include <cstdint>
#include <string>

#include "table_framework/framework_messages.h"
#include "table_framework/person_record.h"

struct PersonWireRecord256 {
  static constexpr size_t kSize = 256;
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  int16_t ismember;
  int16_t level;
  int16_t priority;
  uint16_t forbidtype;
  int32_t money;
  int32_t wealth;
  int32_t groupid;
  char school_name[48];
  int32_t ip;
  uint8_t unused148[12];
  int32_t proxyip;
  int16_t networkspeed;
  uint8_t unused166[2];
  int32_t link_num;
  int32_t break_num;
  int32_t startgame_num;
  int32_t forceexit_num;
  int32_t unused184;
  int16_t is_permit_watch;
  uint8_t unused190[2];
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t score_level;
  uint8_t unused210[2];
  int32_t teamid;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  int32_t wire_value1;
  int32_t wire_value2;
  int32_t wire_value3;
  char wire_text[20];

  bool NetToHost(const uint8_t* data, size_t size);
};

struct PersonWireRecord264 {
  static constexpr size_t kSize = 264;
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  int16_t ismember;
  int16_t level;
  int16_t priority;
  uint16_t forbidtype;
  int32_t money;
  int32_t wealth;
  int16_t extra1;
  int16_t extra2;
  int16_t extra3;
  uint8_t unused98[2];
  int32_t groupid;
  char school_name[48];
  int32_t ip;
  uint8_t unused156[12];
  int32_t proxyip;
  int16_t networkspeed;
  uint8_t unused174[2];
  int32_t link_num;
  int32_t break_num;
  int32_t startgame_num;
  int32_t forceexit_num;
  int32_t extra4;
  int16_t is_permit_watch;
  uint8_t unused198[2];
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t score_level;
  uint8_t unused218[2];
  int32_t teamid;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  int32_t wire_value1;
  int32_t wire_value2;
  int32_t wire_value3;
  char wire_text[20];

  bool NetToHost(const uint8_t* data, size_t size);
};

struct PersonWireRecord228A {
  static constexpr size_t kSize = 228;
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  uint8_t unused76[12];
  int32_t ip;
  uint8_t unused92[12];
  int32_t proxyip;
  int16_t networkspeed;
  int16_t flag1;
  int16_t flag2;
  int16_t flag3;
  int16_t flag4;
  int16_t is_permit_watch;
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  int32_t wire_value1;
  int32_t wire_value2;
  int32_t wire_value3;
  char wire_text[20];
  int32_t groupid;
  char school_name[34];
  int16_t unused214;  // converted, not used
  int16_t unused216;
  uint8_t unused218[2];
  int32_t unused220;
  int32_t unused224;

  bool NetToHost(const uint8_t* data, size_t size);
};

struct PersonWireRecord236 {
  static constexpr size_t kSize = 236;
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  uint8_t unused76[12];
  int32_t ip;
  uint8_t unused92[12];
  int32_t proxyip;
  int16_t networkspeed;
  int16_t mark1;
  int16_t flag1;
  int16_t flag2;
  int16_t flag3;
  int16_t is_permit_watch;
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t mark2;
  int16_t forceexit_num;  // 16-bit on the wire
  int16_t break_num;      // 16-bit on the wire
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  uint8_t unused150[2];
  int32_t wire_value1;
  int32_t wire_value2;
  int32_t wire_value3;
  char wire_text[20];
  int32_t groupid;
  char school_name[34];
  int16_t unused222;  // converted, not used
  int16_t unused224;
  uint8_t unused226[2];
  int32_t unused228;
  int32_t unused232;

  bool NetToHost(const uint8_t* data, size_t size);
};

struct PersonWireRecord228B {
  static constexpr size_t kSize = 228;
  uint32_t id;
  char username[34];
  char nickname[34];
  int16_t sex;
  int16_t headpicid;
  uint8_t unused76[12];
  int32_t ip;
  uint8_t unused92[12];
  int32_t proxyip;
  int16_t networkspeed;
  int16_t flag1;
  int16_t flag2;
  int16_t flag3;
  int16_t is_permit_watch;
  uint8_t unused118[2];
  int32_t gamescore;
  int32_t winnum;
  int32_t losenum;
  int32_t equalnum;
  int16_t status;
  int16_t deskno;
  int16_t seatno;
  int16_t watchno;
  int32_t wire_value1;
  int32_t wire_value2;
  int32_t wire_value3;
  char wire_text[20];
  int32_t groupid;
  char school_name[34];
  int16_t ismember;
  int16_t level;
  uint8_t unused218[2];
  int32_t money;
  int32_t wealth;

  bool NetToHost(const uint8_t* data, size_t size);
};

// One referee (3817; 3806 is a run of them).
struct RefereeWireRecord {
  static constexpr size_t kSize = 48;
  uint32_t id;
  char username[34];
  uint16_t kind;  // 1 chief referee, any other value deputy referee
  int16_t status;
  int16_t deskno;
  int16_t watchno;
  uint8_t unused46[2];

  bool NetToHost(const uint8_t* data, size_t size);
};

// One person's avatar (3111 + 50k; 3110 + 50k is a run of them).
struct AvatarWireRecord {
  static constexpr size_t kSize = 176;
  uint32_t id;
  uint32_t unused4[5];  // converted, not read
  uint16_t unused24;
  char unused26[40];
  char unused66[32];
  uint16_t unused98;
  char picture[40];  // the person's picture file name; always ends with a zero once read
  char unused140[32];
  uint16_t unused172;
  uint8_t unused174[2];

  bool NetToHost(const uint8_t* data, size_t size);
  std::string PictureName() const;
};

// 3821: a referee leaves.
struct RefereeLeaveMessage {
  static constexpr size_t kSize = 8;
  uint32_t id;
  uint16_t unused4;
  uint16_t unused6;

  bool NetToHost(const uint8_t* data, size_t size);
};

// The layouts of the server's person record, chosen by k of the family codes.
enum class PersonLayout { k256, k264, k228A, k236, k228B, kReferee };

// Codes of the families: base + 50k for k = 0 to 8 (the framework's code table).
constexpr uint16_t kPersonListBase = framework_code::kPersonGroupFirst + framework_code::kPersonListOffset;
constexpr uint16_t kWatcherEnterBase = framework_code::kPersonGroupFirst + framework_code::kWatcherEnterOffset;
constexpr uint16_t kAvatarListBase = framework_code::kPersonGroupFirst + framework_code::kAvatarListOffset;
constexpr uint16_t kAvatarEntryBase = framework_code::kPersonGroupFirst + framework_code::kAvatarRecordOffset;
constexpr uint16_t kRefereeListCode = framework_code::kRefereeList;
constexpr uint16_t kRefereeEnterCode = framework_code::kRefereeEnter;
constexpr uint16_t kRefereeLeaveCode = framework_code::kRefereeLeave;

// k (0 to 8) when code is base + 50k, else -1.
int PersonFamilyIndex(uint16_t code, uint16_t base);
// The person record layout of family index k (0 to 8).
PersonLayout PersonLayoutForIndex(int k);
size_t PersonWireSize(PersonLayout layout);

// Reads one person record of the layout at data and copies it into rec with that layout's
// copy; false (rec untouched) when fewer bytes than the record are given.
bool CopyPersonEntry(PersonLayout layout, const uint8_t* data, size_t size, PersonRecord& rec);
// The id of the record at data (the first four bytes); false when fewer than 4 bytes.
bool PeekPersonId(const uint8_t* data, size_t size, uint32_t& id);

// A run of person records (3106 + 50k) or of referee records (3806). Attach takes the body
// and the body's own length (the frame's length field - 17), so the trailer never counts
// as a record; the body stays the caller's while the message is used. Only whole records
// count; bytes after the last one are ignored.
class PersonListMessage {
 public:
  explicit PersonListMessage(PersonLayout layout) : m_layout(layout) {}
  void Attach(const uint8_t* body, size_t length);
  int GetCount() const;
  uint32_t GetEntryId(int index) const;
  // The copy of entry `index` into rec; false for an index outside the run.
  bool CopyEntry(int index, PersonRecord& rec) const;
  PersonLayout GetLayout() const { return m_layout; }

 private:
  PersonLayout m_layout;
  const uint8_t* m_body = nullptr;
  size_t m_length = 0;
};

// 3107 + 50k (one person record) and 3817 (one referee record).
class WatcherEnterMessage {
 public:
  explicit WatcherEnterMessage(PersonLayout layout) : m_layout(layout) {}
  PersonLayout GetLayout() const { return m_layout; }
  bool NetToHost(const uint8_t* data, size_t size);
  uint32_t GetId() const { return m_id; }
  void CopyTo(PersonRecord& rec) const;

 private:
  PersonLayout m_layout;
  uint32_t m_id = 0;
  std::array<uint8_t, 264> m_bytes{};
};

// A run of avatar records (3110 + 50k).
class AvatarListMessage {
 public:
  void Attach(const uint8_t* body, size_t length);
  int GetCount() const { return static_cast<int>(m_length / AvatarWireRecord::kSize); }
  bool GetEntry(int index, AvatarWireRecord& out) const;

 private:
  const uint8_t* m_body = nullptr;
  size_t m_length = 0;
};

// The picture number reduced modulo the person-list skin's icon count, the 16-bit value
// sign-extended and taken as unsigned; unchanged when the skin has no icons.
int16_t ReduceHeadPicId(int16_t headpicid, uint32_t iconCount);
// What every handler does to a person it adds, but the seat conversion: the picture number
// reduced, the local person's desk, and the given (already converted) seat.
void PlaceNewPerson(PersonRecord& rec, uint32_t iconCount, int16_t localDesk, int16_t localSeat);

// The table's persons: heap records that stay where they are while they are listed.
using PersonList = std::vector<std::unique_ptr<PersonRecord>>;

// What placing a new person needs from the play table.
struct PersonPlacing {
  uint32_t iconCount = 0;  // icons of the person-list skin
  int16_t localDesk = -1;  // the local person's desk
  // The local seat of a received seat at the local desk (referees always get seat 0).
  std::function<int16_t(int16_t receivedSeat)> localSeat;
};

// The first listed record with the id, or nullptr.
PersonRecord* FindFirstPersonById(const PersonList& persons, uint32_t id);
// A snapshot (3106 + 50k) or referee list (3806): each entry overwrites the first listed
// record with its id in place (desk and seat converted as for a new person) or is placed as
// a new person and appended. Answers the records appended, in entry order.
std::vector<PersonRecord*> ApplyPersonList(const PersonListMessage& list, PersonList& persons,
                                           const PersonPlacing& placing);
// A watcher (3107 + 50k) or referee (3817) who enters: nullptr when the id is listed
// already, else the new record, placed and appended.
PersonRecord* AddEnteringPerson(const WatcherEnterMessage& enter, PersonList& persons,
                                const PersonPlacing& placing);
// Removes the first listed record with the id (the later ones move up); answers it so that
// the caller can free it once no reader holds it, or nullptr when none is listed.
std::unique_ptr<PersonRecord> RemoveFirstPersonById(PersonList& persons, uint32_t id);

// Chat lines of the person handlers; playerNickname is the watched player's nickname, or
// nullptr without a player.
std::string WatcherEnterLine(const PersonRecord& watcher, const char* playerNickname);
std::string WatcherLeaveLine(const PersonRecord& watcher, const char* playerNickname);
constexpr const char* kRefereeEnterLine = "裁判进入牌桌";
constexpr const char* kRefereeLeaveLine = "裁判离开了";
constexpr uint32_t kRefereeLineColour = 0x000080;
constexpr uint32_t kWatcherLeaveColour = 0x008000;

static_assert(sizeof(PersonWireRecord256) == 256);
static_assert(offsetof(PersonWireRecord256, username) == 4);
static_assert(offsetof(PersonWireRecord256, nickname) == 38);
static_assert(offsetof(PersonWireRecord256, sex) == 72);
static_assert(offsetof(PersonWireRecord256, forbidtype) == 82);
static_assert(offsetof(PersonWireRecord256, money) == 84);
static_assert(offsetof(PersonWireRecord256, wealth) == 88);
static_assert(offsetof(PersonWireRecord256, groupid) == 92);
static_assert(offsetof(PersonWireRecord256, school_name) == 96);
static_assert(offsetof(PersonWireRecord256, ip) == 144);
static_assert(offsetof(PersonWireRecord256, proxyip) == 160);
static_assert(offsetof(PersonWireRecord256, networkspeed) == 164);
static_assert(offsetof(PersonWireRecord256, link_num) == 168);
static_assert(offsetof(PersonWireRecord256, forceexit_num) == 180);
static_assert(offsetof(PersonWireRecord256, unused184) == 184);
static_assert(offsetof(PersonWireRecord256, is_permit_watch) == 188);
static_assert(offsetof(PersonWireRecord256, gamescore) == 192);
static_assert(offsetof(PersonWireRecord256, equalnum) == 204);
static_assert(offsetof(PersonWireRecord256, score_level) == 208);
static_assert(offsetof(PersonWireRecord256, teamid) == 212);
static_assert(offsetof(PersonWireRecord256, status) == 216);
static_assert(offsetof(PersonWireRecord256, watchno) == 222);
static_assert(offsetof(PersonWireRecord256, wire_value1) == 224);
static_assert(offsetof(PersonWireRecord256, wire_value3) == 232);
static_assert(offsetof(PersonWireRecord256, wire_text) == 236);

static_assert(sizeof(PersonWireRecord264) == 264);
static_assert(offsetof(PersonWireRecord264, money) == 84);
static_assert(offsetof(PersonWireRecord264, wealth) == 88);
static_assert(offsetof(PersonWireRecord264, extra1) == 92);
static_assert(offsetof(PersonWireRecord264, extra3) == 96);
static_assert(offsetof(PersonWireRecord264, groupid) == 100);
static_assert(offsetof(PersonWireRecord264, school_name) == 104);
static_assert(offsetof(PersonWireRecord264, ip) == 152);
static_assert(offsetof(PersonWireRecord264, proxyip) == 168);
static_assert(offsetof(PersonWireRecord264, networkspeed) == 172);
static_assert(offsetof(PersonWireRecord264, link_num) == 176);
static_assert(offsetof(PersonWireRecord264, forceexit_num) == 188);
static_assert(offsetof(PersonWireRecord264, extra4) == 192);
static_assert(offsetof(PersonWireRecord264, is_permit_watch) == 196);
static_assert(offsetof(PersonWireRecord264, gamescore) == 200);
static_assert(offsetof(PersonWireRecord264, score_level) == 216);
static_assert(offsetof(PersonWireRecord264, teamid) == 220);
static_assert(offsetof(PersonWireRecord264, status) == 224);
static_assert(offsetof(PersonWireRecord264, watchno) == 230);
static_assert(offsetof(PersonWireRecord264, wire_value1) == 232);
static_assert(offsetof(PersonWireRecord264, wire_text) == 244);

static_assert(sizeof(PersonWireRecord228A) == 228);
static_assert(offsetof(PersonWireRecord228A, headpicid) == 74);
static_assert(offsetof(PersonWireRecord228A, ip) == 88);
static_assert(offsetof(PersonWireRecord228A, proxyip) == 104);
static_assert(offsetof(PersonWireRecord228A, networkspeed) == 108);
static_assert(offsetof(PersonWireRecord228A, flag1) == 110);
static_assert(offsetof(PersonWireRecord228A, flag4) == 116);
static_assert(offsetof(PersonWireRecord228A, is_permit_watch) == 118);
static_assert(offsetof(PersonWireRecord228A, gamescore) == 120);
static_assert(offsetof(PersonWireRecord228A, equalnum) == 132);
static_assert(offsetof(PersonWireRecord228A, status) == 136);
static_assert(offsetof(PersonWireRecord228A, watchno) == 142);
static_assert(offsetof(PersonWireRecord228A, wire_value1) == 144);
static_assert(offsetof(PersonWireRecord228A, wire_text) == 156);
static_assert(offsetof(PersonWireRecord228A, groupid) == 176);
static_assert(offsetof(PersonWireRecord228A, school_name) == 180);
static_assert(offsetof(PersonWireRecord228A, unused214) == 214);
static_assert(offsetof(PersonWireRecord228A, unused220) == 220);

static_assert(sizeof(PersonWireRecord236) == 236);
static_assert(offsetof(PersonWireRecord236, mark1) == 110);
static_assert(offsetof(PersonWireRecord236, flag1) == 112);
static_assert(offsetof(PersonWireRecord236, flag3) == 116);
static_assert(offsetof(PersonWireRecord236, is_permit_watch) == 118);
static_assert(offsetof(PersonWireRecord236, gamescore) == 120);
static_assert(offsetof(PersonWireRecord236, mark2) == 136);
static_assert(offsetof(PersonWireRecord236, forceexit_num) == 138);
static_assert(offsetof(PersonWireRecord236, break_num) == 140);
static_assert(offsetof(PersonWireRecord236, status) == 142);
static_assert(offsetof(PersonWireRecord236, watchno) == 148);
static_assert(offsetof(PersonWireRecord236, wire_value1) == 152);
static_assert(offsetof(PersonWireRecord236, wire_text) == 164);
static_assert(offsetof(PersonWireRecord236, groupid) == 184);
static_assert(offsetof(PersonWireRecord236, school_name) == 188);
static_assert(offsetof(PersonWireRecord236, unused222) == 222);
static_assert(offsetof(PersonWireRecord236, unused228) == 228);

static_assert(sizeof(PersonWireRecord228B) == 228);
static_assert(offsetof(PersonWireRecord228B, flag3) == 114);
static_assert(offsetof(PersonWireRecord228B, is_permit_watch) == 116);
static_assert(offsetof(PersonWireRecord228B, gamescore) == 120);
static_assert(offsetof(PersonWireRecord228B, status) == 136);
static_assert(offsetof(PersonWireRecord228B, wire_value1) == 144);
static_assert(offsetof(PersonWireRecord228B, wire_text) == 156);
static_assert(offsetof(PersonWireRecord228B, groupid) == 176);
static_assert(offsetof(PersonWireRecord228B, school_name) == 180);
static_assert(offsetof(PersonWireRecord228B, ismember) == 214);
static_assert(offsetof(PersonWireRecord228B, level) == 216);
static_assert(offsetof(PersonWireRecord228B, money) == 220);
static_assert(offsetof(PersonWireRecord228B, wealth) == 224);

static_assert(sizeof(RefereeWireRecord) == 48);
static_assert(offsetof(RefereeWireRecord, kind) == 38);
static_assert(offsetof(RefereeWireRecord, status) == 40);
static_assert(offsetof(RefereeWireRecord, deskno) == 42);
static_assert(offsetof(RefereeWireRecord, watchno) == 44);

static_assert(sizeof(AvatarWireRecord) == 176);
static_assert(offsetof(AvatarWireRecord, unused24) == 24);
static_assert(offsetof(AvatarWireRecord, unused26) == 26);
static_assert(offsetof(AvatarWireRecord, unused98) == 98);
static_assert(offsetof(AvatarWireRecord, picture) == 100);
static_assert(offsetof(AvatarWireRecord, unused140) == 140);
static_assert(offsetof(AvatarWireRecord, unused172) == 172);

static_assert(sizeof(RefereeLeaveMessage) == 8);
