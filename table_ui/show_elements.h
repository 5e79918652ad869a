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

// The kinds the table builds empty; their loaders serve other programs of the framework.
class CTabShowElements : public CMFCShowElement {
 public:
  ~CTabShowElements() override { FreeResources(); }
  // Redraws every registered window, without a notice.
  void Notify() override;
  void FreeResources() override;
  // The first tab: strings 1101 to 1114; the second: 1130 to 1143.
  void LoadFirst(HINSTANCE lib) { Load(lib, 1101); }
  void LoadSecond(HINSTANCE lib) { Load(lib, 1130); }

  int32_t m_nValues[6] = {};
  int16_t m_nShort[2] = {};  // [1] from the 7th string, [0] from the 8th
  HBITMAP m_bitmaps[6] = {};

 private:
  void Load(HINSTANCE lib, UINT first);
};

class CRoomShowElements : public CMFCShowElement {
 public:
  static constexpr int kSizes = 5;  // table sizes 2 to 6
  static constexpr size_t kNameSize = 20;
  ~CRoomShowElements() override { FreeResources(); }
  void FreeResources() override;
  // Drops its own registrations, then takes the other's registrations, values, arrays (the
  // GDI handles shared, not duplicated) and names.
  void CopyFrom(const CMFCShowElement& other) override;
  virtual void OnRoomHook2(int, int) {}
  virtual void OnRoomHook4(int, int, int, int) {}
  virtual int OnRoomHook() { return 1; }
  // Strings 1271 to 1275 into the five names (at most 19 characters each).
  void LoadNames(HINSTANCE lib);
  // Whether table size `size` (2 to 6) has a library; other sizes give FALSE.
  BOOL HasLibraries(int size) const;

  std::vector<HGDIOBJ> m_handles[kSizes];
  std::vector<HINSTANCE> m_libraries[kSizes];
  int32_t m_nStyles[kSizes] = {};
  char m_szNames[kSizes][kNameSize] = {};
  // Set when the handles came from another element by CopyFrom: that one deletes them.
  bool m_bShared = false;
};

class CTreeShowElements : public CMFCShowElement {
 public:
  ~CTreeShowElements() override { FreeResources(); }
  void Notify() override;
  void FreeResources() override;
  // Strings 1350 to 1352, 1353 (bitmap), 1354 (icon count), 1355 on (icon names).
  void Load(HINSTANCE lib);

  int32_t m_nValues[3] = {};
  std::vector<HICON> m_icons;
  HBITMAP m_bmp = nullptr;
};

class CSplitterShowElements : public CMFCShowElement {
 public:
  ~CSplitterShowElements() override { FreeResources(); }
  void Notify() override;
  void FreeResources() override;
  // Strings 1332 to 1335 (values), 1330 and 1331 (bitmaps).
  void Load(HINSTANCE lib);

  HBITMAP m_bitmaps[2] = {};
  int16_t m_nValues[4] = {20, 20, 20, 20};
};

// The look of one button; never built in this table. Copies share the handles: the owner
// frees them with FreeResources.
class CButtonShowElements : public CMFCShowElement {
 public:
  void Notify() override;
  void FreeResources() override;

  int32_t m_nValues[2] = {};
  HGDIOBJ m_handles[2] = {};
  HGDIOBJ m_hBitmap = nullptr;
};

// The card area's pictures; never built in this table.
class CPokeElements : public CMFCShowElement {
 public:
  ~CPokeElements() override { FreeResources(); }
  void FreeResources() override;

  std::vector<HGDIOBJ> m_first, m_second;
};

// The salon's look: held by the application, loaded and read by nothing here.
class CSalonElements : public CMFCShowElement {
 public:
  ~CSalonElements() override { FreeResources(); }
  void Notify() override;
  void FreeResources() override;
  void CopyFrom(const CMFCShowElement& other) override;

  std::string m_strName;
  int32_t m_nValue = 0;
  std::vector<CButtonShowElements> m_buttons;
  CPersonListShowElements m_personList;
  CChatShowElements m_chat;
};

// A resource library by path; the library is freed with the holder.
class CResourceLibrary {
 public:
  virtual ~CResourceLibrary();
  // The character-set value of a GDI character-set name; 0 for any other name.
  virtual int GetCharsetFromName(const char* name) const;
  virtual void Init() = 0;

  // Loads the library at `path`, freeing the one held before; FALSE when it cannot be loaded.
  BOOL SetPath(const std::string& path);
  // String `id` into buf (zeroed first, at most size - 1 bytes).
  void LoadString(UINT id, char* buf, int size) const;
  // String `id` read through a 256-byte buffer.
  std::string LoadString(UINT id) const;
  HINSTANCE Module() const { return m_hModule; }
  const std::string& Path() const { return m_strPath; }

 protected:
  HINSTANCE m_hModule = nullptr;
  std::string m_strPath;
};

// The same lookup as a free function.
int GetCharsetFromName(const char* name);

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
