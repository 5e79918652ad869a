// The play table's side of the avatars: the avatar lists of the server go to the avatar
// manager, and every login answer gives each person without an item a default one and shows
// all items at their seats.
#include "table_framework/person_messages.h"
#include "table_framework/play_table.h"

void CPtbPokeSalonImp::OnSessionStarted(const SessionStartMessage&) {
  m_AvactManager.AddDefaultItems();
  m_AvactManager.AssignSeats();
}

void CPtbPokeSalonImp::OnAvatarList(const uint8_t* body, size_t length) {
  AvatarListMessage list;
  list.Attach(body, length);
  m_AvactManager.AddAvatarItems(list);
}
