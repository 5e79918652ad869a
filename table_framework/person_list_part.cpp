/*
 * Drives the person-list control through its numbered COM operations and owns the menus, image
 * lists and columns that go with it. Create stores the two windows, has the derived class build
 * the control and then runs OnCreated. m_pPersonListCtrl must be set before Init or another method
 * that calls an operation, since they use it without a null test. Persons, columns, bitmaps and
 * image lists cross to the control as plain addresses or handles, so their lifetime is managed on
 * this side. The free functions at the end turn a person record into the texts of the information
 * menu.
 */
#include "table_framework/person_list_part.h"

#include <algorithm>
#include <cstdio>

#include "platform/com/host.h"
#include "table_framework/person_record.h"
#include "platform/win/window.h"

using platform::com::CheckResult;

namespace {
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
constexpr const IID& kListIid = ptb_controls::kIidCohortPane;
}  // namespace

// The control is released before its host window and the image lists it was given. m_menuInfo lets
// go of its pop-up before the menus are destroyed. m_columns goes last, as a member, after this
// body has run.
CPtbPersonListImp::~CPtbPersonListImp() {
  m_pPersonListCtrl.Release();
  m_commands.clear();
  m_wndPersonList.reset();
  m_menuInfo.Detach();
  if (m_menuPopup) DestroyMenu(m_menuPopup);
  m_menuPopup = nullptr;
  // DestroyMenu also destroys submenus, so the pop-up taken from this bar needs no call of its
  // own.
  if (m_menuLoaded) DestroyMenu(m_menuLoaded);
  m_menuLoaded = nullptr;
  DestroyImageLists();
}

// Clearing both handles lets Init and the destructor call this repeatedly without destroying a
// list twice.
void CPtbPersonListImp::DestroyImageLists() {
  if (m_imagesRoom) ImageList_Destroy(m_imagesRoom);
  if (m_imagesSkin) ImageList_Destroy(m_imagesSkin);
  m_imagesRoom = m_imagesSkin = nullptr;
}

void CPtbPersonListImp::LoadMenu(UINT resourceId) {
  HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId));
  // The new bar is loaded before the old one is given up, so a failed load leaves the present menu
  // working.
  if (!bar) return;
  m_menuInfo.Detach();
  if (m_menuLoaded) DestroyMenu(m_menuLoaded);
  m_menuLoaded = bar;
  m_menuInfo.SetItemSize(60, 20);
  m_menuInfo.MakeOwnerDraw(GetSubMenu(bar, 0));
}

