// The play table's part of the person messages: the application's persons and the person
// list, through the framework's handlers.
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/person_list_part.h"

void CLinkSalonImp::HandlePersonMessage(uint16_t code, int32_t frameLength, const uint8_t* body, int32_t) {
  TableStartupSettings& settings = theApp.Settings();
  PersonTableAccess access;
  access.persons = &settings.m_Persons;
  access.retired = &settings.m_RetiredPersons;
  access.personList = dynamic_cast<CPtbPersonListImp*>(m_pPersonList);
  access.iconCount = m_pPersonIcons ? static_cast<uint32_t>(m_pPersonIcons->size()) : 0;
  const size_t bodyLength =
      frameLength > static_cast<int32_t>(TableFrameTrailer::kSize) ? static_cast<size_t>(frameLength) - TableFrameTrailer::kSize : 0;
  HandlePersonFrame(*this, access, code, body, bodyLength);
}
