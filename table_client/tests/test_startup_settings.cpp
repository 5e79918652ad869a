// The lobby's settings: persons, the local person, watch modes, seats, proxy and levels.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "table_client/startup_settings.h"

namespace {

// Builds lobby records by hand, feeds them to a fresh TableStartupSettings and reads its public
// fields back. Persons must be added before SetMe or SetMyID can select one, since both search the
// stored list. Much of the checking concerns refused input: a null, unknown or out-of-range
// argument has to leave the earlier value standing. The level tests call a free function and need
// no settings object.
PERSON Person(uint32_t id, const char* name, int16_t status, int32_t score = 0) {
  PERSON p{};
  p.id = id;
  // The record starts zeroed and the copy stops one byte short, so even a cut name keeps its
  // terminator.
  std::strncpy(p.username, name, sizeof p.username - 1);
  p.status = status;
  p.gamescore = score;
  return p;
}

GAMESTR Str(const char* s) {
  GAMESTR g{};
  std::strncpy(g.str, s, sizeof g.str - 1);
  return g;
}

TEST(StartupSettings, AddPersonForcesPlayerStatusUnlessWatcherAndDropsRepeatedIds) {
  TableStartupSettings s;
  const int16_t given[] = {0, 1, 4, 5, 6, -3};
  // Only 5, the watcher status, survives as given; 0, 1, 6 and -3 all become 4.
  const int16_t kept[] = {4, 4, 4, 5, 4, 4};
  for (uint32_t i = 0; i < 6; ++i) {
    PERSON p = Person(100 + i, "p", given[i]);
    s.AddPerson(&p);
  }
  ASSERT_EQ(s.m_Persons.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.m_Persons[i]->status, kept[i]) << "status " << given[i];

  // Id 101 already sits at index 1. The newcomer's name and its valid watcher status must both be
  // discarded, not merged into the first record.
  PERSON again = Person(101, "other", 5);
  s.AddPerson(&again);
  s.AddPerson(nullptr);
  ASSERT_EQ(s.m_Persons.size(), 6u);
  EXPECT_STREQ(s.m_Persons[1]->username, "p");
  EXPECT_EQ(s.m_Persons[1]->status, 4);
}

TEST(StartupSettings, ASeventhPlayerIsRefusedButWatchersStillCome) {
  TableStartupSettings s;
  // Ids 1 to 6 fill the limit and 7 is dropped; the watcher added afterwards still makes the list
  // seven long.
  for (uint32_t i = 1; i <= 7; ++i) {
    PERSON p = Person(i, "player", 4);
    s.AddPerson(&p);
  }
  EXPECT_EQ(s.m_Persons.size(), 6u);
  PERSON w = Person(50, "watcher", 5);
  s.AddPerson(&w);
  EXPECT_EQ(s.m_Persons.size(), 7u);
}

TEST(StartupSettings, SetMeTakesTheLastEqualNameAndSetMyIdTheFirstId) {
  TableStartupSettings s;
  // Two persons share a name but not an id, so the result shows which end of the list wins: id 3,
  // not 1.
  PERSON a = Person(1, "amy", 4), b = Person(2, "bob", 4), c = Person(3, "amy", 5);
  s.AddPerson(&a);
  s.AddPerson(&b);
  s.AddPerson(&c);

  GAMESTR amy = Str("amy");
  s.SetMe(&amy);
  ASSERT_NE(s.m_pMe, nullptr);
  EXPECT_EQ(s.m_pMe->id, 3u);

  GAMESTR amyCase = Str("Amy");  // exact comparison
  s.SetMe(&amyCase);
  EXPECT_EQ(s.m_pMe->id, 3u);
  s.SetMe(nullptr);
  EXPECT_EQ(s.m_pMe->id, 3u);

  s.SetMyID(2);
  EXPECT_EQ(s.m_pMe->id, 2u);
  s.SetMyID(99);  // unknown: unchanged
  EXPECT_EQ(s.m_pMe->id, 2u);
}

TEST(StartupSettings, LobbyStringsAreReadWithinTheirRecord) {
  // A record without its zero: the text stops at the record's end.
  GAMESTR full;
  std::memset(full.str, 'x', sizeof full.str);
  EXPECT_EQ(GameStrText(&full).size(), 100u);
  BIG_GAMESTR big;
  std::memset(big.str, 'y', sizeof big.str);
  EXPECT_EQ(GameStrText(&big).size(), 500u);
  EXPECT_EQ(GameStrText(static_cast<const GAMESTR*>(nullptr)), "");

  TableStartupSettings s;
  PERSON p = Person(1, "x", 4);
  s.AddPerson(&p);
  // The 100 x's must not match the person named "x", so no local person is chosen.
  s.SetMe(&full);
  EXPECT_EQ(s.m_pMe, nullptr);
}

TEST(StartupSettings, WatchStyleGivesTheThreeModes) {
  // Styles outside 0 to 2 fall back to player mode: 3 and -1 give the same pair as 0.
  struct Case {
    int16_t style;
    int32_t player, review;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {-1, 1, 0}};
  for (const Case& c : cases) {
    TableStartupSettings s;
    s.SetWatchStyle(c.style);
    EXPECT_EQ(s.m_bPlayer, c.player) << c.style;
    EXPECT_EQ(s.m_bReview, c.review) << c.style;
  }
  TableStartupSettings none;  // no call: a watcher
  EXPECT_EQ(none.m_bPlayer, 0);
  EXPECT_EQ(none.m_bReview, 0);
}

TEST(StartupSettings, SeatCountStaysWithinTheTablesSixSeats) {
  TableStartupSettings s;
  for (int16_t bad : {0, 7, -1, 100}) {
    s.SetSeatNum(bad);
    EXPECT_EQ(s.m_nSeatNum, 0) << bad;
  }
  s.SetSeatNum(6);
  EXPECT_EQ(s.m_nSeatNum, 6);
  s.SetSeatNum(1);
  EXPECT_EQ(s.m_nSeatNum, 1);
  // A refused count keeps the last good one, here 1, and does not reset it to 0.
  s.SetSeatNum(9);
  EXPECT_EQ(s.m_nSeatNum, 1);
}

TEST(StartupSettings, ProxyCredentialsChangeOnlyAsAPairAndThePasswordIsNeverDescribed) {
  TableStartupSettings s;
  GAMESTR ip = Str("10.0.0.1"), user = Str("u1"), pass = Str("Secret#42");
  s.SetProxy(&ip, 8080, &user, &pass);
  GAMESTR user2 = Str("u2");
  // The address and port are taken even when the password is null; only the user name is held back
  // with it.
  s.SetProxy(&ip, 3128, &user2, nullptr);
  EXPECT_EQ(s.m_Connection.m_nProxyPort, 3128);
  EXPECT_EQ(s.m_Connection.m_strProxyUserName, "u1");
  EXPECT_EQ(s.m_Connection.m_strProxyPassword, "Secret#42");

  const std::string text = s.Describe();
  EXPECT_EQ(text.find("Secret#42"), std::string::npos);
  EXPECT_NE(text.find("proxy_password=set"), std::string::npos);
}

// The lobby hands ports as 16-bit signed numbers: one above 32767 arrives negative.
TEST(StartupSettings, APortAbove32767IsKeptUnsigned) {
  TableStartupSettings s;
  GAMESTR ip = Str("10.0.0.1");
  // As a signed 16-bit number 46207 is 46207 - 65536 = -19329; the stored port must be the
  // positive value again.
  s.SetProxy(&ip, static_cast<int16_t>(46207), nullptr, nullptr);
  EXPECT_EQ(s.m_Connection.m_nProxyPort, 46207);
}

TEST(StartupSettings, LevelsDoubleFromTheScorePerLevel) {
  // Level n begins at 100 * 2^(n-1): 100 gives 1, 200 gives 2, 12800 gives 8 and 25600 gives 9.
  // The pairs sit on both sides of a threshold, and anything below 100 is level 0.
  struct Case {
    int32_t score;
    int level;
  } cases[] = {{99, 0}, {100, 1}, {199, 1}, {200, 2}, {12799, 7}, {12800, 8}, {25599, 8}, {25600, 9}, {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(LevelOfScore(100, c.score), c.level) << c.score;
  EXPECT_EQ(LevelOfScore(0, 5000), 0);
  EXPECT_EQ(LevelOfScore(-100, 5000), 0);
  // 256 times a large score per level does not fit 32 bits.
  EXPECT_EQ(LevelOfScore(1 << 30, INT_MAX), 1);
  // INT_MAX / 256 is 8388607, and 256 times that is 2147483392, just under INT_MAX, so the ninth
  // threshold is still reached.
  EXPECT_EQ(LevelOfScore(INT_MAX / 256, INT_MAX), 9);
}

}  // namespace
