// The person messages at a table: snapshots with known and new ids, watchers and referees
// who enter and leave (the person list, the chat lines and their colours, the records kept
// for their readers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/host.h"
#include "table_framework/person_handlers.h"
#include "table_framework/person_list_part.h"
#include "table_framework/tests/session_fixture.h"
#include "table_framework/tests/wire_body.h"

namespace {

using protocol_test::Body;
using session_test::TestTable;

// The person-list part without a control: it records what it is told.
class RecordingList : public CPtbPersonListImp {
 public:
  BOOL CreateControl(HWND) override { return FALSE; }
  PersonListSkinValues GetSkinValues() override { return {}; }
  void AddMenuCommands() override {}
  void AddPerson(PersonRecord* p) override { added.push_back(p); }
  void RemovePerson(PersonRecord* p) override { removed.push_back(p); }
  std::vector<PersonRecord*> added, removed;
};

Body Entry256(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t status, int16_t pic = 0) {
  Body w(256);
  w.u32(0, id).text(4, user).text(38, nick).u16(74, uint16_t(pic)).u16(216, uint16_t(status));
  w.u16(218, 9).u16(220, uint16_t(seat)).u16(222, status == kPersonStatusWatching ? 1 : 0xFFFF);
  return w;
}

std::vector<uint8_t> Join(std::initializer_list<Body> parts) {
  std::vector<uint8_t> out;
  for (const Body& p : parts) out.insert(out.end(), p.b.begin(), p.b.end());
  return out;
}

class PersonHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableModeGlobals();
    GetTableModeGlobals().seatCount = 4;
    table_.me = table_.AddPerson(1, "ann1", "Ann", 0, kPersonStatusPlaying, 2);
    table_.AddPerson(2, "bob2", "Bob", 1, kPersonStatusPlaying, 2);
    access_.persons = &table_.persons;
    access_.retired = &retired_;
    access_.personList = &list_;
    access_.iconCount = 10;
  }
  void TearDown() override { ResetTableModeGlobals(); }
  bool Handle(uint16_t code, const std::vector<uint8_t>& body) {
    return HandlePersonFrame(table_, access_, code, body.data(), body.size());
  }

  TestTable table_;
  RecordingList list_;
  PersonList retired_;
  PersonTableAccess access_;
};

TEST_F(PersonHandlers, SnapshotUpdatesKnownIdsInPlaceAndAddsNewOnesWithoutThePersonList) {
  PersonRecord* bob = table_.persons[1].get();
  // 512 bytes: two whole entries (a trailing partial record would be ignored).
  const std::vector<uint8_t> body = Join({Entry256(2, "bob2", "Bobby", 1, 4), Entry256(7, "cat7", "Cat", 2, 4, -1)});
  ASSERT_EQ(body.size(), 512u);
  EXPECT_TRUE(Handle(3106, body));
  ASSERT_EQ(table_.persons.size(), 3u);
  EXPECT_EQ(table_.persons[1].get(), bob);  // same record, overwritten
  EXPECT_STREQ(bob->nickname, "Bobby");
  const PersonRecord& cat = *table_.persons[2];
  EXPECT_EQ(cat.id, 7u);
  EXPECT_EQ(cat.deskno, 2);      // the local person's desk
  EXPECT_EQ(cat.headpicid, 5);   // -1 taken as 0xFFFFFFFF, modulo 10 icons
  EXPECT_TRUE(list_.added.empty());  // a snapshot does not add to the person list
  EXPECT_TRUE(table_.chat.empty());
}

TEST_F(PersonHandlers, DoubleDeskSeatsAreConvertedForNewAndUpdatedPersons) {
  GetTableModeGlobals().doubleDesk = 1;
  EXPECT_TRUE(Handle(3156, Join({Entry256(2, "bob2", "Bob", 5, 4), Entry256(8, "dan8", "Dan", 6, 4)})));
  EXPECT_EQ(table_.persons[1]->seatno, 1);  // server seat 5 of the second desk
  EXPECT_EQ(table_.persons[1]->deskno, 2);
  EXPECT_EQ(table_.persons[2]->seatno, 2);  // server seat 6
  EXPECT_EQ(table_.persons[2]->deskno, 2);
}

