/*
 * Checks how person records are decoded from fixed-size wire entries and then applied to a table's
 * list. The first tests write values at explicit byte offsets and compare the PersonRecord that
 * CopyPersonEntry fills for a given layout. The next ones cover the message classes, which apply
 * such a layout to a whole body or a single entry, and the codes that select it. The last tests
 * pass decoded messages to the list functions that update, add and remove persons, where the
 * addresses and ownership of the records matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table_framework/person_messages.h"
#include "table_framework/tests/wire_body.h"

namespace {

using protocol_test::Body;

TEST(PersonWire, Record256CopiesEveryFieldFromItsOffset) {
  Body w(256);
  w.u32(0, 0x01020304).text(4, "bob").text(38, "Bobby");
  // The nickname stays "Bobby" although it is longer than four characters, because 0x8000 does not
  // contain the bits 0x00C0 that would replace it.
  w.u16(72, 1).u16(74, 7).u16(76, 1).u16(78, 15).u16(80, 2).u16(82, 0x8000);
  w.u32(84, 1111).u32(88, 2222);  // money, then wealth
  // Only the low half 0xFFFF counts and becomes -1; the 1 in the upper half must have no effect.
  w.u32(92, 0x0001FFFF);          // groupid: low half, sign-extended
  w.fill(96, 48, 's');            // school text: 33 bytes read
  // 0xDEADBEEF lies between ip at 144 and proxyip at 160, so a read of either from 148 would fail
  // its check.
  w.u32(144, 0xC0A80001).u32(148, 0xDEADBEEF).u32(160, 0x0A000002).u16(164, 100);
  w.u32(168, 1).u32(172, 2).u32(176, 3).u32(180, 4).u32(184, 0xFFFFFFFF).u16(188, 1);
  w.u32(192, 500).u32(196, 6).u32(200, 7).u32(204, 8).u16(208, 9).u32(212, 10);
  w.u16(216, 4).u16(218, 2).u16(220, 3).u16(222, 0xFFFF);
  // The 20 characters fill the field to the end of the record without a zero. The copy must end
  // the text itself, which leaves 19 of them.
  w.u32(224, 21).u32(228, 22).u32(232, 23).fill(236, 20, 't');

  PersonRecord r;
  // Values the record did not have before, so that a copy which cleared or overwrote fields
  // outside this layout would be noticed.
  r.extra1 = 5;
  r.ismyfriend = 9;
  ASSERT_TRUE(CopyPersonEntry(PersonLayout::k256, w.b.data(), w.b.size(), r));
  EXPECT_EQ(r.id, 0x01020304u);
  EXPECT_STREQ(r.username, "bob");
  EXPECT_STREQ(r.nickname, "Bobby");
  EXPECT_EQ(r.sex, 1);
  EXPECT_EQ(r.headpicid, 7);
  EXPECT_EQ(r.ismember, 1);
  EXPECT_EQ(r.level, 15);
  EXPECT_EQ(r.priority, 2);
  EXPECT_EQ(r.forbidtype, 0x8000);
  EXPECT_EQ(r.money, 1111);
  EXPECT_EQ(r.wealth, 2222);
  EXPECT_EQ(r.groupid, -1);
  EXPECT_EQ(std::string(r.school_name), std::string(33, 's'));
  EXPECT_EQ(uint32_t(r.ip), 0xC0A80001u);
  EXPECT_EQ(r.proxyip, 0x0A000002);
  EXPECT_EQ(r.networkspeed, 100);
  EXPECT_EQ(r.link_num, 1);
  EXPECT_EQ(r.break_num, 2);
  EXPECT_EQ(r.startgame_num, 3);
  EXPECT_EQ(r.forceexit_num, 4);
  EXPECT_EQ(r.is_permit_watch, 1);
  EXPECT_EQ(r.gamescore, 500);
  EXPECT_EQ(r.winnum, 6);
  EXPECT_EQ(r.losenum, 7);
  EXPECT_EQ(r.equalnum, 8);
  EXPECT_EQ(r.score_level, 9);
  EXPECT_EQ(r.teamid, 10);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.deskno, 2);
  EXPECT_EQ(r.seatno, 3);
  EXPECT_EQ(r.watchno, -1);
  EXPECT_EQ(r.wire_value1, 21);
  EXPECT_EQ(r.wire_value2, 22);
  EXPECT_EQ(r.wire_value3, 23);
  EXPECT_EQ(std::string(r.wire_text), std::string(19, 't'));
  // Not in this layout: kept.
  EXPECT_EQ(r.extra1, 5);
  EXPECT_EQ(r.ismyfriend, 9);
  EXPECT_EQ(r.mark1, -1);
}

TEST(PersonWire, Record264CarriesExtrasAndShiftedOffsets) {
  Body w(264);
  w.u32(0, 42).text(4, "carol").text(38, "C");
  w.u16(82, 0x00C0).u32(84, 10).u32(88, 20);
  // Three 16-bit extras begin at 92, and groupid moves from there to 100. Each later field then
  // lies eight bytes further on than in the 256 form: ip goes from 144 to 152, status from 216 to
  // 224.
  w.u16(92, 0xFFFE).u16(94, 3).u16(96, 4).u32(100, 0x7FFF0005);
  w.text(104, "school").u32(152, 99).u32(168, 98).u16(172, 97);
  w.u32(176, 11).u32(180, 12).u32(184, 13).u32(188, 14).u32(192, 0x80000000).u16(196, 1);
  w.u32(200, 300).u32(204, 1).u32(208, 2).u32(212, 3).u16(216, 5).u32(220, 6);
  w.u16(224, 5).u16(226, 1).u16(228, 2).u16(230, 3).u32(232, 7).u32(236, 8).u32(240, 9);
  w.text(244, "wire");

  PersonRecord r;
  r.ismyfriend = 9;
  ASSERT_TRUE(CopyPersonEntry(PersonLayout::k264, w.b.data(), w.b.size(), r));
  EXPECT_EQ(r.id, 42u);
  EXPECT_STREQ(r.nickname, "C");  // the forbidden-nickname rule belongs to the 256 form only
  EXPECT_EQ(r.money, 10);
  EXPECT_EQ(r.wealth, 20);
  EXPECT_EQ(r.extra1, -2);
  EXPECT_EQ(r.extra2, 3);
  EXPECT_EQ(r.extra3, 4);
  EXPECT_EQ(r.groupid, 5);
  EXPECT_STREQ(r.school_name, "school");
  EXPECT_EQ(r.ip, 99);
  EXPECT_EQ(r.proxyip, 98);
  EXPECT_EQ(r.networkspeed, 97);
  EXPECT_EQ(r.link_num, 11);
  EXPECT_EQ(r.forceexit_num, 14);
  EXPECT_EQ(uint32_t(r.extra4), 0x80000000u);
  EXPECT_EQ(r.gamescore, 300);
  EXPECT_EQ(r.equalnum, 3);
  EXPECT_EQ(r.score_level, 5);
  EXPECT_EQ(r.teamid, 6);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.watchno, 3);
  EXPECT_EQ(r.wire_value1, 7);
  EXPECT_EQ(r.wire_value3, 9);
  EXPECT_STREQ(r.wire_text, "wire");
  // The 264 form clears this field, while the 256 form leaves it at its earlier value.
  EXPECT_EQ(r.ismyfriend, 0);
}

TEST(PersonWire, ShortFormsCopyTheirOwnFields) {
  // The three short layouts share most offsets; each has its own extras.
  auto common = [](Body& w, size_t tail) {
    w.u32(0, 5).text(4, "dan").text(38, "D").u16(72, 0).u16(74, 3);
    w.u32(88, 1000).u32(104, 2000).u16(108, 50);
    w.u32(120, 40).u32(124, 41).u32(128, 42).u32(132, 43);
    (void)tail;
  };
  {
    Body w(228);
    common(w, 0);
    w.u16(110, 2).u16(112, 3).u16(114, 4).u16(116, 0xFFFF).u16(118, 1);
    w.u16(136, 4).u16(138, 1).u16(140, 2).u16(142, 0).u32(144, 1).u32(148, 2).u32(152, 3);
    // The groupid keeps the low half 0x8000, which is -32768 as a signed 16-bit value.
    w.text(156, "x").u32(176, 0xFFFF8000).text(180, "sch").u16(214, 77).u32(220, 88);
    PersonRecord r;
    // The k228B layout reads ismember from 214 and money from 220. These presets show that the 77
    // and 88 placed there do not reach those fields under k228A.
    r.ismember = 6;
    r.money = 66;
    ASSERT_TRUE(CopyPersonEntry(PersonLayout::k228A, w.b.data(), w.b.size(), r));
    EXPECT_EQ(r.flag1, 2);
    EXPECT_EQ(r.flag3, 4);
    EXPECT_EQ(r.flag4, -1);
    EXPECT_EQ(r.is_permit_watch, 1);
    EXPECT_EQ(r.ip, 1000);
    EXPECT_EQ(r.proxyip, 2000);
    EXPECT_EQ(r.equalnum, 43);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.seatno, 2);
    EXPECT_EQ(r.wire_value3, 3);
    EXPECT_EQ(r.groupid, -32768);
    EXPECT_STREQ(r.school_name, "sch");
    // 214 and 220 are converted but not used.
    EXPECT_EQ(r.ismember, 6);
    EXPECT_EQ(r.money, 66);
    EXPECT_EQ(r.mark1, -1);
  }
  {
    Body w(236);
    common(w, 0);
    w.u16(110, 8).u16(112, 2).u16(114, 3).u16(116, 4).u16(118, 1);
    // Here 136, 138 and 140 hold mark2, forceexit_num and break_num, so status follows at 142.
    // Read with the offsets of a 228 form, status would come out as 9.
    w.u16(136, 9).u16(138, 0xFFFF).u16(140, 7).u16(142, 5).u16(144, 1).u16(146, 3).u16(148, 2);
    w.u32(152, 11).u32(156, 12).u32(160, 13).text(164, "y").u32(184, 4).text(188, "s236");
    PersonRecord r;
    ASSERT_TRUE(CopyPersonEntry(PersonLayout::k236, w.b.data(), w.b.size(), r));
    EXPECT_EQ(r.mark1, 8);
    EXPECT_EQ(r.flag1, 2);
    EXPECT_EQ(r.flag3, 4);
    EXPECT_EQ(r.flag4, 0);
    EXPECT_EQ(r.mark2, 9);
    EXPECT_EQ(r.forceexit_num, -1);  // 16-bit on the wire, sign-extended
    EXPECT_EQ(r.break_num, 7);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.watchno, 2);
    EXPECT_EQ(r.wire_value1, 11);
    EXPECT_STREQ(r.wire_text, "y");
    EXPECT_EQ(r.groupid, 4);
    EXPECT_STREQ(r.school_name, "s236");
  }
  {
    Body w(228);
    common(w, 0);
    // Both 228 forms have the same size, so the length cannot tell them apart and the caller must
    // name the layout. In this one is_permit_watch is at 116, where k228A has flag4. The 0x7777 at
    // 118 must not end up in either field.
    w.u16(110, 2).u16(112, 3).u16(114, 4).u16(116, 1).u16(118, 0x7777);
    w.u16(136, 4).u32(176, 3).text(180, "b").u16(214, 1).u16(216, 12).u32(220, 333).u32(224, 444);
    PersonRecord r;
    r.flag4 = 5;
    ASSERT_TRUE(CopyPersonEntry(PersonLayout::k228B, w.b.data(), w.b.size(), r));
    EXPECT_EQ(r.is_permit_watch, 1);
    EXPECT_EQ(r.flag4, 5);
    EXPECT_EQ(r.ismember, 1);
    EXPECT_EQ(r.level, 12);
    EXPECT_EQ(r.money, 333);
    EXPECT_EQ(r.wealth, 444);
    EXPECT_EQ(r.groupid, 3);
  }
}

// The user name replaces the nickname when forbidtype has the bits 0x00C0 and the nickname has
// more than four characters. "seven77" with 0x00C0 becomes "user"; "four" is exactly four long and
// stays; 0x0080 alone is not enough.
TEST(PersonWire, ForbiddenNicknameTakesUserNameOnlyWhenLongerThanFour) {
  struct Case { uint16_t forbid; const char* nick; const char* expected; };
  const Case cases[] = {{0x00C0, "seven77", "user"}, {0x00C0, "four", "four"},
                        {0x0080, "seven77", "seven77"}};
  for (const auto& c : cases) {
    Body w(256);
    w.text(4, "user").text(38, c.nick).u16(82, c.forbid);
    PersonRecord r;
    ASSERT_TRUE(CopyPersonEntry(PersonLayout::k256, w.b.data(), w.b.size(), r));
    EXPECT_STREQ(r.nickname, c.expected) << c.nick;
  }
}

// The 48-byte entry carries few fields, so the copy supplies the others itself. Nickname and
// priority follow from the kind at 38: kind 1 gives priority 2 and kind 2 gives priority 3. Seat
// 0, sex 1 and picture 1 are fixed values that the entry does not hold.
TEST(PersonWire, RefereeCopy) {
  for (uint16_t kind : {1, 2}) {
    Body w(48);
    w.u32(0, 900).text(4, "ref").u16(38, kind).u16(40, 5).u16(42, 7).u16(44, 3);
    PersonRecord r;
    // Set to nonzero values first, so that the zeros expected below prove that the copy clears
    // them.
    r.wealth = 10;
    r.ismyfriend = 1;
    ASSERT_TRUE(CopyPersonEntry(PersonLayout::kReferee, w.b.data(), w.b.size(), r));
    EXPECT_EQ(r.id, 900u);
    EXPECT_STREQ(r.username, "ref");
    EXPECT_STREQ(r.nickname, kind == 1 ? "主裁判" : "副裁判");
    EXPECT_EQ(r.priority, kind == 1 ? 2 : 3);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.deskno, 7);
    EXPECT_EQ(r.watchno, 3);
    EXPECT_EQ(r.seatno, 0);
    EXPECT_EQ(r.sex, 1);
    EXPECT_EQ(r.headpicid, 1);
    EXPECT_EQ(r.link_num, 1);
    EXPECT_EQ(r.flag4, -1);
    EXPECT_EQ(r.wealth, 0);
    EXPECT_EQ(r.ismyfriend, 0);
  }
}

TEST(PersonWire, ShortBodiesAreRefusedAndLeaveTheRecordAlone) {
  const PersonLayout layouts[] = {PersonLayout::k256, PersonLayout::k264, PersonLayout::k228A,
                                  PersonLayout::k236, PersonLayout::k228B, PersonLayout::kReferee};
  for (PersonLayout l : layouts) {
    // One byte short of the layout's size. The nonzero filling would leave an id and a user name
    // behind if any part were copied before the length check.
    std::vector<uint8_t> body(PersonWireSize(l) - 1, 0x41);
    PersonRecord r;
    EXPECT_FALSE(CopyPersonEntry(l, body.data(), body.size(), r));
    EXPECT_EQ(r.id, 0u);
    EXPECT_STREQ(r.username, "");
  }
  // One byte short of an avatar entry, which takes 176. The same buffer then serves as seven of
  // the eight bytes of a leave message, and as a body too short for the 264 form.
  std::vector<uint8_t> shortAvatar(175);
  AvatarWireRecord a;
  EXPECT_FALSE(a.NetToHost(shortAvatar.data(), shortAvatar.size()));
  RefereeLeaveMessage leave;
  EXPECT_FALSE(leave.NetToHost(shortAvatar.data(), 7));
  WatcherEnterMessage enter(PersonLayout::k264);
  EXPECT_FALSE(enter.NetToHost(shortAvatar.data(), shortAvatar.size()));
}

// The index is the distance from the base code in steps of 50, from 0 to 8, and -1 for anything
// else. 3256 lies 150 above the first list code, which gives 3. 3556 would be step 9 and is
// refused, 3107 is not a whole step, and 3100 lies below the base.
TEST(PersonMessages, FamilyCodesChooseTheLayout) {
  struct Case { uint16_t code; uint16_t base; int k; };
  const Case cases[] = {{3106, kPersonListBase, 0}, {3156, kPersonListBase, 1}, {3256, kPersonListBase, 3},
                        {3506, kPersonListBase, 8}, {3556, kPersonListBase, -1}, {3107, kPersonListBase, -1},
                        {3100, kPersonListBase, -1}, {3307, kWatcherEnterBase, 4}, {3360, kAvatarListBase, 5},
                        {3461, kAvatarEntryBase, 7}};
  for (const auto& c : cases) EXPECT_EQ(PersonFamilyIndex(c.code, c.base), c.k) << c.code;
  const PersonLayout expected[] = {PersonLayout::k256,  PersonLayout::k256, PersonLayout::k256,
                                   PersonLayout::k264,  PersonLayout::k228A, PersonLayout::k236,
                                   PersonLayout::k228B, PersonLayout::k256, PersonLayout::k256};
  // Indexes 3 to 6 lead to the four special layouts; 0 to 2 as well as 7 and 8 share k256.
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(PersonLayoutForIndex(k), expected[k]) << k;
}

TEST(PersonMessages, SnapshotCountsWholeRecordsOfTheBodyOnly) {
  // Two records and 17 bytes that are not a third one.
  Body w(2 * 264 + 17);
  // The second entry starts at 264, so its user name is at 264 + 4 = 268.
  w.u32(0, 1).text(4, "one").u32(264, 2).text(268, "two");
  w.fill(528, 17, 'z');
  PersonListMessage list(PersonLayout::k264);
  list.Attach(w.b.data(), w.b.size());
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetEntryId(0), 1u);
  EXPECT_EQ(list.GetEntryId(1), 2u);
  PersonRecord r;
  ASSERT_TRUE(list.CopyEntry(1, r));
  EXPECT_STREQ(r.username, "two");
  // The index is checked at both ends: 2 equals the count and is already outside.
  EXPECT_FALSE(list.CopyEntry(2, r));
  EXPECT_FALSE(list.CopyEntry(-1, r));

  // A new Attach replaces the earlier body. With 263 bytes not even one entry is whole, so the
  // count falls from 2 to 0.
  list.Attach(w.b.data(), 263);
  EXPECT_EQ(list.GetCount(), 0);

  Body refs(2 * 48);
  refs.u32(48, 9).text(52, "r2");
  PersonListMessage referees(PersonLayout::kReferee);
  referees.Attach(refs.b.data(), refs.b.size());
  ASSERT_EQ(referees.GetCount(), 2);
  ASSERT_TRUE(referees.CopyEntry(1, r));
  EXPECT_EQ(r.id, 9u);
  // No kind is written for this entry, and it takes the nickname of kind 2, not that of kind 1.
  EXPECT_STREQ(r.nickname, "副裁判");
}

TEST(PersonMessages, WatcherEnterKeepsItsRecord) {
  Body w(236);
  // Status sits at 142 only in the 236 form, so finding 5 in it later shows that the layout given
  // to the constructor was used.
  w.u32(0, 31).text(4, "watcher").u16(142, 5);
  WatcherEnterMessage m(PersonLayout::k236);
  ASSERT_TRUE(m.NetToHost(w.b.data(), w.b.size()));
  EXPECT_EQ(m.GetId(), 31u);
  PersonRecord r;
  m.CopyTo(r);
  EXPECT_STREQ(r.username, "watcher");
  EXPECT_EQ(r.status, 5);
}

TEST(PersonMessages, AvatarEntriesAndPictureName) {
  Body w(2 * 176 + 10);
  w.u32(0, 7).text(100, "head.gif");
  // The name takes up all 40 bytes of its field and has no zero. The last byte is given up for the
  // terminator, so 39 characters remain.
  w.u32(176, 8).fill(176 + 100, 40, 'p');  // a name that fills its field
  AvatarListMessage list;
  list.Attach(w.b.data(), w.b.size());
  ASSERT_EQ(list.GetCount(), 2);
  AvatarWireRecord a;
  ASSERT_TRUE(list.GetEntry(0, a));
  EXPECT_EQ(a.id, 7u);
  EXPECT_EQ(a.PictureName(), "head.gif");
  ASSERT_TRUE(list.GetEntry(1, a));
  EXPECT_EQ(a.id, 8u);
  EXPECT_EQ(a.PictureName(), std::string(39, 'p'));
  EXPECT_EQ(a.picture[39], '\0');
  EXPECT_FALSE(list.GetEntry(2, a));

  Body leave(8);
  // An id with the top bit set must stay unsigned and unchanged.
  leave.u32(0, 0xABCDEF01).u16(4, 1);
  RefereeLeaveMessage l;
  ASSERT_TRUE(l.NetToHost(leave.b.data(), leave.b.size()));
  EXPECT_EQ(l.id, 0xABCDEF01u);
}

// A picture number is reduced modulo the icon count, after widening to unsigned 32 bits. This is
// why -1 gives 4294967295 % 10 = 5; a signed remainder would be -1, which is no icon index. With
// no icons the number stays as it is, since there is nothing to divide by.
TEST(PersonMessages, PlacingANewPerson) {
  struct Case { int16_t pic; uint32_t icons; int16_t expected; };
  const Case cases[] = {{25, 10, 5}, {-1, 10, 5} /* 0xFFFFFFFF % 10 */, {3, 10, 3}, {7, 0, 7}, {-1, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(ReduceHeadPicId(c.pic, c.icons), c.expected) << c.pic << "/" << c.icons;

  PersonRecord r;
  r.headpicid = 13;
  r.deskno = 9;
  r.seatno = 6;
  // The arguments are the icon count, the local desk and the converted seat. Desk 9 and seat 6
  // from the record are replaced, and picture 13 becomes 13 % 4 = 1.
  PlaceNewPerson(r, 4, 2, 1);
  EXPECT_EQ(r.headpicid, 1);
  EXPECT_EQ(r.deskno, 2);
  EXPECT_EQ(r.seatno, 1);
}

}  // namespace

