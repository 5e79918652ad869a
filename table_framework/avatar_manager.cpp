/*
 * Builds the avatar items of the persons at a table and hands them to the play table for display.
 * The root path must be set before LoadConfig, and LoadConfig must run before items are made,
 * because they take the show folder and core rectangle it stores. AddAvatarItems and
 * AddDefaultItems both look an id up with FindItem and then append through AddAvatarItem, so
 * whichever runs first decides a person's picture. AssignSeats then walks persons and items to
 * show them.
 */
#include "table_framework/avatar_manager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/path.h"
#include "platform/com/com.h"
#include "platform/base/text.h"
#include "platform/win/registry.h"
#include "table_framework/action_manager.h"
#include "table_framework/ini_readers.h"
#include "table_framework/person_messages.h"
#include "table_framework/play_table.h"

namespace {
constexpr const char* kSection = "PUBLIC";
constexpr int32_t kAvatarShowLen = 60;
constexpr int32_t kAvatarInterval = 60;
// The buffer of a default picture name: at most 254 characters.
constexpr DWORD kNameBuffer = 255;

// The format must hold exactly one %s. Output past 399 characters is cut by snprintf.
void Trace(const char* format, const std::string& value) {
  char line[400];
  std::snprintf(line, sizeof line, format, value.c_str());
  OutputDebugStringA(line);
}
}  // namespace

bool IsPlainPictureName(std::string_view name) {
  if (name.empty()) return false;
  // A search by bytes is enough here, because a dot (0x2E) lies below the range of cp936 trail
  // bytes.
  if (name.find("..") != std::string_view::npos) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // In the pair 81 5C the second byte is skipped and not taken for a backslash. A lead byte in
    // last place has no partner and is tested as a character by itself.
    if (platform::IsCp936LeadByte(c) && i + 1 < name.size()) {
      ++i;  // the trail byte belongs to the character
      continue;
    }
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c < 0x20) return false;
  }
  return true;
}

