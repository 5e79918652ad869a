/*
 * Connects the framework's chat and person-list parts to two hosted controls and to the persons
 * kept in the application's settings. CreateControl has to succeed before Init or AddMenuCommands,
 * which call straight through the control's interface pointer. The lookups return pointers to
 * records the settings own, so these last no longer than the record's place in the list. An event
 * from the list control brings back a record's address, which is matched against the current
 * persons before the menu or the chat target uses it.
 */
#include "table_client/game_parts.h"

#include <algorithm>

#include "platform/com/host.h"
#include "table_client/salon_app.h"
#include "table_framework/game_manager.h"
#include "table_framework/person_record.h"

using platform::com::CheckResult;

namespace {
// Objects cross to the control as plain integers, which keep nothing alive; the owner on this side
// must do that.
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
}  // namespace

// ---- Chat -----------------------------------------------------------------------------------

BOOL CGameChatImp::CreateControl(HWND window) {
  // The interface goes before its host, so a second call drops the old control completely before
  // creating a new one.
  m_pChatCtrl.Release();
  m_wndChat.reset();
  const RECT empty{};
  if (FAILED(platform::com::AxControl::Create(ptb_controls::kClsidParley, window, kChatControlId, empty, &m_wndChat)))
    return FALSE;
  m_pChatCtrl = m_wndChat->Query<IParley>();
  // A control that was created but does not offer the interface also counts as a failure.
  return m_pChatCtrl ? TRUE : FALSE;
}

PersonRecord* CGameChatImp::GetMe() { return theApp.Settings().m_pMe; }

PersonRecord* CGameChatImp::FindPersonBySeat(int16_t seat, int16_t status) {
  // The status is part of the match because a player and watchers can share a seat number. The
  // first match wins.
  for (const auto& p : theApp.Settings().m_Persons)
    if (p->seatno == seat && p->status == status) return p.get();
  return nullptr;
}

PersonRecord* CGameChatImp::FindPersonByDeskSeat(int16_t, int16_t seat, int16_t status) {
  return FindPersonBySeat(seat, status);
}

PersonRecord* CGameChatImp::FindPersonById(int32_t id) {
  for (const auto& p : theApp.Settings().m_Persons)
    if (static_cast<int32_t>(p->id) == id) return p.get();
  return nullptr;
}

// ---- Person list ------------------------------------------------------------------------------

BOOL CTablePersonListImp::CreateControl(HWND window) {
  m_pPersonListCtrl.Release();
  m_wndPersonList.reset();
  const RECT empty{};
  if (FAILED(platform::com::AxControl::Create(ptb_controls::kClsidCohortPane, window, kPersonListControlId, empty,
                                              &m_wndPersonList)))
    return FALSE;
  m_pPersonListCtrl = m_wndPersonList->Query<ICohortPane>();
  return m_pPersonListCtrl ? TRUE : FALSE;
}

void CTablePersonListImp::Init() {
  CPtbPersonListImp::Init();
  m_menuInfo.SetBackground(m_hCaptionBitmap);
  m_menuCommand.SetBackground(m_hCaptionBitmap);
  const IID& iid = ptb_controls::kIidCohortPane;
  CheckResult(m_pPersonListCtrl->Op28(0), iid);
  CheckResult(m_pPersonListCtrl->Op22(Addr(theApp.GetGameLibrary())), iid);
  CheckResult(m_pPersonListCtrl->Op9(m_nSkinValue103), iid);
  CheckResult(m_pPersonListCtrl->Op15(m_nSkinValue137), iid);
  CheckResult(m_pPersonListCtrl->Op14(0), iid);
}

void CTablePersonListImp::AddMenuCommands() {
  const int32_t ids[2] = {kMakeFriendCommand, kDislikeCommand};
  for (int32_t id : ids) {
    // The control receives the bare address while m_commands keeps ownership. Holding the commands
    // by unique_ptr keeps those addresses fixed when the vector grows.
    m_commands.push_back(std::make_unique<CMakeFriendAndDislike>(m_pParent, id, id == kMakeFriendCommand ? 1 : 0));
    CheckResult(m_pPersonListCtrl->Op18(Addr(m_commands.back().get())), ptb_controls::kIidCohortPane);
  }
}

void CTablePersonListImp::FillPersons() {
  SetListStyle(5);
  ClearColumns();
  int16_t index = 0;
  for (const char* title : kPersonListColumns) {
    auto column = std::make_unique<PersonListColumn>();
    column->title = title;
    column->index = index++;
    AddColumn(column.get());
    // Moving the pointer into m_columns does not move the column, so the address given to
    // AddColumn stays valid.
    m_columns.push_back(std::move(column));
  }
  for (const auto& p : theApp.Settings().m_Persons) {
    // The level name is set before the record is handed over, so it is already there when the list
    // takes the person.
    theApp.SetPersonLevelName(p.get());
    AddPerson(p.get());
  }
  const TableModeGlobals& g = GetTableModeGlobals();
  if (g.doubleDesk) SetDeskLayout(1, g.seatCount);
  SetMe(theApp.Settings().m_pMe);
}

void CTablePersonListImp::ShowPersonInfoMenu(PersonRecord* person) {
  if (!person) return;
  // The owner-draw helper lets go of the previous menu before that menu is destroyed. The menu
  // from one call lives until the next, not just until it closes.
  m_menuInfo.Detach();
  if (m_menuPopup) DestroyMenu(m_menuPopup);
  m_menuPopup = CreatePopupMenu();
  const std::vector<std::string> lines = PersonInfoMenuLines(*person);
  // The ids are indexed by line, so kPersonInfoMenuIds needs at least as many entries as there are
  // lines; the measuring below also needs at least four lines.
  for (size_t i = 0; i < lines.size(); ++i) AppendMenuA(m_menuPopup, MF_STRING, kPersonInfoMenuIds[i], lines[i].c_str());
  SIZE status{}, score{};
  HDC dc = GetDC(m_pWindow);
  GetTextExtentPoint32A(dc, lines[1].c_str(), static_cast<int>(lines[1].size()), &status);
  GetTextExtentPoint32A(dc, lines[3].c_str(), static_cast<int>(lines[3].size()), &score);
  ReleaseDC(m_pWindow, dc);
  m_menuInfo.SetItemSize(static_cast<int16_t>(std::max(status.cx, score.cx)), kPersonInfoItemHeight);
  m_menuCommand.SetItemSize(static_cast<int16_t>(score.cx), kPersonInfoItemHeight);
  m_menuInfo.MakeOwnerDraw(m_menuPopup);
  POINT at{};
  GetCursorPos(&at);
  TrackPopupMenu(m_menuPopup, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, m_pWindow, nullptr);
}

void CTablePersonListImp::OnControlEvent(DISPID event, intptr_t identity, CPtbChatImp* chat) {
  PersonRecord* person = nullptr;
  for (const auto& p : theApp.Settings().m_Persons)
    if (reinterpret_cast<intptr_t>(p.get()) == identity) {
      person = p.get();
      break;
    }
  if (!person) return;
  if (event == 1) ShowPersonInfoMenu(person);
  // Without a chat part a double click has no effect.
  if (event == 4 && chat) chat->SetChatTarget(person->nickname);
}
