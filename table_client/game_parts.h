// This game's chat and person-list parts over the framework's: the control creation, the skin
// elements, the person lookups, the menu commands and the person list's columns.
#pragma once

#include "table_framework/chat_part.h"
#include "table_framework/person_list_part.h"

class CGameChatImp : public CPtbChatImp {
 public:
  // "Parlance.Parley" in the window, id 32784.
  BOOL CreateControl(HWND window) override;
  // Nothing loads the chat skin element: all eleven values are 0.
  ChatSkinValues GetSkinValues() override { return {}; }
  PersonRecord* GetMe() override;
  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) override;
  // The same lookup by seat and status; the desk is not used.
  PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) override;
  // The first person of the application's person list with the id.
  PersonRecord* FindPersonById(int32_t id) override;
};

class CTablePersonListImp : public CPtbPersonListImp {
 public:
  // The base's, then the caption skin and the table window's skin values 103 and 137.
  void Init() override;
  // "Cohort.CohortPane" in the window, id 32777.
  BOOL CreateControl(HWND window) override;
  // The person-list skin element's values (the table window fills m_SkinValues from the table
  // layout description before the parts are initialised).
  PersonListSkinValues GetSkinValues() override { return m_SkinValues; }
  void AddMenuCommands() override;
  // The eight columns, every person of the table (level name first), the desk layout of a
  // double desk and the local person.
  void FillPersons();
  // The information menu of a person: seven owner-drawn lines at the cursor, owned by the
  // table window (whose WM_MEASUREITEM / WM_DRAWITEM go to CGameMenu::OnOwnerDrawMessage).
  void ShowPersonInfoMenu(PersonRecord* person) override;
  // The control's events carry a person's identity (the address of the record it was given),
  // looked up among the table's persons: 1 (right click) the information menu, 4 (double
  // click) the chat target. A person no longer at the table is not read and nothing happens.
  void OnControlEvent(DISPID event, intptr_t person, CPtbChatImp* chat);
  // The caption element's bitmap (skin string 1243) for the menus' background, handed over
  // by the table window before Init.
  HBITMAP m_hCaptionBitmap = nullptr;

  // Table-window skin values the table window hands over before Init (103 and 137).
  intptr_t m_nSkinValue103 = 0;
  intptr_t m_nSkinValue137 = 0;
  PersonListSkinValues m_SkinValues;
};

// The column titles of the person list, in column order.
inline constexpr const char* kPersonListColumns[] = {"用户名", "昵称", "性别", "会员",
                                                     "游戏积分", "胜局数", "负局数", "平局数"};
