// The person-list part of the table window: it hosts the platform's person-list control
// ("Cohort.CohortPane", id 32777), fills its columns and persons, adds and removes persons as
// the framework reports them and hands it the two menu commands. The game's class supplies the
// control creation, the skin element, the commands, the columns and the information menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/controls/outside_controls.h"
#include "table_framework/game_manager.h"
#include "table_framework/game_menu.h"

struct PersonRecord;

constexpr UINT kPersonListControlId = 32777;
inline constexpr const char* kCreatePersonListErrorText = "创建人员列表错误";

// A column as the control receives it (by address): the title (the address of zero-terminated
// cp936 text, as a string object holds it) and the column's index. The control copies what it
// keeps during the call.
struct PersonListColumn {
  const char* title = "";
  int16_t index = 0;
};

// A command the control may invoke (by address); the control calls Execute.
class CGameCommand {
 public:
  CGameCommand(HWND owner, int32_t id) : m_hOwner(owner), m_nId(id) {}
  virtual ~CGameCommand() = default;
  virtual void Execute() = 0;

  HWND m_hOwner;
  int32_t m_nId;
  int32_t m_bFlag = 1;
};
class CGameMenuCommand : public CGameCommand {
 public:
  using CGameCommand::CGameCommand;
};
// Make-friend (50001) and dislike (50002); their action is empty.
class CMakeFriendAndDislike : public CGameMenuCommand {
 public:
  CMakeFriendAndDislike(HWND owner, int32_t id, int32_t isFriend) : CGameMenuCommand(owner, id), m_bFriend(isFriend) {}
  void Execute() override {}
  int32_t m_bFriend;
};
constexpr int32_t kMakeFriendCommand = 50001;
constexpr int32_t kDislikeCommand = 50002;

// The person-list skin element's values as the control receives them.
struct PersonListSkinValues {
  intptr_t value1281 = 0, value1282 = 0, value1283 = 0, value1284 = 0, value1285 = 0, value1286 = 0,
           value1287 = 0;
  HBITMAP bitmap1288 = nullptr;
  std::vector<HICON> roomIcons;
  std::vector<HICON> skinIcons;
};

class CPtbPersonListImp : public VRoomImp {
 public:
  CPtbPersonListImp() = default;
  ~CPtbPersonListImp() override;
  CPtbPersonListImp(const CPtbPersonListImp&) = delete;
  CPtbPersonListImp& operator=(const CPtbPersonListImp&) = delete;

  // ---- VRoomImp ----
  // Hands the skin element's values and icons to the control, then registers the window.
  void Init() override;
  void Init2() override;
  // Keeps both windows; CreateControl, else "创建人员列表错误" and FALSE; then OnCreated.
  BOOL Create(HWND window, HWND parent) override;
  void Move(int x, int y, int cx, int cy) override;

  // ---- What the game provides ----
  virtual BOOL CreateControl(HWND window) = 0;
  virtual PersonListSkinValues GetSkinValues() = 0;
  virtual void AddMenuCommands() = 0;
  virtual void OnCreated() { AddMenuCommands(); }
  virtual void UnregisterSkinWindow() {}
  virtual void RegisterSkinWindow() {}

  // ---- The control ----
  virtual void SetMe(PersonRecord* person);
  virtual void AddPerson(PersonRecord* person);
  virtual void RemovePerson(PersonRecord* person);
  virtual void Refresh();
  virtual void AddColumn(const PersonListColumn* column);
  virtual void ClearColumns();
  virtual void ShowPersonInfoMenu(PersonRecord*) {}
  // The program's menu resource: its first pop-up becomes m_menuInfo's, owner-drawn 60 x 20.
  virtual void LoadMenu(UINT resourceId);
  // m_menuInfo at the point: 50001 checked for a friend, 50002 for a disliked person, 50020
  // enabled only for the local person and checked by its is_permit_watch.
  virtual void ShowCommandMenu(PersonRecord* person, const POINT* point);
  virtual void SetDeskLayout(intptr_t a, intptr_t b);
  virtual void SetListStyle(intptr_t value);

  ICohortPane* GetPersonListControl() const { return m_pPersonListCtrl.Get(); }
  void DestroyImageLists();
  HWND GetControlWindow() const;

  HWND m_pWindow = nullptr;
  HWND m_pParent = nullptr;
  std::unique_ptr<platform::com::AxControl> m_wndPersonList;
  platform::com::ComPtr<ICohortPane> m_pPersonListCtrl;
  PersonRecord* m_pMe = nullptr;
  std::vector<std::unique_ptr<CGameCommand>> m_commands;
  // The 16 x 16 image lists handed to the control (operation 7): the room-library icons and
  // the skin icons, in list order; kept while it exists.
  HIMAGELIST m_imagesRoom = nullptr;
  HIMAGELIST m_imagesSkin = nullptr;
  // The columns handed to the control, kept while it exists.
  std::vector<std::unique_ptr<PersonListColumn>> m_columns;
  // The information menu: the pop-up built for it, drawn by m_menuInfo; m_menuCommand only
  // receives a size and a background.
  HMENU m_menuPopup = nullptr;
  HMENU m_menuLoaded = nullptr;  // the menu bar LoadMenu read, owner of m_menuInfo's pop-up
  CGameMenu m_menuInfo;
  CGameMenu m_menuCommand;
};

// Command ids of the information menu's lines, in menu order.
constexpr UINT kPersonInfoMenuIds[7] = {50001, 51003, 51503, 52003, 53003, 54003, 55003};
constexpr int16_t kPersonInfoItemHeight = 20;

// Credit: the share of started games not left by force, (started - forced) * 100 / started;
// break rate: break_num * 100 / link_num. Both 0 without games or links, worked out in 64 bits
// and kept within 0..100 whatever the server's counters hold.
int16_t PersonCredit(const PersonRecord& p);
int16_t PersonBreakRate(const PersonRecord& p);
// The status line of the information menu ("用户名：%s,昵称:%s,当前状态：..."), empty for a
// status outside 1..11.
std::string PersonStatusLine(const PersonRecord& p);
// The seven texts of the information menu, in the order of kPersonInfoMenuIds. The points
// value of the credit line is wire_value1.
std::vector<std::string> PersonInfoMenuLines(const PersonRecord& p);
