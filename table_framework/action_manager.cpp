/*
 * Reads the magic-action catalogue from an ini file into owned items, and turns a received action
 * message into a pop-up and a chat line. The root path must be set before LoadConfig, and the
 * owner table before OnMagicAction, which otherwise does nothing. A message is matched to its item
 * by type and id, and its persons are looked up in the table's list. Item pointers are handed on
 * to the table and the chat record, while the manager keeps ownership.
 */
#include "table_framework/action_manager.h"

#include <cstring>

#include "platform/base/text.h"
#include "platform/win/registry.h"
#include "table_framework/framework_messages.h"
#include "table_framework/ini_readers.h"
#include "table_framework/play_table.h"

// ---- Items -----------------------------------------------------------------------------------

CActionItem::~CActionItem() {
  SysFreeString(m_bstrName);
  SysFreeString(m_bstrPreview);
  SysFreeString(m_bstrSwf);
  SysFreeString(m_bstrPrice);
}

std::string CActionItem::Text(BSTR s) { return s ? platform::com::Cp936FromBstr(s) : std::string(); }

// Frees the old text first, so a setter may be called again without a leak; SysFreeString accepts
// the initial null.
void CActionItem::Assign(BSTR& member, std::string_view cp936) {
  SysFreeString(member);
  member = platform::com::BstrFromCp936(cp936);
}

// ---- Texts -----------------------------------------------------------------------------------

std::string CutCp936Text(std::string_view text, size_t max) {
  size_t end = 0;
  while (end < text.size()) {
    // Steps by whole characters: with max 3 and two double-byte characters, the second would end
    // at 4, so the cut falls at 2. A lead byte that ends the text has no partner and counts as
    // one.
    size_t step = platform::IsCp936LeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > max) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}

void FillActionChatLine(ActionChatLine& line, std::string_view text, uint16_t firstLength, uint16_t secondLength,
                        const CActionItem* item) {
  std::memset(&line, 0, sizeof line);
  line.kind = 1;
  line.zero = 0;
  // Text after an embedded zero is dropped; without one, find gives npos and min keeps the full
  // size.
  std::string cut = CutCp936Text(text.substr(0, std::min(text.size(), text.find('\0'))), ActionChatLine::kMaxTextBytes);
  std::memcpy(line.text, cut.data(), cut.size());
  line.firstLength = firstLength;
  line.secondLength = secondLength;
  line.item = item;
}

