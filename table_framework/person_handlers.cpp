/*
 * Applies incoming person messages to the table's list of persons. The entry function sorts a
 * frame by its code, first the fixed codes and then the numbered families, and passes it to one of
 * three helpers: replace or extend from a list, add one person, or remove one. The helpers change
 * the list and then tell the person-list control, the chat or the seat display. Records have a
 * single owner, so removal hands the record on instead of copying it.
 */
#include "table_framework/person_handlers.h"

#include "table_framework/framework_messages.h"
#include "table_framework/person_list_part.h"
#include "table_framework/play_table.h"

using namespace framework_code;

namespace {

PersonPlacing PlacingOf(CPtbPokeSalonImp& table, const PersonTableAccess& access) {
  PersonPlacing placing;
  placing.iconCount = access.iconCount;
  const PersonRecord* me = table.GetMe();
  // Without a local person the desk is -1.
  const int16_t desk = me ? me->deskno : int16_t(-1);
  placing.localDesk = desk;
  // desk is captured by value, so the function stays valid after this one returns.
  placing.localSeat = [desk](int16_t seat) { return GetLocalSeatNo(desk, seat); };
  return placing;
}

void ShowAllSeats(CPtbPokeSalonImp& table) {
  const int16_t seats = GetTableModeGlobals().seatCount;
  for (int16_t s = 0; s < seats; ++s) table.ShowSeatPerson(s);
}

void ShowLine(CPtbPokeSalonImp& table, const std::string& text, uint32_t colour) {
  ChatTextStyle style;
  style.colour = colour;
  table.ShowChatLine(style, text.c_str());
}

// Gives null when nobody is playing at that seat. The result is not a copy, so use it while the
// record exists.
const char* WatchedPlayerNickname(CPtbPokeSalonImp& table, int16_t desk, int16_t seat) {
  const PersonRecord* player = table.FindPersonByDeskSeat(desk, seat, kPersonStatusPlaying);
  return player ? player->nickname : nullptr;
}

void ApplyList(CPtbPokeSalonImp& table, const PersonTableAccess& access, PersonLayout layout, const uint8_t* body,
               size_t length) {
  PersonListMessage list(layout);
  list.Attach(body, length);
  const std::vector<PersonRecord*> added = ApplyPersonList(list, *access.persons, PlacingOf(table, access));
  // Persons first seen in the snapshot of players and watchers do not go to the person-list
  // control; new referees do.
  if (layout == PersonLayout::kReferee && access.personList)
    for (PersonRecord* p : added) access.personList->AddPerson(p);
  // A list can touch many persons, so all seats are shown again; Enter and Leave do not do this.
  ShowAllSeats(table);
}

void Enter(CPtbPokeSalonImp& table, const PersonTableAccess& access, PersonLayout layout, const uint8_t* body,
           size_t length) {
  WatcherEnterMessage enter(layout);
  // An unreadable body ends here, before the list or the chat is touched.
  if (!enter.NetToHost(body, length)) return;
  PersonRecord* rec = AddEnteringPerson(enter, *access.persons, PlacingOf(table, access));
  if (!rec) return;  // already at the table
  if (access.personList) access.personList->AddPerson(rec);
  if (layout == PersonLayout::kReferee) {
    ShowLine(table, kRefereeEnterLine, kRefereeLineColour);
    return;
  }
  // The nickname looked up is that of the player at the seat the newcomer watches.
  ShowLine(table, WatcherEnterLine(*rec, WatchedPlayerNickname(table, rec->deskno, rec->seatno)), 0);
}

void Leave(CPtbPokeSalonImp& table, const PersonTableAccess& access, uint32_t id, bool referee) {
  PersonRecord* rec = FindFirstPersonById(*access.persons, id);
  if (!rec) return;
  // The control and the leave line both need the record, so they come before it is taken out of
  // the list.
  if (access.personList) access.personList->RemovePerson(rec);
  if (referee)
    ShowLine(table, kRefereeLeaveLine, kRefereeLineColour);
  else
    ShowLine(table, WatcherLeaveLine(*rec, WatchedPlayerNickname(table, rec->deskno, rec->seatno)),
             kWatcherLeaveColour);
  std::unique_ptr<PersonRecord> gone = RemoveFirstPersonById(*access.persons, id);
  // Ownership moves to the retired list, which keeps pointers held elsewhere valid. Without such a
  // list the record is freed on return.
  if (gone && access.retired) access.retired->push_back(std::move(gone));
}

}  // namespace

bool HandlePersonFrame(CPtbPokeSalonImp& table, const PersonTableAccess& access, uint16_t code, const uint8_t* body,
                       size_t bodyLength) {
  if (!access.persons) return false;
  // A null body counts as empty, so the message readers get a length that matches it.
  if (!body) bodyLength = 0;
  switch (code) {
    case kRefereeList:
      ApplyList(table, access, PersonLayout::kReferee, body, bodyLength);
      return true;
    case kRefereeEnter:
      Enter(table, access, PersonLayout::kReferee, body, bodyLength);
      return true;
    case kWatcherLeave: {
      WatcherLeaveMessage m;
      // The frame counts as handled even if its body cannot be read; the return value speaks only
      // of the code.
      if (m.NetToHost(body, bodyLength)) Leave(table, access, m.person_id, false);
      return true;
    }
    case kRefereeLeave: {
      RefereeLeaveMessage m{};
      if (m.NetToHost(body, bodyLength)) Leave(table, access, m.id, true);
      return true;
    }
    default:
      break;
  }
  // A negative index means the code is outside the family. By the header's numbering, 3156 = 3106
  // + 50 is the person list with k = 1, and k selects the record layout.
  if (int k = PersonFamilyIndex(code, kPersonListBase); k >= 0) {
    ApplyList(table, access, PersonLayoutForIndex(k), body, bodyLength);
    return true;
  }
  if (int k = PersonFamilyIndex(code, kWatcherEnterBase); k >= 0) {
    Enter(table, access, PersonLayoutForIndex(k), body, bodyLength);
    return true;
  }
  // The avatar lists have gone to the avatar manager; an avatar record on its own (3111 + 50k)
  // has nothing to do.
  return PersonFamilyIndex(code, kAvatarListBase) >= 0 || PersonFamilyIndex(code, kAvatarEntryBase) >= 0;
}