// The same menu serves all persons, so the check marks and the grey state are set anew before it
// opens.
void CPtbPersonListImp::ShowCommandMenu(PersonRecord* person, const POINT* point) {
  HMENU menu = m_menuInfo.GetSafeHmenu();
  if (!person || !point || !menu) return;
  CheckMenuItem(menu, 50001, MF_BYCOMMAND | (person->ismyfriend ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, 50002, MF_BYCOMMAND | (person->ismydislike ? MF_CHECKED : MF_UNCHECKED));
  // Compared by address, so m_pMe must be the very record that is listed, not a copy with the same
  // id.
  const bool me = person == m_pMe;
  EnableMenuItem(menu, 50020, MF_BYCOMMAND | (me ? MF_ENABLED : MF_GRAYED));
  CheckMenuItem(menu, 50020, MF_BYCOMMAND | (me && person->is_permit_watch ? MF_CHECKED : MF_UNCHECKED));
  // Without TPM_RETURNCMD the choice arrives at m_pWindow as WM_COMMAND; the point is in screen
  // coordinates.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, point->x, point->y, 0, m_pWindow, nullptr);
}

// The windows are stored first so that the overrides called from here can use them. On failure
// they stay stored and OnCreated is not run.
BOOL CPtbPersonListImp::Create(HWND window, HWND parent) {
  m_pWindow = window;
  m_pParent = parent;
  if (!CreateControl(window)) {
    MessageBoxA(nullptr, kCreatePersonListErrorText, "", MB_OK);
    return FALSE;
  }
  OnCreated();
  return TRUE;
}

HWND CPtbPersonListImp::GetControlWindow() const { return m_wndPersonList ? m_wndPersonList->Window() : nullptr; }

void CPtbPersonListImp::Move(int x, int y, int cx, int cy) {
  if (HWND w = GetControlWindow(); w && IsWindow(w)) SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CPtbPersonListImp::Init() {
  const PersonListSkinValues v = GetSkinValues();
  m_menuInfo.SetBackground(v.bitmap1288);
  m_menuCommand.SetBackground(v.bitmap1288);
  CheckResult(m_pPersonListCtrl->Op9(v.value1284), kListIid);
  CheckResult(m_pPersonListCtrl->Op10(v.value1281), kListIid);
  CheckResult(m_pPersonListCtrl->Op11(v.value1282), kListIid);
  CheckResult(m_pPersonListCtrl->Op12(v.value1283), kListIid);
  CheckResult(m_pPersonListCtrl->Op13(v.value1285), kListIid);
  CheckResult(m_pPersonListCtrl->Op15(v.value1287), kListIid);
  CheckResult(m_pPersonListCtrl->Op14(v.value1286), kListIid);
  CheckResult(m_pPersonListCtrl->Op28(Addr(v.bitmap1288)), kListIid);
  // Frees the lists of an earlier Init, which would leak when the handles are overwritten below.
  DestroyImageLists();
  m_imagesRoom = ImageList_Create(16, 16, 0xFF, 8, 8);
  m_imagesSkin = ImageList_Create(16, 16, 0xFF, 16, 4);
  // Icons are appended in vector order, so an icon's position in the vector becomes its image
  // index as long as the adds succeed.
  for (HICON icon : v.roomIcons) ImageList_AddIcon(m_imagesRoom, icon);
  for (HICON icon : v.skinIcons) ImageList_AddIcon(m_imagesSkin, icon);
  CheckResult(m_pPersonListCtrl->Op7(Addr(m_imagesRoom), Addr(m_imagesSkin)), kListIid);
  RegisterSkinWindow();
}

void CPtbPersonListImp::Init2() {
  Init();
  CheckResult(m_pPersonListCtrl->Op16(), kListIid);
}

void CPtbPersonListImp::SetMe(PersonRecord* person) {
  CheckResult(m_pPersonListCtrl->Op21(Addr(person)), kListIid);
  m_pMe = person;
}
// The record is passed by address, so it must not move or be freed while the control lists it.
void CPtbPersonListImp::AddPerson(PersonRecord* person) { CheckResult(m_pPersonListCtrl->Op8(Addr(person)), kListIid); }
void CPtbPersonListImp::RemovePerson(PersonRecord* person) {
  CheckResult(m_pPersonListCtrl->Op23(Addr(person)), kListIid);
}
void CPtbPersonListImp::Refresh() { CheckResult(m_pPersonListCtrl->Op16(), kListIid); }
void CPtbPersonListImp::AddColumn(const PersonListColumn* column) {
  CheckResult(m_pPersonListCtrl->Op24(Addr(column)), kListIid);
}
// The control drops its columns before the objects kept in m_columns are freed.
void CPtbPersonListImp::ClearColumns() {
  CheckResult(m_pPersonListCtrl->Op25(), kListIid);
  m_columns.clear();
}
void CPtbPersonListImp::SetDeskLayout(intptr_t a, intptr_t b) { CheckResult(m_pPersonListCtrl->Op29(a, b), kListIid); }
void CPtbPersonListImp::SetListStyle(intptr_t value) { CheckResult(m_pPersonListCtrl->Op30(value), kListIid); }

// ---- The information menu ---------------------------------------------------------------------

namespace {
// Integer division rounds down: 7 of 9 gives 700 / 9 = 77. A negative part, as when more games
// were forced than started, becomes 0.
int16_t Percent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  return static_cast<int16_t>(std::clamp<int64_t>(part * 100 / whole, 0, 100));
}
std::string Format(const char* format, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}
}  // namespace

int16_t PersonCredit(const PersonRecord& p) {
  return Percent(static_cast<int64_t>(p.startgame_num) - p.forceexit_num, p.startgame_num);
}

int16_t PersonBreakRate(const PersonRecord& p) { return Percent(p.break_num, p.link_num); }

std::string PersonStatusLine(const PersonRecord& p) {
  static const char* const kStates[] = {"无", "等待", "同意游戏", "游戏", "旁观", "忙碌",
                                        "外出吃饭", "休息", "不在线", "打电话", "离开一会,马上回来"};
  // States count from 1 and the table from 0: status 4 reads entry 3, "游戏". The upper bound 11 is
  // the table's length, so both must change together.
  if (p.status < 1 || p.status > 11) return {};
  return Format("用户名：%.33s,昵称:%.33s,当前状态：%s", p.username, p.nickname, kStates[p.status - 1]);
}

std::vector<std::string> PersonInfoMenuLines(const PersonRecord& p) {
  // Priority 1 is tested first, so a member who is also an administrator is shown as
  // administrator.
  const char* identity = p.priority == 1 ? "身份：玄羽管理员" : p.ismember == 1 ? "身份：玄羽会员" : "身份：无";
  return {
      "魔法动作",
      PersonStatusLine(p),
      Format("桌子:%d,座位:%d,旁观号:%d", p.deskno, p.seatno, p.watchno),
      Format("积分:%d,赢:%d,输:%d,平:%d,财富:%d,玄羽币值:%d\n", p.gamescore, p.winnum, p.losenum, p.equalnum,
             p.wealth, p.money),
      Format("信用度:%d,断线率:%d,泡点:%d\n", PersonCredit(p), PersonBreakRate(p), p.wire_value1),
      Format("游戏派别:%.33s,级别:%.33s\n", p.school_name, p.level_name),
      identity,
  };
}