namespace {

// Desk 9 is written into each entry on purpose: the placing used below has desk 3, so the result
// shows which of the two was taken.
Body Entry256(uint32_t id, const char* name, int16_t seat, int16_t status, int16_t pic) {
  Body w(256);
  w.u32(0, id).text(4, name).text(38, name).u16(74, uint16_t(pic)).u16(216, uint16_t(status));
  w.u16(218, 9).u16(220, uint16_t(seat));
  return w;
}

// Supplies what a wire entry cannot know: the number of icons, the desk of the local person and
// the rule that turns server seats into local ones.
PersonPlacing DoubleDeskPlacing() {
  PersonPlacing placing;
  placing.iconCount = 10;
  placing.localDesk = 3;
  // Double desk with four seats: server seats 4 and up are the second desk's.
  placing.localSeat = [](int16_t seat) { return int16_t(seat >= 4 ? seat - 4 : seat); };
  return placing;
}

TEST(PersonList, SnapshotUpdatesListedPersonsInPlaceAndPlacesNewOnes) {
  PersonList persons;
  persons.push_back(std::make_unique<PersonRecord>());
  persons[0]->id = 1;
  persons[0]->wealth = 77;
  // The list owns its records through unique_ptr, so growing it moves the owners and not the
  // records. Plain pointers like this one must stay valid through an update.
  PersonRecord* const listed = persons[0].get();

  Body a = Entry256(1, "first", 5, 4, 3);
  a.u32(88, 500);  // wealth
  Body b = Entry256(2, "second", 6, 4, 25);
  std::vector<uint8_t> body = a.b;
  body.insert(body.end(), b.b.begin(), b.b.end());
  PersonListMessage list(PersonLayout::k256);
  list.Attach(body.data(), body.size());

  // The result names the added persons only; the updated one is not in it. The pointers are
  // borrowed, and the list keeps ownership.
  const std::vector<PersonRecord*> added = ApplyPersonList(list, persons, DoubleDeskPlacing());
  ASSERT_EQ(persons.size(), 2u);
  EXPECT_EQ(persons[0].get(), listed);  // same address, fields overwritten
  EXPECT_STREQ(listed->username, "first");
  EXPECT_EQ(listed->wealth, 500);
  // Desk and seat converted like a new person's: server seat 5 of the double desk is seat 1.
  EXPECT_EQ(listed->deskno, 3);
  EXPECT_EQ(listed->seatno, 1);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], persons[1].get());
  EXPECT_STREQ(added[0]->username, "second");
  EXPECT_EQ(added[0]->deskno, 3);     // the local desk
  EXPECT_EQ(added[0]->seatno, 2);     // server seat 6 on the double desk
  EXPECT_EQ(added[0]->headpicid, 5);  // 25 modulo 10 icons
}

