// Every receive path of the person, referee and avatar records and the hand-review file
// reader, with the checks that hold for whatever bytes they are given. Shared by the
// random-input tests and the fuzz targets: the includer defines READER_CHECK(condition)
// first (a test expectation, or an abort).
#pragma once

#include <cstring>

#include "table_framework/hand_storage.h"
#include "table_framework/person_messages.h"

#ifndef READER_CHECK
#error "define READER_CHECK(condition) before including person_readers.h"
#endif

namespace person_readers {

inline const PersonLayout kLayouts[] = {PersonLayout::k256,  PersonLayout::k264, PersonLayout::k228A,
                                        PersonLayout::k236, PersonLayout::k228B, PersonLayout::kReferee};

inline void CheckTerminated(const PersonRecord& r) {
  READER_CHECK(strnlen(r.username, sizeof r.username) < sizeof r.username);
  READER_CHECK(strnlen(r.nickname, sizeof r.nickname) < sizeof r.nickname);
  READER_CHECK(strnlen(r.school_name, sizeof r.school_name) < sizeof r.school_name);
  READER_CHECK(strnlen(r.wire_text, sizeof r.wire_text) < sizeof r.wire_text);
}

// One body through every reader; `seat` (0..2) places the persons read.
inline void FeedBody(const uint8_t* p, size_t length, uint32_t seat) {
  for (PersonLayout layout : kLayouts) {
    PersonRecord single;
    READER_CHECK(CopyPersonEntry(layout, p, length, single) == (length >= PersonWireSize(layout)));
    CheckTerminated(single);

    PersonListMessage list(layout);
    list.Attach(p, length);
    READER_CHECK(size_t(list.GetCount()) == length / PersonWireSize(layout));
    for (int i = 0; i <= list.GetCount(); ++i) {
      PersonRecord r;
      list.GetEntryId(i);
      READER_CHECK(list.CopyEntry(i, r) == (i < list.GetCount()));
      CheckTerminated(r);
      PlaceNewPerson(r, seat % 3, 1, 2);
    }
    if (layout != PersonLayout::kReferee) {
      WatcherEnterMessage enter(layout);
      if (enter.NetToHost(p, length)) {
        PersonRecord r;
        enter.CopyTo(r);
        CheckTerminated(r);
      }
    }
  }
  AvatarListMessage avatars;
  avatars.Attach(p, length);
  for (int i = 0; i <= avatars.GetCount(); ++i) {
    AvatarWireRecord a;
    if (avatars.GetEntry(i, a)) READER_CHECK(a.PictureName().size() < 40u);
  }
  AvatarWireRecord single;
  single.NetToHost(p, length);
  RefereeLeaveMessage leave;
  READER_CHECK(leave.NetToHost(p, length) == (length >= 8));
}

// A hand-review file's bytes (in a block of exactly their length) through the reader.
inline void ReadHandReview(const uint8_t* bytes, size_t length) {
  CHandStorage back;
  CArchive ar(bytes, length);
  try {
    back.Serialize(ar);
  } catch (const CArchiveException&) {
  }
  for (const auto& p : back.m_Persons) READER_CHECK(strnlen(p.username, 34) < 34u);
}

}  // namespace person_readers
