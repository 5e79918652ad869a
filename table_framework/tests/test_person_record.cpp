/*
 * Checks PersonRecord against PERSON, the lobby's record that SetFromPERSON fills it from.
 * MakePerson builds one filled lobby record, and the tests of the copy, of the text bounds and of
 * the byte positions start from it. The other tests work on a PersonRecord or a status number
 * directly: constructor defaults, the predicates on forbidtype and priority, and the status texts.
 * The tests share no records, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "table_client/lobby_types.h"
#include "table_framework/person_record.h"

namespace {

// The four counters from link_num to forceexit_num hold 1, 2, 3 and 4, so a copy that swaps two of
// them fails. The negative money, groupid and ismydislike show whether the sign survives.
PERSON MakePerson() {
  PERSON p;
  // Has to come before the texts: memcpy takes the 5 bytes of "alice" without a zero, and the
  // cleared rest of the field ends the string.
  std::memset(&p, 0, sizeof p);
  p.id = 77;
  std::memcpy(p.username, "alice", 5);
  std::memcpy(p.nickname, "Al", 2);
  p.sex = 1;
  p.priority = 3;
  // The top bit is set, so a copy held as a signed 16-bit number would read back as -32767 and
  // fail.
  p.forbidtype = 0x8001;
  p.headpicid = 12;
  p.ismember = 1;
  p.level = 9;
  p.wealth = 5000;
  p.money = -20;
  p.groupid = -1;
  p.ip = 0x7F000001;
  p.proxyip = 0x0A000001;
  p.networkspeed = 33;
  p.link_num = 1;
  p.break_num = 2;
  p.startgame_num = 3;
  p.forceexit_num = 4;
  p.is_permit_watch = 1;
  p.gamescore = 1234;
  p.winnum = 10;
  p.losenum = 11;
  p.equalnum = 12;
  p.score_level = 6;
  p.teamid = 88;
  p.status = 5;
  p.deskno = 3;
  p.seatno = 2;
  p.watchno = 1;
  std::memcpy(p.school_name, "north", 5);
  std::memcpy(p.level_name, "master", 6);
  p.ismyfriend = 1;
  p.ismydislike = -1;
  return p;
}

TEST(PersonRecord, ConstructorDefaults) {
  PersonRecord r;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.deskno, -1);
  EXPECT_EQ(r.seatno, -1);
  EXPECT_EQ(r.watchno, -1);
  EXPECT_EQ(r.mark1, -1);
  EXPECT_EQ(r.mark2, -1);
  EXPECT_EQ(r.flag1, 1);
  EXPECT_EQ(r.flag2, 1);
  EXPECT_EQ(r.flag3, 1);
  EXPECT_EQ(r.flag4, 0);
  EXPECT_EQ(r.wealth, 0);
  EXPECT_STREQ(r.username, "");
  EXPECT_STREQ(r.m_sSRemark, "");
}

TEST(PersonRecord, SetFromPersonCopiesEveryFieldToItsOwnPlace) {
  const PERSON p = MakePerson();
  PersonRecord r;
  r.SetFromPERSON(&p);
  EXPECT_EQ(r.id, 77u);
  EXPECT_STREQ(r.username, "alice");
  EXPECT_STREQ(r.nickname, "Al");
  // The 16-bit fields stand in another order in the lobby's record.
  EXPECT_EQ(r.sex, 1);
  EXPECT_EQ(r.priority, 3);
  EXPECT_EQ(r.forbidtype, 0x8001);
  EXPECT_EQ(r.headpicid, 12);
  EXPECT_EQ(r.ismember, 1);
  EXPECT_EQ(r.level, 9);
  EXPECT_EQ(r.wealth, 5000);
  EXPECT_EQ(r.money, -20);
  EXPECT_EQ(r.groupid, -1);  // sign-extended
  EXPECT_EQ(r.ip, 0x7F000001);
  EXPECT_EQ(r.proxyip, 0x0A000001);
  EXPECT_EQ(r.networkspeed, 33);
  EXPECT_EQ(r.link_num, 1);
  EXPECT_EQ(r.break_num, 2);
  EXPECT_EQ(r.startgame_num, 3);
  EXPECT_EQ(r.forceexit_num, 4);
  EXPECT_EQ(r.is_permit_watch, 1);
  EXPECT_EQ(r.gamescore, 1234);
  EXPECT_EQ(r.winnum, 10);
  EXPECT_EQ(r.losenum, 11);
  EXPECT_EQ(r.equalnum, 12);
  EXPECT_EQ(r.score_level, 6);
  EXPECT_EQ(r.teamid, 88);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.deskno, 3);
  EXPECT_EQ(r.seatno, 2);
  EXPECT_EQ(r.watchno, 1);
  EXPECT_STREQ(r.school_name, "north");
  EXPECT_STREQ(r.level_name, "master");
  EXPECT_EQ(r.ismyfriend, 1);
  EXPECT_EQ(r.ismydislike, -1);
  // Fields the lobby does not have keep the constructor's values.
  EXPECT_EQ(r.extra1, 0);
  // -1 here and 1 below differ from zero, so a copy that cleared the whole record first would be
  // noticed.
  EXPECT_EQ(r.mark1, -1);
  EXPECT_EQ(r.flag1, 1);
}

TEST(PersonRecord, SetFromPersonBoundsTextsAndAlwaysTerminates) {
  PERSON p = MakePerson();
  std::memset(p.username, 'u', sizeof p.username);  // 34 bytes, no zero
  // One byte less than the username's 34: the last byte is still zero from MakePerson, so this is
  // the longest text that fits uncut.
  std::memset(p.nickname, 'n', 33);
  std::memset(p.m_sSRemark, 's', sizeof p.m_sSRemark);  // filled to the end
  std::memset(p.m_sDRemark, 'd', sizeof p.m_sDRemark);
  std::memset(p.school_name, 'c', sizeof p.school_name);
  PersonRecord r;
  r.SetFromPERSON(&p);
  EXPECT_EQ(std::string(r.username), std::string(33, 'u'));
  EXPECT_EQ(std::string(r.nickname), std::string(33, 'n'));
  EXPECT_EQ(std::string(r.m_sSRemark), std::string(39, 's'));
  EXPECT_EQ(std::string(r.m_sDRemark), std::string(19, 'd'));
  // A 20-byte source into a 34-byte field is copied whole.
  EXPECT_EQ(std::string(r.school_name), std::string(20, 'c'));
}

// Bit 0x8000 alone bans chat, but a forbidden nickname needs both 0x80 and 0x40: 0x00C0 counts,
// either bit by itself does not.
TEST(PersonRecord, ForbidTypePredicates) {
  struct Case { uint16_t forbid; bool chatBanned; bool nickForbidden; };
  const Case cases[] = {{0x8000, true, false}, {0x00C0, false, true}, {0x0080, false, false},
                        {0x0040, false, false}, {0x80C0, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    PersonRecord r;
    r.forbidtype = c.forbid;
    EXPECT_EQ(r.IsChatBanned(), c.chatBanned) << std::hex << c.forbid;
    EXPECT_EQ(r.IsNicknameForbidden(), c.nickForbidden) << std::hex << c.forbid;
  }
  PersonRecord admin;
  admin.priority = 1;
  EXPECT_TRUE(admin.IsAdministrator());
  admin.priority = 2;
  EXPECT_FALSE(admin.IsAdministrator());
}

// The array index is the status number. 0, 11 and -1 fall outside the named range 1 to 10 and
// share one fallback text.
TEST(PersonRecord, StatusTexts) {
  const char* expected[] = {"未知", "无", "等待", "同意", "游戏", "旁观", "忙碌中",
                            "进餐中", "休息中", "离线中", "电话中", "未知"};
  for (int s = 0; s <= 11; ++s) EXPECT_STREQ(PersonStatusText(static_cast<int16_t>(s)), expected[s]) << s;
  EXPECT_STREQ(PersonStatusText(-1), "未知");
}

// Compares raw bytes because some readers use fixed offsets: the username at 4 fills 34 bytes,
// which puts the nickname at 38. A field inserted or widened ahead of these offsets breaks such
// readers.
TEST(PersonRecord, ReadersOfLobbyPositionsFindTheirFieldsInPlace) {
  const PERSON p = MakePerson();
  PersonRecord r;
  r.SetFromPERSON(&p);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  const auto* lobby = reinterpret_cast<const uint8_t*>(&p);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4), "alice");
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 38), "Al");
  for (size_t off : {84u, 88u, 128u}) EXPECT_EQ(std::memcmp(bytes + off, lobby + off, 4), 0) << off;
}

}  // namespace
