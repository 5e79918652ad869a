// The standard "ComboBox" control of dialogs in its drop-down forms: a face showing the
// selected string (cp936) with an arrow button, and a list of strings with item data that
// drops below the face on a press and closes on a choice (CBN_SELCHANGE to the parent when it
// changed). The template's height is the height with the list dropped; the face takes the
// control font's height. Typing into the face is not there: CBS_DROPDOWN behaves as
// CBS_DROPDOWNLIST.
#pragma once

#include "platform/win/window.h"

// ---- Styles -----------------------------------------------------------------------------------
constexpr DWORD CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003, CBS_AUTOHSCROLL = 0x0040,
                CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200;

// ---- Messages ---------------------------------------------------------------------------------
constexpr UINT CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
               CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A,
               CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
               CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151, CB_GETDROPPEDSTATE = 0x0157;
constexpr LRESULT CB_ERR = -1, CB_ERRSPACE = -2;

// ---- Notifications (WM_COMMAND, high word) ----------------------------------------------------
constexpr WORD CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;

namespace platform::win {
// Most strings one combo box holds; CB_ADDSTRING answers CB_ERRSPACE beyond.
constexpr int kComboBoxMaxItems = 32767;
}  // namespace platform::win
