// The skin elements the table builds empty (tabs, room view, tree, splitter, buttons, card
// area, salon), their loaders, the resource-library holder and the character-set names.
#include <algorithm>
#include <cstring>

#include "table_ui/show_elements.h"
#include "table_ui/skin_text.h"

namespace {

constexpr int kElementBuffer = 100;  // skin element strings: at most 99 characters
constexpr int kHolderBuffer = 256;
constexpr int kMaxIcons = 1024;      // bound of an icon count read from a skin

// Shorthand for the loaders below, which read their numbers through the same buffer size.
int32_t Number(HINSTANCE lib, UINT id) { return table_ui::SkinNumber(lib, id, kElementBuffer); }

// An empty name string gives a null handle, so a skin may leave a picture out and the element
// simply holds none.
HBITMAP BitmapNamed(HINSTANCE lib, UINT id) {
  const std::string name = table_ui::SkinString(lib, id, kElementBuffer);
  return name.empty() ? nullptr : LoadBitmapA(lib, name.c_str());
}

HICON IconNamed(HINSTANCE lib, UINT id) {
  const std::string name = table_ui::SkinString(lib, id, kElementBuffer);
  return name.empty() ? nullptr : LoadIconA(lib, name.c_str());
}

// Nulls the caller's handle, so that FreeResources can run again from a destructor without a
// second DeleteObject.
template <class T>
void Free(T& h) {
  if (h) DeleteObject(h);
  h = nullptr;
}

// Only marks the client areas as needing paint; the windows draw later, on their own WM_PAINT.
// Handles of windows destroyed meanwhile are skipped.
void RedrawAll(const std::vector<HWND>& windows) {
  for (HWND w : windows)
    if (IsWindow(w)) RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE);
}

}  // namespace

// ---- Tabs --------------------------------------------------------------------------------------
void CTabShowElements::Notify() { RedrawAll(m_windows); }

// Reads fourteen consecutive strings. With first = 1101 the values are 1101 to 1106, the two
// shorts 1107 and 1108, and the bitmaps 1109 to 1114.
void CTabShowElements::Load(HINSTANCE lib, UINT first) {
  for (UINT i = 0; i < 6; ++i) m_nValues[i] = Number(lib, first + i);
  // The shorts are filled in reverse order, and the cast keeps only the low 16 bits: 40000 would
  // be stored as -25536.
  m_nShort[1] = static_cast<int16_t>(Number(lib, first + 6));
  m_nShort[0] = static_cast<int16_t>(Number(lib, first + 7));
  for (UINT i = 0; i < 6; ++i) m_bitmaps[i] = BitmapNamed(lib, first + 8 + i);
}

void CTabShowElements::FreeResources() {
  for (HBITMAP& b : m_bitmaps) Free(b);
}

// ---- Room view ---------------------------------------------------------------------------------
void CRoomShowElements::LoadNames(HINSTANCE lib) {
  for (int i = 0; i < kSizes; ++i) {
    const std::string name = table_ui::SkinString(lib, static_cast<UINT>(1271 + i), kElementBuffer);
    std::memset(m_szNames[i], 0, kNameSize);
    // At most 19 bytes go into the zeroed 20-byte field, so the name is always terminated.
    std::memcpy(m_szNames[i], name.data(), std::min(name.size(), kNameSize - 1));
  }
}

BOOL CRoomShowElements::HasLibraries(int size) const {
  // Size 2 is index 0 and size 6 is index 4. The range is tested first, since the array has no
  // other entries.
  return size >= 2 && size <= 6 && !m_libraries[size - 2].empty();
}

void CRoomShowElements::FreeResources() {
  for (int i = 0; i < kSizes; ++i) {
    // Borrowed handles are only forgotten, not deleted, because the element they came from still
    // owns them. The lists are emptied in both cases; styles and names stay.
    if (!m_bShared) {
      for (HGDIOBJ h : m_handles[i])
        if (h) DeleteObject(h);
      for (HINSTANCE lib : m_libraries[i])
        if (lib) FreeLibrary(lib);
    }
    m_handles[i].clear();
    m_libraries[i].clear();
  }
}

void CRoomShowElements::CopyFrom(const CMFCShowElement& other) {
  m_windows.clear();
  m_notifyWindows.clear();
  CMFCShowElement::CopyFrom(other);
  // An element of another kind supplies its registrations only; everything this room already holds
  // is then kept.
  const auto* room = dynamic_cast<const CRoomShowElements*>(&other);
  if (!room || room == this) return;
  // Must run before the lists are overwritten and before m_bShared is set. Later, the element's
  // own handles would be lost without being deleted.
  FreeResources();
  for (int i = 0; i < kSizes; ++i) {
    m_handles[i] = room->m_handles[i];
    m_libraries[i] = room->m_libraries[i];
    m_nStyles[i] = room->m_nStyles[i];
    std::memcpy(m_szNames[i], room->m_szNames[i], kNameSize);
  }
  // The handles stay the other element's to delete: deleting them twice would free GDI
  // objects or libraries that the other still draws with.
  m_bShared = true;
}

// ---- Tree --------------------------------------------------------------------------------------
void CTreeShowElements::Notify() { RedrawAll(m_windows); }

void CTreeShowElements::Load(HINSTANCE lib) {
  for (UINT i = 0; i < 3; ++i) m_nValues[i] = Number(lib, 1350 + i);
  m_bmp = BitmapNamed(lib, 1353);
  const int n = std::clamp(Number(lib, 1354), 0, kMaxIcons);
  // The names follow the count directly: a count of 3 reads strings 1355 to 1357. A failed icon
  // stays in the list as null.
  for (int i = 1; i <= n; ++i) m_icons.push_back(IconNamed(lib, static_cast<UINT>(1354 + i)));
}

