// The standard "ListBox" control of dialogs: a single-selection list of cp936 strings in the
// control's font, with a border, a vertical scroll bar when the rows do not fit, selection by
// mouse (press, drag, wheel) and keys (arrows, Home, End, Page Up, Page Down), and the
// LBN_ notifications to the parent for a list with LBS_NOTIFY.
#pragma once

#include "platform/win/window.h"

// ---- Styles -------------------------------------------------------------------------------------
constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_NOREDRAW = 0x0004, LBS_HASSTRINGS = 0x0040,
                LBS_NOINTEGRALHEIGHT = 0x0100, LBS_WANTKEYBOARDINPUT = 0x0400, LBS_DISABLENOSCROLL = 0x1000;

// ---- Messages ------------------------------------------------------------------------------------
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
               LB_RESETCONTENT = 0x0184, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188,
               LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_GETTOPINDEX = 0x018E,
               LB_FINDSTRINGEXACT = 0x01A2, LB_SETTOPINDEX = 0x0197, LB_GETITEMDATA = 0x0199,
               LB_SETITEMDATA = 0x019A, LB_GETITEMRECT = 0x0198, LB_GETITEMHEIGHT = 0x01A1;
constexpr LRESULT LB_ERR = -1, LB_ERRSPACE = -2;

// ---- Notifications (WM_COMMAND, high word) --------------------------------------------------------
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2), LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3,
               LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;

namespace platform::win {
// Most strings one list holds; LB_ADDSTRING answers LB_ERRSPACE beyond.
constexpr int kListBoxMaxItems = 32767;
}  // namespace platform::win
