// Skin elements and the table's layout description.
#include "table_ui/show_elements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/base.h"
#include "platform/base/path.h"
#include "table_ui/picture_grid.h"
#include "table_ui/skin_text.h"

namespace {

constexpr int kElementBuffer = 100;  // skin element strings: at most 99 characters
constexpr int kLibraryBuffer = 256;  // string 1 of a room library

// Goes by two steps: the string under this id holds the name of the bitmap resource, and that name
// is then loaded from the same library. An empty string gives a null handle, which Free skips.
HBITMAP BitmapNamed(HINSTANCE lib, UINT id) {
  const std::string name = table_ui::SkinString(lib, id, kElementBuffer);
  return name.empty() ? nullptr : LoadBitmapA(lib, name.c_str());
}

HICON IconNamed(HINSTANCE lib, UINT id) {
  const std::string name = table_ui::SkinString(lib, id, kElementBuffer);
  return name.empty() ? nullptr : LoadIconA(lib, name.c_str());
}

// Takes the handle by reference so that it is null afterwards. FreeResources may therefore be
// called by an owner and again by the destructor without deleting an object twice.
template <class T>
void Free(T& h) {
  if (h) DeleteObject(h);
  h = nullptr;
}

void FreeIcon(HICON& h) {
  if (h) DestroyIcon(h);
  h = nullptr;
}

// A prefix joined into a file name must be a plain name: no separator, no "..".
bool IsPlainPrefix(const char* prefix) {
  const std::string p(prefix);
  return p.find_first_of("\\/:") == std::string::npos && p.find("..") == std::string::npos;
}

}  // namespace

// ---- CMFCShowElement -------------------------------------------------------------------------
int CMFCShowElement::AddWindow(HWND window, HWND notifyWindow) {
  // A repeated window keeps the notify window of its first registration; the new one is ignored.
  // Adding A, B and A again answers 0, 1 and 0.
  auto it = std::find(m_windows.begin(), m_windows.end(), window);
  if (it != m_windows.end()) return static_cast<int>(it - m_windows.begin());
  m_windows.push_back(window);
  m_notifyWindows.push_back(notifyWindow);
  return static_cast<int>(m_windows.size()) - 1;
}

void CMFCShowElement::RemoveWindow(HWND window) {
  auto it = std::find(m_windows.begin(), m_windows.end(), window);
  if (it == m_windows.end()) return;
  // The position is taken before erase makes the iterator invalid, because the same entry must
  // leave both lists: they are matched by index. Entries behind it move down by one, so positions
  // answered earlier by AddWindow no longer hold for them.
  const auto i = it - m_windows.begin();
  m_windows.erase(it);
  m_notifyWindows.erase(m_notifyWindows.begin() + i);
}

void CMFCShowElement::Notify() {
  for (size_t i = 0; i < m_windows.size(); ++i) {
    // Either window may have been destroyed since it was registered, so each handle is tested on
    // its own. SendMessageA returns after the receiver has handled the notice, so the repaint
    // request comes after that.
    if (IsWindow(m_notifyWindows[i])) SendMessageA(m_notifyWindows[i], WM_SKIN_CHANGED, 0, 0);
    if (IsWindow(m_windows[i])) RedrawWindow(m_windows[i], nullptr, nullptr, RDW_INVALIDATE);
  }
}

// Unlike AddWindow this does not look for entries already present, so a window registered in both
// elements ends up with two.
void CMFCShowElement::CopyFrom(const CMFCShowElement& other) {
  for (size_t i = 0; i < other.m_windows.size(); ++i) {
    m_windows.push_back(other.m_windows[i]);
    m_notifyWindows.push_back(other.m_notifyWindows[i]);
  }
}


// ---- Caption -----------------------------------------------------------------------------------
void CCaptionShowElements::Load(HINSTANCE lib) {
  for (int i = 0; i < 5; ++i) m_icons[i] = IconNamed(lib, static_cast<UINT>(1237 + i));
  m_bmpMenuBack = BitmapNamed(lib, 1243);
  m_bmpDialogBack = BitmapNamed(lib, 1254);
}

void CCaptionShowElements::FreeResources() {
  Free(m_bmpMenuBack);
  Free(m_bmpDialogBack);
  for (HICON& icon : m_icons) FreeIcon(icon);
}

void CCaptionShowElements::Notify() {
  if (!m_notifyWindows.empty() && IsWindow(m_notifyWindows.front()))
    SendMessageA(m_notifyWindows.front(), WM_SKIN_CHANGED, 0, 0);
  HWND main = table_ui::MainWindowOf(m_windows.empty() ? nullptr : m_windows.front());
  // Position, size and z-order stay as they are; SWP_FRAMECHANGED makes Windows recalculate and
  // repaint the non-client area, which invalidating the client area would not do.
  if (main)
    SetWindowPos(main, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | 0x2000 /*SWP_DEFERERASE*/);
}