TEST(PersonList, EnteringAndLeaving) {
  PersonList persons;
  Body w(228);
  w.u32(0, 40).text(4, "viewer").text(38, "V").u16(136, 5).u16(140, 1);
  WatcherEnterMessage enter(PersonLayout::k228B);
  ASSERT_TRUE(enter.NetToHost(w.b.data(), w.b.size()));
  // Returns the new record, still owned by the list, or null when the id is already present. The
  // caller can use this to announce an entry just once.
  PersonRecord* rec = AddEnteringPerson(enter, persons, DoubleDeskPlacing());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->seatno, 1);
  EXPECT_EQ(rec->deskno, 3);
  // The same id a second time changes nothing.
  EXPECT_EQ(AddEnteringPerson(enter, persons, DoubleDeskPlacing()), nullptr);
  EXPECT_EQ(persons.size(), 1u);

  // The second argument is the name of the watched player; with null, the whole part in angle
  // brackets is dropped.
  EXPECT_EQ(WatcherEnterLine(*rec, "Boss"), "V(viewer[旁观<Boss>])进入牌桌");
  EXPECT_EQ(WatcherEnterLine(*rec, nullptr), "V(viewer[旁观])进入牌桌");
  EXPECT_EQ(WatcherLeaveLine(*rec, "Boss"), "V(viewer[旁观<Boss>])离开了");
  EXPECT_EQ(WatcherLeaveLine(*rec, nullptr), "V(viewer[旁观])离开了");

  // A referee always sits at seat 0.
  Body r(48);
  r.u32(0, 41).text(4, "judge").u16(38, 1).u16(40, 5).u16(42, 8);
  WatcherEnterMessage referee(PersonLayout::kReferee);
  ASSERT_TRUE(referee.NetToHost(r.b.data(), r.b.size()));
  PersonRecord* judge = AddEnteringPerson(referee, persons, DoubleDeskPlacing());
  ASSERT_NE(judge, nullptr);
  EXPECT_EQ(judge->seatno, 0);
  EXPECT_STREQ(judge->nickname, "主裁判");

  EXPECT_EQ(RemoveFirstPersonById(persons, 99), nullptr);
  // Ownership passes to the caller, so the record outlives its removal and rec can still be
  // compared. Dropping the result would destroy the record and leave such pointers dangling.
  std::unique_ptr<PersonRecord> gone = RemoveFirstPersonById(persons, 40);
  EXPECT_EQ(gone.get(), rec);
  ASSERT_EQ(persons.size(), 1u);
  // The referee moves up from index 1 to 0 while its address stays the same, so persons should be
  // held by pointer and not by position.
  EXPECT_EQ(persons[0].get(), judge);
}

}  // namespace
