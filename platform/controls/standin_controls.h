// The chat, person-list, ranking-list and show-board controls and the web browser as
// stand-ins: they create their window, answer their interface and accept every call, so that
// the table's parts can be created and driven. The chat, the person list and the ranking list
// draw what they hold (lines, rows with columns, icons); the browser keeps its address and
// shows a plain advert panel.
//
// The chat ("Parlance.Parley") takes keyboard input when it has the focus (a click in it gives
// it the focus), and from messages sent or posted to its window:
// - WM_CHAR: one cp936 byte each (a double-byte character as its two bytes), appended to the
//   input line (at most 399 bytes); Backspace (8) removes the last whole character; other
//   control bytes, and bytes typed with Ctrl held, are not typed.
// - WM_KEYDOWN VK_RETURN, or a click on "发送": a non-empty input line is cleared and raises
//   event 1 (style record address, 0, text address; the text valid during the event). An
//   empty line raises nothing.
// - WM_KEYDOWN Ctrl+1 .. Ctrl+9: event 4 (style record address, 0, key text "Ctrl+1" ..
//   "Ctrl+9"), the table's quick phrases.
// - A right click on the lines: a menu "保存聊天记录", which raises event 5.
// - A click on a magic action's line (slot 39): event 7 (the action's item address as the
//   line record held it, 0).
// - The mouse wheel (3 rows a notch), the scroll bar's arrows and track, Page Up / Page Down
//   scroll the lines.
// The style record is the table's chat text style (44 bytes: person id 0, 0, face "宋体",
// colour 0, size 9, no effects). Events go to kDiidParleyEvents; dispatch id
// parley_dispid::kChatTarget answers the target set through slot 22.
//
// The person list ("Cohort.CohortPane"): a click selects a row; a right click (pressed and
// released on the same row) raises event 1, a double click event 4, each with the person's
// record address as it was given (slot 8). A person removed (slot 23) is gone from the list at
// once, so no later event names it. Events go to kDiidCohortPaneEvents. Slot 7's first image
// list gives the persons' pictures (by picture number), the second the status icons (status 1
// first); a person without a picture gets a badge.
//
// Window text (WM_GETTEXT / WM_GETTEXTLENGTH, GetWindowTextA) — a stable contract:
// - the chat: its lines, oldest first, one per line, "\n" separated, cp936, no trailing "\n"
//   (the input line is not part of it);
// - the person list: its rows, one per person in list order, "\n" separated, each row's cells
//   tab-separated in column order (the columns of slot 24), no trailing "\n".
// Line breaks and tabs inside a line or a cell are given as spaces.
#pragma once

#include "platform/com/com.h"

namespace ptb_controls {

HRESULT CreateParley(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateCohortPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateRosterPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateVitrine(IUnknown* outer, REFIID riid, void** ppv);
// The web browser (CLSID {8856F961-340A-11D0-A96B-00C04FD705A2}).
HRESULT CreateWebBrowser(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace ptb_controls