bool IsRegularPictureFile(const std::string& path) {
  struct stat st {};
  // A folder of that name answers false. A symbolic link is judged by its target, since stat
  // follows links.
  return ::stat(platform::ToLinuxPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CAvact_Manager::CAvact_Manager() = default;
CAvact_Manager::~CAvact_Manager() = default;

void CAvact_Manager::SetRootPath(const char* root) { m_strRootPath = root ? root : ""; }

std::string CAvact_Manager::ConfigFile() const { return m_strRootPath + "\\config\\avatarconfig.ini"; }

void CAvact_Manager::LoadConfig() {
  m_strShowFolder = m_strRootPath + "\\qvshow";
  const std::string file = ConfigFile();
  int cx = 0, cy = 0;
  // The size is replaced only when the pair was read; otherwise m_sizeOrigin keeps its former
  // value.
  if (ReadIniPair(kSection, "AvactOrigionSize", file.c_str(), &cx, &cy)) m_sizeOrigin = SIZE{cx, cy};
  ReadIniRect(kSection, "AvactCoreRect", file.c_str(), &m_rcCore);
}

void CAvact_Manager::GetDefaultAvatar(const PersonRecord& person, std::string& out) {
  // The male path doubles as the mark that both names were read. It is never empty afterwards,
  // because even a missing key leaves the folder and a backslash in it. Both paths are kept from
  // then on, so a later change of m_strShowFolder does not reach them.
  if (m_strDefaultMale.empty()) {
    const std::string file = ConfigFile();
    auto read = [&](const char* key) {
      char name[kNameBuffer] = {};
      GetPrivateProfileStringA(kSection, key, "", name, kNameBuffer, file.c_str());
      std::string value(name, strnlen(name, sizeof name));
      // A name that is not plain stays out of the path: the item then shows nothing.
      if (!value.empty() && !IsPlainPictureName(value)) {
        Trace("avatar: default picture name \"%s\" is not a plain file name, ignored\n", value);
        value.clear();
      }
      return m_strShowFolder + "\\" + value;
    };
    m_strDefaultMale = read("defaultavatarmale");
    m_strDefaultFemale = read("defaultavatarfemale");
  }
  out = person.sex != 0 ? m_strDefaultMale : m_strDefaultFemale;
}

// Adverts carry id -1, so asking for -1 gives the first of them and not a person.
CAvact_Adv_Item* CAvact_Manager::FindItem(int32_t id) {
  for (auto& item : m_items)
    if (item->m_nId == id) return item.get();
  return nullptr;
}

// Does not look for an existing item of the same id; both callers do that first with FindItem.
void CAvact_Manager::AddAvatarItem(uint32_t id, const std::string& path) {
  auto item = std::make_unique<CAvact_Adv_Item>();
  item->m_nType = 1;
  item->m_nId = static_cast<int32_t>(id);
  item->m_nShowLen = kAvatarShowLen;
  item->m_nInterval = kAvatarInterval;
  item->m_rcCore[0] = m_rcCore.left;
  item->m_rcCore[1] = m_rcCore.top;
  item->m_rcCore[2] = m_rcCore.right;
  item->m_rcCore[3] = m_rcCore.bottom;
  // Cut on a character boundary so that the last character stays whole.
  const std::string cut = CutCp936Text(path, CAvact_Adv_Item::kMaxPathChars);
  // The copy brings no terminator. The item's path array starts zero-filled and is 255 bytes long
  // against a cut at 250, so a zero always follows the text.
  std::memcpy(item->m_szPath, cut.data(), cut.size());
  // Growth of the vector moves the unique_ptrs and not the items, so addresses already handed out
  // stay valid.
  m_items.push_back(std::move(item));
}

void CAvact_Manager::AddAvatarItems(const AvatarListMessage& list) {
  if (!m_pTable) return;
  for (int i = 0; i < list.GetCount(); ++i) {
    AvatarWireRecord entry{};
    // An entry that cannot be read ends the list; items made from earlier entries stay.
    if (!list.GetEntry(i, entry)) break;
    PersonRecord* person = nullptr;
    for (const auto& p : m_pTable->GetPersons())
      if (p && p->id == entry.id) {
        person = p.get();
        break;
      }
    // FindItem also settles an id listed twice: the first entry makes the item and the second is
    // skipped.
    if (!person || person->status != kPersonStatusPlaying || FindItem(static_cast<int32_t>(entry.id))) continue;
    const std::string name = entry.PictureName();
    std::string path;
    if (IsPlainPictureName(name)) {
      path = m_strRootPath + "\\qvshow\\" + name;
      if (!IsRegularPictureFile(path)) path.clear();
    } else if (!name.empty()) {
      Trace("avatar: picture name \"%s\" from the server is not a plain file name, default used\n", name);
    }
    // Three cases end here with the default picture: an empty name, a name that is not plain, and
    // a plain name without a regular file in the folder.
    if (path.empty()) GetDefaultAvatar(*person, path);
    AddAvatarItem(entry.id, path);
  }
}

// Must follow the avatar list where one is expected: a default item made first would keep the
// listed picture out, as items are not replaced. The status test is wider than in AddAvatarItems,
// taking everyone but watchers.
void CAvact_Manager::AddDefaultItems() {
  if (!m_pTable) return;
  for (const auto& p : m_pTable->GetPersons()) {
    if (!p || p->status == kPersonStatusWatching || FindItem(static_cast<int32_t>(p->id))) continue;
    std::string path;
    GetDefaultAvatar(*p, path);
    AddAvatarItem(p->id, path);
  }
}

void CAvact_Manager::AssignSeats() {
  if (!m_pTable) return;
  // A negative seat count would turn into a huge vector size in the cast below, so it is raised to
  // 0.
  const int seats = std::max<int>(0, GetTableModeGlobals().seatCount);
  std::vector<int16_t> marks(static_cast<size_t>(seats), 0);
  // The person list may change while the table shows an item; walk a copy of the addresses.
  std::vector<PersonRecord*> persons;
  for (const auto& p : m_pTable->GetPersons())
    if (p) persons.push_back(p.get());
  for (PersonRecord* p : persons) {
    CAvact_Adv_Item* item = FindItem(static_cast<int32_t>(p->id));
    if (!item) continue;
    m_pTable->ShowAvatars(p->seatno, item);
    // The seat is checked before it indexes marks. A person whose seat lies outside the range is
    // still passed to ShowAvatars but leaves no mark.
    if (p->seatno >= 0 && p->seatno < seats &&
        (platform::EqualsNoCase(item->m_szPath, m_strDefaultMale) ||
         platform::EqualsNoCase(item->m_szPath, m_strDefaultFemale)))
      marks[static_cast<size_t>(p->seatno)] = 1;
  }
  int next = 0;
  for (auto& item : m_items) {
    // Persons' items were shown in the loop above, so only those with id -1 go on. With no seats
    // the second test holds at once and nothing is placed.
    if (item->m_nId != -1 || next >= seats) continue;
    int seat = -1;
    for (int k = next; k < seats; ++k)
      if (marks[static_cast<size_t>(k)]) {
        seat = k;
        break;
      }
    if (seat < 0) continue;
    m_pTable->ShowAvatars(static_cast<int16_t>(seat), item.get());
    if (++next >= seats) next = 0;
  }
}

void CAvact_Manager::LoadAdverts(int32_t gameId, int32_t gameSubId) {
  m_strAdvFolder = m_strRootPath + "\\QVAdv\\";
  const std::string file = m_strRootPath + "\\config\\advrss.xml";
  // The feed is read through the platform's XML document class; this machine has none, so the
  // feed gives no adverts (and nothing in the table asks for them).
  static constexpr CLSID kDomDocument{0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
  IDispatch* document = nullptr;
  const HRESULT hr =
      CoCreateInstance(kDomDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&document));
  if (document) document->Release();
  char line[160];
  std::snprintf(line, sizeof line, "avatar: XML document class 0x%08X, adverts of game %d/%d not read from ",
                static_cast<unsigned>(hr), gameId, gameSubId);
  // The path is joined as a string after the formatted part, so the 160-byte buffer cannot cut it.
  OutputDebugStringA((line + file + "\n").c_str());
}
