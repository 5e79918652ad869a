// The standard "Edit" control of dialogs: cp936 text (the window text) typed with WM_CHAR at
// its end (double-byte characters arrive as two WM_CHAR bytes), Backspace removing the last
// character, Enter adding a line break in a multi-line edit with ES_WANTRETURN. Typing stops
// at the limit (EM_LIMITTEXT, in bytes; 32767 until set); WM_SETTEXT is not limited. Drawn on
// the window colour, word-wrapped when multi-line, the end kept in view (ES_AUTOVSCROLL).
#pragma once

#include "platform/win/window.h"

// ---- Styles -----------------------------------------------------------------------------------
constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800,
                ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;

// ---- Messages ---------------------------------------------------------------------------------
constexpr UINT EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = EM_LIMITTEXT, EM_GETLIMITTEXT = 0x00D5;

// ---- Notifications (WM_COMMAND, high word) ----------------------------------------------------
constexpr WORD EN_CHANGE = 0x0300, EN_MAXTEXT = 0x0501;

namespace platform::win {
constexpr LRESULT kEditDefaultLimit = 32767;
}  // namespace platform::win
