// The game manager of the tile game's table window: the framework's manager over the play
// table class and this game's four other parts. The table window embeds CGameManager over
// CLinkSalonImp.
#pragma once

#include "table_client/game_parts.h"
#include "table_client/lobby_chat.h"
#include "table_client/link_salon.h"
#include "table_framework/game_manager.h"
#include "table_framework/show_board_part.h"

// The body of LoadTableBitmaps (the game library is the application's).
void LoadLinkTableBitmaps();

template <class Table>
class CGameManager : public CPtbCommGameManagerWithHandReview_With_SubType<Table, CMjShowBoardImp, CGameChatImp,
                                                                           CHandTableShowBoardImp, CTablePersonListImp> {
 public:
  // Clears the three show-board bitmaps (deleting nothing) and loads "TABLE_BK2" from the
  // game's resource library into the table background.
  void LoadTableBitmaps() override { LoadLinkTableBitmaps(); }
  // The play table learns its chat part first (its own lines and commands go there).
  BOOL SetUpTable(HWND window, HWND parent) override {
    if (this->m_pTable) this->m_pTable->SetChatPart(this->m_pChat);
    const BOOL ok = CPtbCommGameManagerWithHandReview_With_SubType<Table, CMjShowBoardImp, CGameChatImp,
                                                                   CHandTableShowBoardImp,
                                                                   CTablePersonListImp>::SetUpTable(window, parent);
    // The lobby's lines reach this table's chat from now on.
    if (ok && this->m_pTable) SetOpenTable(this->m_pTable, this->m_pChat);
    return ok;
  }
  ~CGameManager() override { ForgetOpenTable(this->m_pTable); }
  // The argument is not used.
  Table* NewTable(int16_t) override {
    delete this->m_pTable;
    this->m_pTable = new Table;
    return this->m_pTable;
  }
};

using CLinkGameManager = CGameManager<CLinkSalonImp>;
