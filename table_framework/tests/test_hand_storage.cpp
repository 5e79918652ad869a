/*
 * Pins the byte form that CHandStorage writes and how it is read back, then the string and integer
 * forms of CArchive beneath it. MakeStorage builds one filled object and Store turns it into
 * bytes; the tests compare those bytes, load them into a fresh object, or cut them short first. An
 * archive made without arguments stores and one made over a pointer and a size loads, while the
 * same Serialize call serves both directions. Bad input has to end in a CArchiveException, and the
 * tests on counts and strings also check its cause.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table_framework/hand_storage.h"

namespace {

// Neighbouring numbers mostly differ, so two fields swapped in only one direction of the archive
// form show up: money 6 and extra1 7 cannot trade places unnoticed. The negative wealth, groupid
// and watchno check that the sign survives.
PersonRecord MakePlayer() {
  PersonRecord p;
  std::strcpy(p.username, "player1");
  std::strcpy(p.nickname, "P1");
  p.ip = 0x01020304; p.proxyip = 5; p.id = 1001; p.sex = 1; p.priority = 2; p.forbidtype = 0x8000;
  p.headpicid = 3; p.ismember = 1; p.level = 4; p.wealth = -5; p.money = 6; p.extra1 = 7; p.extra2 = 8;
  p.extra3 = 9; p.groupid = -1; p.networkspeed = 10; p.link_num = 11; p.break_num = 12;
  p.startgame_num = 13; p.forceexit_num = 14; p.extra4 = 15; p.is_permit_watch = 1; p.gamescore = 16;
  p.winnum = 17; p.losenum = 18; p.equalnum = 19; p.score_level = 20; p.teamid = 21; p.status = 4;
  p.deskno = 22; p.seatno = 1; p.watchno = -1; p.ismyfriend = 1; p.ismydislike = 0;
  std::strcpy(p.m_sSRemark, "s-remark");
  std::strcpy(p.m_sDRemark, "d");
  std::strcpy(p.m_sCRemark, "c");
  // Not part of the archive form.
  std::strcpy(p.school_name, "school");
  // Differs from the constructor's -1, so after a round trip a -1 proves that the field was left
  // out of the bytes.
  p.mark1 = 5;
  return p;
}

// Persons and steps each hold a filled element followed by a default one. The order matters: the
// default step at the end gives the stored bytes their known tail of zeros.
CHandStorage MakeStorage() {
  CHandStorage s;
  s.m_nPlayerId = 1001;
  s.m_strInformation = "ab";
  s.m_nSubType = 3;
  s.m_nSeatCount = 4;
  s.m_Persons.push_back(MakePlayer());
  s.m_Persons.push_back(PersonRecord());  // empty texts: the smallest person the form holds
  HandReviewStep a;
  a.value1 = 1; a.value2 = -2; a.value3 = 3;
  a.pairs = {{10, 20}, {-30, 40}};
  s.m_Steps.push_back(a);
  s.m_Steps.push_back(HandReviewStep());
  return s;
}

// The parameter is not const because Serialize also fills the object when the archive loads. The
// bytes are returned by value, since the archive ends with this call.
std::vector<uint8_t> Store(CHandStorage& s) {
  CArchive ar;
  s.Serialize(ar);
  return ar.GetStoredBytes();
}

TEST(HandStorage, FileStartsWithTheHeadInArchiveForm) {
  CHandStorage s = MakeStorage();
  const std::vector<uint8_t> bytes = Store(s);
  const std::vector<uint8_t> head = {
      0xE9, 0x03, 0x00, 0x00,           // player id 1001
      0x02, 'a', 'b',                   // information
      0x03, 0x00, 0x04, 0x00,           // sub type, seat count
      0x02, 0x00, 0x00, 0x00,           // two persons
      0x07, 'p', 'l', 'a', 'y', 'e', 'r', '1',
      0x02, 'P', '1',
      0x04, 0x03, 0x02, 0x01,           // ip
      0x05, 0x00, 0x00, 0x00,           // proxyip
      0xE9, 0x03, 0x00, 0x00,           // id
      0x01, 0x00, 0x02, 0x00, 0x00, 0x80,  // sex, priority, forbidtype
  };
  // Must stop the test when it fails: with fewer bytes than the head, the range built next would
  // run past the end.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  // The last step: three values and an empty pair list.
  const std::vector<uint8_t> tail = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Three 16-bit values take six bytes and the 32-bit pair count four, which makes the ten.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 10, bytes.end()), tail);
}

TEST(HandStorage, RoundTripGivesEqualPersonsAndSteps) {
  CHandStorage s = MakeStorage();
  const std::vector<uint8_t> bytes = Store(s);
  CHandStorage back;
  CArchive ar(bytes.data(), bytes.size());
  back.Serialize(ar);
  // Loading has to use up exactly what storing wrote; a remainder would mean that the two
  // directions disagree about the layout.
  EXPECT_EQ(ar.BytesLeft(), 0u);
  EXPECT_EQ(back.m_nPlayerId, 1001);
  EXPECT_EQ(back.m_strInformation, "ab");
  EXPECT_EQ(back.m_nSubType, 3);
  EXPECT_EQ(back.m_nSeatCount, 4);
  ASSERT_EQ(back.m_Persons.size(), 2u);
  const PersonRecord& a = s.m_Persons[0];
  const PersonRecord& b = back.m_Persons[0];
  EXPECT_STREQ(b.username, a.username);
  EXPECT_STREQ(b.nickname, a.nickname);
  EXPECT_STREQ(b.m_sSRemark, a.m_sSRemark);
  EXPECT_STREQ(b.m_sDRemark, a.m_sDRemark);
  EXPECT_STREQ(b.m_sCRemark, a.m_sCRemark);
// Adds the field's name to the failure text, which tells the many checks on the following lines
// apart.
#define SAME(f) EXPECT_EQ(b.f, a.f) << #f
  SAME(ip); SAME(proxyip); SAME(id); SAME(sex); SAME(priority); SAME(forbidtype); SAME(headpicid);
  SAME(ismember); SAME(level); SAME(wealth); SAME(money); SAME(extra1); SAME(extra2); SAME(extra3);
  SAME(groupid); SAME(networkspeed); SAME(link_num); SAME(break_num); SAME(startgame_num);
  SAME(forceexit_num); SAME(extra4); SAME(is_permit_watch); SAME(gamescore); SAME(winnum);
  SAME(losenum); SAME(equalnum); SAME(score_level); SAME(teamid); SAME(status); SAME(deskno);
  SAME(seatno); SAME(watchno); SAME(ismyfriend); SAME(ismydislike);
#undef SAME
  // Fields outside the form keep the constructor's values.
  EXPECT_STREQ(b.school_name, "");
  EXPECT_EQ(b.mark1, -1);
  EXPECT_EQ(b.flag1, 1);
  EXPECT_STREQ(back.m_Persons[1].username, "");

  ASSERT_EQ(back.m_Steps.size(), 2u);
  EXPECT_EQ(back.m_Steps[0].value1, 1);
  EXPECT_EQ(back.m_Steps[0].value2, -2);
  EXPECT_EQ(back.m_Steps[0].value3, 3);
  EXPECT_EQ(back.m_Steps[0].pairs, s.m_Steps[0].pairs);
  EXPECT_TRUE(back.m_Steps[1].pairs.empty());
}

TEST(HandStorage, LoadingAppendsAndHeadStopsAfterThePersons) {
  CHandStorage s = MakeStorage();
  const std::vector<uint8_t> bytes = Store(s);
  CHandStorage back;
  // One person is present before the load, so the expected three are this one plus the two from
  // the bytes. A loader that cleared the list first would leave two.
  back.m_Persons.push_back(PersonRecord());
  CArchive ar(bytes.data(), bytes.size());
  back.SerializeHead(ar);
  EXPECT_EQ(back.m_Persons.size(), 3u);
  EXPECT_TRUE(back.m_Steps.empty());
  EXPECT_GT(ar.BytesLeft(), 0u);

  CArchive head;
  s.SerializeHead(head);
  // What the head load left unread is the steps part. The full size minus that remainder must
  // therefore equal the size of a head stored alone.
  EXPECT_EQ(head.GetStoredBytes().size(), bytes.size() - ar.BytesLeft());

  // A step's pair list is emptied before it loads.
  HandReviewStep step;
  // Three old pairs against two loaded ones: if the list were not emptied, the sizes would already
  // differ.
  step.pairs = {{1, 1}, {2, 2}, {3, 3}};
  CArchive stepAr;
  s.m_Steps[0].Serialize(stepAr);
  CArchive in(stepAr.GetStoredBytes().data(), stepAr.GetStoredBytes().size());
  step.Serialize(in);
  EXPECT_EQ(step.pairs, s.m_Steps[0].pairs);
}

TEST(HandStorage, LoadedUserNameIsCutTo33Bytes) {
  CArchive ar;
  ar << std::string(40, 'x') << std::string(50, 'n');
  CArchive in(ar.GetStoredBytes().data(), ar.GetStoredBytes().size());
  PersonRecord p;
  // Only the two names are present: the read of ip then fails, but the names are in.
  EXPECT_THROW(p.Serialize(in), CArchiveException);
  EXPECT_EQ(std::string(p.username), std::string(33, 'x'));
  // Also shows that the first string is consumed whole: had only 33 of its 40 bytes been read, the
  // nickname would begin with leftover x characters.
  EXPECT_EQ(std::string(p.nickname), std::string(33, 'n'));
}

TEST(HandStorage, EveryTruncatedFileFailsCleanly) {
  CHandStorage s = MakeStorage();
  const std::vector<uint8_t> bytes = Store(s);
  // Runs through each proper prefix, from no bytes to one byte short, so the cuts fall inside
  // integers, texts and counts as well as between them. A cut right after the persons must fail
  // too, because the step count is then absent.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);  // exact-size heap block
    CHandStorage back;
    CArchive ar(cut.data(), cut.size());
    EXPECT_THROW(back.Serialize(ar), CArchiveException) << n;
  }
}

// A count that is negative or larger than the remaining bytes can hold must be rejected for
// itself. The expected cause is badIndex, not endOfFile, which is what a read running out of data
// gives.
TEST(HandStorage, CountsBeyondTheFileAreRefused) {
  struct Case { int32_t persons; int32_t steps; int32_t pairs; };
  const Case cases[] = {{0x7FFFFFFF, 0, 0}, {-1, 0, 0}, {0, 100000000, 0}, {0, -5, 0}, {0, 1, 0x40000000}};
  for (const auto& c : cases) {
    CArchive ar;
    ar << int32_t(1) << std::string("i") << int16_t(0) << int16_t(4) << c.persons;
    // A bad person count ends the load at once, so the step count is written only when there are
    // no persons. The last case goes one level deeper: one step with three zero values, then the
    // pair count 0x40000000.
    if (c.persons == 0) {
      ar << c.steps;
      if (c.steps == 1) ar << int16_t(0) << int16_t(0) << int16_t(0) << c.pairs;
    }
    ar << int32_t(0);
    CHandStorage back;
    CArchive in(ar.GetStoredBytes().data(), ar.GetStoredBytes().size());
    // The cause has to be inspected, which EXPECT_THROW does not allow. An exception of another
    // type, such as a failed allocation, is not caught here and fails the test.
    try {
      back.Serialize(in);
      ADD_FAILURE() << "loaded " << c.persons << "/" << c.steps << "/" << c.pairs;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
  }
}

// A length up to 254 takes one byte. From 255 on, a 0xFF comes first and 16 bits follow, up to
// 0xFFFD. From 0xFFFE on, three 0xFF bytes come before 32 bits: 70000 is 0x11170, stored as 70 11
// 01 00. The cases sit on both sides of each switch.
TEST(Archive, StringLengthForms) {
  struct Case { size_t length; std::vector<uint8_t> prefix; };
  const Case cases[] = {{0, {0x00}},
                        {254, {0xFE}},
                        {255, {0xFF, 0xFF, 0x00}},
                        {0xFFFD, {0xFF, 0xFD, 0xFF}},
                        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}};
  for (const auto& c : cases) {
    const std::string s(c.length, 'q');
    CArchive ar;
    ar << s;
    const auto& out = ar.GetStoredBytes();
    ASSERT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.prefix.size()), c.prefix) << c.length;
    CArchive in(out.data(), out.size());
    std::string back;
    in >> back;
    EXPECT_EQ(back, s);
  }
  // Integers are little-endian.
  CArchive ar;
  ar << int16_t(-2) << uint32_t(0x01020304);
  EXPECT_EQ(ar.GetStoredBytes(), (std::vector<uint8_t>{0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01}));
}

TEST(Archive, BadStringsAreRefused) {
  // FF FE FF is the mark of a wide string in the MFC archive form, here with one character. It is
  // also why the 16-bit length form ends at 0xFFFD.
  const uint8_t wide[] = {0xFF, 0xFE, 0xFF, 0x01, 0x41, 0x00};
  const uint8_t tooLong[] = {0x05, 'a', 'b'};
  // Claims 0xFFFFFFFF bytes and has one. To end as endOfFile, the length must be compared with the
  // bytes left before it is used as a size.
  const uint8_t hugeLong[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  struct Case { const uint8_t* p; size_t n; CArchiveException::Cause cause; };
  const Case cases[] = {{wide, sizeof wide, CArchiveException::badSchema},
                        {tooLong, sizeof tooLong, CArchiveException::endOfFile},
                        {hugeLong, sizeof hugeLong, CArchiveException::endOfFile}};
  for (const auto& c : cases) {
    CArchive in(c.p, c.n);
    std::string s;
    try {
      in >> s;
      ADD_FAILURE() << "read " << s.size() << " bytes";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
}

}  // namespace
