// Random and truncated bodies through every receive path of the person, referee and avatar
// records, and random bytes through the hand-review file reader. Each input lives in a
// heap block of exactly its length, so a read past it is caught by the address sanitizer
// build.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "table_framework/hand_storage.h"
#include "table_framework/person_messages.h"

namespace {

const PersonLayout kLayouts[] = {PersonLayout::k256,  PersonLayout::k264, PersonLayout::k228A,
                                 PersonLayout::k236, PersonLayout::k228B, PersonLayout::kReferee};

void ExpectTerminated(const PersonRecord& r) {
  EXPECT_LT(strnlen(r.username, sizeof r.username), sizeof r.username);
  EXPECT_LT(strnlen(r.nickname, sizeof r.nickname), sizeof r.nickname);
  EXPECT_LT(strnlen(r.school_name, sizeof r.school_name), sizeof r.school_name);
  EXPECT_LT(strnlen(r.wire_text, sizeof r.wire_text), sizeof r.wire_text);
}

TEST(FuzzPersonMessages, RandomBodiesOfEveryLength) {
  std::mt19937 rng(3106);
  for (size_t length = 0; length <= 3 * 264 + 20; ++length) {
    std::unique_ptr<uint8_t[]> body(new uint8_t[length ? length : 1]);
    for (size_t i = 0; i < length; ++i) body[i] = uint8_t(rng());
    const uint8_t* p = length ? body.get() : nullptr;
    for (PersonLayout layout : kLayouts) {
      PersonRecord single;
      EXPECT_EQ(CopyPersonEntry(layout, p, length, single), length >= PersonWireSize(layout));
      ExpectTerminated(single);

      PersonListMessage list(layout);
      list.Attach(p, length);
      EXPECT_EQ(size_t(list.GetCount()), length / PersonWireSize(layout));
      for (int i = 0; i <= list.GetCount(); ++i) {
        PersonRecord r;
        list.GetEntryId(i);
        EXPECT_EQ(list.CopyEntry(i, r), i < list.GetCount());
        ExpectTerminated(r);
        PlaceNewPerson(r, uint32_t(rng() % 3), 1, 2);
      }
      if (layout != PersonLayout::kReferee) {
        WatcherEnterMessage enter(layout);
        if (enter.NetToHost(p, length)) {
          PersonRecord r;
          enter.CopyTo(r);
          ExpectTerminated(r);
        }
      }
    }
    AvatarListMessage avatars;
    avatars.Attach(p, length);
    for (int i = 0; i <= avatars.GetCount(); ++i) {
      AvatarWireRecord a;
      if (avatars.GetEntry(i, a)) {
        EXPECT_LT(a.PictureName().size(), 40u);
      }
    }
    AvatarWireRecord single;
    single.NetToHost(p, length);
    RefereeLeaveMessage leave;
    EXPECT_EQ(leave.NetToHost(p, length), length >= 8);
  }
}

TEST(FuzzHandStorage, RandomAndMutatedFilesNeverReadPastTheirEnd) {
  CHandStorage s;
  s.m_strInformation = "info";
  s.m_Persons.resize(2);
  s.m_Steps.resize(2);
  s.m_Steps[1].pairs = {{1, 2}, {3, 4}};
  CArchive store;
  s.Serialize(store);
  const std::vector<uint8_t> valid = store.GetStoredBytes();

  std::mt19937 rng(4124);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = valid;
    if (round % 2) {
      bytes.resize(rng() % 400);
      for (auto& b : bytes) b = uint8_t(rng());
    } else {
      for (int flips = 0; flips < 4; ++flips) bytes[rng() % bytes.size()] = uint8_t(rng());
      bytes.resize(rng() % (bytes.size() + 1));
    }
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    CHandStorage back;
    CArchive ar(block.get(), bytes.size());
    try {
      back.Serialize(ar);
    } catch (const CArchiveException&) {
    }
    for (const auto& p : back.m_Persons) EXPECT_LT(strnlen(p.username, 34), 34u);
  }
}

}  // namespace