namespace {

// A zero-terminated text field of a record, read no further than the field.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Clamped because a plain cast would wrap: 65536 units would become 0.
uint16_t Utf16Length(std::string_view cp936) {
  size_t n = platform::Cp936ToUtf16(cp936).size();
  return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

// A missing key gives an empty string, and a value longer than 254 bytes is cut to fit the buffer.
std::string ProfileText(const char* section, const std::string& key, const std::string& file) {
  char text[255] = {};
  GetPrivateProfileStringA(section, key.c_str(), "", text, sizeof text, file.c_str());
  return text;
}

// Zero and negative ids name nobody, and the caller takes a null target to mean everyone. The
// pointer is borrowed from the list.
const PersonRecord* FindPerson(const PersonList& persons, int32_t id) {
  if (id <= 0) return nullptr;
  for (const auto& p : persons)
    if (p && static_cast<int32_t>(p->id) == id) return p.get();
  return nullptr;
}

}  // namespace

// ---- Manager ---------------------------------------------------------------------------------

CAction_Manager::~CAction_Manager() = default;

// Appends without clearing, so a second call would add the items again.
void CAction_Manager::LoadConfig() {
  m_strSwfFolder = m_strRootPath + "\\QVMagicAction";
  m_strPreviewFolder = m_strSwfFolder;
  const std::string file = m_strRootPath + "\\config\\actionconfig.ini";
  // The cap limits large counts; zero or a negative one skips the loop.
  const int types = std::min(ReadIniInt("PUBLIC", "typecount", file.c_str()), kMaxTypes);
  for (int t = 0; t < types; ++t) {
    const std::string section = "TYPE" + std::to_string(t);
    const int count = std::min(ReadIniInt(section.c_str(), "itemcount", file.c_str()), kMaxItemsPerType);
    for (int i = 0; i < count; ++i) {
      // The first item's keys are item0price, item0ID and so on.
      const std::string key = "item" + std::to_string(i);
      auto item = std::make_unique<CActionItem>();
      item->m_nTypeIndex = static_cast<int16_t>(t);
      item->SetPrice(ProfileText(section.c_str(), key + "price", file));
      item->m_nID = ReadIniInt(section.c_str(), (key + "ID").c_str(), file.c_str());
      item->SetPreview(m_strPreviewFolder + "\\" + ProfileText(section.c_str(), key + "preview", file));
      item->SetSwf(m_strSwfFolder + "\\" + ProfileText(section.c_str(), key + "swf", file));
      item->SetName(ProfileText(section.c_str(), key + "name", file));
      int w = 300, h = 300;
      ReadIniPair(section.c_str(), (key + "showsize").c_str(), file.c_str(), &w, &h);
      item->m_sizeShow = SIZE{w, h};
      m_items.push_back(std::move(item));
    }
  }
}

// Both values must match, so two type sections may use the same id.
CActionItem* CAction_Manager::FindItem(int typeIndex, int32_t id) const {
  for (const auto& item : m_items)
    if (item->m_nID == id && item->m_nTypeIndex == static_cast<int16_t>(typeIndex)) return item.get();
  return nullptr;
}

void CAction_Manager::OnMagicAction(const uint8_t* body, size_t length) {
  if (!m_pTable || !body) return;
  MagicActionMessage m;
  if (!m.NetToHost(body, length)) return;
  // The note field always ends with a zero once read; its length field only says whether
  // there is a note.
  const std::string note = m.note_length > 0 ? Field(m.note, sizeof m.note) : std::string();
  CActionItem* item = FindItem(m.action_type, m.action_id);
  // Comes before the sender check, so an unknown sender still gets the pop-up though no chat line.
  // An absent note is passed as null, not as an empty string.
  if (item) m_pTable->ShowMagicAction(m.sender_id, m.target_id, m.value, item, m.note_length > 0 ? note.c_str() : nullptr);

  // The line names the sender and the action; without either there is nothing true to write.
  const PersonList& persons = m_pTable->GetPersons();
  const PersonRecord* sender = FindPerson(persons, m.sender_id);
  if (!item || !sender) return;
  const PersonRecord* target = FindPerson(persons, m.target_id);

  const std::string from = Field(sender->nickname, sizeof sender->nickname) + "(" +
                           Field(sender->username, sizeof sender->username) + ") 给 ";
  std::string line1;
  if (target)
    line1 = from + Field(target->nickname, sizeof target->nickname) + "(" +
            Field(target->username, sizeof target->username) + ")发送了一个魔法动作";
  else
    line1 = from + "大家发送了一个魔法动作";
  const std::string name = item->Name();
  const std::string line2 = line1 + " (" + name + ") ！";
  const std::string text = m.note_length > 0 ? line2 + " 附言：" + note : line2;

  const uint16_t first = Utf16Length(line1);
  // Added in size_t so the sum cannot wrap before it is clamped. "安妮(ann1) 给 大家发送了一个魔法动作" has 22
  // units; with a two-character name, second is 22 + 2 + 10 = 34.
  const size_t second = size_t{first} + Utf16Length(name) + 10;
  ActionChatLine record;
  FillActionChatLine(record, text, first, static_cast<uint16_t>(second > 0xFFFF ? 0xFFFF : second), item);
  // The record lives on this stack frame, so the receiver has to finish with it before the call
  // returns.
  m_pTable->ChatControlCommand(reinterpret_cast<intptr_t>(&record));
}