void CTreeShowElements::FreeResources() {
  for (HICON& icon : m_icons)
    if (icon) DestroyIcon(icon);
  m_icons.clear();
  Free(m_bmp);
}

// ---- Splitter ----------------------------------------------------------------------------------
void CSplitterShowElements::Notify() { RedrawAll(m_windows); }

void CSplitterShowElements::Load(HINSTANCE lib) {
  // Replaces the default of 20 in each entry with the number from the skin, cut to 16 bits.
  for (UINT i = 0; i < 4; ++i) m_nValues[i] = static_cast<int16_t>(Number(lib, 1332 + i));
  m_bitmaps[0] = BitmapNamed(lib, 1330);
  m_bitmaps[1] = BitmapNamed(lib, 1331);
}

void CSplitterShowElements::FreeResources() {
  for (HBITMAP& b : m_bitmaps) Free(b);
}

// ---- Buttons, card area, salon -----------------------------------------------------------------
void CButtonShowElements::Notify() { RedrawAll(m_windows); }

// No destructor calls this, so a copy of a button can go away while others still use its handles.
// Whoever owns the handles has to call it explicitly.
void CButtonShowElements::FreeResources() {
  for (HGDIOBJ& h : m_handles) Free(h);
  Free(m_hBitmap);
}

// Both lists are treated alike: null entries are skipped, and clearing them makes a second call
// harmless.
void CPokeElements::FreeResources() {
  for (auto* list : {&m_first, &m_second}) {
    for (HGDIOBJ h : *list)
      if (h) DeleteObject(h);
    list->clear();
  }
}

void CSalonElements::Notify() {
  m_personList.Notify();
  m_chat.Notify();
  // A button's own Notify only redraws and sends no notice. The notice is therefore sent here,
  // once for all buttons, to the first notify window of the first button, and before the buttons
  // are redrawn.
  if (!m_buttons.empty() && !m_buttons.front().NotifyWindows().empty()) {
    HWND first = m_buttons.front().NotifyWindows().front();
    if (IsWindow(first)) SendMessageA(first, WM_SKIN_CHANGED, 0, 0);
  }
  for (CButtonShowElements& b : m_buttons) b.Notify();
}

void CSalonElements::FreeResources() {
  // The handles must be freed before the list is cleared, as destroying a button does not free
  // them.
  for (CButtonShowElements& b : m_buttons) b.FreeResources();
  m_buttons.clear();
  m_personList.FreeResources();
  m_chat.FreeResources();
}

void CSalonElements::CopyFrom(const CMFCShowElement& other) {
  CMFCShowElement::CopyFrom(other);
  const auto* salon = dynamic_cast<const CSalonElements*>(&other);
  if (!salon || salon == this) return;
  // Name, value and buttons are replaced, while the person list and the chat append to what they
  // hold. The chat has no CopyFrom of its own, so only its window registrations are taken, not its
  // values or handles.
  m_strName = salon->m_strName;
  m_nValue = salon->m_nValue;
  m_buttons = salon->m_buttons;
  m_personList.CopyFrom(salon->m_personList);
  m_chat.CopyFrom(salon->m_chat);
}

// ---- Resource library holder -------------------------------------------------------------------
CResourceLibrary::~CResourceLibrary() {
  if (m_hModule) FreeLibrary(m_hModule);
}

BOOL CResourceLibrary::SetPath(const std::string& path) {
  if (m_hModule) FreeLibrary(m_hModule);
  // The path is kept even if loading fails. The module is then null, and both LoadString forms
  // give empty text until a later SetPath succeeds.
  m_strPath = path;
  m_hModule = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return m_hModule != nullptr;
}

void CResourceLibrary::LoadString(UINT id, char* buf, int size) const {
  // A size of zero or less must not reach memset, where the cast would turn a negative one into a
  // huge length.
  if (!buf || size <= 0) return;
  std::memset(buf, 0, static_cast<size_t>(size));
  if (m_hModule) ::LoadStringA(m_hModule, id, buf, size);
}

std::string CResourceLibrary::LoadString(UINT id) const {
  return m_hModule ? table_ui::SkinString(m_hModule, id, kHolderBuffer) : std::string();
}

// The leading :: selects the free function; without it the method would call itself without end.
int CResourceLibrary::GetCharsetFromName(const char* name) const { return ::GetCharsetFromName(name); }

// The match is exact and case-sensitive: "GB2312_CHARSET" gives 134, "gb2312_charset" gives 0. As
// ANSI_CHARSET is also 0, a caller cannot tell it from an unknown name.
int GetCharsetFromName(const char* name) {
  static constexpr struct {
    const char* name;
    int value;
  } kNames[] = {
      {"ANSI_CHARSET", 0},        {"BALTIC_CHARSET", 186},  {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1},
      {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},       {"HANGUL_CHARSET", 129},
      {"MAC_CHARSET", 77},        {"OEM_CHARSET", 255},     {"RUSSIAN_CHARSET", 204},     {"SHIFTJIS_CHARSET", 128},
      {"SYMBOL_CHARSET", 2},      {"TURKISH_CHARSET", 162}, {"JOHAB_CHARSET", 130},       {"HEBREW_CHARSET", 177},
      {"ARABIC_CHARSET", 178},    {"THAI_CHARSET", 222},
  };
  // strcmp must not be given a null pointer.
  if (!name) return 0;
  for (const auto& n : kNames)
    if (std::strcmp(n.name, name) == 0) return n.value;
  return 0;
}