TEST_F(PersonHandlers, AWatcherEntersOnceWithItsLineAndLeavesWithItsRecordKept) {
  const std::vector<uint8_t> enter = Entry256(40, "eve40", "Eve", 1, kPersonStatusWatching).b;
  EXPECT_TRUE(Handle(3107, enter));
  EXPECT_TRUE(Handle(3107, enter));  // the same id again: nothing
  ASSERT_EQ(table_.persons.size(), 3u);
  PersonRecord* eve = table_.persons[2].get();
  ASSERT_EQ(list_.added, std::vector<PersonRecord*>{eve});
  ASSERT_EQ(table_.chat.size(), 1u);
  EXPECT_EQ(table_.chat[0], "Eve(eve40[旁观<Bob>])进入牌桌");
  EXPECT_EQ(table_.chatColours[0], 0u);

  Body leave(12);
  leave.u32(0, 40);
  EXPECT_TRUE(Handle(3027, leave.b));
  EXPECT_EQ(list_.removed, std::vector<PersonRecord*>{eve});
  ASSERT_EQ(table_.chat.size(), 2u);
  EXPECT_EQ(table_.chat[1], "Eve(eve40[旁观<Bob>])离开了");
  EXPECT_EQ(table_.chatColours[1], 0x008000u);
  EXPECT_EQ(table_.persons.size(), 2u);
  // Off the table but still readable by whoever held it.
  ASSERT_EQ(retired_.size(), 1u);
  EXPECT_EQ(retired_[0].get(), eve);
  EXPECT_STREQ(eve->username, "eve40");

  // An id not at the table, and a body shorter than its record, change nothing.
  EXPECT_TRUE(Handle(3027, leave.b));
  EXPECT_TRUE(Handle(3107, std::vector<uint8_t>(100, 0)));
  EXPECT_EQ(table_.chat.size(), 2u);
  EXPECT_EQ(table_.persons.size(), 2u);
}

TEST_F(PersonHandlers, AWatcherOfAnEmptySeatHasTheShortLine) {
  EXPECT_TRUE(Handle(3107, Entry256(41, "fay41", "Fay", 3, kPersonStatusWatching).b));
  ASSERT_EQ(table_.chat.size(), 1u);
  EXPECT_EQ(table_.chat[0], "Fay(fay41[旁观])进入牌桌");
}

TEST_F(PersonHandlers, RefereesEnterAndLeaveInTheirColourAndNewListedOnesJoinThePersonList) {
  Body judge(48);
  judge.u32(0, 50).text(4, "judge").u16(38, 1).u16(40, 5).u16(42, 9).u16(44, 3);
  EXPECT_TRUE(Handle(3817, judge.b));
  ASSERT_EQ(table_.persons.size(), 3u);
  EXPECT_STREQ(table_.persons[2]->nickname, "主裁判");
  EXPECT_EQ(table_.persons[2]->seatno, 0);
  EXPECT_EQ(table_.chat, std::vector<std::string>{"裁判进入牌桌"});
  EXPECT_EQ(table_.chatColours[0], 0x000080u);

  Body deputy(48);
  deputy.u32(0, 51).text(4, "deputy").u16(38, 2);
  EXPECT_TRUE(Handle(3806, Join({judge, deputy})));
  ASSERT_EQ(table_.persons.size(), 4u);
  EXPECT_STREQ(table_.persons[3]->nickname, "副裁判");
  ASSERT_EQ(list_.added.size(), 2u);  // the entering one and the new listed one
  EXPECT_EQ(list_.added[1], table_.persons[3].get());

  Body leave(8);
  leave.u32(0, 50);
  EXPECT_TRUE(Handle(3821, leave.b));
  EXPECT_EQ(table_.chat.back(), "裁判离开了");
  EXPECT_EQ(table_.chatColours.back(), 0x000080u);
  EXPECT_EQ(table_.persons.size(), 3u);
}

TEST_F(PersonHandlers, AvatarCodesAreTakenAndOtherCodesAreNot) {
  // Avatar lists reach the avatar manager from the dispatcher; here they change nothing.
  EXPECT_TRUE(Handle(3110, std::vector<uint8_t>(176, 0)));
  EXPECT_TRUE(Handle(3111, std::vector<uint8_t>(176, 0)));
  EXPECT_EQ(table_.persons.size(), 2u);
  EXPECT_FALSE(Handle(3021, {}));
  EXPECT_FALSE(Handle(3108, {}));
}

}  // namespace
