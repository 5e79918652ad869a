// The lobby's lines for the open table's chat: the advert line (SetAdvMessage) and the
// instant message (ShowInstantMessage). They reach the chat only while a table is open (its
// game manager has set the play table up) and never in hand-review mode.
#pragma once

#include <cstdint>

#include "table_client/lobby_types.h"

class CLinkSalonImp;
class CPtbChatImp;

// The table whose chat the lobby's lines go to; the game manager sets it once the play table
// is set up and forgets it before the parts go.
void SetOpenTable(CLinkSalonImp* table, CPtbChatImp* chat);
void ForgetOpenTable(const CLinkSalonImp* table);
CLinkSalonImp* GetOpenTable();

// "IDW_ADV"; the style is the default one with the first `size` bytes of chatinfo (at most
// the 44 of the record) over it; a link of fewer than 7 characters is no link.
void ShowLobbyAdvMessage(const BIG_GAMESTR* chatinfo, int16_t size, const GAMESTR* link, const BIG_GAMESTR* text);
// "IDW_FINDMESSAGE"; the first 199 bytes of the message in red with the first two effects.
void ShowLobbyInstantMessage(const BIG_GAMESTR* message);
