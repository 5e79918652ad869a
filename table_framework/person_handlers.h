// What the person messages do at the table: the snapshot of the persons (3106 + 50k) and of
// the referees (3806), a watcher or referee who enters (3107 + 50k, 3817) or leaves (3027,
// 3821, never the local person: the dispatcher closes the table for that one). The avatar
// lists (3110 + 50k) go to the avatar manager from the dispatcher. The table's persons are
// changed in place; the person-list part and the chat hear of the comings and goings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table_framework/person_messages.h"

class CPtbPokeSalonImp;

class CPtbPersonListImp;

// What the handlers change and call besides the play table's own operations.
struct PersonTableAccess {
  PersonList* persons = nullptr;  // the table's persons, changed in place
  // Records that left the table: kept while the person-list control, the chat target or the
  // avatar code may still read them, and freed with the persons.
  PersonList* retired = nullptr;
  CPtbPersonListImp* personList = nullptr;  // may be missing
  uint32_t iconCount = 0;                   // icons of the person-list skin
};

// One person frame (body without its trailer). False when the code is none of the person
// codes; a body too short for its record changes nothing.
bool HandlePersonFrame(CPtbPokeSalonImp& table, const PersonTableAccess& access, uint16_t code, const uint8_t* body,
                       size_t bodyLength);