// ---- Person list -------------------------------------------------------------------------------
void CPersonListShowElements::Load(HINSTANCE lib) {
  for (int i = 0; i < 3; ++i) m_nValues[i] = table_ui::SkinNumber(lib, static_cast<UINT>(1281 + i), kElementBuffer);
  // The last two ids are swapped: m_nColors[2] comes from string 1287 and m_nColors[3] from 1286.
  const UINT colours[4] = {1284, 1285, 1287, 1286};
  for (int i = 0; i < 4; ++i) m_nColors[i] = table_ui::SkinNumber(lib, colours[i], kElementBuffer);
  m_bmpBack = BitmapNamed(lib, 1288);
  const int n = std::clamp(table_ui::SkinNumber(lib, 1300, kElementBuffer), 0, kMaxIcons);
  // A failed load is stored as a null entry, so entry k always belongs to string 1301 + k.
  for (int i = 1; i <= n; ++i) m_skinIcons.push_back(IconNamed(lib, static_cast<UINT>(1300 + i)));
  const std::string prefix = table_ui::SkinString(lib, 1311, kElementBuffer);
  // With the array zeroed and at most 19 of its 20 bytes copied, the prefix stays zero-terminated;
  // a longer one is cut.
  std::memset(m_szPrefix, 0, sizeof m_szPrefix);
  std::memcpy(m_szPrefix, prefix.data(), std::min(prefix.size(), kPrefixSize - 1));
}

void CPersonListShowElements::FreeResources() {
  for (HICON& icon : m_skinIcons) FreeIcon(icon);
  m_skinIcons.clear();
  for (HICON& icon : m_roomIcons) FreeIcon(icon);
  m_roomIcons.clear();
  Free(m_bmpBack);
  // The libraries go after the icons loaded from them. The empty list lets LoadIconLibraries run
  // again, and the zeroed count makes the next library start at IDI_0.
  for (HINSTANCE lib : m_libraries) FreeLibrary(lib);
  m_libraries.clear();
  m_nRoomIcons = 0;
}

void CPersonListShowElements::CopyFrom(const CMFCShowElement& other) {
  CMFCShowElement::CopyFrom(other);
  if (auto* p = dynamic_cast<const CPersonListShowElements*>(&other))
    m_roomIcons.insert(m_roomIcons.end(), p->m_roomIcons.begin(), p->m_roomIcons.end());
}

HICON CPersonListShowElements::GetRoomIcon(int index) const {
  return index >= 0 && index < static_cast<int>(m_roomIcons.size()) ? m_roomIcons[static_cast<size_t>(index)]
                                                                     : nullptr;
}

BOOL CTable_PersonListShowElements::LoadIconLibraries() {
  if (!m_libraries.empty()) return TRUE;
  // Stops at the first failure, so with files a, b and d present only a and b are loaded. The
  // result is TRUE even when none was found.
  for (char letter = 'a'; letter <= 'j'; ++letter)
    if (!LoadIconLibrary(letter)) break;
  return TRUE;
}

BOOL CTable_PersonListShowElements::LoadIconLibrary(char letter) {
  if (m_strRoomFolder.empty()) return FALSE;  // without the lobby's folder there is nothing to look in
  if (!IsPlainPrefix(m_szPrefix)) {
    platform::Trace("person list: room-library prefix refused");
    return FALSE;
  }
  // With folder C:\Game, prefix x and letter a this is C:\Game\room\xa.dll.
  const std::string path = m_strRoomFolder + "\\room\\" + m_szPrefix + letter + ".dll";
  if (!platform::FileExists(path)) return FALSE;
  // As a data file the library only serves its resources; its code is not run.
  HINSTANCE lib = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!lib) return FALSE;
  const int n = std::clamp(table_ui::SkinNumber(lib, 1, kLibraryBuffer), 0, kMaxIcons);
  // If library a counts 10 icons, they are IDI_0 to IDI_9 and library b starts at IDI_10. Icons
  // that fail to load are stored as null, which keeps later numbers in place. m_nRoomIcons is
  // raised only after the loop because it is part of the loop's bound.
  for (int i = m_nRoomIcons; i < m_nRoomIcons + n; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "IDI_%d", i);
    m_roomIcons.push_back(LoadIconA(lib, name));
  }
  m_nRoomIcons += n;
  m_libraries.push_back(lib);
  return TRUE;
}

// ---- Chat --------------------------------------------------------------------------------------
void CChatShowElements::FreeResources() {
  for (HGDIOBJ& h : m_handles) Free(h);
}

// ---- The table's layout description -------------------------------------------------------------
void CTableShowElements::LoadSkin(HINSTANCE lib) {
  // The loaders overwrite handles and append icons without freeing what is there, so FreeResources
  // has to come before loading a second skin.
  m_caption.Load(lib);
  m_personList.Load(lib);
}

void CTableShowElements::FreeResources() {
  // Only the two elements that LoadSkin fills are emptied here; the others free their own handles
  // in their destructors.
  m_caption.FreeResources();
  m_personList.FreeResources();
}
