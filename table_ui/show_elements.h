// Skin elements: the look of one kind of window (caption, person list, chat, ...) read from a
// skin resource library, with the windows drawn in that look so that they can be told of a new
// skin. CTableShowElements, the table's layout description, holds one element of each kind;
// the application loads its caption and person-list elements from the picture library
// "imgpack11.dll" and then the person-list icon libraries (room\room<prefix><letter>.dll).
// The other elements stay empty here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/afxwin.h"

// The skin-change notice sent to each registered window's notify window.
constexpr UINT WM_SKIN_CHANGED = WM_USER + 106;

class CShowElement {
 public:
  virtual ~CShowElement() = default;
  virtual void Notify() {}
};

class CMFCShowElement : public CShowElement {
 public:
  ~CMFCShowElement() override = default;
  // WM_USER+106 to each notify window, then the registered window is invalidated.
  void Notify() override;
  // Appends the other element's registrations.
  virtual void CopyFrom(const CMFCShowElement& other);
  virtual void FreeResources() {}

  // Registers a window with the window told of skin changes; a window registered already keeps
  // its one entry. Answers its position.
  int AddWindow(HWND window, HWND notifyWindow);
  void RemoveWindow(HWND window);
  const std::vector<HWND>& Windows() const { return m_windows; }
  const std::vector<HWND>& NotifyWindows() const { return m_notifyWindows; }

 protected:
  std::vector<HWND> m_windows;
  std::vector<HWND> m_notifyWindows;
};

class CCaptionShowElements : public CMFCShowElement {
 public:
  ~CCaptionShowElements() override { FreeResources(); }
  // The notice to the first notify window only, then the main window's frame is redrawn.
  void Notify() override;
  void FreeResources() override;
  // Strings 1237 to 1241 (icons), 1243 and 1254 (bitmaps).
  void Load(HINSTANCE lib);

  HBITMAP m_bmpMenuBack = nullptr;    // string 1243: the person list's menu background
  HBITMAP m_bmpDialogBack = nullptr;  // string 1254: handed to the play table's timed dialogs
  HICON m_icons[5] = {};              // strings 1237, 1238, 1239, 1240, 1241
};

class CPersonListShowElements : public CMFCShowElement {
 public:
  static constexpr int kMaxIcons = 1024;  // bound of the skin's and the room libraries' icon counts
  static constexpr size_t kPrefixSize = 20;

  ~CPersonListShowElements() override { FreeResources(); }
  void FreeResources() override;
  void CopyFrom(const CMFCShowElement& other) override;
  // Strings 1281 to 1288, 1300 (icon count), 1301 on (icon names), 1311 (room-library prefix).
  void Load(HINSTANCE lib);
  virtual BOOL LoadIconLibraries() { return TRUE; }
  virtual BOOL LoadIconLibrary(char) { return TRUE; }

  // A room icon by its number across the loaded libraries; null when there is none.
  HICON GetRoomIcon(int index) const;
  const std::vector<HICON>& RoomIcons() const { return m_roomIcons; }
  const std::vector<HICON>& SkinIcons() const { return m_skinIcons; }
  const std::vector<HINSTANCE>& Libraries() const { return m_libraries; }
  const char* Prefix() const { return m_szPrefix; }

  int32_t m_nValues[3] = {};   // strings 1281, 1282, 1283
  int32_t m_nUnloaded = 0;
  int32_t m_nColors[4] = {};   // strings 1284, 1285, 1287, 1286
  HBITMAP m_bmpBack = nullptr;  // string 1288

 protected:
  std::vector<HICON> m_roomIcons;
  std::vector<HICON> m_skinIcons;
  std::vector<HINSTANCE> m_libraries;
  char m_szPrefix[kPrefixSize] = {};
  int32_t m_nRoomIcons = 0;
};

class CChatShowElements : public CMFCShowElement {
 public:
  ~CChatShowElements() override { FreeResources(); }
  void FreeResources() override;
  int32_t m_nValues[3] = {};
  HGDIOBJ m_handles[8] = {};
};

// The kinds without a loader in this table: built empty.
class CTabShowElements : public CMFCShowElement {
 public:
  // Redraws every registered window, without a notice.
  void Notify() override;
};
class CRoomShowElements : public CMFCShowElement {};
class CTreeShowElements : public CMFCShowElement {
 public:
  void Notify() override;
};
class CSplitterShowElements : public CMFCShowElement {
 public:
  void Notify() override;
  int16_t m_nValues[4] = {20, 20, 20, 20};
};

// The person-list element of the table: loads the person-list icon libraries.
class CTable_PersonListShowElements : public CPersonListShowElements {
 public:
  // The folder the lobby named with SetCurrentDirectory (Windows form; empty: none).
  void SetRoomFolder(const std::string& folder) { m_strRoomFolder = folder; }
  // Libraries 'a' to 'j' until the first that is missing; nothing when one is loaded already.
  BOOL LoadIconLibraries() override;
  // "<folder>\room\<prefix><letter>.dll": its string 1 is its icon count, its icons "IDI_<n>"
  // continue the numbering of the libraries before it. FALSE when it is not there or cannot be
  // loaded, when there is no folder, or when the prefix is not a plain name.
  BOOL LoadIconLibrary(char letter) override;

 private:
  std::string m_strRoomFolder;
};

class CTableShowElements : public CMFCShowElement {
 public:
  ~CTableShowElements() override { FreeResources(); }
  // The caption element's loader, then the person-list element's.
  void LoadSkin(HINSTANCE lib);
  void FreeResources() override;

  CCaptionShowElements* GetCaptionElements() { return &m_caption; }
  CTable_PersonListShowElements* GetPersonListElements() { return &m_personList; }
  CChatShowElements* GetChatElements() { return &m_chat; }

 private:
  char m_szName[20] = {};
  int32_t m_nValue = 0;
  CCaptionShowElements m_caption;
  CTabShowElements m_tab1, m_tab2;
  CRoomShowElements m_room;
  CTable_PersonListShowElements m_personList;
  CChatShowElements m_chat;
  CSplitterShowElements m_splitter;
  CTreeShowElements m_tree;
};
